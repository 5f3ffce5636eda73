#include "tolm/utils/py/tolm_error.h"

#include "tolm/utils/errors.h"
#include "tolm/utils/py/convert.h"
#include "tolm/utils/py/exceptions.h"

namespace tolm::py {
namespace {

using codec::Value;
using error::ErrorKind;

// An entry of the problem document of the expected JSON type, or null.
const Value* string_entry(const Value& doc, std::string_view key) {
  const Value* v = doc.get(key);
  return v != nullptr && v->is_string() ? v : nullptr;
}

Result<void> set_str(PyObject* obj, const char* name, std::string_view text) {
  Ref v = Ref::steal(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
  if (!v || PyObject_SetAttrString(obj, name, v.get()) != 0) return std::unexpected(Error::fetch());
  return {};
}

// An attribute of `obj`, or null when it cannot be read (the failure is discarded).
Ref attribute_or_null(PyObject* obj, const char* name) {
  Ref v = Ref::steal(PyObject_GetAttrString(obj, name));
  if (!v) PyErr_Clear();
  return v;
}

std::string str_text(PyObject* s) {
  auto v = utf8_view(s);
  return v ? std::string(*v) : std::string();
}

}  // namespace

TolmError tolm_error_from_parts(std::string_view code, std::string message, Value details) {
  if (auto found = TolmError::from_code(code, message, details)) return std::move(*found);
  codec::Object d;
  d.push_back("python_error_code", Value(code));
  return TolmError::make(ErrorKind::AgentValidation, std::move(message), Value(std::move(d)));
}

Result<Ref> build_tolm_exception(const TolmError& error) {
  Value doc = error.to_problem_json();
  std::string code(error.code());
  std::string title(error.title());
  std::uint64_t status = error.status();
  std::string detail = error.to_text();
  std::string remediation(error.remediation());
  std::string type;
  Value details = Value(codec::Object{});
  if (doc.is_object()) {
    if (const Value* v = string_entry(doc, "code")) code = v->as_string();
    if (const Value* v = string_entry(doc, "title")) title = v->as_string();
    if (const Value* v = doc.get("status"); v != nullptr && v->is_uint()) status = v->as_uint();
    if (const Value* v = string_entry(doc, "detail")) detail = v->as_string();
    if (const Value* v = string_entry(doc, "remediation")) remediation = v->as_string();
    if (const Value* v = string_entry(doc, "type")) type = v->as_string();
    if (const Value* v = doc.get("details"); v != nullptr && !v->is_null()) details = *v;
  }
  TOLM_ASSIGN_OR_RETURN(auto cls, exception_class(exception_class_for_code(code)));
  Ref detail_obj = Ref::steal(PyUnicode_DecodeUTF8(detail.data(), static_cast<Py_ssize_t>(detail.size()), "replace"));
  if (!detail_obj) return std::unexpected(Error::fetch());
  Ref exc = Ref::steal(PyObject_CallOneArg(cls, detail_obj.get()));
  if (!exc) return std::unexpected(Error::fetch());
  PyObject* e = exc.get();
  TOLM_TRY(set_str(e, "code", code));
  if (PyObject_SetAttrString(e, "message", detail_obj.get()) != 0) return std::unexpected(Error::fetch());
  if (PyObject_SetAttrString(e, "detail", detail_obj.get()) != 0) return std::unexpected(Error::fetch());
  TOLM_ASSIGN_OR_RETURN(auto details_obj, json_value_to_py(details));
  if (PyObject_SetAttrString(e, "details", details_obj.get()) != 0) return std::unexpected(Error::fetch());
  TOLM_TRY(set_str(e, "remediation", remediation));
  Ref status_obj = Ref::steal(PyLong_FromUnsignedLongLong(status));
  if (!status_obj || PyObject_SetAttrString(e, "status", status_obj.get()) != 0) return std::unexpected(Error::fetch());
  TOLM_TRY(set_str(e, "title", title));
  TOLM_TRY(set_str(e, "type", type));
  return exc;
}

Error tolm_error_to_pyerr(const TolmError& error) {
  auto exc = build_tolm_exception(error);
  if (exc) return Error::from_object(std::move(*exc));
  if (exc.error().is_internal()) return std::move(exc.error());
  return Error::runtime_error("failed to construct structured Tolm Python error: " + exc.error().error_text());
}

TolmError pyerr_to_tolm_error(const Error& exception) {
  if (exception.is_internal()) throw InternalFailure(exception.message());
  if (const TolmError* structured = exception.structured()) return *structured;
  Ref instance = exception.instance();
  if (!instance) {
    PyErr_Clear();
    return TolmError::make(ErrorKind::AgentValidation, exception.error_text());
  }
  PyObject* e = instance.get();
  std::string error_text = exception.error_text();
  // 1. Details: the `details` attribute as JSON, null when missing or not convertible.
  Value details;
  if (Ref d = attribute_or_null(e, "details")) {
    auto v = py_to_json_value(d.get());
    if (v) {
      details = std::move(*v);
    } else if (v.error().is_internal()) {
      throw InternalFailure(v.error().message());
    }
  }
  // 2. A str `code`: its kind, with a str `message` or the error text.
  if (Ref code = attribute_or_null(e, "code"); code && PyUnicode_Check(code.get())) {
    std::string message = error_text;
    if (Ref m = attribute_or_null(e, "message"); m && PyUnicode_Check(m.get())) message = str_text(m.get());
    return tolm_error_from_parts(str_text(code.get()), std::move(message), std::move(details));
  }
  // 3. Two texts first in `args`: code and message.
  if (Ref args = attribute_or_null(e, "args"); args && PyTuple_Check(args.get()) && PyTuple_GET_SIZE(args.get()) >= 2) {
    PyObject* a0 = PyTuple_GET_ITEM(args.get(), 0);
    PyObject* a1 = PyTuple_GET_ITEM(args.get(), 1);
    if (PyUnicode_Check(a0) && PyUnicode_Check(a1))
      return tolm_error_from_parts(str_text(a0), str_text(a1), std::move(details));
  }
  // 4. The fallback kind, describing the exception.
  std::string type_name = "PyException";
  if (Ref name = attribute_or_null(reinterpret_cast<PyObject*>(Py_TYPE(e)), "__name__")) {
    auto text = str_of(name.get());
    if (text) type_name = std::move(*text);
  }
  codec::Object d;
  d.push_back("python_exception", Value(std::move(type_name)));
  d.push_back("detail", Value(error_text));
  return TolmError::make(ErrorKind::AgentValidation, std::move(error_text), Value(std::move(d)));
}

TolmError pyerr_to_tolm_error_with_gil(const Error& exception) {
  if (gil_hold_count() > 0 || PyGILState_Check()) return pyerr_to_tolm_error(exception);
  GilAcquire gil;
  return pyerr_to_tolm_error(exception);
}

TolmError invalid_field_error(std::string_view field, const Error& reason) {
  return utils::invalid_field_error(field, reason.error_text());
}

}  // namespace tolm::py
