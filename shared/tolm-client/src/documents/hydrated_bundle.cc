#include "tolm/client/documents/hydrated_bundle.h"

#include <array>
#include <fstream>
#include <memory>
#include <system_error>

#include "tolm/client/cards/digest.h"
#include "tolm/client/file_bytes.h"
#include "tolm/client/utf8.h"
#include "tolm/codec/define.h"
#include "tolm/codec/try.h"
#include "tolm/spec/artifact_path.h"

namespace tolm::client {
namespace {

namespace fs = std::filesystem;
using error::ErrorKind;
using error::TolmError;

TolmError invalid_bundle(std::string message, codec::Object details) {
  return TolmError::make(ErrorKind::SdkInvalidStateBundle, std::move(message), codec::Value(std::move(details)));
}

TolmError unhydrated(std::string message, const fs::path& path) {
  codec::Object details;
  details.set("path", path_value(path));
  return TolmError::make(ErrorKind::SdkUnhydratedArtifact, std::move(message), codec::Value(std::move(details)));
}

codec::Object path_details(const fs::path& path) {
  codec::Object details;
  details.set("path", path_value(path));
  return details;
}

codec::Object path_source_details(const fs::path& path, std::string source) {
  codec::Object details = path_details(path);
  details.set("source", codec::Value(std::move(source)));
  return details;
}

codec::Object escape_details(std::string_view path, const fs::path& root) {
  codec::Object details;
  details.set("path", codec::Value(lossy_utf8(path)));
  details.set("root", path_value(root));
  return details;
}

codec::Object root_details(const spec::CardRef& root) {
  codec::Object details;
  details.set("root", codec::encode_value(root));
  return details;
}

}  // namespace

codec::ReadResult<HydratedBundleManifest> read_hydrated_bundle_manifest(std::string_view bytes) {
  return decode_single_yaml_document<HydratedBundleManifest>(bytes);
}

std::expected<fs::path, TolmError> resolve_bundle_directory(const fs::path& path) {
  std::error_code ec;
  fs::file_status status = fs::symlink_status(path, ec);
  if (ec) {
    return std::unexpected(
        invalid_bundle("hydrated bundle directory cannot be read", path_source_details(path, ec.message())));
  }
  if (status.type() != fs::file_type::directory) {
    return std::unexpected(invalid_bundle("hydrated bundle path is not a directory", path_details(path)));
  }
  fs::path canonical = fs::canonical(path, ec);
  if (ec) {
    return std::unexpected(
        invalid_bundle("hydrated bundle directory cannot be canonicalized", path_source_details(path, ec.message())));
  }
  return canonical;
}

std::expected<fs::path, TolmError> join_inside_bundle(const fs::path& root, std::string_view relative) {
  if (relative.empty()) {
    codec::Object details;
    details.set("path", codec::Value(std::string()));
    return std::unexpected(invalid_bundle("hydrated bundle path is empty", std::move(details)));
  }
  if (relative.front() == '/') {
    return std::unexpected(invalid_bundle("hydrated bundle path escapes its root", escape_details(relative, root)));
  }
  std::string_view rest = relative;
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part == "..") {
      return std::unexpected(invalid_bundle("hydrated bundle path escapes its root", escape_details(relative, root)));
    }
  }
  return root / fs::path(std::string(relative));
}

namespace {

// The words of one confined entry type.
struct EntryWords {
  fs::file_type type;
  const char* cannot_read;
  const char* wrong_type;
  const char* cannot_canonicalize;
  const char* escapes;
};

constexpr EntryWords kFileWords{fs::file_type::regular, "hydrated bundle file cannot be read",
                                "hydrated bundle projection is not a regular file",
                                "hydrated bundle file cannot be canonicalized",
                                "hydrated bundle path escapes its root"};
constexpr EntryWords kDirectoryWords{fs::file_type::directory, "hydrated artifact directory cannot be read",
                                     "hydrated artifact directory is not a directory",
                                     "hydrated artifact directory cannot be canonicalized",
                                     "hydrated artifact directory escapes its root"};

std::expected<fs::path, TolmError> resolve_confined(const fs::path& root, std::string_view relative,
                                                    const EntryWords& words) {
  TOLM_ASSIGN_OR_RETURN(auto canonical_root, resolve_bundle_directory(root));
  TOLM_ASSIGN_OR_RETURN(auto joined, join_inside_bundle(canonical_root, relative));
  std::error_code ec;
  fs::file_status status = fs::symlink_status(joined, ec);
  if (ec || status.type() == fs::file_type::not_found) {
    std::string source = ec ? ec.message() : std::make_error_code(std::errc::no_such_file_or_directory).message();
    return std::unexpected(invalid_bundle(words.cannot_read, path_source_details(joined, std::move(source))));
  }
  if (status.type() != words.type) {
    return std::unexpected(invalid_bundle(words.wrong_type, path_details(joined)));
  }
  fs::path canonical = fs::canonical(joined, ec);
  if (ec) {
    return std::unexpected(invalid_bundle(words.cannot_canonicalize, path_source_details(joined, ec.message())));
  }
  if (!path_lies_below(canonical, canonical_root)) {
    return std::unexpected(invalid_bundle(words.escapes, escape_details(joined.native(), canonical_root)));
  }
  return canonical;
}

codec::Value int_value(std::int64_t v) { return codec::Value(static_cast<long long>(v)); }

}  // namespace

