// The first road of the offline state: proving that a directory holds a complete,
// runtime-usable hydrated bundle of the supported format, with a manifest consistent in
// itself and an exactly identified Service root, before any card of it is read.
//
//   auto opened = open_hydrated_manifest(bundle_path);
//   if (!opened) return std::unexpected(opened.error());   // a TolmError, see below
//   // opened->root: the canonical bundle directory; opened->manifest: its metadata.yaml
//
// Every refusal is a TolmError of code TOLM_SDK_400_UNHYDRATED_ARTIFACT (the directory is
// not yet a usable bundle: manifest missing or not a file, metadata-only bundle) or
// TOLM_SDK_400_INVALID_STATE_BUNDLE (everything else), with a fixed message and a details
// object naming the offending file or value. Paths in details are their text, invalid
// UTF-8 replaced by U+FFFD; "source" is the file-system or YAML reader's text.
//
// Nothing is written and nothing is kept between calls; safe from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolm/client/documents/yaml_document.h"
#include "tolm/codec/describe.h"
#include "tolm/error/tolm_error.h"
#include "tolm/spec/card_ref.h"

namespace tolm::client {

// The manifest's only accepted format version.
inline constexpr std::string_view kHydratedBundleApiVersion = "tolm/hydrated-bundle/v1";
// The manifest's file name in the bundle directory.
inline constexpr std::string_view kHydratedBundleManifestFile = "metadata.yaml";

// ---------------------------------------------------------------------------------------
// The manifest records (metadata.yaml). Every record is a mapping whose unknown keys are
// skipped; a repeated known key or a missing required key fails the read.

enum class HydrationMode : std::uint8_t { Metadata, Complete };

struct HydratedArtifactManifest {
  std::string relative_path;
  std::string sha256;  // base64 SHA-256 as the registry reported it
  std::int64_t size_bytes = 0;
  std::optional<std::string> content_type;
  std::optional<std::string> local_path;  // relative to the bundle directory
  friend bool operator==(const HydratedArtifactManifest&, const HydratedArtifactManifest&) = default;
};

struct HydratedCardManifest {
  std::vector<std::string> aliases;
  spec::CardRef card_ref;
  std::string card_path;
  std::string relationships_path;
  std::string artifact_inventory_path;
  std::vector<HydratedArtifactManifest> artifacts;
  friend bool operator==(const HydratedCardManifest&, const HydratedCardManifest&) = default;
};

struct HydratedBundleManifest {
  std::string api_version;
  HydrationMode hydration = HydrationMode::Metadata;
  spec::CardRef root;
  std::vector<HydratedCardManifest> cards;
  std::uint64_t card_count = 0;
  std::uint64_t artifact_count = 0;
  std::uint64_t downloaded_artifact_count = 0;
  friend bool operator==(const HydratedBundleManifest&, const HydratedBundleManifest&) = default;
};

// Reads metadata.yaml: exactly one YAML document (no document, or a second one, fails;
// so does a mapping that repeats a key).
codec::ReadResult<HydratedBundleManifest> read_hydrated_bundle_manifest(std::string_view bytes);

// ---------------------------------------------------------------------------------------
// Confined access to the bundle directory.

// The canonical bundle directory. The path's own entry is read without following a
// symbolic link and must be a directory (a link to one is refused). Failures, "path"
// being the path as passed: "hydrated bundle directory cannot be read" {path, source},
// "hydrated bundle path is not a directory" {path}, "hydrated bundle directory cannot
// be canonicalized" {path, source}.
std::expected<std::filesystem::path, error::TolmError> resolve_bundle_directory(
    const std::filesystem::path& path);

// The root joined with a relative path, by text alone: an empty path fails with
// "hydrated bundle path is empty" {path: ""}; a path beginning with "/" or holding a
// ".." component fails with "hydrated bundle path escapes its root" {path, root}.
std::expected<std::filesystem::path, error::TolmError> join_inside_bundle(const std::filesystem::path& root,
                                                                          std::string_view relative);

// The canonical path of a regular file inside the bundle: the root is resolved again,
// the relative path joined, the joined entry read without following a link ("hydrated
// bundle file cannot be read" {path, source}), required to be a regular file ("hydrated
// bundle projection is not a regular file" {path}), made canonical ("hydrated bundle
// file cannot be canonicalized" {path, source}) and required to lie below the canonical
// root, component by component ("hydrated bundle path escapes its root" {path, root}).
std::expected<std::filesystem::path, error::TolmError> resolve_bundle_file(const std::filesystem::path& root,
                                                                           std::string_view relative);

// The canonical path of a directory inside the bundle: the twin of resolve_bundle_file,
// with "hydrated artifact directory cannot be read" {path, source}, "... is not a
// directory" {path}, "... cannot be canonicalized" {path, source} and "... escapes its
// root" {path, root}.
std::expected<std::filesystem::path, error::TolmError> resolve_bundle_directory_entry(
    const std::filesystem::path& root, std::string_view relative);

// The text of `path` below `root`, compared component by component (empty when they are
// equal): "hydrated path is outside its bundle" {path, root}, "hydrated path is not
// valid UTF-8" {path}.
std::expected<std::string, error::TolmError> bundle_relative_path(const std::filesystem::path& root,
                                                                  const std::filesystem::path& path);

// Whether `inner` lies at or below `outer`, compared component by component ("/ws2" is
// not below "/ws").
bool path_lies_below(const std::filesystem::path& inner, const std::filesystem::path& outer);

// The whole file, or "hydrated bundle file cannot be read" {path, source}.
std::expected<std::string, error::TolmError> read_bundle_bytes(const std::filesystem::path& path);

// "hydrated bundle YAML is invalid" {path, source}.
error::TolmError invalid_bundle_yaml(const std::filesystem::path& path, std::string source);

// One record read from one YAML document of a bundle file.
template <class T>
std::expected<T, error::TolmError> read_bundle_yaml(const std::filesystem::path& path);

// One alias file, aliases/ALIAS.yaml. Unknown keys are refused.
struct AliasRecord {
  std::string alias;
  spec::CardRef card_ref;
  std::string card_path;
  friend bool operator==(const AliasRecord&, const AliasRecord&) = default;
};

// The safe-alias rule: not empty, not "." or "..", only ASCII letters, digits, "-", "."
// and "_". Else "hydrated bundle contains an unsafe alias" {alias}.
std::expected<void, error::TolmError> check_bundle_alias(std::string_view alias);

// One verified artifact of a loaded bundle.
struct HydratedArtifact {
  std::string relative_path;
  std::filesystem::path local_path;  // canonical
  std::string sha256;
  std::uint64_t size_bytes = 0;  // as the file system reports it
  std::optional<std::string> content_type;
  friend bool operator==(const HydratedArtifact&, const HydratedArtifact&) = default;
};

// The padded base64 SHA-256 digest of a file, streamed through one 128 KiB buffer:
// "hydrated artifact cannot be opened" / "hydrated artifact cannot be read" {path, source}.
std::expected<std::string, error::TolmError> artifact_payload_digest(const std::filesystem::path& path);

// Verifies one inventory entry against its payload, in this order: the relative path rule
// ("artifact path is not confined to the hydrated bundle" {relative_path}); a local path
// (UNHYDRATED "complete hydration is missing an artifact payload path" {path: root});
// resolve_bundle_file; the payload's metadata ("hydrated artifact payload cannot be read");
// a negative size ("hydrated artifact inventory has a negative size"); the size
// ("hydrated artifact payload size does not match its inventory" {path, expected_size,
// actual_size}); the digest ("hydrated artifact payload digest does not match its
// inventory" {path, expected_sha256, actual_sha256}).
std::expected<HydratedArtifact, error::TolmError> verify_artifact_entry(const std::filesystem::path& root,
                                                                        const HydratedArtifactManifest& entry);

// ---------------------------------------------------------------------------------------
// Opening the manifest.

struct OpenedHydratedBundle {
  std::filesystem::path root;  // canonical
  HydratedBundleManifest manifest;
};

// Steps, stopping at the first failure:
//  1. resolve_bundle_directory(bundle_path);
//  2. the own entry of <root>/metadata.yaml: absent -> UNHYDRATED "hydrated bundle
//     metadata.yaml is absent" {path}; unreadable -> "hydrated bundle metadata.yaml cannot
//     be read" {path, source}; neither a regular file nor a symbolic link -> UNHYDRATED
//     "hydrated bundle metadata.yaml is not a regular file" {path};
//  3. resolve_bundle_file(root, "metadata.yaml") (so a symbolic link is refused there);
//  4. the whole file: "hydrated bundle file cannot be read" {path, source};
//  5. the manifest: "hydrated bundle YAML is invalid" {path, source};
//  6. apiVersion exactly "tolm/hydrated-bundle/v1": else "unsupported hydrated bundle
//     apiVersion" {path: bundle_path, api_version};
//  7. hydration "complete": else UNHYDRATED "hydrated bundle contains metadata only and
//     cannot be used as runtime state" {path: bundle_path};
//  8. cards not empty, card_count its length, artifact_count the number of all artifact
//     entries, downloaded_artifact_count equal to artifact_count: else "hydrated bundle
//     manifest counts are inconsistent" {path: bundle_path, card_count,
//     actual_card_count, artifact_count, downloaded_artifact_count};
//  9. root kind Service: else "hydrated bundle root must be a Service Card" {root};
// 10. root space and uid present: else "hydrated bundle root must have an exact space and
//     UID" {root}.
std::expected<OpenedHydratedBundle, error::TolmError> open_hydrated_manifest(
    const std::filesystem::path& bundle_path);

}  // namespace tolm::client

