// The whole-spec check of an evaluation spec, run before an evaluation starts.
//
// validate_eval_spec stops at the first failure, in this order: the task count (at most
// 512); each key against its task's id; the dependency plan (task_plan.h); then task by
// task in key order: the kind of a judge reference (Agent), the condition chain (at most
// 16 links, combinators and subsequent links paired), and a regular-expression operator's
// pattern (at most 4096 bytes, compiles with RE2); then the dataset kind (Data), the pass
// gate threshold and the sampling settings. A plan failure is returned as it is, so that
// callers can word it as "dag validation failed: ..."; every other failure is a TolmError
// of code "TOLM_SPEC_400_VALIDATION" or "TOLM_KESP_400_EVAL_REF_KIND_MISMATCH".
//
// Patterns are compiled with RE2, the engine the evaluation operators match with: its
// matching time is linear in the input, so patterns from untrusted cards cannot hang it.
#pragma once

#include <expected>
#include <variant>

#include "tolm/error/tolm_error.h"
#include "tolm/spec/card_kind.h"
#include "tolm/verify/eval_spec.h"
#include "tolm/verify/task_plan.h"

namespace tolm::verify {

inline constexpr std::size_t kMaxEvalTasks = 512;
inline constexpr std::size_t kMaxRegexPatternLen = 4096;
inline constexpr std::size_t kMaxConditionDepth = 16;

struct EvalSpecCheckError : std::variant<error::TolmError, TaskPlanError> {
  using variant::variant;
  const error::TolmError* spec() const { return std::get_if<error::TolmError>(this); }
  const TaskPlanError* plan() const { return std::get_if<TaskPlanError>(this); }
};

std::expected<void, EvalSpecCheckError> validate_eval_spec(const EvalSpec& spec);

// "dataset_ref must reference a Data card; got Model", with details field, expected, got.
error::TolmError dataset_ref_kind_error(spec::CardKind kind);
// "llm_judge_task.judge_ref must reference an Agent card; got Model", likewise.
error::TolmError judge_ref_kind_error(spec::CardKind kind);

// Rows of the check that callers also use on their own.
std::expected<void, error::TolmError> check_eval_condition_chain(const EvalCondition& first);
std::expected<void, error::TolmError> check_eval_sampling(const EvalSampling& sampling);
// The pattern rule of matches_regex and not_matches_regex.
std::expected<void, error::TolmError> check_regex_pattern(std::string_view pattern);

}  // namespace tolm::verify
