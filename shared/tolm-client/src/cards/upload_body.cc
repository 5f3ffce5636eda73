#include "tolm/client/cards/upload_body.h"

#include <cstring>

#include "tolm/client/cards/file_io.h"
#include "tolm/runtime/runtime.h"

namespace tolm::client::cards {

std::shared_ptr<FileBodyPipe> FileBodyPipe::open(std::filesystem::path path, Options options) {
  return std::make_shared<FileBodyPipe>(std::move(path), std::move(options));
}

FileBodyPipe::FileBodyPipe(std::filesystem::path path, Options options)
    : path_(std::move(path)), options_(std::move(options)) {
  if (options_.chunk_size == 0) options_.chunk_size = 1;
  if (options_.depth == 0) options_.depth = 1;
}

transport::ExternalBody FileBodyPipe::body() {
  transport::ExternalBody b;
  b.length = options_.length;
  b.ready = ready_;
  b.stream = [self = shared_from_this()](char* buffer, std::size_t size) { return self->take(buffer, size); };
  return b;
}

std::optional<IoFailure> FileBodyPipe::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

std::uint64_t FileBodyPipe::sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

std::expected<std::size_t, std::string> FileBodyPipe::take(char* buffer, std::size_t size) {
  std::size_t given = 0;
  std::uint64_t sent = 0;
  {
    std::lock_guard lock(mutex_);
    while (given < size && !chunks_.empty()) {
      const std::string& front = chunks_.front();
      std::size_t n = std::min(size - given, front.size() - front_offset_);
      std::memcpy(buffer + given, front.data() + front_offset_, n);
      given += n;
      front_offset_ += n;
      if (front_offset_ == front.size()) {
        chunks_.pop_front();
        front_offset_ = 0;
      }
    }
    sent_ += given;
    sent = sent_;
    schedule_locked();
    if (given == 0) {
      if (failure_) return std::unexpected("artifact filesystem operation failed: " + failure_->text);
      if (!eof_) return transport::kBodyNotReady;
      return 0;
    }
  }
  if (options_.on_sent) options_.on_sent(sent);
  return given;
}

void FileBodyPipe::schedule_locked() {
  if (reading_ || eof_ || failure_ || chunks_.size() >= options_.depth) return;
  auto rt = runtime::shared_runtime();
  if (!rt) {
    failure_ = IoFailure{"background task failed"};
    ready_->ring();
    return;
  }
  reading_ = true;
  (*rt)->blocking().submit([self = shared_from_this()] { self->read_ahead(); });
}

// On the blocking pool: fills the queue up to its depth, then wakes the sender.
void FileBodyPipe::read_ahead() {
  // Only one read job runs at a time (`reading_`), so the open file is this job's alone.
  if (!file_) {
    auto opened = ReadFile::open(path_);
    if (!opened) {
      {
        std::lock_guard lock(mutex_);
        failure_ = opened.error();
        reading_ = false;
      }
      ready_->ring();
      return;
    }
    file_.emplace(std::move(*opened));
  }
  auto* file = &*file_;
  for (;;) {
    std::string chunk;
    std::expected<std::size_t, IoFailure> n;
    // Filled by the read itself: no zeroing of a buffer about to be overwritten.
    chunk.resize_and_overwrite(options_.chunk_size, [&](char* data, std::size_t size) {
      n = file->read_full(data, size);
      return n ? *n : 0;
    });
    std::lock_guard lock(mutex_);
    if (!n) {
      failure_ = n.error();
      reading_ = false;
      break;
    }
    if (*n == 0) {
      eof_ = true;
      reading_ = false;
      break;
    }
    chunks_.push_back(std::move(chunk));
    if (*n < options_.chunk_size) {
      eof_ = true;
      reading_ = false;
      break;
    }
    if (chunks_.size() >= options_.depth) {
      reading_ = false;
      break;
    }
  }
  ready_->ring();
}

}  // namespace tolm::client::cards
