#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tolm/codec/record.h"
#include "tolm/verify/verifier_spec.h"

namespace tolm::verify {
namespace verify_verifier_spec_test {

std::string error_of(std::string_view json) {
  auto v = codec::parse_json(json);
  EXPECT_TRUE(v) << json;
  auto r = read_verifier_spec(std::move(*v));
  return r ? "ok" : r.error().message;
}

VerifierSpec read_ok(std::string_view json) {
  auto v = codec::parse_json(json);
  EXPECT_TRUE(v) << json;
  auto r = read_verifier_spec(std::move(*v));
  EXPECT_TRUE(r) << json << ": " << (r ? "" : r.error().message);
  return r ? std::move(*r) : VerifierSpec{};
}

constexpr std::string_view kTask =
    R"({"kind": "assertion", "id": "t", "operator": "equals", "expected": 1})";

std::string task_spec(std::string_view task) {
  return R"({"implementation": {"kind": "task", "spec": )" + std::string(task) + "}}";
}

TEST(VerifierSpec, BodiesInEitherKeyOrder) {
  VerifierSpec eval = read_ok(R"({"implementation": {"kind": "eval", "spec": {"tasks": {}}}})");
  EXPECT_FALSE(eval.description);
  ASSERT_NE(eval.implementation.eval(), nullptr);
  EXPECT_EQ(*codec::encode_json(eval), R"({"implementation":{"kind":"eval","spec":{"tasks":{}}}})");
  EXPECT_EQ(read_ok(R"({"description": null, "implementation": {"spec": {"tasks": {}}, "kind": "eval"}})"), eval);
  EXPECT_EQ(read_ok(R"({"implementation": {"kind": {"eval": null}, "spec": {"tasks": {}}}})"), eval);
  EXPECT_EQ(read_ok(R"([null, ["eval", {"tasks": {}}]])"), eval);

  const std::string drift_body =
      R"({"method": "Custom", "signal": {"kind": "Metric", "name": "m"}, "condition": {"kind": "Statistical"}})";
  VerifierSpec drift = read_ok(R"({"description": "d", "implementation": {"kind": "drift", "spec": )" + drift_body + "}}");
  EXPECT_NE(drift.implementation.drift(), nullptr);
  EXPECT_EQ(read_ok(R"({"description": "d", "implementation": {"spec": )" + drift_body + R"(, "kind": "drift"}})"),
            drift);

  VerifierSpec task = read_ok(task_spec(kTask));
  ASSERT_NE(task.implementation.task(), nullptr);
  EXPECT_EQ(*codec::encode_json(task),
            R"({"implementation":{"kind":"task","spec":{"kind":"assertion","id":"t","operator":"equals","expected":1}}})");
  EXPECT_EQ(read_ok(R"({"implementation": {"spec": )" + std::string(kTask) + R"(, "kind": "task"}})"), task);
  EXPECT_EQ(error_of(task_spec(R"({"kind": "assertion", "id": "t", "operator": "equals", "expected": 1,
                                 "depends_on": [], "condition": null})")),
            "ok");
  // From the held copy (spec before kind) the task's tag may be a position.
  EXPECT_EQ(error_of(R"({"implementation": {"spec": {"kind": 1, "id": "j", "judge_ref": "a", "expected": 1,
                                                      "operator": "equals"}, "kind": "task"}})"),
            "ok");
}

