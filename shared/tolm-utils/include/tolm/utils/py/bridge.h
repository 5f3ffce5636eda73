// The blocking bridge: a Python method body runs an asynchronous operation on the
// shared runtime with the GIL released and the caller's trace carried along.
//
//   auto out = tolm::py::run_blocking(fetch_card(handle, ref));   // GIL held
//   if (!out) return std::unexpected(std::move(out.error()));      // internal failure
//   if (!*out) return std::unexpected(tolm_error_to_pyerr(...));   // the operation's error
//
// Steps: capture the span context (GIL held), release the GIL (the GIL-hold count is
// saved and zeroed), make sure the runtime exists, run the operation to its end inside
// the trace scope, take the GIL back with the saved count and apply the queued
// reference releases. The GIL comes back on every path. A runtime build failure, a call
// from a thread that drives the runtime, and a C++ exception escaping the operation are
// internal failures. The operation must not touch Python objects except through
// `GilAcquire`.
#pragma once

#include <atomic>
#include <expected>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "tolm/runtime/runtime.h"
#include "tolm/utils/py/error.h"
#include "tolm/utils/py/trace.h"

namespace tolm::py {

template <class T>
using BlockingOutput = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
Result<BlockingOutput<T>> run_blocking(runtime::asio::awaitable<T> op) {
  std::optional<CallerSpanContext> trace = capture_span_context();
  std::expected<BlockingOutput<T>, std::string> out = [&]() -> std::expected<BlockingOutput<T>, std::string> {
    GilRelease released;
    auto rt = runtime::shared_runtime();
    if (!rt) return std::unexpected(std::move(rt.error()));
    return runtime::block_on(**rt, std::move(op), std::move(trace));
  }();
  if (!out) return std::unexpected(Error::internal(std::move(out.error())));
  return std::move(*out);
}

// The connect-once cell of a handle object: the first server method connects the
// handle, exactly once; later calls reuse it. A failed connect stores nothing, and the
// next call connects again. Concurrent first calls are serialised by a lock taken only
// with the GIL released.
template <class Handle>
class ConnectCell {
 public:
  // `make_op()` builds the connect operation, an awaitable of
  // `std::expected<std::shared_ptr<Handle>, E>`; it is called without the GIL, under the
  // cell's lock, and must not touch Python objects. Returns the internal failure of the
  // bridge, or the connect's own outcome.
  template <class MakeOp>
  auto ensure_connected(MakeOp&& make_op)
      -> Result<std::expected<std::shared_ptr<Handle>, typename decltype(make_op())::value_type::error_type>> {
    using Out = std::expected<std::shared_ptr<Handle>, typename decltype(make_op())::value_type::error_type>;
    if (connected_.load(std::memory_order_acquire)) return Out(handle_);
    std::optional<CallerSpanContext> trace = capture_span_context();
    std::expected<Out, std::string> out = [&]() -> std::expected<Out, std::string> {
      GilRelease released;
      std::lock_guard lock(mutex_);
      if (connected_.load(std::memory_order_acquire)) return Out(handle_);
      auto rt = runtime::shared_runtime();
      if (!rt) return std::unexpected(std::move(rt.error()));
      auto r = runtime::block_on(**rt, make_op(), std::move(trace));
      if (!r) return std::unexpected(std::move(r.error()));
      if (*r) {
        handle_ = **r;
        connected_.store(true, std::memory_order_release);
      }
      return std::move(*r);
    }();
    if (!out) return std::unexpected(Error::internal(std::move(out.error())));
    return std::move(*out);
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
