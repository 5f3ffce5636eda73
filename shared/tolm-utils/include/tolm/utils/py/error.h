// Python exceptions as values, and the internal-failure road.
//
// `Error` is a Python exception held by native code: either lazy (an exception type and
// a message, built only when it is raised) or a normalised exception object fetched from
// the interpreter, or an internal failure (a text that the call wrapper raises as the
// module's internal-failure exception, a `BaseException` subclass). Member bodies return
// `Result<T>`; the call wrapper raises the error.
//
// An internal failure that must unwind past code that would otherwise handle errors is
// thrown as `InternalFailure`; the call wrapper catches it (and any other C++ exception)
// and raises the internal-failure exception. Every function here needs the GIL.
#pragma once

#include <expected>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tolm/utils/py/object.h"

namespace tolm::py {

// A failure that ends the current call with the internal-failure exception.
class InternalFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Error {
 public:
  // An exception of `type` (a class object; a reference is kept) with one message.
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
  Ref type_;
  Ref value_;  // normalised instance, when not lazy
  std::string message_;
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

// Propagates the error of a `Result<void>` expression from a function returning a
// `Result<...>` or `std::expected<..., Error>`.
#define TOLM_PY_TRY(expr)                                            \
  do {                                                               \
    auto tolm_py_try_result_ = (expr);                               \
    if (!tolm_py_try_result_)                                        \
      return std::unexpected(std::move(tolm_py_try_result_.error())); \
  } while (false)
