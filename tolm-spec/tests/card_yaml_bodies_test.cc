// YAML card files of the Prompt, Agent, Verifier, Trigger and Operator kinds: the card
// writer hands each body to its own form, and the card reader reads it back.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "card_yaml_test_support.h"
#include "prompt_test_support.h"
#include "tolm/cardspec/card_yaml.h"
#include "tolm/codec/entry.h"
#include "tolm/codec/yaml_codec.h"

namespace tolm::cardspec {
namespace card_yaml_bodies_test {

using K = spec::CardKind;

// The body under "spec" of a one-key document, or "error: <message>".
std::string spec_yaml(const CardSpec& spec) {
  auto text = card_yaml_testing::spec_document(spec);
  return text ? *text : "error: " + text.error().message;
}

using card_yaml_testing::read_spec_document;

std::string json_of(const CardSpec& spec) { return *card_spec_pretty_json(spec); }

struct Case {
  K kind;
  std::string_view json;
  std::string_view yaml;
};

TEST(CardYamlBodies, EachKindWritesItsBodyAndReadsBack) {
  prompt::testing::TestEngine engine;
  prompt::testing::ScopedEngine installed(engine);
  const Case cases[] = {
      {K::Prompt, R"({"provider": "anthropic", "model": "m", "system": "Be brief.",
                      "messages": [{"role": "user", "content": "${question}"}], "settings": {"seed": -7}})",
       "spec:\n"
       "  provider: anthropic\n"
       "  model: m\n"
       "  system: Be brief.\n"
       "  messages:\n"
       "  - role: user\n"
       "    content: ${question}\n"
       "  settings:\n"
       "    seed: -7\n"},
      {K::Agent, R"({"prompt": {"provider": "openai", "model": "gpt-x"}, "execution_route": {"kind": "native"},
                     "run_config": {"timeout_ms": 500}})",
       "spec:\n"
       "  prompt:\n"
       "    provider: openai\n"
       "    model: gpt-x\n"
       "  execution_route:\n"
       "    kind: native\n"
       "  run_config:\n"
       "    timeout_ms: 500\n"},
      {K::Verifier, R"({"implementation": {"kind": "task", "spec": {"kind": "llm_judge", "id": "j",
                        "judge_ref": {"prompt": "p.yaml", "execution_route": {"kind": "native"}},
                        "expected": 1, "operator": {"kind": "approximately_equals", "tolerance": 0.5}}}})",
       "spec:\n"
       "  implementation:\n"
       "    kind: task\n"
       "    spec:\n"
       "      kind: llm_judge\n"
       "      id: j\n"
       "      judge_ref:\n"
       "        prompt: p.yaml\n"
       "        execution_route:\n"
       "          kind: native\n"
       "      expected: 1\n"
       "      operator:\n"
       "        kind: approximately_equals\n"
       "        tolerance: 0.5\n"
       "      max_retries: 2\n"},
      {K::Trigger, R"({"kind": "observations_ready"})", "spec:\n  kind: observations_ready\n"},
      {K::Operator, R"({"kind": "notify", "channel": {"kind": "slack", "connection": "slack-main",
                        "channel_id": "C1", "text": "t"}, "budget": {"max_tool_calls": 2}})",
       "spec:\n"
       "  kind: notify\n"
       "  channel:\n"
       "    kind: slack\n"
       "    connection: slack-main\n"
       "    channel_id: C1\n"
       "    text: t\n"
       "  budget:\n"
       "    max_tool_calls: 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto value = codec::parse_json(c.json);
    ASSERT_TRUE(value);
    auto spec = read_card_spec(c.kind, std::move(*value));
    ASSERT_TRUE(spec) << spec.error().message;
    EXPECT_EQ(spec_yaml(*spec), c.yaml);
    auto back = read_spec_document(c.kind, c.yaml);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(json_of(*back), json_of(*spec));
  }
}

// A prompt without an authored form fails the card with the engine's text; nothing of
// the card is given.
TEST(CardYamlBodies, PromptWithoutAnAuthoredFormFailsTheCard) {
  prompt::testing::TestEngine engine;
  prompt::testing::ScopedEngine installed(engine);
  auto value = codec::parse_json(R"({"provider": "openai", "model": "m"})");
  ASSERT_TRUE(value);
  auto spec = read_card_spec(K::Prompt, std::move(*value));
  ASSERT_TRUE(spec);
  auto& prompt = std::get<prompt::Prompt>(*spec);
  const auto failure = prompt::PromptError::invalid_field("format", "this request kind is not a Prompt format");
  prompt::testing::test_impl(prompt).authored_failure = failure;
  EXPECT_EQ(spec_yaml(*spec), "error: " + failure.display());

  agent::AgentSpec agent;
  agent.prompt = prompt;
  EXPECT_EQ(spec_yaml(CardSpec(agent)), "error: " + failure.display());

  card::CardHelper envelope;
  envelope.kind = K::Prompt;
  auto card = write_card_envelope_yaml(envelope, *spec);
  ASSERT_FALSE(card);
  EXPECT_EQ(card.error().message, failure.display());
}

}  // namespace card_yaml_bodies_test
}  // namespace tolm::cardspec
