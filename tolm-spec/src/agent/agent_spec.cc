#include "tolm/agent/agent_spec.h"

#include "tolm/codec/define.h"
#include "tolm/codec/try.h"

namespace tolm::agent {

codec::ReadResult<AgentSpec> read_agent_spec(codec::Value value) {
  return codec::decode_value<AgentSpec>(std::move(value));
}

codec::ReadResult<std::optional<std::uint64_t>> OptionalUsizeCodec::read(codec::Source& src) {
  TOLM_ASSIGN_OR_RETURN(auto tok, src.peek());
  if (tok == codec::Token::Null) {
    TOLM_TRY(src.read_null());
    return std::optional<std::uint64_t>();
  }
  TOLM_ASSIGN_OR_RETURN(auto v, codec::Usize::read(src));
  return std::optional<std::uint64_t>(v);
}

void OptionalUsizeCodec::write(codec::Sink& sink, const std::optional<std::uint64_t>& value) {
  if (value) {
    sink.uint64(*value);
  } else {
    sink.null();
  }
}

}  // namespace tolm::agent

namespace tolm::codec {

TOLM_DEFINE_CODEC(agent::NativeRoute)
TOLM_DEFINE_CODEC(agent::TolmGatewayRoute)
TOLM_DEFINE_CODEC(agent::ExecutionRoute)
TOLM_DEFINE_CODEC(agent::AgentRunConfigSpec)
TOLM_DEFINE_CODEC(agent::AgentSpec)
TOLM_DEFINE_CODEC(spec::InlineableRef<prompt::Prompt>)
TOLM_DEFINE_CODEC(spec::InlineableRef<agent::AgentSpec>)

}  // namespace tolm::codec
