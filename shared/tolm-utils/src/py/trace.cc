#include "tolm/utils/py/trace.h"

#include <cstdint>

namespace tolm::py {
namespace {

Result<Ref> call_method(PyObject* obj, const char* name) {
  Ref r = Ref::steal(PyObject_CallMethod(obj, name, nullptr));
  if (!r) return std::unexpected(Error::fetch());
  return r;
}

Result<Ref> attribute(PyObject* obj, const char* name) {
  Ref r = Ref::steal(PyObject_GetAttrString(obj, name));
  if (!r) return std::unexpected(Error::fetch());
  return r;
}

void append_hex(std::string& out, std::uint64_t v) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 0xF];
}

Result<std::uint64_t> to_u64(PyObject* o) {
  unsigned long long v = PyLong_AsUnsignedLongLong(o);
  if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return std::unexpected(Error::fetch());
  return static_cast<std::uint64_t>(v);
}

}  // namespace

Result<std::optional<CallerSpanContext>> read_span_context(PyObject* span) {
  TOLM_ASSIGN_OR_RETURN(auto ctx, call_method(span, "get_span_context"));
  TOLM_ASSIGN_OR_RETURN(auto valid, attribute(ctx.get(), "is_valid"));
  if (!PyBool_Check(valid.get()))
    return std::unexpected(Error::type_error(not_an_instance_text(valid.get(), "bool")));
  if (valid.get() == Py_False) return std::optional<CallerSpanContext>();

  TOLM_ASSIGN_OR_RETURN(auto trace_id, attribute(ctx.get(), "trace_id"));
  if (!PyLong_Check(trace_id.get()))
    return std::unexpected(Error::type_error(not_an_instance_text(trace_id.get(), "int")));
  std::uint64_t low = PyLong_AsUnsignedLongLongMask(trace_id.get());
  if (low == static_cast<std::uint64_t>(-1) && PyErr_Occurred()) return std::unexpected(Error::fetch());
  Ref sixty_four = Ref::steal(PyLong_FromLong(64));
  if (!sixty_four) return std::unexpected(Error::fetch());
  Ref high_obj = Ref::steal(PyNumber_Rshift(trace_id.get(), sixty_four.get()));
  if (!high_obj) return std::unexpected(Error::fetch());
  TOLM_ASSIGN_OR_RETURN(auto high, to_u64(high_obj.get()));

  TOLM_ASSIGN_OR_RETURN(auto span_id_obj, attribute(ctx.get(), "span_id"));
  TOLM_ASSIGN_OR_RETURN(auto span_id, to_u64(span_id_obj.get()));

  TOLM_ASSIGN_OR_RETURN(auto flags_obj, attribute(ctx.get(), "trace_flags"));
  long flags = PyLong_AsLong(flags_obj.get());
  if (flags == -1 && PyErr_Occurred()) return std::unexpected(Error::fetch());
  if (flags < 0 || flags > 255) return std::unexpected(Error::lazy(PyExc_OverflowError, "trace flags out of range"));

  TOLM_ASSIGN_OR_RETURN(auto state, attribute(ctx.get(), "trace_state"));
  TOLM_ASSIGN_OR_RETURN(auto header, call_method(state.get(), "to_header"));
  if (!PyUnicode_Check(header.get()))
    return std::unexpected(Error::type_error(not_an_instance_text(header.get(), "str")));
  TOLM_ASSIGN_OR_RETURN(auto header_text, utf8_view(header.get()));

  CallerSpanContext out;
  out.trace_id.reserve(32);
  append_hex(out.trace_id, high);
  append_hex(out.trace_id, low);
  append_hex(out.span_id, span_id);
  out.trace_state = std::string(header_text);
  out.trace_flags = static_cast<std::uint8_t>(flags);
  return std::optional<CallerSpanContext>(std::move(out));
}

