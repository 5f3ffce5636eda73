#include "tolm/utils/py/convert.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace tolm::py {
namespace {

using codec::Value;

Result<Ref> checked(PyObject* o) {
  if (o == nullptr) return std::unexpected(Error::fetch());
  return Ref::steal(o);
}

// The containers on the path from the root to the value being read.
class Path {
 public:
  Result<void> enter(PyObject* container) {
    if (std::find(stack_.begin(), stack_.end(), container) != stack_.end())
      return std::unexpected(Error::value_error("Circular reference detected"));
    if (stack_.size() >= kMaxPythonNesting)
      return std::unexpected(Error::value_error("recursion limit exceeded: values nest deeper than " +
                                                std::to_string(kMaxPythonNesting) + " levels"));
    stack_.push_back(container);
    return {};
  }
  void leave() { stack_.pop_back(); }

 private:
  std::vector<PyObject*> stack_;
};

class PathGuard {
 public:
  explicit PathGuard(Path& p) : p_(p) {}
  ~PathGuard() { p_.leave(); }
  PathGuard(const PathGuard&) = delete;
  PathGuard& operator=(const PathGuard&) = delete;

 private:
  Path& p_;
};

Result<Value> to_json(PyObject* o, Path& path);

Result<std::string> text_of_str(PyObject* s) {
  TOLM_ASSIGN_OR_RETURN(auto v, utf8_view(s));
  return std::string(v);
}

Result<codec::Object> dict_to_json(PyObject* dict, Path& path) {
  TOLM_TRY(path.enter(dict));
  PathGuard guard(path);
  codec::Object out;
  const Py_ssize_t start_size = PyDict_GET_SIZE(dict);
  Py_ssize_t pos = 0;
  Py_ssize_t seen = 0;
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  for (;;) {
    if (PyDict_GET_SIZE(dict) != start_size) throw InternalFailure("dictionary changed size during iteration");
    if (!PyDict_Next(dict, &pos, &key, &value)) break;
    if (++seen > start_size) throw InternalFailure("dictionary keys changed during iteration");
    Ref k = Ref::borrow(key);
    Ref v = Ref::borrow(value);
    std::string key_text;
    if (PyUnicode_Check(k.get())) {
      TOLM_ASSIGN_OR_RETURN(auto t, text_of_str(k.get()));
      key_text = std::move(t);
    } else {
      TOLM_ASSIGN_OR_RETURN(auto t, str_of(k.get()));
      key_text = std::move(t);
    }
    TOLM_ASSIGN_OR_RETURN(auto converted, to_json(v.get(), path));
    out.set(std::move(key_text), std::move(converted));
  }
  return out;
}

Result<Value> to_json(PyObject* o, Path& path) {
  if (o == Py_None) return Value();
  if (PyBool_Check(o)) return Value(o == Py_True);
  if (PyLong_Check(o)) {
    long long v = PyLong_AsLongLong(o);
    if (v == -1 && PyErr_Occurred()) return std::unexpected(Error::fetch());
    return Value(v);
  }
  if (PyFloat_Check(o)) {
    double d = PyFloat_AsDouble(o);
    if (d == -1.0 && PyErr_Occurred()) return std::unexpected(Error::fetch());
    if (!std::isfinite(d)) return Value();
    return Value(d);
  }
  if (PyUnicode_Check(o)) {
    TOLM_ASSIGN_OR_RETURN(auto t, text_of_str(o));
    return Value(std::move(t));
  }
  if (PyBytes_Check(o)) {
    codec::Array out;
    const auto* data = reinterpret_cast<const unsigned char*>(PyBytes_AS_STRING(o));
    Py_ssize_t n = PyBytes_GET_SIZE(o);
    out.reserve(static_cast<std::size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) out.emplace_back(static_cast<unsigned>(data[i]));
    return Value(std::move(out));
  }
  if (PyList_Check(o)) {
    TOLM_TRY(path.enter(o));
    PathGuard guard(path);
    codec::Array out;
    const Py_ssize_t start_len = PyList_GET_SIZE(o);
    for (Py_ssize_t i = 0; i < start_len && i < PyList_GET_SIZE(o); ++i) {
      Ref item = Ref::borrow(PyList_GET_ITEM(o, i));
      TOLM_ASSIGN_OR_RETURN(auto v, to_json(item.get(), path));
      out.push_back(std::move(v));
    }
    return Value(std::move(out));
  }
  if (PyTuple_Check(o)) {
    TOLM_TRY(path.enter(o));
    PathGuard guard(path);
    codec::Array out;
    Py_ssize_t n = PyTuple_GET_SIZE(o);
    out.reserve(static_cast<std::size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
      TOLM_ASSIGN_OR_RETURN(auto v, to_json(PyTuple_GET_ITEM(o, i), path));
      out.push_back(std::move(v));
    }
    return Value(std::move(out));
  }
  if (!PyDict_Check(o)) {
    Ref dumped = Ref::steal(PyObject_CallMethod(o, "model_dump", nullptr));
    if (dumped) {
      // The object stands on the path while its dump is read, so a dump that returns
      // (or contains) the object itself is caught as a cycle.
      TOLM_TRY(path.enter(o));
      PathGuard guard(path);
      return to_json(dumped.get(), path);
    }
    PyErr_Clear();
    TOLM_ASSIGN_OR_RETURN(auto t, str_of(o));
    return Value(std::move(t));
  }
  TOLM_ASSIGN_OR_RETURN(auto obj, dict_to_json(o, path));
  return Value(std::move(obj));
}

}  // namespace

