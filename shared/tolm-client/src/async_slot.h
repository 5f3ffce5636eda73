// Waiting without blocking a thread, for operations on the shared runtime: an
// asynchronous mutex (first come, first served) and a one-shot outcome that any number of
// operations can wait for.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tolm::client::detail {

namespace asio = boost::asio;

// Resumes a suspended operation through its own executor.
template <class Handler>
std::move_only_function<void()> resumer(Handler handler) {
  return [h = std::move(handler)]() mutable {
    auto ex = asio::get_associated_executor(h);
    asio::post(ex, std::move(h));
  };
}

// An asynchronous mutex: lock() suspends the calling operation until the mutex is free;
// waiters get it in the order they asked. The Guard unlocks when dropped.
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
    co_await asio::async_initiate<const asio::use_awaitable_t<>, void()>(
        [this](auto handler) {
          std::unique_lock l(mutex_);
          if (!locked_) {
            locked_ = true;
            l.unlock();
            resumer(std::move(handler))();
            return;
          }
          waiters_.push_back(resumer(std::move(handler)));
        },
        asio::use_awaitable);
    co_return Guard(this);
  }

 private:
  void unlock() {
    std::unique_lock l(mutex_);
    if (waiters_.empty()) {
      locked_ = false;
      return;
    }
    auto next = std::move(waiters_.front());  // the mutex passes to it, still locked
    waiters_.pop_front();
    l.unlock();
    next();
  }

  std::mutex mutex_;
  bool locked_ = false;
  std::deque<std::move_only_function<void()>> waiters_;
};

// The outcome of a job that runs elsewhere (a blocking-pool thread): set once; wait()
// suspends until it is set. `std::nullopt` as outcome means the job ended without one.
template <class T>
class SharedOutcome {
 public:
  void set(std::optional<T> outcome) {
    std::vector<std::move_only_function<void()>> waiters;
    {
      std::lock_guard l(mutex_);
      outcome_ = std::move(outcome);
      done_ = true;
      waiters.swap(waiters_);
    }
    for (auto& w : waiters) w();
  }

  asio::awaitable<void> wait() {
    co_await asio::async_initiate<const asio::use_awaitable_t<>, void()>(
        [this](auto handler) {
          std::unique_lock l(mutex_);
          if (done_) {
            l.unlock();
            resumer(std::move(handler))();
            return;
          }
          waiters_.push_back(resumer(std::move(handler)));
        },
        asio::use_awaitable);
  }

  // After wait(): the outcome, moved out.
  std::optional<T> take() {
    std::lock_guard l(mutex_);
    return std::move(outcome_);
  }

 private:
  std::mutex mutex_;
  bool done_ = false;
  std::optional<T> outcome_;
  std::vector<std::move_only_function<void()>> waiters_;
};

}  // namespace tolm::client::detail
