// The artifact manifest of a registration directory: one entry per artifact file (its
// path relative to the directory with forward slashes, its SHA-256 digest in padded
// base64, its size), in path order, and where each file lies. The directory's own
// card.json is never an artifact; a symbolic link, socket, device or pipe anywhere in the
// tree is refused, and so are two files whose names map to one relative path.
//
//   auto manifest = build_registration_manifest(dir);
//   if (!manifest) raise(load_error_into_tolm_error(std::move(manifest.error())));
//
// Reads the directory only; files are hashed in 64 KiB chunks, one open at a time.
#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tolm/loader/diagnostic.h"
#include "tolm/loader/raw_envelope.h"

namespace tolm::loader {

struct RegistrationManifest {
  std::vector<ArtifactManifestEntry> entries;
  std::map<std::string, std::filesystem::path> local_paths;
};

// The result or exactly one diagnostic.
std::expected<RegistrationManifest, std::vector<Diagnostic>> build_registration_manifest(
    const std::filesystem::path& directory);

}  // namespace tolm::loader
