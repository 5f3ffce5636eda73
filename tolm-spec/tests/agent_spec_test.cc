#include "tolm/agent/agent_spec.h"

#include <gtest/gtest.h>

#include "prompt_test_support.h"
#include "tolm/codec/yaml_codec.h"

namespace tolm::agent {
namespace agent_spec_test {

using prompt::testing::held_error;
using prompt::testing::ScopedEngine;
using prompt::testing::TestEngine;
using prompt::testing::value_error;
using prompt::testing::value_of;

constexpr const char* kRef = R"({"kind": "Prompt", "name": "triage", "version": "1.2.0"})";
constexpr const char* kMismatch = "data did not match any variant of untagged enum InlineableRef";

std::string spec_with(std::string_view key, std::string_view value) {
  return std::string(R"({"prompt": "p.yaml", "execution_route": {"kind": "native"}, ")") +
         std::string(key) + "\": " + std::string(value) + "}";
}

std::string spec_with_prompt(std::string_view prompt) {
  return std::string(R"({"execution_route": {"kind": "native"}, "prompt": )") + std::string(prompt) + "}";
}

struct Case {
  std::string json;
  std::string error;
};

TEST(AgentSpec, MinimalSpecTakesDefaultsAndWritesTwoKeys) {
  auto s = value_of<AgentSpec>(std::string(R"({"prompt": )") + kRef + R"(, "execution_route": {"kind": "native"}})");
  ASSERT_TRUE(s.prompt.card());
  EXPECT_EQ(s.prompt.card()->name, "triage");
  EXPECT_EQ(s.execution_route, ExecutionRoute(NativeRoute{}));
  EXPECT_TRUE(s.tool_names.empty());
  EXPECT_TRUE(s.run_config.empty());
  EXPECT_TRUE(s.verified_by.empty());
  EXPECT_EQ(*codec::encode_json(s),
            R"({"prompt":{"kind":"Prompt","name":"triage","version":"1.2.0"},"execution_route":{"kind":"native"}})");
  EXPECT_EQ(value_of<AgentSpec>(std::string("[") + kRef + R"(, {"kind": "native"}])"), s);
  // Written forms read back, in JSON and YAML.
  auto full = value_of<AgentSpec>(std::string(R"({"prompt": {"sibling": )") + kRef + R"(},
      "execution_route": ["tolm_gateway", "eu-main"], "tool_names": ["a", "a", ""],
      "run_config": {"timeout_ms": 0, "max_iterations": 5},
      "verified_by": [[{"kind": "Verifier", "name": "tox", "version": "1.0.0"}]]})");
  auto json = codec::encode_json(full);
  ASSERT_TRUE(json);
  EXPECT_EQ(*json,
            R"({"prompt":{"sibling":{"kind":"Prompt","name":"triage","version":"1.2.0"}},)"
            R"("execution_route":{"kind":"tolm_gateway","deployment":"eu-main"},"tool_names":["a","a",""],)"
            R"("run_config":{"max_iterations":5,"timeout_ms":0},)"
            R"("verified_by":[{"verifier":{"kind":"Verifier","name":"tox","version":"1.0.0"}}]})");
  EXPECT_EQ(value_of<AgentSpec>(*json), full);
  auto yaml = codec::encode_yaml(full);
  ASSERT_TRUE(yaml);
  auto back = codec::decode_yaml<AgentSpec>(*yaml);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, full);
}

TEST(AgentSpec, PromptForms) {
  EXPECT_EQ(*value_of<AgentSpec>(spec_with_prompt(R"("prompts/summarise.yaml")")).prompt.path(), "prompts/summarise.yaml");
  EXPECT_EQ(*value_of<AgentSpec>(spec_with_prompt(R"("")")).prompt.path(), "");
  EXPECT_EQ(*value_of<AgentSpec>(spec_with_prompt(R"("team/Prompt/triage@1.2.0")")).prompt.path(),
            "team/Prompt/triage@1.2.0");
  // A valid card reference wins even beside "sibling"; the kind is not checked.
  auto card = value_of<AgentSpec>(spec_with_prompt(
      R"({"kind": "Agent", "name": "triage", "version": "1.2.0", "sibling": 5})"));
  ASSERT_TRUE(card.prompt.card());
  EXPECT_EQ(card.prompt.card()->kind, spec::CardKind::Agent);
  auto sibling = value_of<AgentSpec>(spec_with_prompt(std::string(R"({"note": "x", "sibling": )") + kRef + "}"));
  ASSERT_TRUE(sibling.prompt.sibling());
  EXPECT_EQ(sibling.prompt.card_ref()->name, "triage");
  EXPECT_EQ(*codec::encode_json(sibling.prompt),
            R"({"sibling":{"kind":"Prompt","name":"triage","version":"1.2.0"}})");

  const Case refused[] = {
      {spec_with_prompt("null"), kMismatch},
      {spec_with_prompt("7"), kMismatch},
      {spec_with_prompt("{}"), kMismatch},
      {spec_with_prompt(R"({"sibling": "x"})"), kMismatch},
      // Without an installed engine no inline prompt is taken as valid.
      {spec_with_prompt(R"({"provider": "openai", "model": "m"})"), kMismatch},
  };
  for (const Case& c : refused) EXPECT_EQ(value_error<AgentSpec>(c.json), c.error) << c.json;
}

