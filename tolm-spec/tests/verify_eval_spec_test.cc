#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tolm/codec/record.h"
#include "tolm/verify/eval_spec.h"

namespace tolm::verify {
namespace verify_eval_spec_test {

template <class T>
std::string error_of(std::string_view json, bool held = false) {
  auto v = codec::parse_json(json);
  EXPECT_TRUE(v) << json;
  codec::ValueSource src(*v, held);
  auto r = codec::read<T>(src);
  return r ? "ok" : r.error().message;
}

template <class T>
std::string written(std::string_view json) {
  auto r = codec::decode_json<T>(json);
  EXPECT_TRUE(r) << json << ": " << (r ? "" : r.error().to_string());
  if (!r) return "";
  auto text = *codec::encode_json(*r);
  auto again = codec::decode_json<T>(text);
  EXPECT_TRUE(again && *again == *r) << text;
  return text;
}

constexpr std::string_view kAssert = R"({"kind": "assertion", "id": "a", "operator": "equals", "expected": 1})";

TEST(EvalSpec, ReadsAndWritesBack) {
  EXPECT_EQ(written<EvalSpec>(R"({"tasks": {}})"), R"({"tasks":{}})");
  EXPECT_EQ(written<EvalSpec>(R"({"dataset": null, "tasks": {}, "workflow": null})"), R"({"tasks":{}})");
  const std::string b = R"({"kind": "assertion", "id": "b", "operator": "equals", "expected": 2})";
  EXPECT_EQ(written<EvalSpec>(R"({"tasks": {"b": )" + b + R"(, "a": )" + std::string(kAssert) + "}}"),
            R"({"tasks":{"a":{"kind":"assertion","id":"a","operator":"equals","expected":1},)"
            R"("b":{"kind":"assertion","id":"b","operator":"equals","expected":2}}})");
  EXPECT_EQ(written<EvalSpec>(
                R"({"dataset": "data/golden.yaml", "tasks": {},
                    "workflow": {"fields": {"score": "float", "label": {"string": null}}},
                    "sampling": {"ratio": 1, "kind": "ratio"},
                    "pass_gate": {"kind": "all_pass", "threshold": 0.9},
                    "context_capture": {"hash": null}})"),
            R"({"dataset":"data/golden.yaml","tasks":{},"workflow":{"fields":{"label":"string",)"
            R"("score":"float"}},"sampling":{"kind":"ratio","ratio":1.0},)"
            R"("pass_gate":{"kind":"all_pass"},"context_capture":"hash"})");
  EXPECT_EQ(written<EvalSpec>(
                R"({"dataset": {"sibling": {"kind": "Data", "name": "golden", "version": "1.0.0"}},
                    "tasks": {}, "sampling": ["deterministic_by_hash", "$.user", 10, 10]})"),
            R"({"dataset":{"sibling":{"kind":"Data","name":"golden","version":"1.0.0"}},"tasks":{},)"
            R"("sampling":{"kind":"deterministic_by_hash","key_path":"$.user","modulus":10,"bucket":10}})");
  EXPECT_EQ(written<EvalSpec>(R"([null, {}, null, {"kind": "every_nth", "n": 0}])"),
            R"({"tasks":{},"sampling":{"kind":"every_nth","n":0}})");
}

