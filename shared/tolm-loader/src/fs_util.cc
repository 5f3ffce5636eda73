#include "fs_util.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include <fmt/format.h>

namespace tolm::loader::detail {

std::string os_error_text(const std::error_code& ec) {
  if (ec.category() == std::system_category() || ec.category() == std::generic_category())
    return fmt::format("{} (os error {})", ec.message(), ec.value());
  return ec.message();
}

namespace {

// Length of the valid UTF-8 sequence at `i`, or 0 with `incomplete` set when the input
// ends inside a sequence that was valid so far.
std::size_t utf8_sequence(std::string_view s, std::size_t i, bool& incomplete, std::size_t& bad_len) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  incomplete = false;
  bad_len = 1;
  if (c < 0x80) return 1;
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) {
      incomplete = true;
      return 0;
    }
    unsigned char d = b(i + k);
    unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (d < l || d > h) {
      bad_len = k;
      return 0;
    }
  }
  return need + 1;
}

}  // namespace

std::optional<std::string> utf8_error(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    bool incomplete = false;
    std::size_t bad = 1;
    std::size_t n = utf8_sequence(text, i, incomplete, bad);
    if (n == 0) {
      if (incomplete) return fmt::format("incomplete utf-8 byte sequence from index {}", i);
      return fmt::format("invalid utf-8 sequence of {} bytes from index {}", bad, i);
    }
    i += n;
  }
  return std::nullopt;
}

std::string display_path(const std::filesystem::path& path) {
  const std::string& s = path.native();
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    bool incomplete = false;
    std::size_t bad = 1;
    std::size_t n = utf8_sequence(s, i, incomplete, bad);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += incomplete ? s.size() - i : bad;
      continue;
    }
    out.append(s, i, n);
    i += n;
  }
  return out;
}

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
