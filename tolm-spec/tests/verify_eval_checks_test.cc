#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tolm/codec/record.h"
#include "tolm/verify/eval_checks.h"

namespace tolm::verify {
namespace verify_eval_checks_test {

EvalSpec spec_of(std::string_view json) {
  auto r = codec::decode_json<EvalSpec>(json);
  EXPECT_TRUE(r) << json << ": " << (r ? "" : r.error().to_string());
  return r ? std::move(*r) : EvalSpec{};
}

// "ok", "plan: <text>" or the TolmError's text form.
std::string check(const EvalSpec& spec) {
  auto r = validate_eval_spec(spec);
  if (r) return "ok";
  if (const TaskPlanError* p = r.error().plan()) return "plan: " + p->to_string();
  return r.error().spec()->to_text();
}

std::string check(std::string_view json) { return check(spec_of(json)); }

std::string assertion(std::string_view id, std::string_view extra = "") {
  return R"({"kind": "assertion", "id": ")" + std::string(id) +
         R"(", "operator": "equals", "expected": 1)" + std::string(extra) + "}";
}

EvalTask simple_task(std::string id) {
  AssertionTask t;
  t.id = TaskId{std::move(id)};
  return t;
}

TEST(ValidateEvalSpec, TaskCountAndKeys) {
  EXPECT_EQ(check(R"({"tasks": {}})"), "ok");
  EvalSpec many;
  for (int i = 0; i < 512; ++i) {
    std::string id = "t" + std::to_string(i);
    many.tasks.emplace(id, simple_task(id));
  }
  EXPECT_EQ(check(many), "ok");
  many.tasks.emplace("t512", simple_task("t512"));
  EXPECT_EQ(check(many),
            "[TOLM_SPEC_400_VALIDATION] eval_spec.tasks count 513 exceeds MAX_EVAL_TASKS 512");

  EvalSpec mismatch;
  mismatch.tasks.emplace("a", simple_task("b"));
  auto r = validate_eval_spec(mismatch);
  ASSERT_FALSE(r);
  ASSERT_NE(r.error().spec(), nullptr);
  EXPECT_EQ(r.error().spec()->to_text(),
            "[TOLM_SPEC_400_VALIDATION] eval_spec.tasks key a must match inner task id b");
  EXPECT_EQ(codec::to_json(r.error().spec()->details()), R"({"field":"tasks","key":"a","task_id":"b"})");
}

