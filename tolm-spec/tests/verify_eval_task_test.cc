#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tolm/codec/record.h"
#include "tolm/verify/eval_task.h"

namespace tolm::verify {
namespace {

// Tasks are read as the held remainder of their union, as inside a spec.
template <class T>
std::string held_error(std::string_view json) {
  auto v = codec::parse_json(json);
  EXPECT_TRUE(v) << json;
  codec::ValueSource src(*v, /*held=*/true);
  auto r = codec::read<T>(src);
  return r ? "ok" : r.error().message;
}

template <class T>
T held_ok(std::string_view json) {
  auto v = codec::parse_json(json);
  EXPECT_TRUE(v) << json;
  codec::ValueSource src(*v, /*held=*/true);
  auto r = codec::read<T>(src);
  EXPECT_TRUE(r) << json << ": " << (r ? "" : r.error().message);
  return r ? std::move(*r) : T{};
}

constexpr std::string_view kPattern = " must match ^[a-zA-Z_][a-zA-Z0-9_-]*$";

TEST(AssertionTask, ReadsWithDefaults) {
  auto t = held_ok<AssertionTask>(R"({"id": "t1", "operator": "equals", "expected": null})");
  EXPECT_EQ(t.id.text, "t1");
  EXPECT_FALSE(t.context_path);
  EXPECT_FALSE(t.item_context_path);
  EXPECT_TRUE(t.depends_on.empty());
  EXPECT_FALSE(t.condition);
  EXPECT_TRUE(t.expected.is_null());
  EXPECT_EQ(*codec::encode_json(t), R"({"id":"t1","operator":"equals","expected":null})");

  auto task = held_ok<EvalTask>(R"(["assertion", "t1", null, null, "equals", 3])");
  ASSERT_TRUE(std::holds_alternative<AssertionTask>(task));
  EXPECT_EQ(task.id().text, "t1");
  EXPECT_EQ(task.op().kind(), OperatorKind::Equals);
  EXPECT_EQ(std::get<AssertionTask>(task).expected, codec::Value(3));
  // The task's own id in its dependency list reads here; the plan refuses it.
  EXPECT_EQ(held_error<AssertionTask>(
                R"({"id": "a", "operator": "equals", "expected": 1, "depends_on": ["a", "a"]})"),
            "ok");
}

TEST(AssertionTask, Refusals) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"id": "t", "expected": 1})", "missing field `operator`"},
      {R"({"id": "t"})", "missing field `operator`"},
      {R"({"task_id": "t"})",
       "unknown field `task_id`, expected one of `id`, `context_path`, `item_context_path`, "
       "`operator`, `expected`, `depends_on`, `condition`"},
      {R"({"id": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"id": "9lives"})", "[TOLM_SPEC_400_VALIDATION] task_id \"9lives\"" + std::string(kPattern)},
      {R"({"id": "t", "context_path": "x"})", "[TOLM_SPEC_400_VALIDATION] json_path must start with `$`"},
      {R"({"id": "t", "depends_on": null})", "invalid type: null, expected a sequence"},
      {R"({"id": "t", "depends_on": ["a", "1b"]})",
       "[TOLM_SPEC_400_VALIDATION] task_id \"1b\"" + std::string(kPattern)},
      {R"({"id": "t", "operator": 42})",
       "operator must be a scalar discriminator or parameterized object; got 42"},
      {"[]", "invalid length 0, expected struct AssertionTask with 7 elements"},
      {R"(["t", null, null])", "invalid length 3, expected struct AssertionTask with 7 elements"},
      {R"(["t", null, null, "equals", 1, [], null, 8])", "invalid length 8, expected 7 elements in sequence"},
      {"5", "invalid type: integer `5`, expected struct AssertionTask"},
  };
  for (const auto& [json, error] : cases) EXPECT_EQ(held_error<AssertionTask>(json), error) << json;
}

