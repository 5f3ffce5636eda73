// The registration functions that fill the module's submodules, in the order the
// module start-up calls them. Each takes the module to fill, adds its members and
// returns the Python exception of the first failure. The two builders take the top
// module and create, fill and attach their own submodules.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "tolm/utils/py/error.h"

namespace tolm::sdk {

using tolm::py::Result;

// Builders of their own submodules (they receive the top module).
Result<void> build_cards_modules(PyObject* top);  // "cards" and its children
Result<void> build_config_module(PyObject* top);  // "config", also entered as "tolm.config"

// Fillers of a submodule created by the start-up.
Result<void> register_agent_module(PyObject* module);
Result<void> register_cards_classes(PyObject* module);
Result<void> register_state_classes(PyObject* module);
Result<void> register_tool_module(PyObject* module);
Result<void> register_prompt_module(PyObject* module);
Result<void> register_providers_module(PyObject* module);
Result<void> register_cli_module(PyObject* module);
Result<void> register_client_classes(PyObject* module);
Result<void> register_tessary_module(PyObject* module);
Result<void> register_gateway_classes(PyObject* module);
Result<void> register_observe_functions(PyObject* module);
Result<void> register_observe_classes(PyObject* module);
Result<void> register_operators_classes(PyObject* module);
Result<void> register_auth_module(PyObject* module);

// The module functions of the top module.
Result<void> add_top_functions(PyObject* top);

}  // namespace tolm::sdk
