// EvalSpec: the body of a Verifier card of kind "eval".
//
//   {"dataset": {"kind": "Data", "name": "golden-set", "version": "1.0.0"},
//    "tasks": {"has_answer": {"kind": "assertion", "id": "has_answer", ...}},
//    "workflow": {"fields": {"answer": "string", "score": "float"}},
//    "sampling": {"kind": "every_nth", "n": 10},
//    "pass_gate": {"kind": "overall_pass_rate", "threshold": 0.9},
//    "context_capture": "hash"}
//
// Only "tasks" is required. Unknown keys are refused. While reading: a `dataset` that
// names a card must name a Data card ("[TOLM_KESP_400_EVAL_REF_KIND_MISMATCH] dataset_ref
// must reference a Data card; got Model"); every task key passes the task-id rule before
// its task is read; a sampling `key_path` passes the JSON path pre-check. Ranges and the
// agreement of keys with task ids are validate_eval_spec's (eval_checks.h). The task map
// and the workflow fields are held, and written, in ascending byte order of their keys.
// Also read from the sequence [dataset, tasks, workflow, sampling, pass_gate,
// context_capture] (two to six elements).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "tolm/card/spec_common.h"
#include "tolm/codec/describe.h"
#include "tolm/spec/card_ref.h"
#include "tolm/verify/eval_task.h"
#include "tolm/verify/task_id.h"

namespace tolm::verify {

enum class WorkflowFieldType : std::uint8_t { String, Integer, Float, Boolean, Object, Array, Any };

struct Workflow {
  std::map<std::string, WorkflowFieldType> fields;
  friend bool operator==(const Workflow&, const Workflow&) = default;
};

// Which records are evaluated; tagged by "kind".
struct RatioSampling {
  double ratio = 0;
  friend bool operator==(const RatioSampling&, const RatioSampling&) = default;
};
struct DeterministicByHashSampling {
  std::string key_path;  // JSON path
  std::uint32_t modulus = 0;
  std::uint32_t bucket = 0;
  friend bool operator==(const DeterministicByHashSampling&, const DeterministicByHashSampling&) =
      default;
};
struct EveryNthSampling {
  std::uint32_t n = 0;
  friend bool operator==(const EveryNthSampling&, const EveryNthSampling&) = default;
};
struct EvalSampling : std::variant<RatioSampling, DeterministicByHashSampling, EveryNthSampling> {
  using variant::variant;
};

// How the run's verdict is derived; tagged by "kind".
struct OverallPassRate {
  double threshold = 0;
  friend bool operator==(const OverallPassRate&, const OverallPassRate&) = default;
};
struct PerJudgePassRate {
  double threshold = 0;
  friend bool operator==(const PerJudgePassRate&, const PerJudgePassRate&) = default;
};
struct AllPass {
  friend bool operator==(const AllPass&, const AllPass&) = default;
};
struct EvalPassGate : std::variant<OverallPassRate, PerJudgePassRate, AllPass> {
  using variant::variant;
};

enum class ContextCapture : std::uint8_t { Full, Hash, Redact };

// The task map, keyed by task id.
using EvalTaskMap = std::map<std::string, EvalTask>;

struct EvalSpec {
  std::optional<spec::Ref> dataset;
  EvalTaskMap tasks;
  std::optional<Workflow> workflow;
  std::optional<EvalSampling> sampling;
  std::optional<EvalPassGate> pass_gate;
  std::optional<ContextCapture> context_capture;
  friend bool operator==(const EvalSpec&, const EvalSpec&) = default;
};

// The dataset rule while reading: the text form of dataset_ref_kind_error (eval_checks.h)
// when a reference carrying a card names a kind other than Data.
std::expected<void, std::string> check_dataset_ref(const std::optional<spec::Ref>& dataset);
// A task-map key: the text form of the task-id rule's error.
std::expected<void, std::string> check_task_key(const std::string& key);

}  // namespace tolm::verify

