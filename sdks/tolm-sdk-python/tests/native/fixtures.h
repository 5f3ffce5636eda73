// The parts of the `_tolm_testing` module, each adding its members to the module.
#pragma once

#include "tolm/utils/py/module.h"

namespace tolm::testing_module {

tolm::py::Result<void> add_bridge_fixtures(PyObject* module);
tolm::py::Result<void> add_conversion_fixtures(PyObject* module);
tolm::py::Result<void> add_error_fixtures(PyObject* module);
tolm::py::Result<void> add_argument_fixtures(PyObject* module);
tolm::py::Result<void> add_transport_fixtures(PyObject* module);
tolm::py::Result<void> add_roundtrip_fixtures(PyObject* module);

}  // namespace tolm::testing_module
