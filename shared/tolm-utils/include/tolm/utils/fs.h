// Local file checks and digests for artifact descriptors.
//
//   auto digest = tolm::utils::sha256_file(path);
//   if (!digest) return fail(digest.error().to_string());
//   use(digest->size, digest->sha256_hex);
//
// Thread-safe; no Python involved.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "tolm/codec/error.h"

namespace tolm::utils {

// The error of the local-file routines. Each case has a display text (`to_string`).
struct LocalFsError {
  struct Io {  // the I/O error's own text
    std::error_code code;
  };
  struct Json {  // the JSON error's text, with " at line L column C" when positioned
    codec::ReadError error;
  };
  struct Walk {  // a directory-walk failure
    std::optional<std::filesystem::path> path;  // "IO error for operation on {}: {}"
    std::error_code code;
    std::optional<std::filesystem::path> loop_ancestor;  // set for a loop: the entry is `path`
  };
  struct StripPrefix {};  // "prefix not found"
  struct NotFound {
    std::filesystem::path path;  // "local path does not exist: {}"
  };
  struct NotAFile {
    std::filesystem::path path;  // "local path is not a file: {}"
  };
  struct NotAFileOrDirectory {
    std::filesystem::path path;  // "local path is not a file or directory: {}"
  };
  std::variant<Io, Json, Walk, StripPrefix, NotFound, NotAFile, NotAFileOrDirectory> error;

  std::string to_string() const;
};

// Succeeds when `path` (links followed) names a regular file; otherwise NotAFile, also
// when its metadata cannot be read.
std::expected<void, LocalFsError> ensure_regular_file(const std::filesystem::path& path);

struct FileDigest {
  std::uint64_t size = 0;  // bytes read
  std::string sha256_hex;  // 64 lower-case hexadecimal characters
};

// Streams the file through one 8 KiB buffer into SHA-256. NotAFile, or Io when opening
// or reading fails (no partial digest).
std::expected<FileDigest, LocalFsError> sha256_file(const std::filesystem::path& path);

}  // namespace tolm::utils
