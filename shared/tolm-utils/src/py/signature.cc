#include "tolm/utils/py/signature.h"

#include "tolm/utils/py/object.h"

namespace tolm::py {
namespace {

// The callable's full name, built only when a message needs it.
class LazyName {
 public:
  explicit LazyName(const CallName& call) : call_(call) {}
  operator std::string_view() const {
    if (text_.empty()) text_ = call_.full();
    return text_;
  }

 private:
  const CallName& call_;
  mutable std::string text_;
};

void set_type_error(const std::string& text) {
  PyErr_SetString(PyExc_TypeError, text.c_str());
}

// Index of the parameter called `name` in [from, to), or -1.
long find_param(const Signature& sig, std::string_view name, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    if (sig.params[i].name == name) return static_cast<long>(i);
  return -1;
}

void append_name_list(std::string& out, const std::string_view* names, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) {
      if (count > 2) out += ',';
      out += (i == count - 1) ? " and " : " ";
    }
    out += '\'';
    out += names[i];
    out += '\'';
  }
}

bool check_missing(const Signature& sig, const LazyName& full_name, std::size_t given,
                   PyObject** out) {
  std::array<std::string_view, kMaxParams> missing{};
  std::size_t n = 0;
  if (given < sig.required_positional) {
    for (std::size_t i = given; i < sig.required_positional; ++i)
      if (out[i] == nullptr) missing[n++] = sig.params[i].name;
    if (n != 0) {
      set_type_error(missing_arguments_text(std::string_view(full_name), "positional", missing.data(), n));
      return false;
    }
  }
  for (std::size_t i = sig.positional; i < sig.count; ++i)
    if (!sig.params[i].has_default && out[i] == nullptr) missing[n++] = sig.params[i].name;
  if (n != 0) {
    set_type_error(missing_arguments_text(std::string_view(full_name), "keyword", missing.data(), n));
    return false;
  }
  return true;
}

// Places one keyword argument. Returns false with the error set.
bool place_keyword(const Signature& sig, const LazyName& full_name, PyObject* name_obj,
                   PyObject* value, PyObject** out, PyObject** kwargs,
                   std::array<std::string_view, kMaxParams>& positional_only_hits,
                   std::size_t& positional_only_count) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_Check(name_obj) ? PyUnicode_AsUTF8AndSize(name_obj, &size) : nullptr;
  if (data == nullptr) PyErr_Clear();
  if (data != nullptr) {
    std::string_view name(data, static_cast<std::size_t>(size));
    long i = find_param(sig, name, sig.positional, sig.count);
    if (i >= 0) {
      if (out[i] != nullptr) {
        set_type_error(std::string(std::string_view(full_name)) + " got multiple values for argument '" +
                       std::string(name) + "'");
        return false;
      }
      out[i] = value;
      return true;
    }
    i = find_param(sig, name, 0, sig.positional);
    if (i >= 0) {
      if (static_cast<std::size_t>(i) < sig.positional_only) {
        if (!sig.var_keyword) {
          positional_only_hits[positional_only_count++] = sig.params[i].name;
          return true;
        }
        // With **kwargs the value simply lands there.
      } else {
        if (out[i] != nullptr) {
          set_type_error(std::string(std::string_view(full_name)) + " got multiple values for argument '" +
                         std::string(name) + "'");
          return false;
        }
        out[i] = value;
        return true;
      }
    }
  }
  if (!sig.var_keyword) {
    PyObject* shown = PyObject_Str(name_obj);
    std::string text = std::string(std::string_view(full_name)) + " got an unexpected keyword argument '";
    if (shown != nullptr) {
      const char* s = PyUnicode_AsUTF8(shown);
      if (s != nullptr) text += s;
      PyErr_Clear();
      Py_DECREF(shown);
    } else {
      PyErr_Clear();
    }
    text += "'";
    set_type_error(text);
    return false;
  }
  if (*kwargs == nullptr) {
    *kwargs = PyDict_New();
    if (*kwargs == nullptr) return false;
  }
  return PyDict_SetItem(*kwargs, name_obj, value) == 0;
}

// Fills the omitted parameters with their defaults.
bool fill_defaults(const Signature& sig, DefaultObjects& defaults, std::size_t from, PyObject** out) {
  for (std::size_t i = from; i < sig.count; ++i) {
    if (out[i] != nullptr || !sig.params[i].has_default) continue;
    out[i] = defaults.get(sig, i);
    if (out[i] == nullptr) return false;
  }
  return true;
}

bool finish(const Signature& sig, const LazyName& full_name, DefaultObjects& defaults, std::size_t given,
            PyObject** out, PyObject** kwargs,
            const std::array<std::string_view, kMaxParams>& positional_only_hits,
            std::size_t positional_only_count) {
  if (positional_only_count != 0) {
    std::string text = std::string(std::string_view(full_name)) +
                       " got some positional-only arguments passed as keyword arguments: ";
    append_name_list(text, positional_only_hits.data(), positional_only_count);
    set_type_error(text);
    return false;
  }
  if (!check_missing(sig, full_name, given, out)) return false;
  (void)kwargs;
  return fill_defaults(sig, defaults, 0, out);
}

}  // namespace