TEST(EvalSpec, Refusals) {
  const std::string model = R"({"kind": "Model", "name": "abc", "version": "1.0.0"})";
  const std::pair<std::string, std::string> cases[] = {
      {R"({"dataset": )" + model + "}",
       "[TOLM_KESP_400_EVAL_REF_KIND_MISMATCH] dataset_ref must reference a Data card; got Model"},
      {R"({"dataset": {"sibling": )" + model + R"(}, "tasks": {}})",
       "[TOLM_KESP_400_EVAL_REF_KIND_MISMATCH] dataset_ref must reference a Data card; got Model"},
      {"{}", "missing field `tasks`"},
      {R"({"tasks": []})", "invalid type: sequence, expected a map"},
      {R"({"tasks": null})", "invalid type: null, expected a map"},
      {R"({"tasks": {}, "dataset_ref": 1})",
       "unknown field `dataset_ref`, expected one of `dataset`, `tasks`, `workflow`, `sampling`, "
       "`pass_gate`, `context_capture`"},
      {R"({"tasks": {"1st": 5}})",
       "[TOLM_SPEC_400_VALIDATION] task_id \"1st\" must match ^[a-zA-Z_][a-zA-Z0-9_-]*$"},
      {R"({"tasks": {"": {}}})", "[TOLM_SPEC_400_VALIDATION] task_id length must be 1..=128, got 0"},
      {R"({"tasks": {")" + std::string(129, 'a') + R"(": {}}})",
       "[TOLM_SPEC_400_VALIDATION] task_id length must be 1..=128, got 129"},
      {R"({"tasks": {"a": {"id": "a"}}})", "missing field `kind`"},
      {R"({"tasks": {"a": {"kind": 1}}})", "invalid type: integer `1`, expected variant identifier"},
      {R"({"tasks": {}, "workflow": {}})", "missing field `fields`"},
      {R"({"tasks": {}, "workflow": []})", "invalid length 0, expected struct Workflow with 1 element"},
      {R"({"tasks": {}, "workflow": {"fields": {"score": "double"}}})",
       "unknown variant `double`, expected one of `string`, `integer`, `float`, `boolean`, "
       "`object`, `array`, `any`"},
      {R"({"tasks": {}, "workflow": {"fields": {"score": 5}}})",
       "invalid type: integer `5`, expected string or map"},
      {R"({"tasks": {}, "sampling": {"kind": "ratio", "ratio": "x"}})",
       "invalid type: string \"x\", expected f64"},
      {R"({"tasks": {}, "sampling": {"kind": "every_nth", "n": -1}})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"tasks": {}, "sampling": {"kind": "every_nth", "n": 2.5}})",
       "invalid type: floating point `2.5`, expected u32"},
      {R"({"tasks": {}, "sampling": {"kind": "deterministic_by_hash", "key_path": "name", "modulus": 1, "bucket": 0}})",
       "[TOLM_SPEC_400_VALIDATION] json_path must start with `$`"},
      {R"({"tasks": {}, "sampling": {"kind": "deterministic_by_hash", "key_path": "$", "modulus": 4294967296}})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"tasks": {}, "sampling": {"kind": "deterministic_by_hash", "key_path": "$"}})",
       "missing field `modulus`"},
      {R"({"tasks": {}, "sampling": ["ratio"]})",
       "invalid length 0, expected struct variant EvalSampling::Ratio with 1 element"},
      {R"({"tasks": {}, "pass_gate": {"kind": "overall_pass_rate", "threshold": 0.9, "min": 1}})",
       "unknown field `min`, expected `threshold`"},
      {R"({"tasks": {}, "pass_gate": {"kind": "per_judge_pass_rate"}})", "missing field `threshold`"},
      {R"({"tasks": {}, "pass_gate": ["all_pass", 1]})",
       "invalid length 1, expected 0 elements in sequence"},
      {R"({"tasks": {}, "pass_gate": {"kind": "any"}})",
       "unknown variant `any`, expected one of `overall_pass_rate`, `per_judge_pass_rate`, `all_pass`"},
      {R"({"tasks": {}, "context_capture": "Hash"})",
       "unknown variant `Hash`, expected one of `full`, `hash`, `redact`"},
      {R"({"tasks": {}, "context_capture": 2})", "invalid type: integer `2`, expected string or map"},
      {"[]", "invalid length 1, expected struct EvalSpec with 6 elements"},
      {"[null, {}, null, null, null, null, 7]", "invalid length 7, expected fewer elements in array"},
      {"5", "invalid type: integer `5`, expected struct EvalSpec"},
  };
  for (const auto& [json, error] : cases) EXPECT_EQ(error_of<EvalSpec>(json), error) << json;
  // Position tags from a held copy; the surplus wording of a held copy.
  EXPECT_EQ(error_of<EvalSpec>(R"({"tasks": {}, "sampling": {"kind": 2, "n": 1}})", true), "ok");
  EXPECT_EQ(error_of<EvalSpec>(R"({"tasks": {}, "sampling": {"kind": 3, "n": 1}})", true),
            "invalid value: integer `3`, expected variant index 0 <= i < 3");
  EXPECT_EQ(error_of<EvalSpec>("[null, {}, null, null, null, null, 7]", true),
            "invalid length 7, expected 6 elements in sequence");
}

}  // namespace verify_eval_spec_test
}  // namespace tolm::verify