TEST(LlmJudgeTask, Fields) {
  auto t = held_ok<LlmJudgeTask>(
      R"({"id": "j", "judge_ref": "agents/judge.yaml", "expected": "yes", "operator": "equals"})");
  EXPECT_EQ(t.max_retries, 2u);
  ASSERT_NE(t.judge_ref.path(), nullptr);
  EXPECT_EQ(*codec::encode_json(t),
            R"({"id":"j","judge_ref":"agents/judge.yaml","expected":"yes","operator":"equals","max_retries":2})");
  const std::pair<const char*, const char*> cases[] = {
      {R"({"id": "j", "judge_ref": "a", "expected": 1, "operator": "equals", "max_retries": 0})", "ok"},
      {R"({"id": "j", "judge_ref": "a", "expected": 1, "operator": "equals", "max_retries": 4294967295})", "ok"},
      {R"({"id": "j", "judge_ref": "a", "expected": 1, "operator": "equals", "max_retries": -1})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"id": "j", "judge_ref": "a", "expected": 1, "operator": "equals", "max_retries": 4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"id": "j", "judge_ref": "a", "expected": 1, "operator": "equals", "max_retries": null})",
       "invalid type: null, expected u32"},
      {R"({"id": "j", "judge_ref": "a"})", "missing field `expected`"},
      {R"({"id": "j", "expected": 1, "operator": "equals"})", "missing field `judge_ref`"},
      {R"({"id": "j", "judge_ref": 5, "expected": 1, "operator": "equals"})",
       "data did not match any variant of untagged enum InlineableRef"},
      {R"({"id": "j", "judge_ref": {"prompt": "p.yaml", "execution_route": {"kind": "native"}, "x": 1},
           "expected": 1, "operator": "equals"})",
       "data did not match any variant of untagged enum InlineableRef"},
      {R"(["j", "a", null, 1])", "invalid length 4, expected struct LlmJudgeTask with 8 elements"},
  };
  for (const auto& [json, error] : cases) EXPECT_EQ(held_error<LlmJudgeTask>(json), error) << json;

  auto inline_judge = held_ok<LlmJudgeTask>(
      R"({"id": "j", "judge_ref": {"prompt": "p.yaml", "execution_route": {"kind": "native"}},
          "expected": 1, "operator": "equals"})");
  ASSERT_NE(inline_judge.judge_ref.inline_value(), nullptr);
  auto card = held_ok<LlmJudgeTask>(
      R"({"id": "j", "judge_ref": {"kind": "Model", "name": "abc", "version": "1.0.0"},
          "expected": 1, "operator": "equals"})");
  ASSERT_NE(card.judge_ref.card_ref(), nullptr);
}

TEST(EvalTask, KindsAndTags) {
  auto agent = held_ok<EvalTask>(
      R"({"kind": "agent_assertion", "id": "a1", "workflow_field_path": "$.score",
          "operator": "greater_than", "expected": 0.5})");
  EXPECT_EQ(*codec::encode_json(agent),
            R"({"kind":"agent_assertion","id":"a1","workflow_field_path":"$.score",)"
            R"("operator":"greater_than","expected":0.5})");
  auto last = held_ok<EvalTask>(
      R"({"id": "a1", "workflow_field_path": "$.score", "operator": "greater_than",
          "expected": 0.5, "kind": "agent_assertion"})");
  EXPECT_EQ(last, agent);
  EXPECT_TRUE(std::holds_alternative<LlmJudgeTask>(held_ok<EvalTask>(
      R"({"kind": 1, "id": "j", "judge_ref": "a", "expected": 1, "operator": "equals"})")));

  const std::pair<const char*, const char*> cases[] = {
      {R"({"kind": "judge"})",
       "unknown variant `judge`, expected one of `assertion`, `llm_judge`, `trace_assertion`, "
       "`agent_assertion`"},
      {R"({"id": "x"})", "missing field `kind`"},
      {R"({"kind": 4})", "invalid value: integer `4`, expected variant index 0 <= i < 4"},
      {R"({"kind": -1})", "invalid type: integer `-1`, expected variant identifier"},
      {"[]", "missing field `kind`"},
      {"null", "invalid type: null, expected internally tagged enum EvalTask"},
      {R"({"kind": "agent_assertion", "task_id": "a1"})",
       "unknown field `task_id`, expected one of `id`, `workflow_field_path`, `operator`, "
       "`expected`, `depends_on`, `condition`"},
      {R"({"kind": "agent_assertion", "id": "a1", "workflow_field_path": "$.s", "operator": "equals"})",
       "missing field `expected`"},
      {R"({"kind": "trace_assertion", "id": "t", "span_selector": "spans", "operator": "equals", "expected": 1})",
       "[TOLM_SPEC_400_VALIDATION] json_path must start with `$`"},
  };
  for (const auto& [json, error] : cases) EXPECT_EQ(held_error<EvalTask>(json), error) << json;
}

