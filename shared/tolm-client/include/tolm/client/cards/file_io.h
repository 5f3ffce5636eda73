// Plain blocking file access for artifact transfers, with failures as the operating
// system's text: "No such file or directory (os error 2)". Call on the runtime's blocking
// pool, never on a worker.
//
//   auto f = ReadFile::open(path);          // or WriteFile::create(path) (truncates)
//   auto n = f->read(buffer, size);         // 0 at the end of the file
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string_view>

#include "tolm/client/cards/card_client_error.h"
#include "tolm/codec/try.h"

namespace tolm::client::cards {

// The IoFailure of the current errno.
IoFailure last_os_error();

class ReadFile {
 public:
  static std::expected<ReadFile, IoFailure> open(const std::filesystem::path& path);
  ReadFile(ReadFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ReadFile& operator=(ReadFile&& other) noexcept;
  ~ReadFile();
  // Up to `size` bytes; 0 at the end.
  std::expected<std::size_t, IoFailure> read(char* buffer, std::size_t size);
  // Fills the buffer unless the file ends first.
  std::expected<std::size_t, IoFailure> read_full(char* buffer, std::size_t size);
  std::expected<std::uint64_t, IoFailure> size() const;

 private:
  explicit ReadFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

class WriteFile {
 public:
  static std::expected<WriteFile, IoFailure> create(const std::filesystem::path& path);
  WriteFile(WriteFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  WriteFile& operator=(WriteFile&& other) noexcept;
  ~WriteFile();
  std::expected<void, IoFailure> write_all(std::string_view bytes);
  // Flushes to the device and closes; the file is closed after a failure too.
  std::expected<void, IoFailure> close();

 private:
  explicit WriteFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace tolm::client::cards
