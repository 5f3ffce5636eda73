// The process-wide asynchronous runtime and the ways into it.
//
// One `Runtime` holds an I/O context driven by worker threads (one per processor) for
// sockets, timers and spawned tasks, and a blocking pool (at most 512 threads beyond the
// workers) for work that blocks, such as file I/O. `shared_runtime()` builds the
// process-wide one on first use; a failed build is returned and the next call tries
// again. The shared runtime is never shut down.
//
// Operations are `boost::asio::awaitable<T>` coroutines. `block_on` runs one from a
// thread outside the runtime and waits for it; a runtime thread (or a thread already
// waiting in `block_on`) is refused instead of deadlocking. A wait may be interrupted
// (`WaitInterrupt`): the operation is then cancelled through its cancellation slot.
//
//   auto rt = tolm::runtime::shared_runtime();
//   if (!rt) return fail(rt.error());
//   auto out = tolm::runtime::block_on(**rt, fetch_card(ref), captured_trace);
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <boost/asio/async_result.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <boost/system/system_error.hpp>

#include "tolm/codec/try.h"
#include "tolm/runtime/runtime_error.h"
#include "tolm/runtime/trace.h"

namespace tolm::runtime {

namespace asio = boost::asio;

struct RuntimeOptions {
  std::size_t worker_threads = 1;
  // Threads of the blocking pool, beyond the workers.
  std::size_t max_blocking_threads = 512;
  // How long an idle blocking thread waits for work before it ends.
  std::chrono::milliseconds blocking_idle{10'000};
};

// Workers: the processor count (at least 1); blocking pool: 512 threads.
RuntimeOptions default_runtime_options();

// Threads started on demand, up to a limit, for jobs that block. Jobs run in the order
// submitted; an idle thread ends after `idle`.
class BlockingPool {
 public:
  BlockingPool(std::size_t max_threads, std::chrono::milliseconds idle);
  // Runs the queued jobs to their end and waits for every thread.
  ~BlockingPool();
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  void submit(std::move_only_function<void()> job);
  std::size_t thread_count() const;
  std::size_t max_threads() const { return max_threads_; }

 private:
  void worker_loop();

  const std::size_t max_threads_;
  const std::chrono::milliseconds idle_;
  mutable std::mutex mutex_;
  std::condition_variable work_cv_;
  std::condition_variable done_cv_;
  std::deque<std::move_only_function<void()>> jobs_;
  std::size_t threads_ = 0;
  std::size_t idle_threads_ = 0;
  bool stopping_ = false;
};

class Runtime {
 public:
  // Starts the worker threads. Fails (`BuildFailed`, with the cause's text) when a thread
  // cannot start.
  static std::expected<std::unique_ptr<Runtime>, RuntimeError> create(const RuntimeOptions& options);
  // Stops the workers and waits for every thread (the shared runtime is never destroyed).
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::io_context::executor_type executor() { return io_.get_executor(); }
  std::size_t worker_count() const { return workers_.size(); }
  BlockingPool& blocking() { return *blocking_; }

 private:
  Runtime() = default;
  asio::io_context io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
  std::vector<std::thread> workers_;
  std::unique_ptr<BlockingPool> blocking_;
};

// A set-once cell whose initialiser may fail: exactly one caller initialises while the
// others wait; a failed initialisation leaves the cell empty for the next caller.
template <class T>
class OnceCell {
 public:
  T* get() const { return value_.load(std::memory_order_acquire); }

  template <class Init>  // Init: () -> std::expected<std::unique_ptr<T>, E>
  auto get_or_try_init(Init&& init) -> std::expected<T*, typename std::invoke_result_t<Init&>::error_type> {
    if (T* v = get()) return v;
    std::lock_guard lock(mutex_);
    if (T* v = get()) return v;
    TOLM_ASSIGN_OR_RETURN(auto made, init());
    T* v = made.release();
    value_.store(v, std::memory_order_release);
    return v;
  }

