// Entry point of the _tolm extension module.
//
// Start-up is multi-phase: PyInit__tolm only hands CPython the module definition, and
// the exec slot fills the module object that CPython created. Importing registers
// classes, functions and submodules and does nothing else: no runtime, no file, no
// environment read, no connection.
#include <array>
#include <string_view>

#include "registration.h"
#include "tolm/utils/py/class.h"
#include "tolm/utils/py/exceptions.h"
#include "tolm/utils/py/module.h"

namespace tolm::sdk {
namespace {

using py::Error;
using py::Ref;

constexpr const char* kModuleDoc =
    "Native extension entry point mounted as `tolm._tolm`.\n"
    "\n"
    "The module creates each public submodule and delegates its registration to the\n"
    "component that owns it; it holds no client behaviour and no card logic of its own.\n"
    "The `state` submodule is the native owner of offline bundle loading.\n"
    "\n"
    "Errors\n"
    "------\n"
    "The import fails with a Python error when a native submodule cannot be allocated,\n"
    "registered or inserted into `sys.modules`, including failures reported by an owning\n"
    "component's registration function.\n";

constexpr const char* kStateDoc =
    "Offline, fully hydrated Tolm Card graph. Load a complete local Service bundle without a "
    "registry or network; typed holders are shared across aliases, and artifact descriptors "
    "expose confined local paths without reading payload bytes.";

using Filler = Result<void> (*)(PyObject*);

// Creates a submodule, fills it, attaches it to the top module and enters it in
// sys.modules under "tolm._tolm.<name>".
Result<void> add_submodule(PyObject* top, const char* name, std::initializer_list<Filler> fillers,
                           const char* doc = nullptr) {
  TOLM_ASSIGN_OR_RETURN(Ref module, py::new_module(name));
  if (doc != nullptr) {
    Ref text = Ref::steal(PyUnicode_FromString(doc));
    if (!text || PyObject_SetAttrString(module.get(), "__doc__", text.get()) != 0)
      return std::unexpected(Error::fetch());
  }
  for (Filler fill : fillers) TOLM_TRY(fill(module.get()));
  TOLM_TRY(py::attach_submodule(top, module.get()));
  return py::enter_sys_modules(std::string("tolm._tolm.") + name, module.get());
}

Result<void> exec_steps(PyObject* top) {
  // 1. The object must be a module.
  if (!PyModule_Check(top)) return std::unexpected(Error::type_error(py::not_an_instance_text(top, "module")));
  // 2-3. Exception classes and build_tolm_error, then the module functions.
  TOLM_TRY(py::add_exception_types(top));
  TOLM_TRY(add_top_functions(top));
  // 4. agent
  TOLM_TRY(add_submodule(top, "agent", {&register_agent_module}));
  // 5-6. cards and its children; then the cards classes.
  TOLM_TRY(build_cards_modules(top));
  {
    TOLM_ASSIGN_OR_RETURN(Ref cards, py::module_attribute(top, "cards"));
    TOLM_TRY(register_cards_classes(cards.get()));
    TOLM_TRY(py::enter_sys_modules("tolm._tolm.cards", cards.get()));
  }
  // 7. state
  TOLM_TRY(add_submodule(top, "state", {&register_state_classes}, kStateDoc));
  // 8. config (the builder enters "tolm.config" itself).
  TOLM_TRY(build_config_module(top));
  {
    TOLM_ASSIGN_OR_RETURN(Ref config, py::module_attribute(top, "config"));
    TOLM_TRY(py::enter_sys_modules("tolm._tolm.config", config.get()));
  }
  // 9. The children of cards.
  for (const char* child : {"data", "model", "prompt", "agent"}) {
    TOLM_ASSIGN_OR_RETURN(Ref cards, py::module_attribute(top, "cards"));
    TOLM_ASSIGN_OR_RETURN(Ref module, py::module_attribute(cards.get(), child));
    TOLM_TRY(py::enter_sys_modules(std::string("tolm._tolm.cards.") + child, module.get()));
  }
  // 10. The remaining submodules, in order.
  TOLM_TRY(add_submodule(top, "tool", {&register_tool_module}));
  TOLM_TRY(add_submodule(top, "prompt", {&register_prompt_module}));
  TOLM_TRY(add_submodule(top, "providers", {&register_providers_module}));
  TOLM_TRY(add_submodule(top, "cli", {&register_cli_module}));
  TOLM_TRY(add_submodule(top, "client", {&register_client_classes}));
  TOLM_TRY(add_submodule(top, "tessary", {&register_tessary_module}));
  TOLM_TRY(add_submodule(top, "gateway", {&register_gateway_classes}));
  TOLM_TRY(add_submodule(top, "observe", {&register_observe_functions, &register_observe_classes}));
  TOLM_TRY(add_submodule(top, "operators", {&register_operators_classes}));
  TOLM_TRY(add_submodule(top, "auth", {&register_auth_module}));
  return {};
}

int exec_tolm_module(PyObject* module) noexcept {
  return py::detail::guarded_status([&] { return exec_steps(module); });
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&exec_tolm_module)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "_tolm",     // m_name
    kModuleDoc,  // m_doc
    0,           // m_size: no per-module state
    nullptr,     // m_methods: the exec step adds the functions
    module_slots,
    nullptr,  // m_traverse
    nullptr,  // m_clear
    nullptr,  // m_free
};

}  // namespace
}  // namespace tolm::sdk

extern "C" __attribute__((visibility("default"))) PyObject* PyInit__tolm() {
  return PyModuleDef_Init(&tolm::sdk::module_def);
}
