// Conversions between bound Python arguments and native parameter types, and between
// native results and Python objects. Used by the call wrappers (class.h, function.h);
// member bodies name the types and the wrappers convert.
//
// Argument types: `Object` (any object, borrowed), `std::string`, `std::string_view`
// (valid for the call), `bool` (exactly a bool), the integer types and `double`
// (through the interpreter's number protocols), `Dict` (a dict or subclass), `List`,
// `Str` (a str or subclass, borrowed), `KwArgs` (the "**kwargs" slot), `InstanceOf<C>`
// (class.h), and `std::optional<T>` of any of them (None gives nullopt). An omitted
// parameter binds as its default from the text signature, so a body never sees omission.
//
// Result types: `Ref`, `std::string`, `std::string_view`, `bool`, the integer types,
// `double`, `void` and `std::monostate` (None), `std::optional<T>` (None when empty), and
// `Result<T>` or `std::expected<T, TolmError>` of any of them (the error is raised).
#pragma once

#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "tolm/utils/py/error.h"

namespace tolm::py {

// Borrowed views of argument objects; valid for the duration of the call.
struct Object {
  PyObject* ptr = nullptr;
};
struct Dict {
  PyObject* ptr = nullptr;
};
struct List {
  PyObject* ptr = nullptr;
};
struct Str {
  PyObject* ptr = nullptr;
};
// The remaining keywords of a "**kwargs" signature: a dict, or null when none were given.
struct KwArgs {
  PyObject* ptr = nullptr;
};

template <class T>
struct FromPy;  // static Result<T> extract(PyObject* o), o never null

template <>
struct FromPy<Object> {
  static Result<Object> extract(PyObject* o) { return Object{o}; }
};
template <>
struct FromPy<Ref> {
  static Result<Ref> extract(PyObject* o) { return Ref::borrow(o); }
};
template <>
struct FromPy<Str> {
  static Result<Str> extract(PyObject* o) {
    if (!PyUnicode_Check(o)) return std::unexpected(Error::type_error(not_an_instance_text(o, "str")));
    return Str{o};
  }
};
template <>
struct FromPy<std::string_view> {
  static Result<std::string_view> extract(PyObject* o) {
    if (!PyUnicode_Check(o)) return std::unexpected(Error::type_error(not_an_instance_text(o, "str")));
    return utf8_view(o);
  }
};
template <>
struct FromPy<std::string> {
  static Result<std::string> extract(PyObject* o) {
    if (!PyUnicode_Check(o)) return std::unexpected(Error::type_error(not_an_instance_text(o, "str")));
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(o, &size);
    if (data == nullptr) return std::unexpected(Error::fetch());
    return std::string(data, static_cast<std::size_t>(size));
  }
};
template <>
struct FromPy<bool> {
  static Result<bool> extract(PyObject* o) {
    if (!PyBool_Check(o)) return std::unexpected(Error::type_error(not_an_instance_text(o, "bool")));
    return o == Py_True;
  }
};
template <>
struct FromPy<Dict> {
  static Result<Dict> extract(PyObject* o) {
    if (!PyDict_Check(o)) return std::unexpected(Error::type_error(not_an_instance_text(o, "dict")));
    return Dict{o};
  }
};
template <>
struct FromPy<List> {
  static Result<List> extract(PyObject* o) {
    if (!PyList_Check(o)) return std::unexpected(Error::type_error(not_an_instance_text(o, "list")));
    return List{o};
  }
};
template <>
struct FromPy<double> {
  static Result<double> extract(PyObject* o) {
    double d = PyFloat_AsDouble(o);
    if (d == -1.0 && PyErr_Occurred()) return std::unexpected(Error::fetch());
    return d;
  }
};

template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct FromPy<T> {
  static Result<T> extract(PyObject* o) {
    Ref index = Ref::steal(PyNumber_Index(o));
    if (!index) return std::unexpected(Error::fetch());
    if constexpr (std::is_signed_v<T>) {
      long long v = PyLong_AsLongLong(index.get());
      if (v == -1 && PyErr_Occurred()) return std::unexpected(Error::fetch());
      if (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
          v > static_cast<long long>(std::numeric_limits<T>::max()))
        return std::unexpected(Error::lazy(PyExc_OverflowError, "out of range integral type conversion attempted"));
      return static_cast<T>(v);
    } else {
      unsigned long long v = PyLong_AsUnsignedLongLong(index.get());
      if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred())
        return std::unexpected(Error::fetch());
      if (v > static_cast<unsigned long long>(std::numeric_limits<T>::max()))
        return std::unexpected(Error::lazy(PyExc_OverflowError, "out of range integral type conversion attempted"));
      return static_cast<T>(v);
    }
  }
};

