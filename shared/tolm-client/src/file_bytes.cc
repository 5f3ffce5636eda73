#include "tolm/client/file_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tolm::client {

std::expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& path) {
  auto failure = [](int code) { return std::unexpected(std::error_code(code, std::generic_category())); };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure(errno);
  std::string out;
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      ::close(fd);
      return failure(code);
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace tolm::client
