// The YAML form of Prompt bodies (the authored prompt) and Agent bodies.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "prompt_test_support.h"
#include "tolm/agent/agent_spec.h"
#include "tolm/codec/yaml_codec.h"
#include "tolm/prompt/authored.h"
#include "tolm/prompt/engine.h"
#include "yaml_form_test_support.h"

namespace tolm::agent {
namespace agent_prompt_yaml_form_test {

using prompt::AuthoredPrompt;
using prompt::testing::ScopedEngine;
using prompt::testing::TestEngine;
using prompt::testing::TestPrompt;
using yaml_form_testing::expect_yaml_form;
using yaml_form_testing::expect_yaml_forms;
using yaml_form_testing::from_json;
using yaml_form_testing::yaml_of;

TEST(PromptYaml, AuthoredKeysInOrder) {
  expect_yaml_forms<AuthoredPrompt>({
      // Only provider and model.
      {R"({"provider": "openai", "model": "gpt-x"})", "provider: openai\nmodel: gpt-x\n"},
      // A custom provider by its own name.
      {R"({"model": "m-1", "provider": "acme"})", "provider: acme\nmodel: m-1\n"},
      // The native body keeps its stored order, values by the JSON value rules.
      {R"({"provider": "openai", "model": "gpt-x", "format": "chat_completion",
           "body": {"temperature": 0.5, "messages": [{"role": "system", "content": "Be brief."}],
                    "n": 1, "stop": null, "logprobs": false, "metadata": {}}})",
       "provider: openai\n"
       "model: gpt-x\n"
       "format: chat_completion\n"
       "body:\n"
       "  temperature: 0.5\n"
       "  messages:\n"
       "  - role: system\n"
       "    content: Be brief.\n"
       "  n: 1\n"
       "  stop: null\n"
       "  logprobs: false\n"
       "  metadata: {}\n"},
      {R"({"response_format": {"type": "object", "required": ["answer"]},
           "settings": {"frequency_penalty": 0.5, "presence_penalty": -0.5, "seed": 42,
                        "stop_sequences": ["END", "\n\n"], "top_k": 40, "max_output_tokens": 256,
                        "top_p": 0.9, "temperature": 0},
           "messages": [{"role": "user", "content": "Summarise ${text}"},
                        {"role": "assistant", "content": "Sure:\n"}],
           "system": "Be brief.", "model": "claude-x", "provider": "anthropic"})",
       "provider: anthropic\n"
       "model: claude-x\n"
       "system: Be brief.\n"
       "messages:\n"
       "- role: user\n"
       "  content: Summarise ${text}\n"
       "- role: assistant\n"
       "  content: |\n"
       "    Sure:\n"
       "settings:\n"
       "  temperature: 0.0\n"
       "  top_p: 0.9\n"
       "  max_output_tokens: 256\n"
       "  top_k: 40\n"
       "  stop_sequences:\n"
       "  - END\n"
       "  - |2+\n"
       "\n"
       "\n"
       "  seed: 42\n"
       "  presence_penalty: -0.5\n"
       "  frequency_penalty: 0.5\n"
       "response_format:\n"
       "  type: object\n"
       "  required:\n"
       "  - answer\n"},
      // Present but empty: an empty sequence, an empty mapping.
      {R"({"provider": "google", "model": "g", "messages": [], "settings": {"stop_sequences": []}})",
       "provider: google\n"
       "model: g\n"
       "messages: []\n"
       "settings:\n"
       "  stop_sequences: []\n"},
      {R"({"provider": "vertex", "model": "v", "settings": {}})",
       "provider: vertex\nmodel: v\nsettings: {}\n"},
      {R"({"provider": "vyx", "model": "judge", "settings": {"seed": -7}})",
       "provider: vyx\nmodel: judge\nsettings:\n  seed: -7\n"},
  });
}

