// The module functions of the top module: `run_tolm_cli()` and `timestamp_format(kind)`.
#include <optional>
#include <string_view>
#include <tuple>

#include "registration.h"
#include "tolm/utils/py/module.h"

namespace tolm::sdk {
namespace {

using py::Error;

// The command line is built by its own component; until it is linked in, calling the
// function says so instead of pretending to run.
py::Result<int> run_tolm_cli() {
  return std::unexpected(
      Error::lazy(PyExc_NotImplementedError, "the command line is not part of this build of tolm._tolm"));
}

// The JSON Schema `format` a timestamp column type declares itself with.
std::optional<std::string_view> timestamp_format(std::string_view kind) {
  if (kind == "TIMESTAMP_TZ") return "timestamp-tz";
  if (kind == "TIMESTAMP_NTZ") return "timestamp-ntz";
  if (kind == "TIMESTAMP_LTZ") return "date-time";
  return std::nullopt;
}

constexpr auto kTopFunctions = std::tuple{
    py::function<&run_tolm_cli>(
        "run_tolm_cli()\n--\n\nRun the same argument parser and dispatcher as the `tolm` binary."),
    py::function<&timestamp_format>(
        "timestamp_format(kind)\n--\n\nThe JSON Schema `format` a Tolm timestamp type declares itself with."),
};

}  // namespace

Result<void> add_top_functions(PyObject* top) { return py::add_functions<kTopFunctions>(top); }

}  // namespace tolm::sdk