TEST(AgentSpec, InlinePromptIsValidatedButNotNameTested) {
  TestEngine engine;
  ScopedEngine installed(engine);
  auto s = value_of<AgentSpec>(spec_with_prompt(R"({"provider": "openai", "model": "m", "system": "${9x}"})"));
  ASSERT_TRUE(s.prompt.inline_value());
  EXPECT_EQ(s.prompt.inline_value()->variables(), std::vector<std::string>{"9x"});
  EXPECT_EQ(*codec::encode_json(s),
            R"({"prompt":{"provider":"openai","model":"m","system":"${9x}"},"execution_route":{"kind":"native"}})");
  const Case refused[] = {
      {spec_with_prompt(R"({"provider": "openai", "model": "m", "modle": "x"})"), kMismatch},
      {spec_with_prompt(R"({"provider": "openai", "model": ""})"), kMismatch},
      {spec_with_prompt(R"(["openai"])"), kMismatch},
  };
  for (const Case& c : refused) EXPECT_EQ(value_error<AgentSpec>(c.json), c.error) << c.json;
}

TEST(AgentSpec, Refusals) {
  const Case cases[] = {
      {"7", "invalid type: integer `7`, expected struct AgentSpec"},
      {"{}", "missing field `prompt`"},
      {R"({"prompt": "p"})", "missing field `execution_route`"},
      {spec_with("tools", "[]"),
       "unknown field `tools`, expected one of `prompt`, `execution_route`, `tool_names`, `run_config`, `verified_by`"},
      {"[]", "invalid length 0, expected struct AgentSpec with 5 elements"},
      {R"(["p"])", "invalid length 1, expected struct AgentSpec with 5 elements"},
      {R"(["p", {"kind": "native"}, [], {}, [], 1])", "invalid length 6, expected fewer elements in array"},
      {spec_with("tool_names", "null"), "invalid type: null, expected a sequence"},
      {spec_with("tool_names", R"(["a", 1])"), "invalid type: integer `1`, expected a string"},
      {spec_with("verified_by", "null"), "invalid type: null, expected a sequence"},
      {spec_with("verified_by", "[5]"), "invalid type: integer `5`, expected struct VerificationBinding"},
      {spec_with("verified_by", R"([{"runs_on": null}])"), "missing field `verifier`"},
      {spec_with("verified_by", R"([{"verifier": "v.yaml", "when": 1}])"),
       "unknown field `when`, expected one of `verifier`, `runs_on`, `on_failure`"},
      {spec_with("verified_by", R"([{"verifier": "v.yaml", "on_failure": null}])"),
       "invalid type: null, expected a sequence"},
      {spec_with("verified_by", "[[]]"), "invalid length 0, expected struct VerificationBinding with 3 elements"},
  };
  for (const Case& c : cases) EXPECT_EQ(value_error<AgentSpec>(c.json), c.error) << c.json;
  EXPECT_EQ(held_error<AgentSpec>(R"(["p", {"kind": "native"}, [], {}, [], 1])"),
            "invalid length 6, expected 5 elements in sequence");
  EXPECT_EQ(read_agent_spec(*codec::parse_json("null")).error().to_string(),
            "invalid type: null, expected struct AgentSpec");
}

