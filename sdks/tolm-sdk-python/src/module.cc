// Entry point of the _tolm extension module.
//
// Start-up is multi-phase: PyInit__tolm only hands CPython the module definition,
// and the exec slot fills the module object that CPython created.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace {

int exec_module(PyObject* module) {
  if (!PyModule_Check(module)) {
    PyErr_SetString(PyExc_TypeError, "expected a module object");
    return -1;
  }
  return 0;
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&exec_module)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "_tolm",  // m_name
    nullptr,  // m_doc
    0,        // m_size: no per-module state
    nullptr,  // m_methods
    module_slots,
    nullptr,  // m_traverse
    nullptr,  // m_clear
    nullptr,  // m_free
};

}  // namespace

extern "C" __attribute__((visibility("default"))) PyObject* PyInit__tolm() {
  return PyModuleDef_Init(&module_def);
}
