// Registration functions whose classes belong to components that are not linked into
// the module yet. Each does what the module start-up owns already (the exception
// classes where the owner's filler adds them, the submodule structure of the two
// builders), so the module layout is the final one; the owning component replaces its
// function here with its own when it lands.
#include <string_view>
#include <vector>

#include "registration.h"
#include "tolm/utils/py/exceptions.h"
#include "tolm/utils/py/module.h"

namespace tolm::sdk {
namespace {

using py::Ref;

Result<void> no_members(PyObject*) { return {}; }

}  // namespace

// Card classes: cards, cards.data, cards.model, cards.prompt, cards.agent.
Result<void> build_cards_modules(PyObject* top) {
  TOLM_ASSIGN_OR_RETURN(Ref cards, py::new_module("cards"));
  std::vector<py::Ref> children;
  for (const char* name : {"agent", "data", "model", "prompt"}) {
    TOLM_ASSIGN_OR_RETURN(Ref child, py::new_module(name));
    // The prompt child is filled by the prompt filler, which adds the exception classes.
    if (std::string_view(name) == "prompt") {
      TOLM_TRY(register_prompt_module(child.get()));
    } else {
      TOLM_TRY(py::add_exception_types(child.get()));
    }
    children.push_back(std::move(child));
  }
  // Attached in the order data, model, prompt, agent.
  for (std::size_t i : {1, 2, 3, 0}) TOLM_TRY(py::attach_submodule(cards.get(), children[i].get()));
  return py::attach_submodule(top, cards.get());
}

Result<void> register_agent_module(PyObject* module) { return py::add_exception_types(module); }
Result<void> register_tool_module(PyObject* module) { return py::add_exception_types(module); }
Result<void> register_prompt_module(PyObject* module) { return py::add_exception_types(module); }

Result<void> register_cards_classes(PyObject* module) { return no_members(module); }
Result<void> register_state_classes(PyObject* module) { return no_members(module); }
Result<void> register_providers_module(PyObject* module) { return no_members(module); }
Result<void> register_cli_module(PyObject* module) { return no_members(module); }
Result<void> register_tessary_module(PyObject* module) { return no_members(module); }
Result<void> register_gateway_classes(PyObject* module) { return no_members(module); }
Result<void> register_observe_functions(PyObject* module) { return no_members(module); }
Result<void> register_observe_classes(PyObject* module) { return no_members(module); }
Result<void> register_operators_classes(PyObject* module) { return no_members(module); }
Result<void> register_auth_module(PyObject* module) { return no_members(module); }

}  // namespace tolm::sdk
