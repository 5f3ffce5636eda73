#include "tolm/utils/py/exceptions.h"

#include <array>

#include "tolm/utils/py/module.h"

namespace tolm::py {
namespace {

struct ClassSpec {
  const char* full_name;
  const char* short_name;
  const char* doc;
};

constexpr std::array<ClassSpec, 4> kClasses = {{
    {"tolm._tolm.TolmError", "TolmError", "Base Python exception for structured Tolm errors."},
    {"tolm._tolm.AgentError", "AgentError", "Agent Tolm error."},
    {"tolm._tolm.ToolError", "ToolError", "Tool Tolm error."},
    {"tolm._tolm.SessionError", "SessionError", "Session Tolm error."},
}};

// Process-wide cells, filled under the GIL and never replaced.
std::array<PyObject*, 4> cells{};

}  // namespace

Result<PyObject*> exception_class(ExceptionClass which) {
  auto index = static_cast<std::size_t>(which);
  if (cells[index] != nullptr) return cells[index];
  PyObject* base = PyExc_Exception;
  if (which != ExceptionClass::TolmError) {
    auto b = exception_class(ExceptionClass::TolmError);
    if (!b) return b;
    base = *b;
  }
  const ClassSpec& spec = kClasses[index];
  PyObject* cls = PyErr_NewExceptionWithDoc(spec.full_name, spec.doc, base, nullptr);
  if (cls == nullptr) {
    Error cause = Error::fetch();
    return std::unexpected(Error::internal("Failed to initialize new exception type. " + cause.error_text()));
  }
  cells[index] = cls;
  return cls;
}

ExceptionClass exception_class_for_code(std::string_view code) {
  if (code.starts_with("TOLM_AGENT_") || code.starts_with("PELKO_AGENT_")) return ExceptionClass::AgentError;
  if (code.starts_with("TOLM_TOOL_") || code.starts_with("PELKO_TOOL_")) return ExceptionClass::ToolError;
  if (code.starts_with("TOLM_SESSION_") || code.starts_with("PELKO_SESSION_")) return ExceptionClass::SessionError;
  return ExceptionClass::TolmError;
}

// Defined with the error conversions (build_tolm_error.cc).
Result<void> add_build_tolm_error(PyObject* module);

Result<void> add_exception_types(PyObject* module) {
  for (std::size_t i = 0; i < kClasses.size(); ++i) {
    TOLM_ASSIGN_OR_RETURN(auto cls, exception_class(static_cast<ExceptionClass>(i)));
    TOLM_TRY(add_member(module, kClasses[i].short_name, cls));
  }
  return add_build_tolm_error(module);
}

}  // namespace tolm::py