TEST(VerifierSpec, Refusals) {
  const std::string rule(kSingleCheckRule);
  const std::pair<std::string, std::string> cases[] = {
      {R"({"implementation": {"kind": "Eval", "spec": {}}})",
       "unknown variant `Eval`, expected one of `drift`, `eval`, `task`"},
      {R"({"implementation": {"kind": "evaluation", "spec": {}}})",
       "unknown variant `evaluation`, expected one of `drift`, `eval`, `task`"},
      {R"({"implementation": {"kind": {"eval": 1}, "spec": {}}})", "invalid type: integer `1`, expected unit"},
      {R"({"implementation": {"kind": {"eval": {}}, "spec": {}}})", "invalid type: map, expected unit"},
      {R"({"implementation": {"kind": 3, "spec": {}}})", "invalid type: integer `3`, expected string or map"},
      {R"({"implementation": {"kind": "eval"}})", "missing field `spec`"},
      {R"({"implementation": {"spec": {"tasks": 5}}})", "missing field `kind`"},
      {R"({"implementation": {}})", "missing field `kind`"},
      {R"({"implementation": {"kind": "eval", "spec": {"tasks": {}}, "version": 1}})",
       "invalid value: string \"version\", expected \"kind\" or \"spec\""},
      {R"({"implementation": {"kind": "Eval", "version": 1}})",
       "unknown variant `Eval`, expected one of `drift`, `eval`, `task`"},
      {R"({"implementation": {"kind": "eval", "spec": {"tasks": {}}}, "notes": 1})",
       "unknown field `notes`, expected `description` or `implementation`"},
      {R"({"implementation": {"kind": "eval", "spec": {"tasks": {}}}, "name": "x"})",
       "unknown field `name`, expected `description` or `implementation`"},
      {R"({"description": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"description": "d"})", "missing field `implementation`"},
      {R"({"implementation": null})",
       "invalid type: null, expected adjacently tagged enum VerifierImplementation"},
      {"[]", "invalid length 1, expected struct VerifierSpec with 2 elements"},
      {"[null]", "invalid length 1, expected struct VerifierSpec with 2 elements"},
      {R"([null, ["eval", {"tasks": {}}], 3])", "invalid length 3, expected fewer elements in array"},
      {R"([null, ["task"]])", "invalid length 1, expected adjacently tagged enum VerifierImplementation"},
      {R"([null, []])", "invalid length 0, expected adjacently tagged enum VerifierImplementation"},
      {R"([null, [{"eval": null}, {"tasks": {}}]])", "invalid type: map, expected variant identifier"},
      {R"([null, ["eval", {"tasks": {}}, 3]])", "invalid length 3, expected fewer elements in array"},
      {R"("eval")", "invalid type: string \"eval\", expected struct VerifierSpec"},
      {task_spec(R"({"kind": "llm_judge", "id": "j", "judge_ref": "a", "expected": 1, "operator": "equals",
                    "depends_on": ["x"]})"),
       rule},
      {task_spec(R"({"kind": "assertion", "id": "t", "operator": "equals", "expected": 1,
                    "condition": {"path": "$", "operator": "is_null", "expected": null}})"),
       rule},
      {task_spec(R"({"kind": "assertion", "id": "t", "operator": "equals", "depends_on": ["x"]})"),
       "missing field `expected`"},
      {task_spec(R"({"kind": "trace_assertion", "id": "t"})"),
       "unknown variant `trace_assertion`, expected `assertion` or `llm_judge`"},
      {R"({"implementation": {"kind": "eval", "spec": {"dataset": {"kind": "Model", "name": "abc", "version": "1.0.0"}}}})",
       "[TOLM_KESP_400_EVAL_REF_KIND_MISMATCH] dataset_ref must reference a Data card; got Model"},
  };
  for (const auto& [json, error] : cases) EXPECT_EQ(error_of(json), error) << json;
  auto implementation = codec::parse_json(R"({"spec": {"tasks": {}}, "kind": "eval", "x": 1})");
  ASSERT_TRUE(implementation);
  auto r = read_verifier_implementation(std::move(*implementation));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "invalid value: string \"x\", expected \"kind\" or \"spec\"");
  // The held body words leftovers its own way.
  EXPECT_EQ(error_of(R"({"implementation": {"spec": [null, {}, null, null, null, null, 7], "kind": "eval"}})"),
            "invalid length 7, expected 6 elements in sequence");
  EXPECT_EQ(error_of(R"({"implementation": {"kind": "eval", "spec": [null, {}, null, null, null, null, 7]}})"),
            "invalid length 7, expected fewer elements in array");
}

}  // namespace verify_verifier_spec_test
}  // namespace tolm::verify
