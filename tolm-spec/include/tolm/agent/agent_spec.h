// AgentSpec: the spec body of an Agent card, and inline the judge of an LLM-judge task.
//
//   {"prompt": {"kind": "Prompt", "name": "triage", "version": "1.2.0"},
//    "execution_route": {"kind": "tolm_gateway", "deployment": "eu-main"},
//    "tool_names": ["search", "lookup"],
//    "run_config": {"max_iterations": 8, "timeout_ms": 30000},
//    "verified_by": [{"verifier": {"kind": "Verifier", "name": "toxicity", "version": "1.0.0"}}]}
//
// `prompt` is an InlineableRef whose inline form is an authored prompt, validated by the
// prompt engine as it is read (a prompt the engine refuses makes the whole field fail with
// the InlineableRef message); the variable-name test of Prompt cards is not applied here.
// The route is tagged by "kind" ("native" takes no other key; "tolm_gateway" takes
// `deployment`, which follows the identifier rule with minimum length 3). The run limits
// skip keys they do not know; AgentSpec itself refuses them. Also read from the sequence
// [prompt, route, tool_names, run_config, verified_by], the last three optional.
//
// Written: "prompt" and "execution_route" always; "tool_names" and "verified_by" when not
// empty; "run_config" when a limit is set, with only the limits set. Nothing is checked
// across fields or cards here (tool names, binding kinds): that belongs to registration.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tolm/codec/describe.h"
#include "tolm/prompt/engine.h"
#include "tolm/spec/card_ref.h"
#include "tolm/spec/inlineable_ref.h"
#include "tolm/verify/binding.h"

namespace tolm::agent {

// The agent calls its provider directly.
struct NativeRoute {
  friend bool operator==(const NativeRoute&, const NativeRoute&) = default;
};
// The agent reaches its model through the platform's gateway under a named deployment.
struct TolmGatewayRoute {
  std::string deployment;
  friend bool operator==(const TolmGatewayRoute&, const TolmGatewayRoute&) = default;
};
struct ExecutionRoute : std::variant<NativeRoute, TolmGatewayRoute> {
  using variant::variant;
};

// Limits of a run, applied by the agent runtime; an absent limit is not given. 0 reads.
struct AgentRunConfigSpec {
  std::optional<std::uint32_t> max_iterations;
  std::optional<std::uint64_t> tool_concurrency_cap;
  std::optional<std::uint64_t> session_recent_limit;
  std::optional<std::uint64_t> timeout_ms;
  bool empty() const {
    return !max_iterations && !tool_concurrency_cap && !session_recent_limit && !timeout_ms;
  }
  friend bool operator==(const AgentRunConfigSpec&, const AgentRunConfigSpec&) = default;
};

struct AgentSpec {
  spec::InlineableRef<prompt::Prompt> prompt;
  ExecutionRoute execution_route;
  std::vector<std::string> tool_names;
  AgentRunConfigSpec run_config;
  std::vector<verify::VerificationBinding> verified_by;
  friend bool operator==(const AgentSpec&, const AgentSpec&) = default;
};

// The Agent card's body, read from the card's JSON value.
codec::ReadResult<AgentSpec> read_agent_spec(codec::Value value);

// The size limits of a run: optional unsigned 64-bit integers named "usize" in messages.
struct OptionalUsizeCodec {
  static codec::ReadResult<std::optional<std::uint64_t>> read(codec::Source& src);
  static void write(codec::Sink& sink, const std::optional<std::uint64_t>& value);
};

}  // namespace tolm::agent

namespace tolm::codec {

template <>
struct Record<agent::NativeRoute> {
  static constexpr std::string_view name = "variant ExecutionRoute::Native";
  static constexpr auto fields = std::make_tuple();
};
TOLM_DECLARE_CODEC(agent::NativeRoute);
template <>
struct Record<agent::TolmGatewayRoute> {
  static constexpr std::string_view name = "variant ExecutionRoute::TolmGateway";
  static constexpr auto fields = std::make_tuple(
      field("deployment", &agent::TolmGatewayRoute::deployment).check(spec::check_identifier));
};
TOLM_DECLARE_CODEC(agent::TolmGatewayRoute);
template <>
struct Union<agent::ExecutionRoute> {
  static constexpr std::string_view name = "ExecutionRoute";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "kind", .array_form = true};
  static constexpr std::array<std::string_view, 2> names = {"native", "tolm_gateway"};
};
TOLM_DECLARE_CODEC(agent::ExecutionRoute);

template <>
struct Record<agent::AgentRunConfigSpec> {
  using R = agent::AgentRunConfigSpec;
  static constexpr std::string_view name = "AgentRunConfigSpec";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("max_iterations", &R::max_iterations).skip_if_none(),
      field<agent::OptionalUsizeCodec>("tool_concurrency_cap", &R::tool_concurrency_cap).skip_if_none(),
      field<agent::OptionalUsizeCodec>("session_recent_limit", &R::session_recent_limit).skip_if_none(),
      field("timeout_ms", &R::timeout_ms).skip_if_none());
};
TOLM_DECLARE_CODEC(agent::AgentRunConfigSpec);

template <>
struct Record<agent::AgentSpec> {
  using A = agent::AgentSpec;
  static constexpr std::string_view name = "AgentSpec";
  static constexpr auto fields = std::make_tuple(
      field("prompt", &A::prompt),
      field("execution_route", &A::execution_route),
      field("tool_names", &A::tool_names).or_default().skip_if_empty(),
      field("run_config", &A::run_config).or_default().skip_if_empty(),
      field("verified_by", &A::verified_by).or_default().skip_if_empty());
};
TOLM_DECLARE_CODEC(agent::AgentSpec);

TOLM_DECLARE_CODEC(spec::InlineableRef<prompt::Prompt>);
TOLM_DECLARE_CODEC(spec::InlineableRef<agent::AgentSpec>);

}  // namespace tolm::codec
