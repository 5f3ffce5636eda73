#include "tolm/runtime/trace.h"

namespace tolm::runtime {
namespace {
thread_local const CallerSpanContext* tls_trace = nullptr;
}

namespace detail {
TraceSlotScope::TraceSlotScope(const CallerSpanContext* ctx) : previous_(tls_trace) { tls_trace = ctx; }
TraceSlotScope::~TraceSlotScope() { tls_trace = previous_; }
}  // namespace detail

std::optional<CallerSpanContext> current_trace_context() {
  if (tls_trace == nullptr) return std::nullopt;
  return *tls_trace;
}

std::vector<std::pair<std::string, std::string>> traceparent_headers() {
  std::vector<std::pair<std::string, std::string>> headers;
  if (tls_trace == nullptr) return headers;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string value = "00-";
  value += tls_trace->trace_id;
  value += '-';
  value += tls_trace->span_id;
  value += '-';
  value += kHex[tls_trace->trace_flags >> 4];
  value += kHex[tls_trace->trace_flags & 0xF];
  headers.emplace_back("traceparent", std::move(value));
  if (!tls_trace->trace_state.empty()) headers.emplace_back("tracestate", tls_trace->trace_state);
  return headers;
}

boost::asio::any_io_executor traced_executor(boost::asio::any_io_executor inner,
                                             std::optional<CallerSpanContext> ctx) {
  if (!ctx) return inner;
  return TracedExecutor<boost::asio::any_io_executor>(
      std::move(inner), std::make_shared<const CallerSpanContext>(std::move(*ctx)));
}

}  // namespace tolm::runtime
