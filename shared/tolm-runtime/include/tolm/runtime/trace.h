// The caller's trace context, carried by an operation rather than by a thread.
//
// An operation run with a context (see `traced_executor`) sees it through
// `current_trace_context()` whenever any part of it runs, on whichever runtime thread;
// code outside the operation does not. The slot is set around every handler that the
// operation's executor runs, so it follows the operation across threads and suspension
// points, and is never left set on a thread between handlers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/execution.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/require.hpp>

namespace tolm::runtime {

// The caller's span context: the trace id as 32 lower-case hexadecimal characters, the
// span id as 16, the trace state in its header form (empty when empty) and the flags.
struct CallerSpanContext {
  std::string trace_id;
  std::string span_id;
  std::string trace_state;
  std::uint8_t trace_flags = 0;
  friend bool operator==(const CallerSpanContext&, const CallerSpanContext&) = default;
};

// A copy of the context of the operation running on this thread, if any.
std::optional<CallerSpanContext> current_trace_context();

// The W3C trace headers for the current context: "traceparent"
// ("00-{trace_id}-{span_id}-{flags as two lower-case hex digits}") and, when the trace
// state is not empty, "tracestate". Empty without a context.
std::vector<std::pair<std::string, std::string>> traceparent_headers();

namespace detail {

// Sets this thread's trace slot for its lifetime and restores the previous one.
class TraceSlotScope {
 public:
  explicit TraceSlotScope(const CallerSpanContext* ctx);
  ~TraceSlotScope();
  TraceSlotScope(const TraceSlotScope&) = delete;
  TraceSlotScope& operator=(const TraceSlotScope&) = delete;

 private:
  const CallerSpanContext* previous_;
};

template <class F>
struct ScopedHandler {
  std::shared_ptr<const CallerSpanContext> ctx;
  F f;
  void operator()() {
    TraceSlotScope scope(ctx.get());
    std::move(f)();
  }
};

}  // namespace detail

// An executor that runs every function it is given with the trace slot set to its
// context. All properties are those of the wrapped executor.
template <class Inner>
class TracedExecutor {
 public:
  TracedExecutor(Inner inner, std::shared_ptr<const CallerSpanContext> ctx)
      : inner_(std::move(inner)), ctx_(std::move(ctx)) {}

  template <class F>
  void execute(F&& f) const {
    boost::asio::execution::execute(
        inner_, detail::ScopedHandler<std::decay_t<F>>{ctx_, std::forward<F>(f)});
  }

  template <class P>
  auto query(const P& p) const
      noexcept(noexcept(boost::asio::query(std::declval<const Inner&>(), p)))
          -> decltype(boost::asio::query(std::declval<const Inner&>(), p)) {
    return boost::asio::query(inner_, p);
  }
  template <class P>
  auto require(const P& p) const
      -> TracedExecutor<std::decay_t<decltype(boost::asio::require(std::declval<const Inner&>(), p))>> {
    return {boost::asio::require(inner_, p), ctx_};
  }
  template <class P>
  auto prefer(const P& p) const
      -> TracedExecutor<std::decay_t<decltype(boost::asio::prefer(std::declval<const Inner&>(), p))>> {
    return {boost::asio::prefer(inner_, p), ctx_};
  }

  friend bool operator==(const TracedExecutor& a, const TracedExecutor& b) noexcept {
    return a.inner_ == b.inner_ && a.ctx_ == b.ctx_;
  }
  friend bool operator!=(const TracedExecutor& a, const TracedExecutor& b) noexcept { return !(a == b); }

  const Inner& inner() const { return inner_; }

 private:
  Inner inner_;
  std::shared_ptr<const CallerSpanContext> ctx_;
};

// `inner` itself without a context; otherwise an executor that carries it.
boost::asio::any_io_executor traced_executor(boost::asio::any_io_executor inner,
                                             std::optional<CallerSpanContext> ctx);

}  // namespace tolm::runtime
