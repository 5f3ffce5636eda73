// Python values and JSON values.
//
// `py_to_json_value` reads any Python object as a JSON value by fixed rules (None, bool,
// int, float, str, bytes, list, tuple, objects with `model_dump()` or their `str()`,
// dict); `json_value_to_py` builds plain Python objects from a JSON value. Both need
// the GIL and return the interpreter's exception on failure.
//
// The reading is bounded: containers nested deeper than `kMaxPythonNesting` and a
// container that contains itself (directly, or through a `model_dump()` result) fail
// with a ValueError instead of exhausting the stack. A dict that changes size, or whose
// keys are replaced, while it is read ends the call with an internal failure (thrown as
// `InternalFailure`).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tolm/codec/value.h"
#include "tolm/utils/py/error.h"

namespace tolm::py {

inline constexpr std::size_t kMaxPythonNesting = 128;

Result<Ref> json_value_to_py(const codec::Value& value);
Result<codec::Value> py_to_json_value(PyObject* object);
// A dict (or subclass) as an ordered JSON object.
Result<codec::Object> py_dict_to_json_map(PyObject* dict);

// Reads (str, object) tuples from a Python iterator (the result of `items()`).
Result<std::vector<std::pair<std::string, Ref>>> py_items_to_pairs(PyObject* iterator);

}  // namespace tolm::py
