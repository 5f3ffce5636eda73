// Waiting without blocking a thread, for operations on the shared runtime: an
// asynchronous mutex (first come, first served) and a one-shot outcome that any number of
// operations can wait for. Both honour the cancellation of a waiting operation.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tolm::client::detail {

namespace asio = boost::asio;
using ErrorCode = boost::system::error_code;
using Resume = std::move_only_function<void(ErrorCode)>;

// Resumes a suspended operation through its own executor.
template <class Handler>
Resume resumer(Handler handler) {
  return [h = std::move(handler)](ErrorCode ec) mutable {
    auto ex = asio::get_associated_executor(h);
    asio::post(ex, [h = std::move(h), ec]() mutable { std::move(h)(ec); });
  };
}

// Suspended operations waiting in line. An operation cancelled while it waits leaves the
// line and resumes with `operation_aborted`. The line's state is shared with the
// cancellation handlers, so one that comes after the line is gone does nothing.
class WaitLine {
 public:
  // Guards the line and whatever its owner decides under the same lock.
  std::mutex& mutex() { return state_->mutex; }

  // With mutex() held: puts the operation of `handler` at the end of the line.
  template <class Handler>
  void push(Handler handler) {
    auto slot = asio::get_associated_cancellation_slot(handler);
    std::uint64_t id = state_->next++;
    state_->line.emplace_back(id, resumer(std::move(handler)));
    if (!slot.is_connected()) return;
    slot.assign([w = std::weak_ptr<State>(state_), id](asio::cancellation_type) {
      auto s = w.lock();
      if (!s) return;
      Resume r;
      {
        std::lock_guard l(s->mutex);
        auto it = std::find_if(s->line.begin(), s->line.end(), [&](const auto& e) { return e.first == id; });
        if (it == s->line.end()) return;  // already resumed
        r = std::move(it->second);
        s->line.erase(it);
      }
      r(asio::error::operation_aborted);
    });
  }
  // With mutex() held: takes the first in line, if any.
  std::optional<Resume> pop() {
    if (state_->line.empty()) return std::nullopt;
    Resume r = std::move(state_->line.front().second);
    state_->line.pop_front();
    return r;
  }
  // With mutex() held: takes the whole line.
  std::vector<Resume> take_all() {
    std::vector<Resume> out;
    for (auto& e : state_->line) out.push_back(std::move(e.second));
    state_->line.clear();
    return out;
  }

 private:
  struct State {
    std::mutex mutex;
    std::uint64_t next = 0;
    std::deque<std::pair<std::uint64_t, Resume>> line;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// An asynchronous mutex: lock() suspends the calling operation until the mutex is free;
// waiters get it in the order they asked, and one cancelled while waiting leaves the
// line. The Guard unlocks when dropped.
class AsyncMutex {
 public:
  class Guard {
   public:
    explicit Guard(AsyncMutex* m) : m_(m) {}
    Guard(Guard&& other) noexcept : m_(std::exchange(other.m_, nullptr)) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (m_) m_->unlock();
    }

   private:
    AsyncMutex* m_;
  };

  asio::awaitable<Guard> lock() {
    co_await asio::async_initiate<const asio::use_awaitable_t<>, void(ErrorCode)>(
        [this](auto handler) {
          std::unique_lock l(line_.mutex());
          if (!locked_) {
            locked_ = true;
            l.unlock();
            resumer(std::move(handler))(ErrorCode());
            return;
          }
          line_.push(std::move(handler));
        },
        asio::use_awaitable);
    co_return Guard(this);
  }

 private:
  void unlock() {
    std::unique_lock l(line_.mutex());
    auto next = line_.pop();
    if (!next) {
      locked_ = false;
      return;
    }
    l.unlock();
    (*next)(ErrorCode());  // the mutex passes to it, still locked
  }

  WaitLine line_;
  bool locked_ = false;
};

// The outcome of a job that runs elsewhere (a blocking-pool thread): set once; wait()
// suspends until it is set (a cancelled wait ends at once; the job goes on).
// `std::nullopt` as outcome means the job ended without one.
template <class T>
class SharedOutcome {
 public:
  void set(std::optional<T> outcome) {
    std::vector<Resume> waiters;
    {
      std::lock_guard l(line_.mutex());
      outcome_ = std::move(outcome);
      done_ = true;
      waiters = line_.take_all();
    }
    for (auto& w : waiters) w(ErrorCode());
  }

  asio::awaitable<void> wait() {
    co_await asio::async_initiate<const asio::use_awaitable_t<>, void(ErrorCode)>(
        [this](auto handler) {
          std::unique_lock l(line_.mutex());
          if (done_) {
            l.unlock();
            resumer(std::move(handler))(ErrorCode());
            return;
          }
          line_.push(std::move(handler));
        },
        asio::use_awaitable);
  }

  // After wait(): the outcome, moved out.
  std::optional<T> take() {
    std::lock_guard l(line_.mutex());
    return std::move(outcome_);
  }

 private:
  WaitLine line_;
  bool done_ = false;
  std::optional<T> outcome_;
};

}  // namespace tolm::client::detail
