#include "tolm/cli/json_output.h"

#include <cerrno>
#include <cstring>

namespace tolm::cli {

std::mutex& standard_output_lock() {
  static std::mutex lock;
  return lock;
}

std::expected<void, CliError> write_output_line(std::ostream& out, std::string_view text) {
  std::lock_guard<std::mutex> guard(standard_output_lock());
  errno = 0;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (out) out.put('\n');
  if (out) out.flush();
  if (out) return {};
  const int code = errno;
  return std::unexpected(
      CliError::output(code != 0 ? std::string(std::strerror(code)) : std::string("output stream write failed")));
}

}  // namespace tolm::cli