TEST(EvalCondition, Chains) {
  auto c = held_ok<EvalCondition>(
      R"({"path": "$.a", "operator": "equals", "expected": 1, "combinator": {"or": null},
          "subsequent": {"path": "$.b", "operator": "is_null", "expected": null}})");
  EXPECT_EQ(c.combinator, ConditionCombinator::Or);
  ASSERT_TRUE(c.subsequent);
  EXPECT_EQ((*c.subsequent)->path, "$.b");
  EXPECT_EQ(held_ok<EvalCondition>(
                R"({"path": "$", "operator": "equals", "expected": 1, "combinator": {"and": {}}})")
                .combinator,
            ConditionCombinator::And);
  // A combinator without a following link reads; the spec check refuses it.
  EXPECT_EQ(held_error<EvalCondition>(
                R"({"path": "$", "operator": "equals", "expected": 1, "combinator": "and"})"),
            "ok");
  const std::pair<const char*, const char*> cases[] = {
      {R"({"path": "$", "operator": "equals", "expected": 1, "combinator": "AND"})",
       "unknown variant `AND`, expected `and` or `or`"},
      {R"({"path": "$", "operator": "equals", "expected": 1, "combinator": 1})",
       "invalid type: integer `1`, expected string or map"},
      {R"({"path": "$", "operator": "equals", "expected": 1, "combinator": {}})",
       "invalid value: map, expected map with a single key"},
      {R"({"path": "$", "operator": "equals", "expected": 1, "combinator": {"or": 1}})",
       "invalid type: integer `1`, expected unit"},
      {R"({"operator": "equals"})", "missing field `path`"},
      {R"({"path": "$"})", "missing field `operator`"},
      {R"({"path": "$", "operator": "equals"})", "missing field `expected`"},
      {R"(["$"])", "invalid length 1, expected struct EvalCondition with 5 elements"},
      {R"(["$", "equals", 1, null, null, 6])", "invalid length 6, expected 5 elements in sequence"},
      {R"({"path": "$", "operator": "equals", "expected": 1, "subsequent": {"path": "y"}})",
       "[TOLM_SPEC_400_VALIDATION] json_path must start with `$`"},
  };
  for (const auto& [json, error] : cases) EXPECT_EQ(held_error<EvalCondition>(json), error) << json;

  // A chain of 17 links reads; nesting beyond the readers' bound fails in order.
  std::string chain;
  for (int i = 0; i < 17; ++i) chain += R"({"path": "$", "operator": "equals", "expected": 1, "combinator": "and", "subsequent": )";
  chain += R"({"path": "$", "operator": "equals", "expected": 1})";
  chain += std::string(17, '}');
  EXPECT_EQ(held_error<EvalCondition>(chain), "ok");
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += R"({"path": "$", "operator": "equals", "expected": 1, "subsequent": )";
  deep += "null" + std::string(200, '}');
  auto r = codec::decode_json<EvalCondition>(deep);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "recursion limit exceeded");
}

}  // namespace
}  // namespace tolm::verify