namespace tolm::codec {

template <>
struct Enum<verify::WorkflowFieldType> {
  static constexpr std::string_view name = "WorkflowFieldType";
  static constexpr std::array<std::string_view, 7> names = {
      "string", "integer", "float", "boolean", "object", "array", "any"};
};
template <>
struct Record<verify::Workflow> {
  static constexpr std::string_view name = "Workflow";
  static constexpr auto fields = std::make_tuple(field("fields", &verify::Workflow::fields));
};
TOLM_DECLARE_CODEC(verify::Workflow);

template <>
struct Record<verify::RatioSampling> {
  static constexpr std::string_view name = "variant EvalSampling::Ratio";
  static constexpr auto fields = std::make_tuple(field("ratio", &verify::RatioSampling::ratio));
};
TOLM_DECLARE_CODEC(verify::RatioSampling);
template <>
struct Record<verify::DeterministicByHashSampling> {
  using S = verify::DeterministicByHashSampling;
  static constexpr std::string_view name = "variant EvalSampling::DeterministicByHash";
  static constexpr auto fields =
      std::make_tuple(field("key_path", &S::key_path).check(verify::check_json_path_field),
                      field("modulus", &S::modulus), field("bucket", &S::bucket));
};
TOLM_DECLARE_CODEC(verify::DeterministicByHashSampling);
template <>
struct Record<verify::EveryNthSampling> {
  static constexpr std::string_view name = "variant EvalSampling::EveryNth";
  static constexpr auto fields = std::make_tuple(field("n", &verify::EveryNthSampling::n));
};
TOLM_DECLARE_CODEC(verify::EveryNthSampling);
template <>
struct Union<verify::EvalSampling> {
  static constexpr std::string_view name = "EvalSampling";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "kind", .array_form = true};
  static constexpr std::array<std::string_view, 3> names = {"ratio", "deterministic_by_hash",
                                                            "every_nth"};
};
TOLM_DECLARE_CODEC(verify::EvalSampling);

template <>
struct Record<verify::OverallPassRate> {
  static constexpr std::string_view name = "variant EvalPassGate::OverallPassRate";
  static constexpr auto fields =
      std::make_tuple(field("threshold", &verify::OverallPassRate::threshold));
};
TOLM_DECLARE_CODEC(verify::OverallPassRate);
template <>
struct Record<verify::PerJudgePassRate> {
  static constexpr std::string_view name = "variant EvalPassGate::PerJudgePassRate";
  static constexpr auto fields =
      std::make_tuple(field("threshold", &verify::PerJudgePassRate::threshold));
};
TOLM_DECLARE_CODEC(verify::PerJudgePassRate);
template <>
struct Union<verify::EvalPassGate> {
  static constexpr std::string_view name = "EvalPassGate";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "kind", .array_form = true};
  static constexpr std::array<std::string_view, 3> names = {"overall_pass_rate",
                                                            "per_judge_pass_rate", "all_pass"};
};
TOLM_DECLARE_CODEC(verify::EvalPassGate);

template <>
struct Enum<verify::ContextCapture> {
  static constexpr std::string_view name = "ContextCapture";
  static constexpr std::array<std::string_view, 3> names = {"full", "hash", "redact"};
};

template <>
struct Record<verify::EvalSpec> {
  using S = verify::EvalSpec;
  static constexpr std::string_view name = "EvalSpec";
  static constexpr auto fields = std::make_tuple(
      field("dataset", &S::dataset).check(verify::check_dataset_ref).skip_if_none(),
      field<CheckedKeyMap<verify::EvalTask, verify::check_task_key>>("tasks", &S::tasks),
      field("workflow", &S::workflow).skip_if_none(),
      field("sampling", &S::sampling).skip_if_none(),
      field("pass_gate", &S::pass_gate).skip_if_none(),
      field("context_capture", &S::context_capture).skip_if_none());
};
TOLM_DECLARE_CODEC(verify::EvalSpec);

}  // namespace tolm::codec
