// Evaluation tasks and their conditions.
//
// A task is one check the evaluation engine runs against every evaluated record. EvalTask
// is internally tagged by "kind" (the tag anywhere in the map; from a held copy also the
// position; or the sequence [kind, field, ...]):
//   {"kind": "assertion", "id": "has_answer", "context_path": "$.answer",
//    "operator": "is_non_empty", "expected": null}
//   {"kind": "llm_judge", "id": "tone", "judge_ref": {"kind": "Agent", ...},
//    "expected": "polite", "operator": "equals", "depends_on": ["has_answer"]}
//   {"kind": "trace_assertion", "id": "t", "span_selector": "$.spans[0]", ...}
//   {"kind": "agent_assertion", "id": "a", "workflow_field_path": "$.score", ...}
// While reading, ids pass the task-id rule and paths the JSON path pre-check (task_id.h),
// operators the operator rule (comparison_operator.h); unknown keys are refused. Rules
// across tasks (key = id, dependency plan, judge kind, condition chains, patterns) are
// validate_eval_spec's (eval_checks.h).
//
// An EvalCondition is a chain of comparisons joined by "and"/"or"; each link owns the next.
// Reading accepts chains of any length the document's nesting allows (the readers bound
// nesting at 128 levels); the check allows 16 links.
//
// Written: "kind" first, then the fields in declaration order; context paths and
// conditions when present, depends_on when not empty, max_retries always.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tolm/agent/agent_spec.h"
#include "tolm/codec/describe.h"
#include "tolm/codec/value.h"
#include "tolm/spec/inlineable_ref.h"
#include "tolm/verify/comparison_operator.h"
#include "tolm/verify/task_id.h"

namespace tolm::verify {

enum class ConditionCombinator : std::uint8_t { And, Or };

struct EvalCondition {
  std::string path;  // JSON path
  ComparisonOperator op;
  codec::Value expected;
  std::optional<ConditionCombinator> combinator;
  std::optional<spec::Box<EvalCondition>> subsequent;
  friend bool operator==(const EvalCondition&, const EvalCondition&) = default;
};

struct AssertionTask {
  TaskId id;
  std::optional<std::string> context_path;
  std::optional<std::string> item_context_path;
  ComparisonOperator op;
  codec::Value expected;
  std::vector<TaskId> depends_on;
  std::optional<spec::Box<EvalCondition>> condition;
  friend bool operator==(const AssertionTask&, const AssertionTask&) = default;
};

inline constexpr std::uint32_t kDefaultJudgeRetries = 2;

struct LlmJudgeTask {
  TaskId id;
  spec::InlineableRef<agent::AgentSpec> judge_ref;
  std::optional<std::string> context_path;
  codec::Value expected;
  ComparisonOperator op;
  std::vector<TaskId> depends_on;
  std::uint32_t max_retries = kDefaultJudgeRetries;
  std::optional<spec::Box<EvalCondition>> condition;
  friend bool operator==(const LlmJudgeTask&, const LlmJudgeTask&) = default;
};

struct TraceAssertionTask {
  TaskId id;
  std::string span_selector;  // JSON path into the record's trace document
  ComparisonOperator op;
  codec::Value expected;
  std::vector<TaskId> depends_on;
  std::optional<spec::Box<EvalCondition>> condition;
  friend bool operator==(const TraceAssertionTask&, const TraceAssertionTask&) = default;
};

struct AgentAssertionTask {
  TaskId id;
  std::string workflow_field_path;  // JSON path into the agent's result envelope
  ComparisonOperator op;
  codec::Value expected;
  std::vector<TaskId> depends_on;
  std::optional<spec::Box<EvalCondition>> condition;
  friend bool operator==(const AgentAssertionTask&, const AgentAssertionTask&) = default;
};

struct EvalTask
    : std::variant<AssertionTask, LlmJudgeTask, TraceAssertionTask, AgentAssertionTask> {
  using variant::variant;
  // The fields every kind carries.
  const TaskId& id() const;
  const std::vector<TaskId>& depends_on() const;
  const EvalCondition* condition() const;  // null when absent
  const ComparisonOperator& op() const;
};

}  // namespace tolm::verify

