// File-system helpers of the loader: whole-file reads with the system's error text, path
// display and ordering, UTF-8 checks.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace tolm::loader::detail {

// "<system description> (os error N)" for a system error; the category's own text else.
std::string os_error_text(const std::error_code& ec);

// The path as shown in texts: bytes that are not UTF-8 replaced by U+FFFD.
std::string display_path(const std::filesystem::path& path);

// Nothing when `text` is valid UTF-8, else the decoder's account of the first fault:
// "invalid utf-8 sequence of 1 bytes from index 5" or "incomplete utf-8 byte sequence from
// index 7".
std::optional<std::string> utf8_error(std::string_view text);

// The whole file. A file larger than `limit` bytes fails with EFBIG.
std::expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& path,
                                                            std::size_t limit = std::size_t(-1));

// Path order: component by component, each compared as raw bytes; a path that runs out of
// components first sorts first ("a/b" before "a-b", "/w/a/b.yaml" before "/w/a.yaml").
bool path_order_less(const std::filesystem::path& a, const std::filesystem::path& b);

// True when the components of `root` are a prefix of those of `path`.
bool path_within(const std::filesystem::path& root, const std::filesystem::path& path);

// Canonical form (realpath); a path holding a NUL byte fails with EINVAL's text replaced by
// "file name contained an unexpected NUL byte".
std::expected<std::filesystem::path, std::string> canonical_text(const std::filesystem::path& path);

}  // namespace tolm::loader::detail
