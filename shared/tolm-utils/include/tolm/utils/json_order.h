// Canonical key order: every object of a JSON value, at every depth, with its entries
// in ascending key order (keys compared as UTF-8 byte sequences). Array order, scalars
// and number kinds are kept. Used before writing files whose key order must not depend
// on how the value was built.
#pragma once

#include "tolm/codec/value.h"

namespace tolm::utils {

codec::Value sort_json_keys(codec::Value value);

}  // namespace tolm::utils
