// Reading the caller's OpenTelemetry span through Python's `opentelemetry.trace` API.
//
// Every function here runs with the GIL held (except `producer_span_hook`, which takes
// it when needed) and never raises: a Python exception met on the way is fetched,
// cleared and becomes an absent result or a failure value. Without an importable
// `opentelemetry` package the trace is simply absent.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "tolm/runtime/trace.h"
#include "tolm/utils/py/error.h"

namespace tolm::py {

using runtime::CallerSpanContext;

// The current span's context, or nothing (no package, no valid span, an unexpected
// attribute, or any exception on the way).
std::optional<CallerSpanContext> capture_span_context();

// The context of a span object: an error, nothing for a context that is not valid, or
// the record.
Result<std::optional<CallerSpanContext>> read_span_context(PyObject* span);

// Starts and ends a PRODUCER span "tessary.enqueue" of the tracer "tolm.tessary" with
// the messaging attributes of `destination`, and returns its context (nothing on any
// failure, a failing `end` included).
std::optional<CallerSpanContext> enqueue_producer_span(std::string_view destination);

// `enqueue_producer_span` from any thread: takes the GIL (creating the thread's
// interpreter state when it has none) unless the thread holds it already.
std::optional<CallerSpanContext> producer_span_hook(std::string_view destination);

struct FlushFailure {
  std::string message;
  bool timed_out = false;
};

// Flushes the tracer provider the offline state installed (`provider` may be null:
// nothing installed, success without any call).
std::expected<void, FlushFailure> force_flush_managed_provider(PyObject* provider);

}  // namespace tolm::py
