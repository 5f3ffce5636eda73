// Python exceptions as values, and the internal-failure road.
//
// `Error` is a Python exception held by native code, in one of four forms:
// - structured: a `TolmError`, raised as the exception class its code selects with the
//   problem fields as attributes (tolm_error.h); an `Error` converts implicitly from a
//   `TolmError`, so a body returning `Result<T>` may fail with either;
// - lazy: an exception class and a message, built only when it is raised;
// - fetched: a normalised exception object taken from the interpreter;
// - internal: a text that the call wrapper raises as the module's internal-failure
//   exception, a `BaseException` subclass.
// Member bodies return their value, a `Result<T>` or a `std::expected<T, TolmError>`; the
// call wrapper raises the error (`restore`), which is the one place where a structured
// error becomes a Python exception.
//
// An internal failure that must unwind past code that would otherwise handle errors is
// thrown as `InternalFailure`; the call wrapper catches it (and any other C++ exception)
// and raises the internal-failure exception.
//
// The structured, lazy and internal forms are built, copied, moved and dropped without the
// GIL (an operation on the runtime may return one); everything else here needs the GIL.
#pragma once

#include <expected>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tolm/codec/try.h"
#include "tolm/error/tolm_error.h"
#include "tolm/runtime/runtime_error.h"
#include "tolm/utils/py/object.h"

namespace tolm::py {

using error::TolmError;

// A failure that ends the current call with the internal-failure exception.
class InternalFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Error {
 public:
  // A structured error. Implicit, so that `std::unexpected(tolm_error)` and the
  // propagation macros carry a `TolmError` into a `Result<T>`.
  Error(TolmError error);  // NOLINT(google-explicit-constructor)
  // A failure of the runtime is an internal failure with its text. Implicit, like the
  // structured form.
  Error(const runtime::RuntimeError& error);  // NOLINT(google-explicit-constructor)
  // An exception of `type` with one message. `type` is a class that lives as long as the
  // process (a built-in exception class or one of the module's own); no reference is kept.
  static Error lazy(PyObject* type, std::string message);
  static Error type_error(std::string message) { return lazy(PyExc_TypeError, std::move(message)); }
  static Error value_error(std::string message) {
    return lazy(PyExc_ValueError, std::move(message));
  }
  static Error runtime_error(std::string message) {
    return lazy(PyExc_RuntimeError, std::move(message));
  }
  // Takes the interpreter's current exception (which must be set) and clears it. An
  // internal-failure exception coming back from Python prints a banner and its traceback
  // to standard error and becomes an internal failure again.
  static Error fetch();
  // A normalised exception instance.
  static Error from_object(Ref exception);
  static Error internal(std::string text);

  bool is_internal() const { return internal_; }
  // The structured error of the structured form; null for the other forms.
  const TolmError* structured() const { return structured_.get(); }
  // Whether the exception is an instance of `type` (a class or a tuple of classes).
  bool matches(PyObject* type) const;
  // The exception type (for an internal failure: the internal-failure class).
  PyObject* type() const;
  // The exception's `str()`: the lazy message, or `str(instance)`; for an internal
  // failure its text. Never fails ("<exception str() failed>" when str() raises).
  std::string message() const;
  // "{qualname}: {str}", the text that stands for a Python exception in messages.
  std::string error_text() const;
  // The exception instance, built now if lazy. Null only if building it failed, in
  // which case the interpreter's exception is set.
  Ref instance() const;

  // Sets this as the interpreter's current exception.
  void restore() &&;

 private:
  Error() = default;
  // The exception as a fetched error, built now (structured and lazy forms).
  Error normalised() const;

  PyObject* lazy_type_ = nullptr;  // lazy form: a process-lived class, not counted
  Ref value_;                      // fetched form: the normalised instance
  std::string message_;            // lazy and internal forms
  std::shared_ptr<const TolmError> structured_;
  bool internal_ = false;
};

template <class T>
using Result = std::expected<T, Error>;

// The module's internal-failure exception class, created once; a borrowed reference,
// or null with an exception set when creation failed.
PyObject* internal_failure_type();

// Sets the internal-failure exception for the C++ exception being handled (call only
// inside a catch block). Aborts the process with "uncaught panic at ffi boundary" if a
// failure escapes while doing so.
void restore_current_cpp_exception() noexcept;

// Sets the internal-failure exception with `text` ("internal failure in native code"
// when empty).
void raise_internal_failure(std::string_view text);

// `__qualname__` of an object's type, or "<failed to extract type name>".
std::string type_qualname(PyObject* type);

// The type-check text: "'{qualname}' object is not an instance of '{expected}'", or
// "'None' is not an instance of '{expected}'" for None.
std::string not_an_instance_text(PyObject* object, std::string_view expected);

// `str(object)` as UTF-8, or the exception raised.
Result<std::string> str_of(PyObject* object);
// The UTF-8 text of a str object (which must be a str or subclass), or the exception.
Result<std::string_view> utf8_view(PyObject* str);

}  // namespace tolm::py

