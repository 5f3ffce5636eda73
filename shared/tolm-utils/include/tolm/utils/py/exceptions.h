// The Python exception classes of structured errors: `TolmError` (from `Exception`) and
// its subclasses `AgentError`, `ToolError` and `SessionError`, each created once per
// process and shared by every module that receives them.
//
// Needs the GIL.
#pragma once

#include <string_view>

#include "tolm/utils/py/error.h"

namespace tolm::py {

enum class ExceptionClass { TolmError, AgentError, ToolError, SessionError };

// The class object (a borrowed reference valid for the life of the process), created on
// first use. A creation failure is an internal failure whose text begins with "Failed to
// initialize new exception type.".
Result<PyObject*> exception_class(ExceptionClass which);

// The class a code selects: "TOLM_AGENT_"/"PELKO_AGENT_" give AgentError,
// "TOLM_TOOL_"/"PELKO_TOOL_" ToolError, "TOLM_SESSION_"/"PELKO_SESSION_" SessionError,
// anything else TolmError.
ExceptionClass exception_class_for_code(std::string_view code);

// Adds `TolmError`, `AgentError`, `ToolError`, `SessionError` and the module function
// `build_tolm_error` (bound to `module`) in this order.
Result<void> add_exception_types(PyObject* module);

}  // namespace tolm::py