 private:
  std::mutex mutex_;
  std::atomic<T*> value_{nullptr};
};

// The process-wide runtime, built on the first call. A failure is `BuildFailed`, its text
// beginning with "failed to build the asynchronous runtime: ".
std::expected<Runtime*, RuntimeError> shared_runtime();

// Whether this thread drives a runtime (a worker or blocking-pool thread) or waits in
// `block_on`.
bool in_runtime_thread();

// The refusal text of `block_on` on such a thread.
inline constexpr const char* kNestedBlockRefusal =
    "Cannot start a runtime from within a runtime. This happens because a function "
    "attempted to block the current thread while the thread is being used to drive "
    "asynchronous tasks.";

namespace detail {
class RuntimeThreadMark {
 public:
  RuntimeThreadMark();
  ~RuntimeThreadMark();
  RuntimeThreadMark(const RuntimeThreadMark&) = delete;
  RuntimeThreadMark& operator=(const RuntimeThreadMark&) = delete;

 private:
  bool previous_;
};

template <class T>
asio::awaitable<std::optional<T>> as_optional(asio::awaitable<T> op) {
  co_return std::optional<T>(co_await std::move(op));
}
inline asio::awaitable<std::optional<std::monostate>> as_optional(asio::awaitable<void> op) {
  co_await std::move(op);
  co_return std::monostate{};
}

// The `OperationFailed` error of an exception that escaped an operation.
RuntimeError describe_exception(const std::exception_ptr& e);
}  // namespace detail

// What interrupts a wait in `block_on_interruptible`: `stop` is asked every `every` while
// the operation runs (on the waiting thread); when it answers true the operation is
// cancelled and the wait ends. The cancelled operation normally ends at once; the wait
// gives it `grace` to do so and then returns in any case.
struct WaitInterrupt {
  std::chrono::milliseconds every{20};
  std::chrono::milliseconds grace{50};
  std::function<bool()> stop;
};

// Runs `op` on the runtime, inside the trace scope of `trace` when given, and waits for
// its output. Fails when called on a runtime thread (`NestedBlock`), where it runs
// nothing, or when a C++ exception escapes the operation (`OperationFailed`). `void` operations give
// `std::monostate`. With `interrupt`, the wait may end early: the output is then empty
// and the operation has been cancelled (terminal cancellation through its slot; a
// cancelled asio operation inside it throws `operation_aborted`, which unwinds it).
template <class T>
auto block_on_interruptible(Runtime& rt, asio::awaitable<T> op, std::optional<CallerSpanContext> trace,
                            const WaitInterrupt* interrupt)
    -> std::expected<std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>>, RuntimeError> {
  using Out = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
  if (in_runtime_thread()) return std::unexpected(RuntimeError(RuntimeError::Kind::NestedBlock, kNestedBlockRefusal));
  detail::RuntimeThreadMark mark;
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::exception_ptr error;
    std::optional<Out> value;
    asio::cancellation_signal cancel;  // emitted only on the operation's strand
  };
  auto state = std::make_shared<State>();
  // One strand per operation: its steps and its cancellation never run at once.
  auto ex = traced_executor(asio::make_strand(rt.executor()), std::move(trace));
  asio::co_spawn(ex, detail::as_optional(std::move(op)),
                 asio::bind_cancellation_slot(state->cancel.slot(), [state](std::exception_ptr e, std::optional<Out> v) {
                   std::lock_guard lock(state->mutex);
                   state->error = e;
                   state->value = std::move(v);
                   state->done = true;
                   state->cv.notify_one();
                 }));
  std::unique_lock lock(state->mutex);
  if (!interrupt || !interrupt->stop) {
    state->cv.wait(lock, [&] { return state->done; });
  } else {
    while (!state->cv.wait_for(lock, interrupt->every, [&] { return state->done; })) {
      lock.unlock();
      bool stop = interrupt->stop();
      lock.lock();
      if (!stop) continue;
      // Interrupted, even when the operation ended meanwhile: its output is dropped. The
      // signal is emitted on the operation's strand, and only while it still runs (its
      // end is marked on that strand too).
      asio::post(ex, [state] {
        bool ended;
        {
          std::lock_guard l(state->mutex);
          ended = state->done;
        }
        if (!ended) state->cancel.emit(asio::cancellation_type::terminal);
      });
      state->cv.wait_for(lock, interrupt->grace, [&] { return state->done; });
      return std::optional<Out>();
    }
  }
  if (state->error) return std::unexpected(detail::describe_exception(state->error));
  return std::optional<Out>(std::move(*state->value));
}

// `block_on_interruptible` without an interruption.
template <class T>
auto block_on(Runtime& rt, asio::awaitable<T> op, std::optional<CallerSpanContext> trace = std::nullopt)
    -> std::expected<std::conditional_t<std::is_void_v<T>, std::monostate, T>, RuntimeError> {
  auto out = block_on_interruptible(rt, std::move(op), std::move(trace), nullptr);
  if (!out) return std::unexpected(std::move(out).error());
  // Without an interruption the operation always ends with its outcome.
  if (!out->has_value()) std::unreachable();
  return std::move(**out);
}

// Runs `f` on the shared runtime's blocking pool and resumes the calling operation with
// its result (an exception thrown by `f` is rethrown in the operation). A shared runtime
// that cannot be built is the `BuildFailed` error, and `f` does not run. Call only from
// an operation running on the shared runtime. Cancelling the operation resumes it at once
// with `operation_aborted`; a job that has not started then never runs, one that has
// runs to its end and its result is dropped.
template <class F>
auto spawn_blocking(F f) -> asio::awaitable<std::expected<std::invoke_result_t<F&>, RuntimeError>> {
  using R = std::invoke_result_t<F&>;
  using Slot = std::conditional_t<std::is_void_v<R>, std::monostate, R>;
  TOLM_CO_ASSIGN_OR_RETURN(auto rt, shared_runtime());
  BlockingPool* pool = &rt->blocking();
  auto slot = co_await asio::async_initiate<const asio::use_awaitable_t<>, void(std::exception_ptr, std::optional<Slot>)>(
      [pool](auto handler, F fn) {
        using Handler = decltype(handler);
        // The handler goes to whichever comes first: the job's end or a cancellation.
        struct Claim {
          std::mutex mutex;
          std::optional<Handler> handler;
          std::optional<Handler> take() {
            std::lock_guard lock(mutex);
            return std::exchange(handler, std::nullopt);
          }
        };
        auto claim = std::make_shared<Claim>();
        auto work = asio::make_work_guard(asio::get_associated_executor(handler));
        auto cancel_slot = asio::get_associated_cancellation_slot(handler);
        claim->handler.emplace(std::move(handler));
        if (cancel_slot.is_connected()) {
          cancel_slot.assign([claim, ex = work.get_executor()](asio::cancellation_type) {
            auto h = claim->take();
            if (!h) return;
            std::exception_ptr aborted = std::make_exception_ptr(
                boost::system::system_error(asio::error::operation_aborted));
            asio::post(ex, [h = std::move(*h), aborted]() mutable { std::move(h)(aborted, std::optional<Slot>()); });
          });
        }
        pool->submit([claim, fn = std::move(fn), work = std::move(work)]() mutable {
          {
            std::lock_guard lock(claim->mutex);
            if (!claim->handler) return;  // cancelled before it started
          }
          std::exception_ptr error;
          std::optional<Slot> value;
          try {
            if constexpr (std::is_void_v<R>) {
              fn();
              value.emplace();
            } else {
              value.emplace(fn());
            }
          } catch (...) {
            error = std::current_exception();
          }
          auto h = claim->take();
          if (!h) return;
          auto ex = work.get_executor();
          asio::post(ex, [h = std::move(*h), error, value = std::move(value)]() mutable {
            std::move(h)(error, std::move(value));
          });
        });
      },
      asio::use_awaitable, std::move(f));
  if constexpr (std::is_void_v<R>) {
    co_return std::expected<void, RuntimeError>();
  } else {
    co_return std::move(*slot);
  }
}

}  // namespace tolm::runtime
