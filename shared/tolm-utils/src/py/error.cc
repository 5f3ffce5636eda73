#include "tolm/utils/py/error.h"

#include "tolm/utils/py/tolm_error.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>

namespace tolm::py {
namespace {

constexpr std::string_view kGenericInternalText = "internal failure in native code";
constexpr std::string_view kStrFailed = "<exception str() failed>";

[[noreturn]] void abort_at_boundary() {
  std::fputs("uncaught panic at ffi boundary\n", stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace

PyObject* internal_failure_type() {
  // Created once per process under the GIL; kept for the life of the process.
  static PyObject* cell = nullptr;
  if (cell == nullptr) {
    cell = PyErr_NewExceptionWithDoc(
        "tolm._tolm.InternalFailure",
        "An internal failure of the native core. Derived from BaseException so that "
        "handlers of Exception do not catch it.",
        PyExc_BaseException, nullptr);
  }
  return cell;
}

Error::Error(TolmError error) : structured_(std::make_shared<const TolmError>(std::move(error))) {}

Error::Error(const runtime::RuntimeError& error) : message_(error.text()), internal_(true) {}

Error Error::lazy(PyObject* type, std::string message) {
  Error e;
  e.lazy_type_ = type;
  e.message_ = std::move(message);
  return e;
}

Error Error::internal(std::string text) {
  Error e;
  e.internal_ = true;
  e.message_ = text.empty() ? std::string(kGenericInternalText) : std::move(text);
  return e;
}

Error Error::from_object(Ref exception) {
  Error e;
  e.value_ = std::move(exception);
  return e;
}

Error Error::normalised() const {
  if (structured_) return tolm_error_to_pyerr(*structured_);
  Ref instance = this->instance();
  if (!instance) return Error::fetch();
  return Error::from_object(std::move(instance));
}

Error Error::fetch() {
  PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
  PyErr_Fetch(&type, &value, &tb);
  if (type == nullptr) {
    return Error::internal("an error was expected but none was set");
  }
  PyErr_NormalizeException(&type, &value, &tb);
  if (tb != nullptr && value != nullptr) PyException_SetTraceback(value, tb);
  Ref t = Ref::steal(type), v = Ref::steal(value), trace = Ref::steal(tb);
  if (!v) return Error::internal("exception could not be normalised");
  PyObject* failure_type = internal_failure_type();
  if (failure_type == nullptr) PyErr_Clear();
  if (failure_type != nullptr && PyObject_TypeCheck(v.get(), reinterpret_cast<PyTypeObject*>(failure_type))) {
    // An internal failure that went through Python code and came back: report it and
    // keep unwinding as an internal failure.
    std::fputs("tolm: an internal failure of the native core went through Python code:\n",
               stderr);
    PyErr_Display(t.get(), v.get(), trace.get());
    auto text = str_of(v.get());
    return Error::internal(text ? *text : std::string());
  }
  return Error::from_object(std::move(v));
}

bool Error::matches(PyObject* type) const {
  if (internal_) {
    PyObject* ft = internal_failure_type();
    if (ft == nullptr) {
      PyErr_Clear();
      return false;
    }
    return PyErr_GivenExceptionMatches(ft, type) != 0;
  }
  return PyErr_GivenExceptionMatches(this->type(), type) != 0;
}

PyObject* Error::type() const {
  if (internal_) {
    PyObject* ft = internal_failure_type();
    if (ft == nullptr) PyErr_Clear();
    return ft != nullptr ? ft : PyExc_SystemError;
  }
  if (value_) return reinterpret_cast<PyObject*>(Py_TYPE(value_.get()));
  if (structured_) return normalised().type();
  return lazy_type_;
}

std::string Error::message() const {
  if (structured_) return normalised().message();
  if (internal_ || !value_) return message_;
  auto text = str_of(value_.get());
  if (!text) return std::string(kStrFailed);
  return std::move(*text);
}

std::string Error::error_text() const {
  std::string out = type_qualname(type());
  out += ": ";
  out += message();
  return out;
}

Ref Error::instance() const {
  if (value_) return value_;
  if (structured_) return normalised().instance();
  Ref msg = Ref::steal(PyUnicode_FromStringAndSize(message_.data(), static_cast<Py_ssize_t>(message_.size())));
  if (!msg) return {};
  return Ref::steal(PyObject_CallOneArg(type(), msg.get()));
}

void Error::restore() && {
  if (structured_) {
    normalised().restore();
    return;
  }
  if (value_) {
    PyObject* value = value_.release();
    PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(value));
    Py_INCREF(type);
    PyErr_Restore(type, value, PyException_GetTraceback(value));
    return;
  }
  if (internal_) {
    raise_internal_failure(message_);
    return;
  }
  PyObject* msg = PyUnicode_FromStringAndSize(message_.data(), static_cast<Py_ssize_t>(message_.size()));
  if (msg == nullptr) return;  // MemoryError (or the decoding error) is set
  PyErr_SetObject(lazy_type_, msg);
  Py_DECREF(msg);
}

void raise_internal_failure(std::string_view text) {
  if (text.empty()) text = kGenericInternalText;
  PyObject* type = internal_failure_type();
  if (type == nullptr) return;  // the creation's exception is set
  PyObject* msg = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
  if (msg == nullptr) return;
  PyErr_SetObject(type, msg);
  Py_DECREF(msg);
}

void restore_current_cpp_exception() noexcept {
  try {
    try {
      throw;
    } catch (const std::exception& e) {
      raise_internal_failure(e.what());
    } catch (...) {
      raise_internal_failure({});
    }
  } catch (...) {
    abort_at_boundary();
  }
}

std::string type_qualname(PyObject* type) {
  if (type == nullptr || !PyType_Check(type)) return "<failed to extract type name>";
  Ref name = Ref::steal(PyObject_GetAttrString(type, "__qualname__"));
  if (!name || !PyUnicode_Check(name.get())) {
    PyErr_Clear();
    return "<failed to extract type name>";
  }
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(name.get(), &size);
  if (data == nullptr) {
    PyErr_Clear();
    return "<failed to extract type name>";
  }
  return std::string(data, static_cast<std::size_t>(size));
}

std::string not_an_instance_text(PyObject* object, std::string_view expected) {
  std::string name = object == Py_None ? std::string() : type_qualname(reinterpret_cast<PyObject*>(Py_TYPE(object)));
  std::string out;
  out.reserve(name.size() + expected.size() + 40);
  if (object == Py_None) {
    out.append("'None' is not an instance of '");
  } else {
    out.append("'").append(name).append("' object is not an instance of '");
  }
  out.append(expected).append("'");
  return out;
}

Result<std::string_view> utf8_view(PyObject* str) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(str, &size);
  if (data == nullptr) return std::unexpected(Error::fetch());
  return std::string_view(data, static_cast<std::size_t>(size));
}

Result<std::string> str_of(PyObject* object) {
  Ref s = Ref::steal(PyObject_Str(object));
  if (!s) return std::unexpected(Error::fetch());
  TOLM_ASSIGN_OR_RETURN(auto view, utf8_view(s.get()));
  return std::string(view);
}

Error wrap_argument_type_error(std::string_view name, const Error& conversion) {
  Error wrapped = Error::type_error("argument '" + std::string(name) + "': " + conversion.message());
  Ref outer = wrapped.instance();
  if (!outer) return Error::fetch();
  Ref inner = conversion.instance();
  if (!inner) {
    PyErr_Clear();  // the wrapped error stands without its cause
    return Error::from_object(std::move(outer));
  }
  PyException_SetCause(outer.get(), inner.release());  // steals the reference
  return Error::from_object(std::move(outer));
}

}  // namespace tolm::py
