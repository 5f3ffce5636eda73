#include "tolm/client/documents/gateway_governance.h"

#include "documents/strict_record.h"
#include "tolm/codec/define.h"
#include "tolm/codec/try.h"
#include "tolm/spec/decimal.h"

namespace tolm::client {

std::expected<void, std::string> check_currency_code(const std::string& text) {
  bool ok = text.size() == 3;
  for (char c : text) ok = ok && c >= 'A' && c <= 'Z';
  if (!ok) {
    return std::unexpected(
        gateway_field_error("currency", "must be an ISO-4217 code of three uppercase letters"));
  }
  return {};
}

codec::ReadResult<std::string> DecimalText::read(codec::Source& src) {
  TOLM_ASSIGN_OR_RETURN(auto text, codec::read<std::string>(src));
  auto canonical = spec::normalize_non_negative_decimal(text);
  if (!canonical) {
    return std::unexpected(
        src.fix(codec::custom_error(gateway_field_error(canonical.error().field, canonical.error().reason))));
  }
  return std::move(*canonical);
}

std::expected<GatewayGovernancePolicy, DocumentDecodeError> decode_governance_policy(
    std::string_view text) {
  return decode_gateway_document<GatewayGovernancePolicy>(text);
}

std::expected<GatewayGovernancePolicy, DocumentDecodeError> decode_governance_policy_value(
    codec::Value value) {
  return decode_gateway_value<GatewayGovernancePolicy>(std::move(value));
}

codec::Value governance_policy_to_value(const GatewayGovernancePolicy& policy) {
  return codec::encode_value(policy);
}

}  // namespace tolm::client

namespace tolm::codec {

ReadResult<client::GatewayLimit> Codec<client::GatewayLimit>::read(Source& src) {
  return client::documents_detail::read_record_strict_array<client::GatewayLimit>(src);
}

void Codec<client::GatewayLimit>::write(Sink& sink, const client::GatewayLimit& limit) {
  sink.begin_object();
  write_fields(sink, limit);
  sink.end_object();
}

}  // namespace tolm::codec

namespace tolm::codec {

TOLM_DEFINE_CODEC(client::PrincipalSubject)
TOLM_DEFINE_CODEC(client::RoleSubject)
TOLM_DEFINE_CODEC(client::GatewayLimitSubject)
TOLM_DEFINE_CODEC(client::GatewayPolicySubject)
TOLM_DEFINE_CODEC(client::DeploymentTarget)
TOLM_DEFINE_CODEC(client::GatewayPolicyTarget)
TOLM_DEFINE_CODEC(client::GatewayBudget)
TOLM_DEFINE_CODEC(client::GatewayPriceRate)
TOLM_DEFINE_CODEC(client::GatewayModelPricing)
TOLM_DEFINE_CODEC(client::GatewayGovernancePolicy)

}  // namespace tolm::codec
