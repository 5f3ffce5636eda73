// Readers of typed Python arguments and payloads that fail with the invalid-field error.
//
// Observation payloads (a mapping, a dataclass instance or a Pydantic model) become JSON
// text; query parameters become typed `QueryParam`s; a connection identifier must be a
// version-7 UUID. GIL held (except `connection_id_from_text`).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tolm/error/tolm_error.h"
#include "tolm/spec/uuid.h"
#include "tolm/utils/py/error.h"

namespace tolm::py {

using error::TolmError;

// The JSON text of one payload, read for the argument `field`.
std::expected<std::string, TolmError> py_payload_to_json_text(std::string_view field, PyObject* payload);
// "[" + the payload texts joined by "," + "]" of a list of payloads.
std::expected<std::string, TolmError> py_payload_list_to_json_text(std::string_view field, PyObject* payloads);

// One typed query parameter bound to a placeholder $1..$n.
struct QueryParam {
  std::variant<std::monostate, bool, std::int64_t, double, std::string> value;  // Null, Bool, Int, Float, Text
  friend bool operator==(const QueryParam&, const QueryParam&) = default;
};

// The parameter at `index` (0-based; the field is "params[{index}]").
std::expected<QueryParam, TolmError> query_param_from_py(std::size_t index, PyObject* value);

// The items of the `params` argument (absent or None: none). A str, or an object that is
// not a sequence, is refused with the argument error for "params".
Result<std::vector<Ref>> query_params_from_py(PyObject* params);

// A version-7 UUID in any of its text forms; otherwise the validation error
// "connection_id does not match the wire contract".
std::expected<spec::Uuid, TolmError> connection_id_from_text(std::string_view text);

}  // namespace tolm::py
