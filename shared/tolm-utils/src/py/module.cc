#include "tolm/utils/py/module.h"

#include <string>

namespace tolm::py {
namespace {

Result<Ref> make_str(std::string_view s) {
  Ref r = Ref::steal(PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size())));
  if (!r) return std::unexpected(Error::fetch());
  return r;
}

}  // namespace

Result<void> add_member(PyObject* module, std::string_view name, PyObject* value) {
  TOLM_ASSIGN_OR_RETURN(auto key, make_str(name));
  Ref all = Ref::steal(PyObject_GetAttrString(module, "__all__"));
  if (!all) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return std::unexpected(Error::fetch());
    PyErr_Clear();
    all = Ref::steal(PyList_New(0));
    if (!all) return std::unexpected(Error::fetch());
    if (PyObject_SetAttrString(module, "__all__", all.get()) != 0) return std::unexpected(Error::fetch());
  }
  if (!PyList_Check(all.get())) return std::unexpected(Error::type_error(not_an_instance_text(all.get(), "list")));
  if (PyList_Append(all.get(), key.get()) != 0) return std::unexpected(Error::fetch());
  if (PyObject_SetAttr(module, key.get(), value) != 0) return std::unexpected(Error::fetch());
  return {};
}

Result<void> add_function_def(PyObject* module, PyMethodDef* def) {
  Ref module_name = Ref::steal(PyObject_GetAttrString(module, "__name__"));
  if (!module_name) return std::unexpected(Error::fetch());
  Ref fn = Ref::steal(PyCFunction_NewEx(def, module, module_name.get()));
  if (!fn) return std::unexpected(Error::fetch());
  return add_member(module, def->ml_name, fn.get());
}

Result<Ref> new_module(std::string_view name) {
  std::string n(name);
  Ref m = Ref::steal(PyModule_New(n.c_str()));
  if (!m) return std::unexpected(Error::fetch());
  return m;
}

Result<void> attach_submodule(PyObject* parent, PyObject* child) {
  Ref name = Ref::steal(PyObject_GetAttrString(child, "__name__"));
  if (!name) return std::unexpected(Error::fetch());
  TOLM_ASSIGN_OR_RETURN(auto text, FromPy<std::string_view>::extract(name.get()));
  std::string_view short_name = text;
  if (auto dot = short_name.rfind('.'); dot != std::string_view::npos) short_name = short_name.substr(dot + 1);
  return add_member(parent, short_name, child);
}

Result<void> enter_sys_modules(std::string_view key, PyObject* module) {
  Ref sys = Ref::steal(PyImport_ImportModule("sys"));
  if (!sys) return std::unexpected(Error::fetch());
  Ref modules = Ref::steal(PyObject_GetAttrString(sys.get(), "modules"));
  if (!modules) return std::unexpected(Error::fetch());
  TOLM_ASSIGN_OR_RETURN(auto k, make_str(key));
  if (PyObject_SetItem(modules.get(), k.get(), module) != 0) return std::unexpected(Error::fetch());
  return {};
}

Result<Ref> module_attribute(PyObject* owner, std::string_view name) {
  std::string n(name);
  Ref value = Ref::steal(PyObject_GetAttrString(owner, n.c_str()));
  if (!value) return std::unexpected(Error::fetch());
  if (!PyModule_Check(value.get()))
    return std::unexpected(Error::type_error(not_an_instance_text(value.get(), "module")));
  return value;
}

Result<std::optional<std::string>> module_version(std::string_view name) {
  std::string n(name);
  Ref module = Ref::steal(PyImport_ImportModule(n.c_str()));
  if (!module) {
    if (PyErr_ExceptionMatches(PyExc_ModuleNotFoundError)) {
      PyErr_Clear();
      return std::optional<std::string>();
    }
    return std::unexpected(Error::fetch());
  }
  Ref version = Ref::steal(PyObject_GetAttrString(module.get(), "__version__"));
  if (!version) {
    if (PyErr_ExceptionMatches(PyExc_AttributeError)) {
      PyErr_Clear();
      return std::optional<std::string>();
    }
    return std::unexpected(Error::fetch());
  }
  if (!PyUnicode_Check(version.get())) return std::optional<std::string>();
  TOLM_ASSIGN_OR_RETURN(auto text, utf8_view(version.get()));
  return std::optional<std::string>(std::string(text));
}

}  // namespace tolm::py
