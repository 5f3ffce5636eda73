#include "tolm/service/service_spec.h"

#include "tolm/codec/define.h"

namespace tolm::service {

codec::ReadResult<ServiceSpec> read_service_spec(codec::Value value) {
  return codec::decode_value<ServiceSpec>(std::move(value));
}

codec::ReadResult<std::vector<ServiceComponent>> read_service_components(codec::Value value) {
  return codec::decode_value<std::vector<ServiceComponent>>(std::move(value));
}

codec::ReadResult<std::vector<ServiceTable>> read_service_tables(codec::Value value) {
  return codec::decode_value<std::vector<ServiceTable>>(std::move(value));
}

codec::ReadResult<std::optional<ServiceRuntime>> read_service_runtime(codec::Value value) {
  return codec::decode_value<std::optional<ServiceRuntime>>(std::move(value));
}

codec::ReadResult<std::vector<CredentialRef>> read_credential_refs(codec::Value value) {
  return codec::decode_value<std::vector<CredentialRef>>(std::move(value));
}

}  // namespace tolm::service

namespace tolm::codec {

TOLM_DEFINE_CODEC(service::ComponentSource)
TOLM_DEFINE_CODEC(service::CredentialRef)
TOLM_DEFINE_CODEC(service::ServiceComponent)
TOLM_DEFINE_CODEC(service::ServiceTable)
TOLM_DEFINE_CODEC(service::ServiceRuntimePolicy)
TOLM_DEFINE_CODEC(service::ServiceRuntime)
TOLM_DEFINE_CODEC(service::ServiceSpec)

}  // namespace tolm::codec