namespace tolm::codec {

template <>
struct Enum<client::HydrationMode> {
  static constexpr std::string_view name = "HydrationMode";
  static constexpr std::array<std::string_view, 2> names = {"metadata", "complete"};
};

template <>
struct Record<client::HydratedArtifactManifest> {
  static constexpr std::string_view name = "HydratedArtifactManifest";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("relative_path", &client::HydratedArtifactManifest::relative_path),
                      field("sha256", &client::HydratedArtifactManifest::sha256),
                      field("size_bytes", &client::HydratedArtifactManifest::size_bytes),
                      field("content_type", &client::HydratedArtifactManifest::content_type),
                      field("local_path", &client::HydratedArtifactManifest::local_path));
};
TOLM_DECLARE_CODEC(client::HydratedArtifactManifest);

template <>
struct Record<client::HydratedCardManifest> {
  static constexpr std::string_view name = "HydratedCardManifest";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("aliases", &client::HydratedCardManifest::aliases),
      field("card_ref", &client::HydratedCardManifest::card_ref),
      field("card_path", &client::HydratedCardManifest::card_path),
      field("relationships_path", &client::HydratedCardManifest::relationships_path),
      field("artifact_inventory_path", &client::HydratedCardManifest::artifact_inventory_path),
      field("artifacts", &client::HydratedCardManifest::artifacts));
};
TOLM_DECLARE_CODEC(client::HydratedCardManifest);

