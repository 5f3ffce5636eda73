#include "tolm/service/policy_spec.h"

namespace tolm::service {

codec::ReadResult<PolicySpec> read_policy_spec(codec::Value value) {
  return codec::decode_value<PolicySpec>(std::move(value));
}

codec::ReadResult<std::vector<PolicyRule>> read_policy_rules(codec::Value value) {
  return codec::decode_value<std::vector<PolicyRule>>(std::move(value));
}

}  // namespace tolm::service
