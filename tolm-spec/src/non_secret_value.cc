#include "tolm/spec/non_secret_value.h"

#include "tolm/codec/define.h"

namespace tolm::spec {

codec::ReadResult<std::vector<Ref>> read_ref_list(codec::Value value) {
  return codec::decode_value<std::vector<Ref>>(std::move(value));
}

codec::ReadResult<NonSecretMap> read_non_secret_map(codec::Value value) {
  return codec::decode_value<NonSecretMap>(std::move(value));
}

}  // namespace tolm::spec

namespace tolm::codec {

TOLM_DEFINE_CODEC(spec::NonSecretValue)

}  // namespace tolm::codec
