#include "tolm/client/documents/hydrated_bundle.h"

#include <system_error>

#include "tolm/client/documents/yaml_document.h"
#include "tolm/client/file_bytes.h"
#include "tolm/client/utf8.h"
#include "tolm/codec/define.h"
#include "tolm/codec/try.h"

namespace tolm::client {
namespace {

namespace fs = std::filesystem;
using error::ErrorKind;
using error::TolmError;

codec::Value path_value(const fs::path& path) { return codec::Value(lossy_utf8(path.native())); }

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

// Whether `inner` lies at or below `outer`, compared component by component.
bool lies_below(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator of the root
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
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

std::expected<fs::path, TolmError> resolve_bundle_file(const fs::path& root, std::string_view relative) {
  TOLM_ASSIGN_OR_RETURN(auto canonical_root, resolve_bundle_directory(root));
  TOLM_ASSIGN_OR_RETURN(auto joined, join_inside_bundle(canonical_root, relative));
  std::error_code ec;
  fs::file_status status = fs::symlink_status(joined, ec);
  if (ec) {
    return std::unexpected(
        invalid_bundle("hydrated bundle file cannot be read", path_source_details(joined, ec.message())));
  }
  if (status.type() != fs::file_type::regular) {
    return std::unexpected(invalid_bundle("hydrated bundle projection is not a regular file", path_details(joined)));
  }
  fs::path canonical = fs::canonical(joined, ec);
  if (ec) {
    return std::unexpected(
        invalid_bundle("hydrated bundle file cannot be canonicalized", path_source_details(joined, ec.message())));
  }
  if (!lies_below(canonical, canonical_root)) {
    return std::unexpected(
        invalid_bundle("hydrated bundle path escapes its root", escape_details(joined.native(), canonical_root)));
  }
  return canonical;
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

  auto bytes = read_whole_file(canonical_manifest);
  if (!bytes) {
    return std::unexpected(invalid_bundle("hydrated bundle file cannot be read",
                                          path_source_details(canonical_manifest, bytes.error().message())));
  }
  auto manifest = read_hydrated_bundle_manifest(*bytes);
  if (!manifest) {
    return std::unexpected(invalid_bundle("hydrated bundle YAML is invalid",
                                          path_source_details(canonical_manifest, manifest.error().to_string())));
  }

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
  return OpenedHydratedBundle{std::move(root), std::move(*manifest)};
}

}  // namespace tolm::client

namespace tolm::codec {

TOLM_DEFINE_CODEC(client::HydratedArtifactManifest)
TOLM_DEFINE_CODEC(client::HydratedCardManifest)
TOLM_DEFINE_CODEC(client::HydratedBundleManifest)

}  // namespace tolm::codec
