// The blocking bridge: a Python method body runs an asynchronous operation on the
// shared runtime with the GIL released and the caller's trace carried along.
//
//   Result<Card> fetch(const Handle& h, CardRef ref) {                 // GIL held
//     return tolm::py::run_blocking(fetch_card(h, std::move(ref)));   // one flat result
//   }
//
// Steps: capture the span context (GIL held), release the GIL (the GIL-hold count is
// saved and zeroed), make sure the runtime exists, run the operation to its end inside
// the trace scope, take the GIL back with the saved count and apply the queued
// reference releases. The GIL comes back on every path. A runtime build failure, a call
// from a thread that drives the runtime, and a C++ exception escaping the operation are
// internal failures. The operation must not touch Python objects except through
// `GilAcquire`.
//
// Signals: on the main thread the wait looks for signals every 20 ms (taking the GIL for
// a moment to run Python's handlers). When a handler raises (Ctrl-C: KeyboardInterrupt),
// the operation is cancelled and the call fails with that exception.
//
// The result is flat: an operation giving `std::expected<T, E>` (E a `TolmError`, or
// anything else an `Error` is made from) gives `Result<T>` holding either the bridge's
// failure or the operation's own error; any other output `T` gives `Result<T>` (`void`:
// `Result<void>`).
#pragma once

#include <atomic>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "tolm/runtime/runtime.h"
#include "tolm/utils/py/error.h"
#include "tolm/utils/py/trace.h"

namespace tolm::py {

namespace detail {

// The flat result of an operation's output `T`.
template <class T>
struct FlatResult {
  using type = Result<T>;
  static type from(std::conditional_t<std::is_void_v<T>, std::monostate, T>&& out) {
    if constexpr (std::is_void_v<T>) {
      return {};
    } else {
      return std::move(out);
    }
  }
};
template <class V, class E>
  requires std::is_constructible_v<Error, E>
struct FlatResult<std::expected<V, E>> {
  using type = Result<V>;
  static type from(std::expected<V, E>&& out) {
    if (!out) return std::unexpected(Error(std::move(out.error())));
    if constexpr (std::is_void_v<V>) {
      return {};
    } else {
      return std::move(*out);
    }
  }
};

// Interrupts the wait of a call on the main thread when a signal handler raises; the
// exception stays set on the thread for the caller to fetch. Other threads never run
// signal handlers, so their waits are not interrupted. Call with the GIL held.
inline std::optional<runtime::WaitInterrupt> signal_interrupt() {
  if (!_PyOS_IsMainThread()) return std::nullopt;
  runtime::WaitInterrupt interrupt;
  interrupt.stop = [] {
    GilAcquire gil;
    return PyErr_CheckSignals() != 0;
  };
  return interrupt;
}

}  // namespace detail

template <class T>
using BlockingResult = typename detail::FlatResult<T>::type;

template <class T>
BlockingResult<T> run_blocking(runtime::asio::awaitable<T> op) {
  using Out = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
  std::optional<CallerSpanContext> trace = capture_span_context();
  auto interrupt = detail::signal_interrupt();
  std::expected<std::optional<Out>, runtime::RuntimeError> out = [&]() -> std::expected<std::optional<Out>, runtime::RuntimeError> {
    GilRelease released;
    TOLM_ASSIGN_OR_RETURN(auto rt, runtime::shared_runtime());
    return runtime::block_on_interruptible(*rt, std::move(op), std::move(trace), interrupt ? &*interrupt : nullptr);
  }();
  if (!out) return std::unexpected(Error(out.error()));
  if (!*out) return std::unexpected(Error::fetch());  // a signal handler raised
  return detail::FlatResult<T>::from(std::move(**out));
}

// The connect-once cell of a handle object: the first server method connects the
// handle, exactly once; later calls reuse it. A failed connect stores nothing, and the
// next call connects again. Concurrent first calls are serialised by a lock taken only
// with the GIL released.
template <class Handle>
class ConnectCell {
 public:
  // `make_op()` builds the connect operation, an awaitable of
  // `std::expected<std::shared_ptr<Handle>, E>` (E a `TolmError`, or anything else an
  // `Error` is made from without the GIL); it is called without the GIL, under the cell's
  // lock, and must not touch Python objects. Returns the connected handle, or the
  // internal failure of the bridge, the exception of an interrupting signal, or the
  // connect's own error: one flat result.
  template <class MakeOp>
  Result<std::shared_ptr<Handle>> ensure_connected(MakeOp&& make_op) {
    using Out = std::expected<std::shared_ptr<Handle>, typename decltype(make_op())::value_type::error_type>;
    if (connected_.load(std::memory_order_acquire)) return handle_;
    std::optional<CallerSpanContext> trace = capture_span_context();
    auto interrupt = detail::signal_interrupt();
    std::expected<std::optional<Out>, runtime::RuntimeError> out = [&]() -> std::expected<std::optional<Out>, runtime::RuntimeError> {
      GilRelease released;
      std::lock_guard lock(mutex_);
      if (connected_.load(std::memory_order_acquire)) return Out(handle_);
      TOLM_ASSIGN_OR_RETURN(auto rt, runtime::shared_runtime());
      auto r = runtime::block_on_interruptible(*rt, make_op(), std::move(trace), interrupt ? &*interrupt : nullptr);
      if (r && *r && **r) {
        handle_ = ***r;
        connected_.store(true, std::memory_order_release);
      }
      return r;
    }();
    if (!out) return std::unexpected(Error(out.error()));
    if (!*out) return std::unexpected(Error::fetch());  // a signal handler raised
    return detail::FlatResult<Out>::from(std::move(**out));
  }

  // The connected handle, or null while unconnected.
  std::shared_ptr<Handle> connected() const {
    return connected_.load(std::memory_order_acquire) ? handle_ : nullptr;
  }

 private:
  std::mutex mutex_;
  std::atomic<bool> connected_{false};
  std::shared_ptr<Handle> handle_;
};

}  // namespace tolm::py