template <>
struct Record<client::HydratedBundleManifest> {
  static constexpr std::string_view name = "HydratedBundleManifest";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("apiVersion", &client::HydratedBundleManifest::api_version),
      field("hydration", &client::HydratedBundleManifest::hydration),
      field("root", &client::HydratedBundleManifest::root),
      field("cards", &client::HydratedBundleManifest::cards),
      field("card_count", &client::HydratedBundleManifest::card_count),
      field("artifact_count", &client::HydratedBundleManifest::artifact_count),
      field("downloaded_artifact_count", &client::HydratedBundleManifest::downloaded_artifact_count));
};
TOLM_DECLARE_CODEC(client::HydratedBundleManifest);

template <>
struct Record<client::AliasRecord> {
  static constexpr std::string_view name = "AliasRecord";
  static constexpr RecordOptions options{.unknown = Unknown::Refuse};
  static constexpr auto fields = std::make_tuple(field("alias", &client::AliasRecord::alias),
                                                 field("card_ref", &client::AliasRecord::card_ref),
                                                 field("card_path", &client::AliasRecord::card_path));
};
TOLM_DECLARE_CODEC(client::AliasRecord);

}  // namespace tolm::codec

namespace tolm::client {

template <class T>
std::expected<T, error::TolmError> read_bundle_yaml(const std::filesystem::path& path) {
  auto bytes = read_bundle_bytes(path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto record = decode_single_yaml_document<T>(*bytes);
  if (!record) return std::unexpected(invalid_bundle_yaml(path, record.error().to_string()));
  return std::move(*record);
}

}  // namespace tolm::client