bool path_lies_below(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator of the root
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

std::expected<fs::path, TolmError> resolve_bundle_file(const fs::path& root, std::string_view relative) {
  return resolve_confined(root, relative, kFileWords);
}

std::expected<fs::path, TolmError> resolve_bundle_directory_entry(const fs::path& root, std::string_view relative) {
  return resolve_confined(root, relative, kDirectoryWords);
}

std::expected<std::string, TolmError> bundle_relative_path(const fs::path& root, const fs::path& path) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r) {
    if (r->empty()) continue;
    if (p == path.end() || *p != *r) {
      codec::Object details = path_details(path);
      details.set("root", path_value(root));
      return std::unexpected(invalid_bundle("hydrated path is outside its bundle", std::move(details)));
    }
    ++p;
  }
  fs::path rest;
  for (; p != path.end(); ++p) {
    if (!p->empty()) rest /= *p;
  }
  std::string text = rest.generic_string();
  if (lossy_utf8(text) != text) {
    return std::unexpected(invalid_bundle("hydrated path is not valid UTF-8", path_details(path)));
  }
  return text;
}

std::expected<std::string, TolmError> read_bundle_bytes(const fs::path& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) {
    return std::unexpected(
        invalid_bundle("hydrated bundle file cannot be read", path_source_details(path, bytes.error().message())));
  }
  return std::move(*bytes);
}

TolmError invalid_bundle_yaml(const fs::path& path, std::string source) {
  return invalid_bundle("hydrated bundle YAML is invalid", path_source_details(path, std::move(source)));
}

std::expected<void, TolmError> check_bundle_alias(std::string_view alias) {
  bool safe = !alias.empty() && alias != "." && alias != "..";
  for (unsigned char c : alias) {
    if (!safe) break;
    safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
  }
  if (safe) return {};
  codec::Object details;
  details.set("alias", codec::Value(lossy_utf8(alias)));
  return std::unexpected(invalid_bundle("hydrated bundle contains an unsafe alias", std::move(details)));
}

std::expected<std::string, TolmError> artifact_payload_digest(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::unexpected(invalid_bundle("hydrated artifact cannot be opened",
                                          path_source_details(path, std::error_code(errno, std::generic_category()).message())));
  }
  cards::Sha256 sha;
  constexpr std::size_t kChunk = 131072;
  auto buffer = std::make_unique<char[]>(kChunk);
  while (in) {
    in.read(buffer.get(), kChunk);
    std::streamsize n = in.gcount();
    if (n > 0) sha.update(std::string_view(buffer.get(), static_cast<std::size_t>(n)));
  }
  if (in.bad()) {
    return std::unexpected(invalid_bundle("hydrated artifact cannot be read",
                                          path_source_details(path, std::error_code(errno, std::generic_category()).message())));
  }
  return sha.finish_base64();
}

std::expected<HydratedArtifact, TolmError> verify_artifact_entry(const fs::path& root,
                                                                 const HydratedArtifactManifest& entry) {
  if (!spec::check_artifact_relative_path(entry.relative_path)) {
    codec::Object details;
    details.set("relative_path", codec::Value(lossy_utf8(entry.relative_path)));
    return std::unexpected(invalid_bundle("artifact path is not confined to the hydrated bundle", std::move(details)));
  }
  if (!entry.local_path) {
    return std::unexpected(unhydrated("complete hydration is missing an artifact payload path", root));
  }
  TOLM_ASSIGN_OR_RETURN(auto payload, resolve_bundle_file(root, *entry.local_path));
  std::error_code ec;
  const std::uintmax_t actual = fs::file_size(payload, ec);
  if (ec) {
    return std::unexpected(
        invalid_bundle("hydrated artifact payload cannot be read", path_source_details(payload, ec.message())));
  }
  if (entry.size_bytes < 0) {
    codec::Object details = path_details(payload);
    details.set("size_bytes", int_value(entry.size_bytes));
    return std::unexpected(invalid_bundle("hydrated artifact inventory has a negative size", std::move(details)));
  }
  if (static_cast<std::uintmax_t>(entry.size_bytes) != actual) {
    codec::Object details = path_details(payload);
    details.set("expected_size", int_value(entry.size_bytes));
    details.set("actual_size", codec::Value(static_cast<unsigned long long>(actual)));
    return std::unexpected(
        invalid_bundle("hydrated artifact payload size does not match its inventory", std::move(details)));
  }
  TOLM_ASSIGN_OR_RETURN(auto digest, artifact_payload_digest(payload));
  if (digest != entry.sha256) {
    codec::Object details = path_details(payload);
    details.set("expected_sha256", codec::Value(entry.sha256));
    details.set("actual_sha256", codec::Value(digest));
    return std::unexpected(
        invalid_bundle("hydrated artifact payload digest does not match its inventory", std::move(details)));
  }
  return HydratedArtifact{entry.relative_path, std::move(payload), std::move(digest),
                          static_cast<std::uint64_t>(actual), entry.content_type};
}