PyObject* DefaultObjects::get(const Signature& sig, std::size_t index) {
  const Param& p = sig.params[index];
  switch (p.default_kind) {
    case DefaultKind::None:
      return Py_None;
    case DefaultKind::True:
      return Py_True;
    case DefaultKind::False:
      return Py_False;
    default:
      break;
  }
  if (made_[index] != nullptr) return made_[index];
  std::string text(p.default_text);
  PyObject* o = nullptr;
  if (p.default_kind == DefaultKind::Int) {
    o = PyLong_FromString(text.c_str(), nullptr, 10);
  } else if (p.default_kind == DefaultKind::Float) {
    double d = PyOS_string_to_double(text.c_str(), nullptr, nullptr);
    if (d != -1.0 || !PyErr_Occurred()) o = PyFloat_FromDouble(d);
  } else {
    o = PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  }
  made_[index] = o;
  return o;
}

std::string too_many_positional_text(const Signature& sig, std::string_view full_name,
                                     std::size_t given) {
  std::string text(full_name);
  if (sig.required_positional != sig.positional) {
    text += " takes from " + std::to_string(sig.required_positional) + " to " +
            std::to_string(sig.positional);
  } else {
    text += " takes " + std::to_string(sig.positional);
  }
  text += " positional arguments but " + std::to_string(given) + (given == 1 ? " was" : " were") +
          " given";
  return text;
}

std::string missing_arguments_text(std::string_view full_name, std::string_view kind,
                                   const std::string_view* names, std::size_t count) {
  std::string text(full_name);
  text += " missing " + std::to_string(count) + " required ";
  text += kind;
  text += count == 1 ? " argument: " : " arguments: ";
  append_name_list(text, names, count);
  return text;
}

bool bind_arguments(const Signature& sig, const CallName& call, DefaultObjects& defaults,
                    PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject** out,
                    PyObject** kwargs) {
  // Fast path: positional arguments only, within range, nothing missing.
  auto npos = static_cast<std::size_t>(nargs);
  if (kwnames == nullptr && npos >= sig.required_positional && npos <= sig.positional &&
      sig.required_keyword_only == 0) {
    for (std::size_t i = 0; i < npos; ++i) out[i] = args[i];
    for (std::size_t i = npos; i < sig.count; ++i) out[i] = nullptr;
    if (kwargs != nullptr) *kwargs = nullptr;
    return fill_defaults(sig, defaults, npos, out);
  }
  LazyName full_name(call);
  PyObject* ignored = nullptr;
  if (kwargs == nullptr) kwargs = &ignored;
  *kwargs = nullptr;
  for (std::size_t i = 0; i < sig.count; ++i) out[i] = nullptr;
  auto given = static_cast<std::size_t>(nargs);
  if (given > sig.positional) {
    set_type_error(too_many_positional_text(sig, std::string_view(full_name), given));
    return false;
  }
  for (std::size_t i = 0; i < given; ++i) out[i] = args[i];
  std::array<std::string_view, kMaxParams> positional_only_hits{};
  std::size_t positional_only_count = 0;
  if (kwnames != nullptr) {
    Py_ssize_t nkw = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t k = 0; k < nkw; ++k) {
      if (!place_keyword(sig, full_name, PyTuple_GET_ITEM(kwnames, k), args[nargs + k], out,
                         kwargs, positional_only_hits, positional_only_count)) {
        Py_CLEAR(*kwargs);
        return false;
      }
    }
  }
  if (!finish(sig, full_name, defaults, given, out, kwargs, positional_only_hits, positional_only_count)) {
    Py_CLEAR(*kwargs);
    return false;
  }
  return true;
}

bool bind_arguments_tuple(const Signature& sig, const CallName& call, DefaultObjects& defaults,
                          PyObject* args, PyObject* kwds, PyObject** out, PyObject** kwargs) {
  LazyName full_name(call);
  PyObject* ignored = nullptr;
  if (kwargs == nullptr) kwargs = &ignored;
  *kwargs = nullptr;
  for (std::size_t i = 0; i < sig.count; ++i) out[i] = nullptr;
  auto given = static_cast<std::size_t>(PyTuple_GET_SIZE(args));
  if (given > sig.positional) {
    set_type_error(too_many_positional_text(sig, std::string_view(full_name), given));
    return false;
  }
  for (std::size_t i = 0; i < given; ++i) out[i] = PyTuple_GET_ITEM(args, static_cast<Py_ssize_t>(i));
  std::array<std::string_view, kMaxParams> positional_only_hits{};
  std::size_t positional_only_count = 0;
  if (kwds != nullptr) {
    Py_ssize_t pos = 0;
    PyObject *key = nullptr, *value = nullptr;
    while (PyDict_Next(kwds, &pos, &key, &value)) {
      if (!place_keyword(sig, full_name, key, value, out, kwargs, positional_only_hits,
                         positional_only_count)) {
        Py_CLEAR(*kwargs);
        return false;
      }
    }
  }
  if (!finish(sig, full_name, defaults, given, out, kwargs, positional_only_hits, positional_only_count)) {
    Py_CLEAR(*kwargs);
    return false;
  }
  return true;
}

}  // namespace tolm::py