// Extraction of one bound argument, with the argument-name wrapping of TypeErrors:
// "argument '{name}': {message}", whose cause is the conversion's own TypeError.
Error wrap_argument_type_error(std::string_view name, const Error& conversion);

template <class T>
struct ArgFromPy {
  static Result<T> extract(PyObject* o, std::string_view name) {
    if (o == nullptr) return std::unexpected(Error::internal("parameter '" + std::string(name) + "' was not bound"));
    Result<T> r = FromPy<T>::extract(o);
    if (r) return r;
    if (!r.error().is_internal() && r.error().matches(PyExc_TypeError)) {
      return std::unexpected(wrap_argument_type_error(name, r.error()));
    }
    return r;
  }
};
template <class T>
struct ArgFromPy<std::optional<T>> {
  static Result<std::optional<T>> extract(PyObject* o, std::string_view name) {
    if (o == Py_None) return std::optional<T>();
    TOLM_ASSIGN_OR_RETURN(auto r, ArgFromPy<T>::extract(o, name));
    return std::optional<T>(std::move(r));
  }
};
template <>
struct ArgFromPy<KwArgs> {
  static Result<KwArgs> extract(PyObject* o, std::string_view) { return KwArgs{o}; }
};

// ---- results ----

template <class T>
struct ToPy;  // static Result<Ref> convert(T&& value)

template <>
struct ToPy<Ref> {
  static Result<Ref> convert(Ref v) { return v; }
};
template <>
struct ToPy<std::monostate> {
  static Result<Ref> convert(std::monostate) { return Ref::borrow(Py_None); }
};
template <>
struct ToPy<std::string_view> {
  static Result<Ref> convert(std::string_view v) {
    Ref r = Ref::steal(PyUnicode_FromStringAndSize(v.data(), static_cast<Py_ssize_t>(v.size())));
    if (!r) return std::unexpected(Error::fetch());
    return r;
  }
};
template <>
struct ToPy<std::string> {
  static Result<Ref> convert(const std::string& v) { return ToPy<std::string_view>::convert(v); }
};
template <>
struct ToPy<const char*> {
  static Result<Ref> convert(const char* v) { return ToPy<std::string_view>::convert(v); }
};
template <>
struct ToPy<bool> {
  static Result<Ref> convert(bool v) { return Ref::borrow(v ? Py_True : Py_False); }
};
template <>
struct ToPy<double> {
  static Result<Ref> convert(double v) {
    Ref r = Ref::steal(PyFloat_FromDouble(v));
    if (!r) return std::unexpected(Error::fetch());
    return r;
  }
};
template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct ToPy<T> {
  static Result<Ref> convert(T v) {
    Ref r = Ref::steal(std::is_signed_v<T> ? PyLong_FromLongLong(static_cast<long long>(v))
                                           : PyLong_FromUnsignedLongLong(static_cast<unsigned long long>(v)));
    if (!r) return std::unexpected(Error::fetch());
    return r;
  }
};
template <class T>
struct ToPy<std::optional<T>> {
  static Result<Ref> convert(std::optional<T> v) {
    if (!v) return Ref::borrow(Py_None);
    return ToPy<T>::convert(std::move(*v));
  }
};
// A failed result raises its error: a Python exception, or a structured error (through
// the one translation of `Error::restore`).
template <class T, class E>
  requires std::is_constructible_v<Error, E>
struct ToPy<std::expected<T, E>> {
  static Result<Ref> convert(std::expected<T, E> v) {
    if (!v) return std::unexpected(Error(std::move(v.error())));
    if constexpr (std::is_void_v<T>) {
      return Ref::borrow(Py_None);
    } else {
// g++ 12 optimising takes the value of a result that holds one, as checked just above, for
// possibly uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
      return ToPy<T>::convert(std::move(*v));
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    }
  }
};

template <class T>
Result<Ref> to_py(T&& value) {
  return ToPy<std::remove_cvref_t<T>>::convert(std::forward<T>(value));
}

}  // namespace tolm::py
