#include "documents/read_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <mutex>
#include <system_error>

namespace tolm::client::documents_detail {
namespace {

std::mutex& standard_input_lock() {
  static std::mutex lock;
  return lock;
}

CliError io_error(int code) { return CliError::io(std::error_code(code, std::generic_category()).message()); }

}  // namespace

std::expected<std::string, CliError> read_whole_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(io_error(errno));
  std::string out;
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      ::close(fd);
      return std::unexpected(io_error(code));
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

std::expected<std::string, CliError> read_whole_standard_input(std::istream& standard_input) {
  std::lock_guard<std::mutex> guard(standard_input_lock());
  std::string out((std::istreambuf_iterator<char>(standard_input)), std::istreambuf_iterator<char>());
  if (standard_input.bad()) return std::unexpected(CliError::io("standard input cannot be read"));
  return out;
}

}  // namespace tolm::client::documents_detail
