#include "tolm/service/policy_spec.h"

#include "tolm/codec/define.h"

namespace tolm::service {

codec::ReadResult<PolicySpec> read_policy_spec(codec::Value value) {
  return codec::decode_value<PolicySpec>(std::move(value));
}

codec::ReadResult<std::vector<PolicyRule>> read_policy_rules(codec::Value value) {
  return codec::decode_value<std::vector<PolicyRule>>(std::move(value));
}

}  // namespace tolm::service

namespace tolm::codec {

TOLM_DEFINE_CODEC(service::PolicyRule)
TOLM_DEFINE_CODEC(service::PolicySpec)

}  // namespace tolm::codec
