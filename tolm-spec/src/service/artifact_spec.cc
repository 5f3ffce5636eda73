#include "tolm/service/artifact_spec.h"

namespace tolm::service {

codec::ReadResult<ArtifactSpec> read_artifact_spec(codec::Value value) {
  return codec::decode_value<ArtifactSpec>(std::move(value));
}

codec::ReadResult<std::optional<FrameworkAdapterRef>> read_framework_adapter_ref(
    codec::Value value) {
  return codec::decode_value<std::optional<FrameworkAdapterRef>>(std::move(value));
}

}  // namespace tolm::service
