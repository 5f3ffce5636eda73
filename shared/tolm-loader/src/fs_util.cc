#include "fs_util.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include <fmt/format.h>

#include "tolm/codec/utf8.h"

namespace tolm::loader::detail {

std::string os_error_text(const std::error_code& ec) {
  if (ec.category() == std::system_category() || ec.category() == std::generic_category())
    return fmt::format("{} (os error {})", ec.message(), ec.value());
  return ec.message();
}

std::optional<std::string> utf8_error(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    codec::Utf8Sequence seq = codec::utf8_sequence_at(text, i);
    if (seq.length == 0) {
      if (seq.truncated) return fmt::format("incomplete utf-8 byte sequence from index {}", i);
      return fmt::format("invalid utf-8 sequence of {} bytes from index {}", seq.invalid, i);
    }
    i += seq.length;
  }
  return std::nullopt;
}

std::string display_path(const std::filesystem::path& path) { return codec::lossy_utf8(path.native()); }

std::expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& path, std::size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(std::error_code(errno, std::system_category()));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::error_code(errno, std::system_category()));
    }
    if (n == 0) break;
    if (out.size() + static_cast<std::size_t>(n) > limit)
      return std::unexpected(std::error_code(EFBIG, std::system_category()));
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

bool path_order_less(const std::filesystem::path& a, const std::filesystem::path& b) {
  auto ia = a.begin(), ib = b.begin();
  for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
    int c = ia->native().compare(ib->native());
    if (c != 0) return c < 0;
  }
  return ia == a.end() && ib != b.end();
}

bool path_within(const std::filesystem::path& root, const std::filesystem::path& path) {
  auto ir = root.begin(), ip = path.begin();
  for (; ir != root.end(); ++ir, ++ip) {
    if (ip == path.end() || ir->native() != ip->native()) {
      // A trailing empty component (a root written with a final "/") matches anything.
      if (ir->empty() && std::next(ir) == root.end()) return true;
      return false;
    }
  }
  return true;
}

std::expected<std::filesystem::path, std::string> canonical_text(const std::filesystem::path& path) {
  if (path.native().find('\0') != std::string::npos) return std::unexpected("file name contained an unexpected NUL byte");
  if (path.empty()) return std::unexpected(os_error_text(std::error_code(ENOENT, std::system_category())));
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::unexpected(os_error_text(std::error_code(errno, std::system_category())));
  return std::filesystem::path(resolved.get());
}

}  // namespace tolm::loader::detail