std::optional<CallerSpanContext> capture_span_context() {
  Ref module = Ref::steal(PyImport_ImportModule("opentelemetry.trace"));
  if (!module) {
    PyErr_Clear();
    return std::nullopt;
  }
  auto span = call_method(module.get(), "get_current_span");
  if (!span) return std::nullopt;
  auto ctx = read_span_context(span->get());
  if (!ctx) return std::nullopt;
  return std::move(*ctx);
}

std::optional<CallerSpanContext> enqueue_producer_span(std::string_view destination) {
  Ref module = Ref::steal(PyImport_ImportModule("opentelemetry.trace"));
  if (!module) {
    PyErr_Clear();
    return std::nullopt;
  }
  auto fail = [] {
    PyErr_Clear();
    return std::optional<CallerSpanContext>();
  };
  auto span_kind = attribute(module.get(), "SpanKind");
  if (!span_kind) return std::nullopt;
  auto producer = attribute(span_kind->get(), "PRODUCER");
  if (!producer) return std::nullopt;
  Ref kwargs = Ref::steal(PyDict_New());
  Ref attributes = Ref::steal(PyDict_New());
  Ref dest = Ref::steal(PyUnicode_FromStringAndSize(destination.data(), static_cast<Py_ssize_t>(destination.size())));
  if (!kwargs || !attributes || !dest) return fail();
  Ref system = Ref::steal(PyUnicode_FromString("tessary"));
  Ref create = Ref::steal(PyUnicode_FromString("create"));
  if (!system || !create) return fail();
  if (PyDict_SetItemString(kwargs.get(), "kind", producer->get()) != 0 ||
      PyDict_SetItemString(attributes.get(), "messaging.system", system.get()) != 0 ||
      PyDict_SetItemString(attributes.get(), "messaging.operation.type", create.get()) != 0 ||
      PyDict_SetItemString(attributes.get(), "messaging.destination.name", dest.get()) != 0 ||
      PyDict_SetItemString(kwargs.get(), "attributes", attributes.get()) != 0)
    return fail();
  Ref tracer = Ref::steal(PyObject_CallMethod(module.get(), "get_tracer", "s", "tolm.tessary"));
  if (!tracer) return fail();
  Ref start_span = Ref::steal(PyObject_GetAttrString(tracer.get(), "start_span"));
  if (!start_span) return fail();
  Ref name = Ref::steal(PyUnicode_FromString("tessary.enqueue"));
  Ref args = Ref::steal(name ? PyTuple_Pack(1, name.get()) : nullptr);
  if (!args) return fail();
  Ref span = Ref::steal(PyObject_Call(start_span.get(), args.get(), kwargs.get()));
  if (!span) return fail();
  auto ctx = read_span_context(span.get());
  Ref ended = Ref::steal(PyObject_CallMethod(span.get(), "end", nullptr));
  if (!ended) return fail();
  if (!ctx) return std::nullopt;
  return std::move(*ctx);
}

std::optional<CallerSpanContext> producer_span_hook(std::string_view destination) {
  if (gil_hold_count() > 0 || PyGILState_Check()) return enqueue_producer_span(destination);
  GilAcquire gil;
  CallScope scope;
  return enqueue_producer_span(destination);
}

std::expected<void, FlushFailure> force_flush_managed_provider(PyObject* provider) {
  if (provider == nullptr) return {};
  Ref result = Ref::steal(PyObject_CallMethod(provider, "force_flush", nullptr));
  if (result) {
    int truth = PyObject_IsTrue(result.get());
    if (truth < 0) PyErr_Clear();
    if (truth > 0) return {};
    return std::unexpected(FlushFailure{"force_flush returned false", true});
  }
  Error error = Error::fetch();
  FlushFailure failure{"exception", false};
  Ref name = Ref::steal(PyObject_GetAttrString(error.type(), "__qualname__"));
  if (name && PyUnicode_Check(name.get())) {
    if (auto text = utf8_view(name.get())) failure.message = std::string(*text);
  } else {
    PyErr_Clear();
  }
  failure.timed_out = error.matches(PyExc_TimeoutError);
  return std::unexpected(std::move(failure));
}

}  // namespace tolm::py
