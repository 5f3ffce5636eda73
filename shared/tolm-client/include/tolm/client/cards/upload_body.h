// Streamed upload bodies from local files: the file is read on the runtime's blocking
// pool a few chunks ahead of the HTTP client, which takes the bytes as it sends them and
// waits, holding no thread, when the reader is behind. Memory stays bounded by
// `depth` chunks whatever the file's size.
//
//   auto pipe = FileBodyPipe::open(path, {.length = size, .on_sent = progress});
//   auto res = co_await send_external_request(ctx, "PUT", url, headers, pipe->body());
//   if (auto failure = pipe->failure()) ...          // a read failure aborted the body
//
// Thread-safety: the body's stream function runs on a runtime worker, the reads on the
// blocking pool; the pipe's state is guarded by its mutex.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "tolm/client/cards/card_client_error.h"
#include "tolm/client/cards/file_io.h"
#include "tolm/client/transport/api_request.h"

namespace tolm::client::cards {

class FileBodyPipe : public std::enable_shared_from_this<FileBodyPipe> {
 public:
  struct Options {
    // The byte count sent as Content-Length, when known.
    std::optional<std::uint64_t> length;
    std::size_t chunk_size = 1 << 20;
    std::size_t depth = 4;
    // Called with the bytes handed to the HTTP client so far (on a runtime worker).
    std::function<void(std::uint64_t)> on_sent;
  };

  // Opens nothing yet: the file is opened by the first read on the blocking pool.
  static std::shared_ptr<FileBodyPipe> open(std::filesystem::path path, Options options);

  // The body for a request (shares the pipe).
  transport::ExternalBody body();
  // The read failure that ended the body, if any.
  std::optional<IoFailure> failure() const;
  std::uint64_t sent() const;

  FileBodyPipe(std::filesystem::path path, Options options);

 private:
  std::expected<std::size_t, std::string> take(char* buffer, std::size_t size);
  void schedule_locked();
  void read_ahead();

  std::filesystem::path path_;
  Options options_;
  std::optional<ReadFile> file_;
  std::shared_ptr<transport::BodyReadySignal> ready_ = std::make_shared<transport::BodyReadySignal>();
  mutable std::mutex mutex_;
  std::deque<std::string> chunks_;
  std::size_t front_offset_ = 0;
  bool reading_ = false;
  bool eof_ = false;
  std::optional<IoFailure> failure_;
  std::uint64_t sent_ = 0;
};

}  // namespace tolm::client::cards
