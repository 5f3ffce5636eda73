// The task-local trace scope: an operation run inside it sees the caller's trace context
// whenever any part of it runs, on whichever thread resumes it; other operations (and
// code outside it) do not. The context is installed only for the operation's own
// resumptions and restored after each one, also when it fails or is dropped.
//
//   auto ctx = capture_span_context();             // with the GIL held (binding layer)
//   co_await run_with_trace_context(ctx, fetch_card(ref));
//   // inside fetch_card: current_trace_context() is a copy of ctx
//
// Built on the runtime's traced executors (tolm/runtime/trace.h).
#pragma once

#include <optional>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "tolm/runtime/trace.h"

namespace tolm::client::transport {

// The caller's span context: trace id (32 lower-case hex digits), span id (16), trace
// state (the tracestate header text, possibly empty) and the flags byte.
using TraceContext = runtime::CallerSpanContext;

// A copy of the running operation's context; none outside any scope.
inline std::optional<TraceContext> current_trace_context() {
  return runtime::current_trace_context();
}

// Runs `op` inside the scope of `ctx` and gives its result unchanged; with no context the
// operation runs as it is. Must be awaited from an operation on an Asio executor. T must
// be movable (use std::monostate for operations without a result).
template <class T>
boost::asio::awaitable<T> run_with_trace_context(std::optional<TraceContext> ctx,
                                                 boost::asio::awaitable<T> op) {
  if (!ctx) co_return co_await std::move(op);
  auto executor = co_await boost::asio::this_coro::executor;
  auto result = co_await boost::asio::co_spawn(runtime::traced_executor(executor, std::move(ctx)),
                                               std::move(op), boost::asio::use_awaitable);
  // The completion may resume this operation inline, still inside the scope's last
  // handler; continue from a fresh handler of our own executor so that the context is
  // never seen outside the scoped operation.
  co_await boost::asio::post(executor, boost::asio::use_awaitable);
  co_return result;
}

}  // namespace tolm::client::transport
