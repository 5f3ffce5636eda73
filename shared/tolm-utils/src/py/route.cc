#include "tolm/utils/py/route.h"

#include <utility>

#include "tolm/codec/record.h"
#include "tolm/utils/errors.h"
#include "tolm/utils/py/convert.h"
#include "tolm/utils/py/tolm_error.h"

namespace tolm::py {

std::expected<agent::ExecutionRoute, error::TolmError> execution_route_from_py(std::string_view field,
                                                                               PyObject* dict) {
  auto object = py_dict_to_json_map(dict);
  if (!object) return std::unexpected(invalid_field_error(field, object.error()));
  auto route = codec::decode_value<agent::ExecutionRoute>(codec::Value(std::move(*object)));
  if (!route) return std::unexpected(utils::invalid_field_error(field, route.error()));
  return std::move(*route);
}

}  // namespace tolm::py