std::expected<OpenedHydratedBundle, TolmError> open_hydrated_manifest(const fs::path& bundle_path) {
  TOLM_ASSIGN_OR_RETURN(auto root, resolve_bundle_directory(bundle_path));

  const fs::path manifest_path = root / std::string(kHydratedBundleManifestFile);
  std::error_code ec;
  fs::file_status status = fs::symlink_status(manifest_path, ec);
  if (ec) {
    if (ec == std::errc::no_such_file_or_directory) {
      return std::unexpected(unhydrated("hydrated bundle metadata.yaml is absent", manifest_path));
    }
    return std::unexpected(invalid_bundle("hydrated bundle metadata.yaml cannot be read",
                                          path_source_details(manifest_path, ec.message())));
  }
  if (status.type() == fs::file_type::not_found) {
    return std::unexpected(unhydrated("hydrated bundle metadata.yaml is absent", manifest_path));
  }
  if (status.type() != fs::file_type::regular && status.type() != fs::file_type::symlink) {
    return std::unexpected(unhydrated("hydrated bundle metadata.yaml is not a regular file", manifest_path));
  }

  TOLM_ASSIGN_OR_RETURN(auto canonical_manifest, resolve_bundle_file(root, kHydratedBundleManifestFile));

  TOLM_ASSIGN_OR_RETURN(auto manifest_record, read_bundle_yaml<HydratedBundleManifest>(canonical_manifest));
  auto manifest = &manifest_record;

  if (manifest->api_version != kHydratedBundleApiVersion) {
    codec::Object details = path_details(bundle_path);
    details.set("api_version", codec::Value(manifest->api_version));
    return std::unexpected(invalid_bundle("unsupported hydrated bundle apiVersion", std::move(details)));
  }
  if (manifest->hydration != HydrationMode::Complete) {
    return std::unexpected(
        unhydrated("hydrated bundle contains metadata only and cannot be used as runtime state", bundle_path));
  }

  std::uint64_t inventory_entries = 0;
  for (const auto& card : manifest->cards) inventory_entries += card.artifacts.size();
  const std::uint64_t actual_card_count = manifest->cards.size();
  if (manifest->cards.empty() || actual_card_count != manifest->card_count ||
      inventory_entries != manifest->artifact_count ||
      manifest->downloaded_artifact_count != manifest->artifact_count) {
    codec::Object details = path_details(bundle_path);
    details.set("card_count", codec::Value(static_cast<unsigned long long>(manifest->card_count)));
    details.set("actual_card_count", codec::Value(static_cast<unsigned long long>(actual_card_count)));
    details.set("artifact_count", codec::Value(static_cast<unsigned long long>(manifest->artifact_count)));
    details.set("downloaded_artifact_count",
                codec::Value(static_cast<unsigned long long>(manifest->downloaded_artifact_count)));
    return std::unexpected(invalid_bundle("hydrated bundle manifest counts are inconsistent", std::move(details)));
  }

  if (manifest->root.kind != spec::CardKind::Service) {
    return std::unexpected(invalid_bundle("hydrated bundle root must be a Service Card", root_details(manifest->root)));
  }
  if (!manifest->root.space || !manifest->root.uid) {
    return std::unexpected(
        invalid_bundle("hydrated bundle root must have an exact space and UID", root_details(manifest->root)));
  }
  return OpenedHydratedBundle{std::move(root), std::move(manifest_record)};
}

}  // namespace tolm::client

namespace tolm::codec {

TOLM_DEFINE_CODEC(client::HydratedArtifactManifest)
TOLM_DEFINE_CODEC(client::HydratedCardManifest)
TOLM_DEFINE_CODEC(client::HydratedBundleManifest)
TOLM_DEFINE_CODEC(client::AliasRecord)

}  // namespace tolm::codec