namespace tolm::codec {

template <>
struct Enum<verify::ConditionCombinator> {
  static constexpr std::string_view name = "ConditionCombinator";
  static constexpr std::array<std::string_view, 2> names = {"and", "or"};
};

namespace verify_detail {
inline std::uint32_t default_retries() { return verify::kDefaultJudgeRetries; }
}  // namespace verify_detail

template <>
struct Record<verify::EvalCondition> {
  using C = verify::EvalCondition;
  static constexpr std::string_view name = "EvalCondition";
  static constexpr auto fields = std::make_tuple(
      field("path", &C::path).check(verify::check_json_path_field),
      field("operator", &C::op), field("expected", &C::expected),
      field("combinator", &C::combinator).skip_if_none(),
      field("subsequent", &C::subsequent).skip_if_none());
};
TOLM_DECLARE_CODEC(verify::EvalCondition);

template <>
struct Record<verify::AssertionTask> {
  using T = verify::AssertionTask;
  static constexpr std::string_view name = "AssertionTask";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id),
      field("context_path", &T::context_path)
          .check(verify::check_optional_json_path_field)
          .skip_if_none(),
      field("item_context_path", &T::item_context_path)
          .check(verify::check_optional_json_path_field)
          .skip_if_none(),
      field("operator", &T::op), field("expected", &T::expected),
      field("depends_on", &T::depends_on).or_default().skip_if_empty(),
      field("condition", &T::condition).skip_if_none());
};
TOLM_DECLARE_CODEC(verify::AssertionTask);

template <>
struct Record<verify::LlmJudgeTask> {
  using T = verify::LlmJudgeTask;
  static constexpr std::string_view name = "LlmJudgeTask";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id), field("judge_ref", &T::judge_ref),
      field("context_path", &T::context_path)
          .check(verify::check_optional_json_path_field)
          .skip_if_none(),
      field("expected", &T::expected), field("operator", &T::op),
      field("depends_on", &T::depends_on).or_default().skip_if_empty(),
      field("max_retries", &T::max_retries).or_default(verify_detail::default_retries),
      field("condition", &T::condition).skip_if_none());
};
TOLM_DECLARE_CODEC(verify::LlmJudgeTask);

template <>
struct Record<verify::TraceAssertionTask> {
  using T = verify::TraceAssertionTask;
  static constexpr std::string_view name = "TraceAssertionTask";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id),
      field("span_selector", &T::span_selector).check(verify::check_json_path_field),
      field("operator", &T::op), field("expected", &T::expected),
      field("depends_on", &T::depends_on).or_default().skip_if_empty(),
      field("condition", &T::condition).skip_if_none());
};
TOLM_DECLARE_CODEC(verify::TraceAssertionTask);

template <>
struct Record<verify::AgentAssertionTask> {
  using T = verify::AgentAssertionTask;
  static constexpr std::string_view name = "AgentAssertionTask";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id),
      field("workflow_field_path", &T::workflow_field_path).check(verify::check_json_path_field),
      field("operator", &T::op), field("expected", &T::expected),
      field("depends_on", &T::depends_on).or_default().skip_if_empty(),
      field("condition", &T::condition).skip_if_none());
};
TOLM_DECLARE_CODEC(verify::AgentAssertionTask);

template <>
struct Union<verify::EvalTask> {
  static constexpr std::string_view name = "EvalTask";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "kind", .array_form = true};
  static constexpr std::array<std::string_view, 4> names = {"assertion", "llm_judge",
                                                            "trace_assertion", "agent_assertion"};
};
TOLM_DECLARE_CODEC(verify::EvalTask);

}  // namespace tolm::codec