TEST(ExecutionRoute, Forms) {
  EXPECT_EQ(value_of<ExecutionRoute>(R"({"deployment": "eu-main", "kind": "tolm_gateway"})"),
            ExecutionRoute(TolmGatewayRoute{"eu-main"}));
  EXPECT_EQ(value_of<ExecutionRoute>(R"(["tolm_gateway", "eu-main"])"), ExecutionRoute(TolmGatewayRoute{"eu-main"}));
  EXPECT_EQ(value_of<ExecutionRoute>(R"(["native"])"), ExecutionRoute(NativeRoute{}));
  EXPECT_EQ(value_of<ExecutionRoute>(R"({"kind": "tolm_gateway", "deployment": ")" + std::string(64, 'a') + "\"}"),
            ExecutionRoute(TolmGatewayRoute{std::string(64, 'a')}));
  // From a held copy (an inline judge's spec) the tag may be the variant's position.
  EXPECT_EQ(held_error<ExecutionRoute>(R"({"kind": 1, "deployment": "eu-main"})"), "ok");
  EXPECT_EQ(*codec::encode_json(ExecutionRoute(TolmGatewayRoute{"eu-main"})),
            R"({"kind":"tolm_gateway","deployment":"eu-main"})");

  constexpr const char* kIdentifier = "identifier must match [a-z][a-z0-9_-]{2,63}";
  const Case cases[] = {
      {R"("native")", "invalid type: string \"native\", expected internally tagged enum ExecutionRoute"},
      {"null", "invalid type: null, expected internally tagged enum ExecutionRoute"},
      {R"({"kind": "native", "deployment": "d"})", "unknown field `deployment`, there are no fields"},
      {R"({"kind": "tolm_gateway"})", "missing field `deployment`"},
      {R"({"kind": "tolm_gateway", "deployment": "eu-main", "x": 1})", "unknown field `x`, expected `deployment`"},
      {R"({"kind": "local"})", "unknown variant `local`, expected `native` or `tolm_gateway`"},
      {R"({"kind": "gateway", "deployment": "eu-main"})",
       "unknown variant `gateway`, expected `native` or `tolm_gateway`"},
      {R"({"deployment": "eu-main"})", "missing field `kind`"},
      {"[]", "missing field `kind`"},
      {R"({"kind": 1, "deployment": "eu-main"})", "invalid type: integer `1`, expected variant identifier"},
      {R"(["tolm_gateway"])", "invalid length 0, expected struct variant ExecutionRoute::TolmGateway with 1 element"},
      {R"(["tolm_gateway", "eu-main", "x"])", "invalid length 2, expected 1 element in sequence"},
      {R"(["native", 1])", "invalid length 1, expected 0 elements in sequence"},
      {R"({"kind": "tolm_gateway", "deployment": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"kind": "tolm_gateway", "deployment": "EU"})", kIdentifier},
      {R"({"kind": "tolm_gateway", "deployment": "ab"})", kIdentifier},
      {R"({"kind": "tolm_gateway", "deployment": "Eu-main"})", kIdentifier},
      {R"({"kind": "tolm_gateway", "deployment": ")" + std::string(65, 'a') + "\"}", kIdentifier},
  };
  for (const Case& c : cases) EXPECT_EQ(value_error<ExecutionRoute>(c.json), c.error) << c.json;
}

TEST(AgentRunConfigSpec, Limits) {
  EXPECT_TRUE(value_of<AgentRunConfigSpec>("{}").empty());
  auto skipped = value_of<AgentRunConfigSpec>(R"({"max_iterations": 5, "retries": 3, "timeout_ms": null})");
  EXPECT_EQ(skipped.max_iterations, 5u);
  EXPECT_FALSE(skipped.timeout_ms);
  EXPECT_EQ(value_of<AgentRunConfigSpec>(R"({"tool_concurrency_cap": 0})").tool_concurrency_cap, 0u);
  EXPECT_EQ(value_of<AgentRunConfigSpec>("[10]").max_iterations, 10u);
  EXPECT_EQ(value_of<AgentRunConfigSpec>(R"({"session_recent_limit": 18446744073709551615})").session_recent_limit,
            18446744073709551615ull);
  const Case cases[] = {
      {"null", "invalid type: null, expected struct AgentRunConfigSpec"},
      {R"({"max_iterations": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"max_iterations": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"max_iterations": 1.0})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"timeout_ms": 1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"timeout_ms": -3})", "invalid value: integer `-3`, expected u64"},
      {R"({"tool_concurrency_cap": -1})", "invalid value: integer `-1`, expected usize"},
      {R"({"session_recent_limit": "x"})", "invalid type: string \"x\", expected usize"},
      {"[1, 2, 3, 4, 5]", "invalid length 5, expected fewer elements in array"},
  };
  for (const Case& c : cases) EXPECT_EQ(value_error<AgentRunConfigSpec>(c.json), c.error) << c.json;
  EXPECT_EQ(value_error<AgentSpec>(spec_with("run_config", "null")),
            "invalid type: null, expected struct AgentRunConfigSpec");
  EXPECT_EQ(held_error<AgentRunConfigSpec>("[1, 2, 3, 4, 5]"), "invalid length 5, expected 4 elements in sequence");
  EXPECT_EQ(*codec::encode_json(value_of<AgentRunConfigSpec>(R"({"max_iterations": 5})")), R"({"max_iterations":5})");
}

TEST(AgentSpec, AsAnInlineJudge) {
  using Judge = spec::InlineableRef<AgentSpec>;
  auto judge = value_of<Judge>(R"({"prompt": "judge.yaml", "execution_route": {"kind": 0}})");
  ASSERT_TRUE(judge.inline_value());
  EXPECT_EQ(*judge.inline_value()->prompt.path(), "judge.yaml");
  // Any fault inside the inline spec ends that attempt; only the union's message is left.
  EXPECT_EQ(value_error<Judge>(R"(["p", {"kind": "native"}, [], {}, [], 1])"), kMismatch);
  EXPECT_EQ(value_error<Judge>(R"({"prompt": "p", "execution_route": {"kind": "tolm_gateway", "deployment": "X"}})"),
            kMismatch);
}

}  // namespace agent_spec_test
}  // namespace tolm::agent
