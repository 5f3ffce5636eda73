#include "tolm/card/field_spec.h"

#include "tolm/codec/define.h"

namespace tolm::card {

codec::ReadResult<std::vector<FieldSpec>> read_field_spec_list(codec::Value value) {
  return codec::decode_value<std::vector<FieldSpec>>(std::move(value));
}

codec::ReadResult<std::vector<Dim>> read_dim_list(codec::Value value) {
  return codec::decode_value<std::vector<Dim>>(std::move(value));
}

}  // namespace tolm::card

namespace tolm::codec {

TOLM_DEFINE_CODEC(card::Dim)
TOLM_DEFINE_CODEC(card::FieldSpec)

}  // namespace tolm::codec
