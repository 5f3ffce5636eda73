#include "tolm/cards/python_card_envelope.h"

#include "tolm/codec/define.h"

namespace tolm::cards {

codec::ReadResult<PythonCardEnvelope> read_python_card_envelope(std::string_view text) {
  return codec::decode_json<PythonCardEnvelope>(text);
}

error::TolmError envelope_holder_mismatch_error() {
  return error::TolmError::make(error::ErrorKind::RegistryInvalidCardSpec,
                                "card envelope kind or apiVersion does not match the native holder",
                                codec::Value(codec::Object{}));
}

std::expected<void, error::TolmError> check_envelope_matches_holder(const PythonCardEnvelope& envelope,
                                                                    spec::CardKind holder_kind) {
  if (envelope.api_version != card::default_api_version() || envelope.kind != holder_kind) {
    return std::unexpected(envelope_holder_mismatch_error());
  }
  return {};
}

}  // namespace tolm::cards

namespace tolm::codec {

TOLM_DEFINE_CODEC(cards::PythonCardEnvelope)

}  // namespace tolm::codec
