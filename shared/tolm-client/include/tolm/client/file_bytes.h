// Whole-file reads of the document readers.
//
//   auto bytes = read_whole_file(path);
//   if (!bytes) return fail(bytes.error().message());   // the system's text
//
// Safe from any thread.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace tolm::client {

// All bytes of the file, or the system's error (generic category) for the open or read
// that failed.
std::expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& path);

}  // namespace tolm::client
