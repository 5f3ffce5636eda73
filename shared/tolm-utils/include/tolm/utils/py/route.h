// The execution route of an agent as Python code writes it: a dict tagged by "kind".
//
//   {"kind": "native"}                                  -> NativeRoute
//   {"kind": "tolm_gateway", "deployment": "prod-eu_1"} -> TolmGatewayRoute{"prod-eu_1"}
//
// The dict is read as an ordered JSON object (keys in any order) and then as the tagged
// route; the first failure becomes the invalid-field error of the argument, with the
// reader's text as reason. GIL held.
#pragma once

#include <expected>
#include <string_view>

#include "tolm/agent/agent_spec.h"
#include "tolm/error/tolm_error.h"
#include "tolm/utils/py/error.h"

namespace tolm::py {

// `dict` must be a dict or subclass (the argument wrapper checked it).
std::expected<agent::ExecutionRoute, error::TolmError> execution_route_from_py(std::string_view field,
                                                                               PyObject* dict);

}  // namespace tolm::py
