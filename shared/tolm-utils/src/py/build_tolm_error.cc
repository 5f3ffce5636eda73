#include "tolm/utils/py/exceptions.h"

namespace tolm::py {

// `build_tolm_error` needs the error catalogue; until it is wired in, the exception
// classes are added alone.
Result<void> add_build_tolm_error(PyObject*) { return {}; }

}  // namespace tolm::py