TEST(PromptYaml, ContentBlocksAndSources) {
  expect_yaml_forms<AuthoredPrompt>({
      // One text block: a one-item sequence.
      {R"({"provider": "openai", "model": "m", "messages": [{"role": "user", "content": [{"type": "text", "text": "Hi"}]}]})",
       "provider: openai\n"
       "model: m\n"
       "messages:\n"
       "- role: user\n"
       "  content:\n"
       "  - type: text\n"
       "    text: Hi\n"},
      {R"({"provider": "openai", "model": "m", "messages": [{"role": "user", "content": []}]})",
       "provider: openai\n"
       "model: m\n"
       "messages:\n"
       "- role: user\n"
       "  content: []\n"},
      {R"({"provider": "anthropic", "model": "m", "messages": [{"role": "user", "content": [
           {"type": "text", "text": "What is this?"},
           {"type": "image", "source": {"type": "url", "url": "https://x/a.png"}},
           {"type": "image", "source": "${media:photo}"},
           {"type": "document", "source": {"type": "url", "url": "https://x/a.pdf", "mime_type": "application/pdf"}},
           {"type": "image", "source": {"type": "base64", "mime_type": "image/png", "data": "iVBORw0KGgo="}},
           {"type": "document", "source": {"type": "file", "uri": "gs://b/doc.pdf"}},
           {"type": "document", "source": {"mime_type": "text/plain", "uri": "file:///a.txt", "type": "file"}}]}]})",
       "provider: anthropic\n"
       "model: m\n"
       "messages:\n"
       "- role: user\n"
       "  content:\n"
       "  - type: text\n"
       "    text: What is this?\n"
       "  - type: image\n"
       "    source:\n"
       "      type: url\n"
       "      url: https://x/a.png\n"
       "  - type: image\n"
       "    source: ${media:photo}\n"
       "  - type: document\n"
       "    source:\n"
       "      type: url\n"
       "      url: https://x/a.pdf\n"
       "      mime_type: application/pdf\n"
       "  - type: image\n"
       "    source:\n"
       "      type: base64\n"
       "      mime_type: image/png\n"
       "      data: iVBORw0KGgo=\n"
       "  - type: document\n"
       "    source:\n"
       "      type: file\n"
       "      uri: gs://b/doc.pdf\n"
       "  - type: document\n"
       "    source:\n"
       "      type: file\n"
       "      uri: file:///a.txt\n"
       "      mime_type: text/plain\n"},
  });
}

TEST(PromptYaml, CustomProviderNamedLikeABuiltInIsWrittenAsIt) {
  auto built_in = from_json<AuthoredPrompt>(R"({"provider": "openai", "model": "m"})");
  AuthoredPrompt custom = built_in;
  custom.provider = prompt::ProviderName::custom("openai");
  EXPECT_EQ(yaml_of(custom), "provider: openai\nmodel: m\n");
  EXPECT_EQ(yaml_of(custom), yaml_of(built_in));
}

// A Prompt card's prompt is written through its authored form; when the engine has none,
// the write fails with the engine's text and nothing is given.
TEST(PromptYaml, PromptIsWrittenThroughItsAuthoredForm) {
  TestEngine engine;
  ScopedEngine installed(engine);
  auto prompt = prompt::validate_prompt(from_json<AuthoredPrompt>(
      R"({"provider": "anthropic", "model": "m", "system": "Hi ${name}"})"));
  ASSERT_TRUE(prompt);
  EXPECT_EQ(yaml_of(*prompt), "provider: anthropic\nmodel: m\nsystem: Hi ${name}\n");

  prompt::testing::test_impl(*prompt).rebuilt = from_json<AuthoredPrompt>(
      R"({"provider": "anthropic", "model": "m", "format": "messages", "body": {"max_tokens": 5}})");
  EXPECT_EQ(yaml_of(*prompt),
            "provider: anthropic\nmodel: m\nformat: messages\nbody:\n  max_tokens: 5\n");

  prompt::testing::test_impl(*prompt).authored_failure =
      prompt::PromptError::invalid_field("format", "this request kind is not a Prompt format");
  const std::string failure = "error: " + prompt::testing::test_impl(*prompt).authored_failure->display();
  EXPECT_EQ(yaml_of(*prompt), failure);
  AgentSpec agent{.prompt = *prompt, .execution_route = NativeRoute{}, .tool_names = {},
                  .run_config = {}, .verified_by = {}};
  EXPECT_EQ(yaml_of(agent), failure);
}

