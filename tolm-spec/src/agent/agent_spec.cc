#include "tolm/agent/agent_spec.h"

namespace tolm::agent {

codec::ReadResult<AgentSpec> read_agent_spec(codec::Value value) {
  return codec::decode_value<AgentSpec>(std::move(value));
}

codec::ReadResult<std::optional<std::uint64_t>> OptionalUsizeCodec::read(codec::Source& src) {
  auto tok = src.peek();
  if (!tok) return std::unexpected(std::move(tok.error()));
  if (*tok == codec::Token::Null) {
    if (auto r = src.read_null(); !r) return std::unexpected(std::move(r.error()));
    return std::optional<std::uint64_t>();
  }
  auto v = codec::Usize::read(src);
  if (!v) return std::unexpected(std::move(v.error()));
  return std::optional<std::uint64_t>(*v);
}

void OptionalUsizeCodec::write(codec::Sink& sink, const std::optional<std::uint64_t>& value) {
  if (value) {
    sink.uint64(*value);
  } else {
    sink.null();
  }
}

}  // namespace tolm::agent
