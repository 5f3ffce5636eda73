// The module function `build_tolm_error`, added with the exception classes.
#include <optional>

#include "tolm/utils/py/convert.h"
#include "tolm/utils/py/exceptions.h"
#include "tolm/utils/py/module.h"
#include "tolm/utils/py/tolm_error.h"

namespace tolm::py {
namespace {

Result<Ref> build_tolm_error(std::string code, std::string message, std::optional<Object> details) {
  codec::Value value;
  if (details) {
    TOLM_ASSIGN_OR_RETURN(value, py_to_json_value(details->ptr));
  }
  return build_tolm_exception(tolm_error_from_parts(code, std::move(message), std::move(value)));
}

constexpr auto kFunctions = std::tuple{function<&build_tolm_error>(
    "build_tolm_error(code, message, details=None)\n--\n\n"
    "Build a fully populated Tolm exception instance from a catalog code.\n\n"
    "Pure-Python code cannot reach the error catalogue; it calls this function instead of\n"
    "instantiating an exception and assigning a subset of its attributes. An unknown code\n"
    "still yields a structured exception, because the reconstruction falls back to agent\n"
    "validation.\n\n"
    "Errors\n------\n"
    "Raises when `details` is not JSON-convertible or exception construction fails.")};

}  // namespace

Result<void> add_build_tolm_error(PyObject* module) { return add_functions<kFunctions>(module); }

}  // namespace tolm::py
