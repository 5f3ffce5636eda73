// Module members: module functions, adding members to a module's `__all__`, creating
// submodules, attaching them and entering them in `sys.modules`.
//
//   std::optional<std::string_view> timestamp_format(std::string_view kind);
//   constexpr auto kTopFunctions = std::tuple{
//       function<&timestamp_format>("timestamp_format(kind)\n--\n\nThe JSON Schema `format` ..."),
//   };
//   TOLM_TRY(add_functions<kTopFunctions>(module));
//
// A function is declared like a method (class.h): its body as the template argument, its
// docstring, which starts with its text signature, as data.
//
// All functions need the GIL and return the Python exception of a failure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "tolm/utils/py/class.h"

namespace tolm::py {

// A module-level function: `R fn(Args...)`, arguments bound by its text signature.
template <auto Fn>
constexpr Callable<Fn> function(const char* doc) {
  return {doc};
}

namespace detail {

template <const auto& Table, std::size_t I, class D = std::remove_cvref_t<std::tuple_element_t<I, std::remove_cvref_t<decltype(Table)>>>>
struct FunctionWrap;

// The wrapper of function `I` of a table of functions.
template <const auto& Table, std::size_t I, auto Fn>
struct FunctionWrap<Table, I, Callable<Fn>> {
  static constexpr const char* doc = std::get<I>(Table).doc;
  static constexpr Signature sig = parse_signature(doc);
  static_assert(sig.valid && !sig.has_self, "unusable text signature for a module function");
  static constexpr CallName call_name{{}, sig.name};
  static inline DefaultObjects defaults;

  static PyObject* fast(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
    return guarded([&]() -> Result<Ref> {
      PyObject* slots[bound_slot_count(sig) + 1];
      PyObject* kwargs = nullptr;
      if (!bind_arguments(sig, call_name, defaults, args, nargs, kwnames, slots, sig.var_keyword ? &kwargs : nullptr))
        return std::unexpected(Error::fetch());
      Ref kwargs_owner = Ref::steal(kwargs);
      return call_bound<sig, Fn, 0>(slots, kwargs);
    });
  }
  static PyObject* noargs(PyObject*, PyObject*) noexcept {
    return guarded([&]() -> Result<Ref> { return call_bound<sig, Fn, 0>(nullptr, nullptr); });
  }
  static PyMethodDef* def() {
    static const std::string name(sig.name);
    static PyMethodDef d = [] {
      PyMethodDef m{};
      m.ml_name = name.c_str();
      m.ml_doc = doc;
      if constexpr (sig.count == 0 && !sig.var_keyword) {
        m.ml_meth = &noargs;
        m.ml_flags = METH_NOARGS;
      } else {
        m.ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fast));
        m.ml_flags = METH_FASTCALL | METH_KEYWORDS;
      }
      return m;
    }();
    return &d;
  }
};

}  // namespace detail

// Appends `name` to the module's `__all__` (creating the list when there is none; a
// `__all__` that is not a list is a TypeError), then sets the attribute.
Result<void> add_member(PyObject* module, std::string_view name, PyObject* value);

// A built-in function bound to the module (its `__module__` is the module's
// `__name__`), added under the function's name.
Result<void> add_function_def(PyObject* module, PyMethodDef* def);
// Adds the functions of `Table`, a constant `std::tuple` of `function<...>(...)`
// declarations, in order; stops at the first failure.
template <const auto& Table>
Result<void> add_functions(PyObject* module) {
  Result<void> out;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((out = add_function_def(module, detail::FunctionWrap<Table, I>::def())) && ...);
  }(std::make_index_sequence<std::tuple_size_v<std::remove_cvref_t<decltype(Table)>>>{});
  return out;
}

// Adds class C under its Python name (the part of its full name after the last dot).
template <class C>
Result<void> add_class(PyObject* module) {
  PyTypeObject* t = type_object<C>();
  if (t == nullptr) return std::unexpected(Error::fetch());
  return add_member(module, detail::short_name<C>(), reinterpret_cast<PyObject*>(t));
}

// A fresh module object whose `__name__` is `name`.
Result<Ref> new_module(std::string_view name);
// Adds `child` to `parent` under the part of the child's `__name__` after its last ".".
Result<void> attach_submodule(PyObject* parent, PyObject* child);
// Stores `module` in `sys.modules` under `key`, replacing any previous entry.
Result<void> enter_sys_modules(std::string_view key, PyObject* module);
// Reads attribute `name` of `owner`, which must be a module (TypeError otherwise).
Result<Ref> module_attribute(PyObject* owner, std::string_view name);

// The `__version__` text of an importable module: nothing when the module is not
// installed (ModuleNotFoundError), has no `__version__`, or has one that is not a str;
// any other failure is returned.
Result<std::optional<std::string>> module_version(std::string_view name);

}  // namespace tolm::py