TEST(AgentYaml, KeysInOrderAndLeftOutWhenEmpty) {
  expect_yaml_forms<AgentSpec>({
      // No tools, no run configuration, no bindings; the native route has "kind" alone.
      {R"({"prompt": {"kind": "Prompt", "name": "triage", "version": "1.2.0"},
           "execution_route": {"kind": "native"}, "tool_names": [], "run_config": {}, "verified_by": []})",
       "prompt:\n"
       "  kind: Prompt\n"
       "  name: triage\n"
       "  version: 1.2.0\n"
       "execution_route:\n"
       "  kind: native\n"},
      // Only timeout_ms set, zero included.
      {R"({"prompt": "prompts/triage.yaml", "execution_route": {"kind": "native"}, "run_config": {"timeout_ms": 0}})",
       "prompt: prompts/triage.yaml\n"
       "execution_route:\n"
       "  kind: native\n"
       "run_config:\n"
       "  timeout_ms: 0\n"},
      {R"({"verified_by": [{"verifier": "verifiers/tox.yaml", "runs_on": {"kind": "observations_ready"}}],
           "run_config": {"timeout_ms": 30000, "session_recent_limit": 20, "tool_concurrency_cap": 4, "max_iterations": 8},
           "tool_names": ["search", "lookup"],
           "execution_route": {"deployment": "eu-main", "kind": "tolm_gateway"},
           "prompt": {"sibling": {"kind": "Prompt", "name": "triage", "version": "1.2.0"}}})",
       "prompt:\n"
       "  sibling:\n"
       "    kind: Prompt\n"
       "    name: triage\n"
       "    version: 1.2.0\n"
       "execution_route:\n"
       "  kind: tolm_gateway\n"
       "  deployment: eu-main\n"
       "tool_names:\n"
       "- search\n"
       "- lookup\n"
       "run_config:\n"
       "  max_iterations: 8\n"
       "  tool_concurrency_cap: 4\n"
       "  session_recent_limit: 20\n"
       "  timeout_ms: 30000\n"
       "verified_by:\n"
       "- verifier: verifiers/tox.yaml\n"
       "  runs_on:\n"
       "    kind: observations_ready\n"},
  });
}

TEST(AgentYaml, InlinePromptIsTheAuthoredPrompt) {
  TestEngine engine;
  ScopedEngine installed(engine);
  expect_yaml_forms<AgentSpec>({
      {R"({"prompt": {"provider": "openai", "model": "gpt-x", "messages": [{"role": "user", "content": "Hi ${name}"}]},
           "execution_route": {"kind": "native"}})",
       "prompt:\n"
       "  provider: openai\n"
       "  model: gpt-x\n"
       "  messages:\n"
       "  - role: user\n"
       "    content: Hi ${name}\n"
       "execution_route:\n"
       "  kind: native\n"},
  });
}

TEST(AgentYaml, PromptPathThatIsNotUtf8FailsTheWrite) {
  AgentSpec agent{.prompt = std::string("prompts/\xfe.yaml"), .execution_route = NativeRoute{},
                  .tool_names = {}, .run_config = {}, .verified_by = {}};
  EXPECT_EQ(yaml_of(agent), "error: path contains invalid UTF-8 characters");
}

}  // namespace agent_prompt_yaml_form_test
}  // namespace tolm::agent
