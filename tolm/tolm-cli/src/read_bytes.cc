#include "read_bytes.h"

#include <iterator>
#include <mutex>

#include "tolm/client/file_bytes.h"

namespace tolm::cli::detail {
namespace {

std::mutex& standard_input_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

std::expected<std::string, CliError> read_whole_file(const std::filesystem::path& path) {
  auto bytes = client::read_whole_file(path);
  if (!bytes) return std::unexpected(CliError::io(bytes.error().message()));
  return std::move(*bytes);
}

std::expected<std::string, CliError> read_whole_standard_input(std::istream& standard_input) {
  std::lock_guard<std::mutex> guard(standard_input_lock());
  std::string out((std::istreambuf_iterator<char>(standard_input)), std::istreambuf_iterator<char>());
  if (standard_input.bad()) return std::unexpected(CliError::io("standard input cannot be read"));
  return out;
}

}  // namespace tolm::cli::detail
