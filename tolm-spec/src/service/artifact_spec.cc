#include "tolm/service/artifact_spec.h"

#include "tolm/codec/define.h"

namespace tolm::service {

codec::ReadResult<ArtifactSpec> read_artifact_spec(codec::Value value) {
  return codec::decode_value<ArtifactSpec>(std::move(value));
}

codec::ReadResult<std::optional<FrameworkAdapterRef>> read_framework_adapter_ref(
    codec::Value value) {
  return codec::decode_value<std::optional<FrameworkAdapterRef>>(std::move(value));
}

}  // namespace tolm::service

namespace tolm::codec {

TOLM_DEFINE_CODEC(service::FrameworkAdapterRef)
TOLM_DEFINE_CODEC(service::ArtifactSpec)

}  // namespace tolm::codec
