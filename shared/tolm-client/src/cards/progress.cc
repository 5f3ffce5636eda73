#include "tolm/client/cards/progress.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tolm::client::cards {

namespace {
constexpr auto kRedrawInterval = std::chrono::milliseconds(50);
constexpr std::size_t kBarWidth = 30;
}  // namespace

std::shared_ptr<TransferProgress> TransferProgress::create() {
  const char* term = std::getenv("TERM");
  bool enabled = ::isatty(STDERR_FILENO) == 1 && !(term && std::strcmp(term, "dumb") == 0);
  return create_for(STDERR_FILENO, enabled);
}

std::shared_ptr<TransferProgress> TransferProgress::create_for(int fd, bool enabled) {
  return std::make_shared<TransferProgress>(fd, enabled);
}

void TransferProgress::add(const std::string& key, std::uint64_t length) {
  std::lock_guard lock(mutex_);
  bars_[key] = Bar{key, 0, length};
  draw_locked(true);
}

void TransferProgress::update(const std::string& key, std::uint64_t position, std::optional<std::uint64_t> length) {
  std::lock_guard lock(mutex_);
  auto it = bars_.find(key);
  if (it == bars_.end()) return;
  if (length) it->second.length = *length;
  it->second.position = position;
  draw_locked(false);
}

void TransferProgress::finish(const std::string& key, bool failed) {
  std::lock_guard lock(mutex_);
  auto it = bars_.find(key);
  if (it == bars_.end()) return;
  if (failed) {
    it->second.message = key + " failed";
    draw_locked(true);
  }
  bars_.erase(it);
  draw_locked(true);
}

void TransferProgress::finish_all() {
  std::lock_guard lock(mutex_);
  bars_.clear();
  draw_locked(true);
}

std::size_t TransferProgress::bars() const {
  std::lock_guard lock(mutex_);
  return bars_.size();
}

void TransferProgress::write_all(const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // drawing errors never reach a transfer
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void TransferProgress::draw_locked(bool force) {
  if (!enabled_) return;
  auto now = std::chrono::steady_clock::now();
  if (!force && now - last_draw_ < kRedrawInterval) return;
  last_draw_ = now;
  std::string out;
  // Back to the first line of the area, each old line cleared.
  for (std::size_t i = 0; i < lines_drawn_; ++i) out += "\x1b[1A\x1b[2K";
  out += "\r";
  for (const auto& [key, bar] : bars_) {
    std::size_t filled = bar.length == 0 ? kBarWidth
                                         : static_cast<std::size_t>(std::min<std::uint64_t>(bar.position, bar.length) *
                                                                    kBarWidth / bar.length);
    out += bar.message + " [" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] " +
           std::to_string(bar.position) + "/" + std::to_string(bar.length) + "\n";
  }
  lines_drawn_ = bars_.size();
  write_all(out);
}

}  // namespace tolm::client::cards
