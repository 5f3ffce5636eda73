// The terminal display of concurrent artifact transfers: one bar per transfer in
// flight ("{msg} {wide_bar} {bytes}/{total_bytes}"), drawn on standard error at most 20
// times a second, and only when standard error is a terminal and TERM is not "dumb";
// otherwise nothing is ever written.
//
//   auto display = TransferProgress::create();
//   display->add("model.bin", size);              // before the transfer starts
//   display->update("model.bin", written, size);  // from any thread
//   display->finish("model.bin", /*failed=*/false);
//   display->finish_all();                        // when the batch ends
//
// Thread-safety: every member may be called from any thread; a mutex guards the bars.
// Terminal write failures are ignored.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tolm::client::cards {

class TransferProgress {
 public:
  // Draws when standard error is a terminal (and TERM is not "dumb").
  static std::shared_ptr<TransferProgress> create();
  // Draws to `fd` when `enabled` (tests).
  static std::shared_ptr<TransferProgress> create_for(int fd, bool enabled);

  void add(const std::string& key, std::uint64_t length);
  // Sets the bar's length first when given, then its position; a key without a bar is
  // ignored.
  void update(const std::string& key, std::uint64_t position, std::optional<std::uint64_t> length);
  // Takes the bar out; a failed one is shown once as "<key> failed" before it is cleared.
  void finish(const std::string& key, bool failed);
  // Takes every bar out and clears the display's area.
  void finish_all();

  std::size_t bars() const;
  bool drawing() const { return enabled_; }

  TransferProgress(int fd, bool enabled) : fd_(fd), enabled_(enabled) {}

 private:
  struct Bar {
    std::string message;
    std::uint64_t position = 0;
    std::uint64_t length = 0;
  };
  void draw_locked(bool force);
  void write_all(const std::string& text);

  int fd_;
  bool enabled_;
  mutable std::mutex mutex_;
  std::map<std::string, Bar> bars_;
  std::size_t lines_drawn_ = 0;
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace tolm::client::cards