TEST(ValidateEvalSpec, RowsInOrder) {
  const std::string model = R"({"kind": "Model", "name": "abc", "version": "1.0.0"})";
  const std::string judge_model = R"({"kind": "llm_judge", "id": "j", "judge_ref": )" + model +
                                  R"(, "expected": 1, "operator": "equals"})";
  auto condition = [](int links, std::string_view last_extra = "") {
    std::string c;
    for (int i = 1; i < links; ++i) {
      c += R"({"path": "$", "operator": "equals", "expected": 1, "combinator": "and", "subsequent": )";
    }
    c += R"({"path": "$", "operator": "equals", "expected": 1)" + std::string(last_extra) + "}";
    c += std::string(static_cast<std::size_t>(links - 1), '}');
    return c;
  };
  auto regex = [](const std::string& pattern) {
    return R"({"kind": "assertion", "id": "r", "operator": {"kind": "matches_regex", "pattern": ")" +
           pattern + R"("}, "expected": 1})";
  };
  const std::pair<std::string, std::string> cases[] = {
      {R"({"tasks": {"a": )" + assertion("a", R"(, "depends_on": ["b"])") + R"(, "b": )" +
           assertion("b", R"(, "depends_on": ["a"])") + R"(, "r": )" + regex("(") + "}}",
       "plan: dag has a cycle: [TaskId(\"a\"), TaskId(\"b\"), TaskId(\"a\")]"},
      {R"({"tasks": {"j": )" + judge_model + "}}",
       "[TOLM_KESP_400_EVAL_REF_KIND_MISMATCH] llm_judge_task.judge_ref must reference an Agent "
       "card; got Model"},
      {R"({"tasks": {"a": )" + assertion("a", R"(, "condition": )" + condition(16)) + "}}", "ok"},
      {R"({"tasks": {"a": )" + assertion("a", R"(, "condition": )" + condition(17)) + "}}",
       "[TOLM_SPEC_400_VALIDATION] eval_condition depth 17 exceeds max 16"},
      {R"({"tasks": {"a": )" + assertion("a", R"(, "condition": )" + condition(1, R"(, "combinator": "or")")) + "}}",
       "[TOLM_SPEC_400_VALIDATION] eval_condition has combinator without subsequent"},
      {R"({"tasks": {"a": )" +
           assertion("a", R"(, "condition": {"path": "$", "operator": "equals", "expected": 1, "subsequent": )" +
                              condition(1) + "}") +
           "}}",
       "[TOLM_SPEC_400_VALIDATION] eval_condition has subsequent without combinator"},
      {R"({"tasks": {"r": )" + regex("^" + std::string(4095, 'a')) + "}}", "ok"},
      {R"({"tasks": {"r": )" + regex("(" + std::string(4096, 'a')) + "}}",
       "[TOLM_SPEC_400_VALIDATION] regex pattern length 4097 exceeds MAX_REGEX_PATTERN_LEN 4096"},
      {R"({"tasks": {"r": )" + regex("(a") + "}}",
       "[TOLM_SPEC_400_VALIDATION] regex pattern is invalid: missing ): (a"},
      {R"({"tasks": {}, "pass_gate": {"kind": "overall_pass_rate", "threshold": 1.0}})", "ok"},
      {R"({"tasks": {}, "pass_gate": {"kind": "per_judge_pass_rate", "threshold": 0}})", "ok"},
      {R"({"tasks": {}, "pass_gate": {"kind": "overall_pass_rate", "threshold": 1.5}})",
       "[TOLM_SPEC_400_VALIDATION] eval_pass_gate threshold must be in [0.0, 1.0]; got 1.5"},
      {R"({"tasks": {}, "pass_gate": {"kind": "overall_pass_rate", "threshold": 2}})",
       "[TOLM_SPEC_400_VALIDATION] eval_pass_gate threshold must be in [0.0, 1.0]; got 2"},
      {R"({"tasks": {}, "sampling": {"kind": "ratio", "ratio": 1.5}})",
       "[TOLM_SPEC_400_VALIDATION] eval_sampling.ratio must be in [0.0, 1.0]; got 1.5"},
      {R"({"tasks": {}, "sampling": {"kind": "deterministic_by_hash", "key_path": "$", "modulus": 4, "bucket": 4}})",
       "[TOLM_SPEC_400_VALIDATION] eval_sampling.bucket 4 must be < modulus 4"},
      {R"({"tasks": {}, "sampling": {"kind": "deterministic_by_hash", "key_path": "$", "modulus": 0, "bucket": 9}})",
       "[TOLM_SPEC_400_VALIDATION] eval_sampling.modulus must be >= 1"},
      {R"({"tasks": {}, "sampling": {"kind": "every_nth", "n": 0}})",
       "[TOLM_SPEC_400_VALIDATION] eval_sampling.n must be >= 1"},
      {R"({"tasks": {}, "sampling": {"kind": "every_nth", "n": 1}})", "ok"},
      // Within one task the judge kind comes before the condition; the smaller key first.
      {R"({"tasks": {"b": )" + assertion("b", R"(, "condition": )" + condition(1, R"(, "combinator": "or")")) +
           R"(, "j": {"kind": "llm_judge", "id": "j", "judge_ref": )" + model +
           R"(, "expected": 1, "operator": "equals", "condition": )" + condition(17) + "}}}",
       "[TOLM_SPEC_400_VALIDATION] eval_condition has combinator without subsequent"},
  };
  for (const auto& [json, expected] : cases) EXPECT_EQ(check(json), expected) << json.substr(0, 200);

  EvalSpec nan_gate = spec_of(R"({"tasks": {}})");
  nan_gate.pass_gate = OverallPassRate{std::nan("")};
  EXPECT_EQ(check(nan_gate),
            "[TOLM_SPEC_400_VALIDATION] eval_pass_gate threshold must be in [0.0, 1.0]; got NaN");
  EvalSpec negative_zero = spec_of(R"({"tasks": {}})");
  negative_zero.sampling = RatioSampling{-0.0};
  EXPECT_EQ(check(negative_zero), "ok");
}

TEST(ValidateEvalSpec, DatasetKindAfterEveryTask) {
  EvalSpec spec = spec_of(R"({"tasks": {}})");
  spec.dataset = spec::Ref(spec::CardRef{spec::CardKind::Model, "abc", "1.0.0", {}, {}});
  auto r = validate_eval_spec(spec);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().spec()->to_text(),
            "[TOLM_KESP_400_EVAL_REF_KIND_MISMATCH] dataset_ref must reference a Data card; got Model");
  EXPECT_EQ(codec::to_json(r.error().spec()->details()),
            R"({"field":"dataset","expected":"Data","got":"Model"})");
  spec.tasks.emplace("a", simple_task("b"));
  EXPECT_EQ(check(spec), "[TOLM_SPEC_400_VALIDATION] eval_spec.tasks key a must match inner task id b");
  EXPECT_EQ(codec::to_json(judge_ref_kind_error(spec::CardKind::Prompt).details()),
            R"({"field":"llm_judge.judge_ref","expected":"Agent","got":"Prompt"})");
}

}  // namespace verify_eval_checks_test
}  // namespace tolm::verify
