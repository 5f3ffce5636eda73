#include "tolm/service/mcp_audit_spec.h"

#include "tolm/codec/define.h"

namespace tolm::service {

codec::ReadResult<McpSpec> read_mcp_spec(codec::Value value) {
  return codec::decode_value<McpSpec>(std::move(value));
}

codec::ReadResult<AuditSpec> read_audit_spec(codec::Value value) {
  return codec::decode_value<AuditSpec>(std::move(value));
}

}  // namespace tolm::service

namespace tolm::codec {

TOLM_DEFINE_CODEC(service::McpSpec)
TOLM_DEFINE_CODEC(service::AuditSpec)

}  // namespace tolm::codec