Result<Value> py_to_json_value(PyObject* object) {
  Path path;
  return to_json(object, path);
}

Result<codec::Object> py_dict_to_json_map(PyObject* dict) {
  Path path;
  return dict_to_json(dict, path);
}

Result<Ref> json_value_to_py(const Value& value) {
  switch (value.kind()) {
    case codec::ValueKind::Null:
      return Ref::borrow(Py_None);
    case codec::ValueKind::Bool:
      return Ref::borrow(value.as_bool() ? Py_True : Py_False);
    case codec::ValueKind::UInt:
      return checked(PyLong_FromUnsignedLongLong(value.as_uint()));
    case codec::ValueKind::Int:
      return checked(PyLong_FromLongLong(value.as_int()));
    case codec::ValueKind::Float:
      return checked(PyFloat_FromDouble(value.as_float()));
    case codec::ValueKind::String: {
      const std::string& s = value.as_string();
      return checked(PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "strict"));
    }
    case codec::ValueKind::Array: {
      auto list = checked(PyList_New(0));
      if (!list) return list;
      for (const Value& item : value.as_array()) {
        auto v = json_value_to_py(item);
        if (!v) return v;
        if (PyList_Append(list->get(), v->get()) != 0) return std::unexpected(Error::fetch());
      }
      return list;
    }
    case codec::ValueKind::Object: {
      auto dict = checked(PyDict_New());
      if (!dict) return dict;
      for (const auto& member : value.as_object()) {
        auto v = json_value_to_py(member.value);
        if (!v) return v;
        auto k = checked(PyUnicode_DecodeUTF8(member.key.data(), static_cast<Py_ssize_t>(member.key.size()), "strict"));
        if (!k) return k;
        if (PyDict_SetItem(dict->get(), k->get(), v->get()) != 0) return std::unexpected(Error::fetch());
      }
      return dict;
    }
  }
  return std::unexpected(Error::internal("unknown JSON value kind"));
}

Result<std::vector<std::pair<std::string, Ref>>> py_items_to_pairs(PyObject* iterator) {
  std::vector<std::pair<std::string, Ref>> out;
  for (;;) {
    Ref item = Ref::steal(PyIter_Next(iterator));
    if (!item) {
      if (PyErr_Occurred()) return std::unexpected(Error::fetch());
      return out;
    }
    if (!PyTuple_Check(item.get()))
      return std::unexpected(Error::type_error(not_an_instance_text(item.get(), "tuple")));
    if (PyTuple_GET_SIZE(item.get()) < 2)
      return std::unexpected(Error::lazy(PyExc_IndexError, "tuple index out of range"));
    PyObject* key = PyTuple_GET_ITEM(item.get(), 0);
    if (!PyUnicode_Check(key)) return std::unexpected(Error::type_error(not_an_instance_text(key, "str")));
    TOLM_ASSIGN_OR_RETURN(auto text, text_of_str(key));
    out.emplace_back(std::move(text), Ref::borrow(PyTuple_GET_ITEM(item.get(), 1)));
  }
}

}  // namespace tolm::py
