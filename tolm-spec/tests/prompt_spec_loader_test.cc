// Loading prompt spec files from JSON and YAML text: the document's shape, the order of
// the steps, and the one error every failure becomes.
#include "tolm/prompt/spec_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "prompt_test_support.h"
#include "tolm/codec/entry.h"

namespace tolm::prompt {
namespace prompt_spec_loader_test {

using testing::ScopedEngine;
using testing::TestEngine;
using testing::test_impl;

constexpr PromptSpecFormat kJson = PromptSpecFormat::Json;
constexpr PromptSpecFormat kYaml = PromptSpecFormat::Yaml;

constexpr std::string_view kPromptKeys =
    "one of `provider`, `model`, `format`, `body`, `system`, `messages`, `settings`, `response_format`";
constexpr std::string_view kSettingsKeys =
    "one of `temperature`, `top_p`, `max_output_tokens`, `top_k`, `stop_sequences`, `seed`, "
    "`presence_penalty`, `frequency_penalty`";
constexpr std::string_view kFormats =
    "one of `chat_completion`, `responses`, `messages`, `generate_content`, `system_one`";

// "ok", or the "source" detail of the failure after checking the error's other parts.
std::string load_source(std::string_view text, PromptSpecFormat format) {
  TestEngine engine;
  ScopedEngine scope(engine);
  auto r = load_prompt_spec(text, format);
  if (r) return "ok";
  const auto& e = r.error();
  EXPECT_EQ(e.code(), "TOLM_SPEC_400_VALIDATION");
  EXPECT_EQ(e.message(), format == kJson ? "failed to parse prompt spec JSON" : "failed to parse prompt spec YAML");
  codec::Value details = e.details();
  EXPECT_TRUE(details.is_object() && details.as_object().size() == 1) << text;
  const codec::Value* source = details.is_object() ? details.as_object().find("source") : nullptr;
  if (!source || !source->is_string()) return "<no source>";
  return source->as_string();
}

AuthoredPrompt authored_of(std::string_view text, PromptSpecFormat format) {
  TestEngine engine;
  ScopedEngine scope(engine);
  auto r = load_prompt_spec(text, format);
  EXPECT_TRUE(r) << text << ": " << (r ? "" : load_source(text, format));
  if (!r) return {};
  return *test_impl(*r).authored;
}

struct Case {
  std::string text;
  std::string source;  // "ok" when the load succeeds
};

void expect_sources(const std::vector<Case>& cases, PromptSpecFormat format) {
  for (const auto& c : cases) EXPECT_EQ(load_source(c.text, format), c.source) << c.text;
}

TEST(PromptSpecLoad, JsonAndYamlOfTheSameDocumentGiveTheSameRecord) {
  struct Pair {
    std::string json;
    std::string yaml;
  };
  const std::vector<Pair> pairs = {
      {R"({"provider": "openai", "model": "gpt-x"})", "provider: openai\nmodel: gpt-x\n"},
      {R"({"provider": "my-llm", "model": "m", "format": null, "system": null, "messages": null})",
       "provider: my-llm\nmodel: m\nformat:\nsystem: ~\nmessages: null\n"},
      {R"({"provider": "anthropic", "model": "m", "system": "Be brief.", "messages": [
          {"role": "user", "content": "Hi ${name}"},
          {"role": "assistant", "content": []},
          {"role": "user", "content": [{"type": "text", "text": "look"},
                                       {"type": "image", "source": "${media:photo}"},
                                       {"type": "document", "source": {"type": "url", "url": "https://x/a.pdf"}},
                                       {"type": "image", "source": {"type": "base64", "mime_type": "image/png", "data": "AA=="}},
                                       {"type": "document", "source": {"type": "file", "uri": "f-1", "mime_type": null}}]}],
          "settings": {"temperature": 0.5, "top_p": 1, "max_output_tokens": 4294967295, "top_k": 40,
                       "stop_sequences": ["END", ""], "seed": -1, "presence_penalty": -2, "frequency_penalty": 0.25},
          "response_format": {"type": "object", "properties": {}}})",
       "provider: anthropic\nmodel: m\nsystem: Be brief.\nmessages:\n"
       "- role: user\n  content: Hi ${name}\n"
       "- role: assistant\n  content: []\n"
       "- role: user\n  content:\n"
       "  - {type: text, text: look}\n"
       "  - {type: image, source: \"${media:photo}\"}\n"
       "  - {type: document, source: {type: url, url: \"https://x/a.pdf\"}}\n"
       "  - {type: image, source: {type: base64, mime_type: image/png, data: AA==}}\n"
       "  - {type: document, source: {type: file, uri: f-1, mime_type: null}}\n"
       "settings:\n  temperature: 0.5\n  top_p: 1\n  max_output_tokens: 4294967295\n  top_k: 0x28\n"
       "  stop_sequences: [END, '']\n  seed: -1\n  presence_penalty: -2\n  frequency_penalty: .25\n"
       "response_format:\n  type: object\n  properties: {}\n"},
      {R"({"provider": "openai", "model": "m", "format": "chat_completion",
          "body": {"b": 1, "a": [true, null, "x", 1.5, {"k": -3}], "b": 2}})",
       "provider: openai\nmodel: m\nformat: chat_completion\n"
       "body:\n  b: 1\n  a: [true, null, x, 1.5, {k: -3}]\n  b: 2\n"},
      {R"({"provider": "openai", "model": "m", "format": {"responses": null}, "body": {}})",
       "provider: openai\nmodel: m\nformat: !responses\nbody: {}\n"},
      {R"({"provider": "vyx", "model": "m", "messages": [], "settings": {}})",
       "provider: vyx\nmodel: m\nmessages: []\nsettings: {}\n"},
  };
  for (const auto& p : pairs) {
    AuthoredPrompt from_json = authored_of(p.json, kJson);
    AuthoredPrompt from_yaml = authored_of(p.yaml, kYaml);
    EXPECT_EQ(from_json, from_yaml) << p.yaml << "\nJSON: " << *codec::encode_json(from_json)
                                    << "\nYAML: " << *codec::encode_json(from_yaml);
    EXPECT_EQ(from_json, *read_prompt_spec(p.json, kJson));
    EXPECT_EQ(from_yaml, *read_prompt_spec(p.yaml, kYaml));
  }
}

TEST(PromptSpecLoad, MinimalDocumentLeavesEveryOtherFieldAbsent) {
  for (auto [text, format] : {std::pair<std::string_view, PromptSpecFormat>{R"({"provider":"openai","model":"m"})", kJson},
                              {"provider: openai\nmodel: m", kYaml}}) {
    AuthoredPrompt a = authored_of(text, format);
    EXPECT_EQ(a.provider, ProviderName::open_ai());
    EXPECT_EQ(a.model, "m");
    EXPECT_FALSE(a.format || a.body || a.system || a.messages || a.settings || a.response_format);
  }
  // An empty list stays a list; null and absence give none.
  EXPECT_EQ(authored_of(R"({"provider":"openai","model":"m","messages":[]})", kJson).messages,
            std::vector<PortableMessage>{});
  EXPECT_FALSE(authored_of(R"({"provider":"openai","model":"m","messages":null})", kJson).messages);
}

TEST(PromptSpecLoad, JsonReading) {
  const std::string head = R"({"provider": "openai", "model": "m", )";
  expect_sources(
      {
          {"", "EOF while parsing a value at line 1 column 0"},
          {" \n\t", "EOF while parsing a value at line 2 column 1"},
          {"{}", "missing field `provider` at line 1 column 2"},
          {R"({"model": "m"})", "missing field `provider` at line 1 column 14"},
          {R"({"provider": "openai"})", "missing field `model` at line 1 column 22"},
          {R"({"Provider": "openai"})", "unknown field `Provider`, expected " + std::string(kPromptKeys) +
                                            " at line 1 column 11"},
          {R"({"provider": "openai", "provider": "openai"})", "duplicate field `provider` at line 1 column 33"},
          {R"({"provider": "gemini", "model": "m"})",
           "provider `gemini` is the gateway's built-in id; a Gemini Prompt names provider `google` at line 1 "
           "column 21"},
          {R"({"provider": "my-llm", "model": "m"})", "ok"},
          {R"({"provider": "My-LLM", "model": "m"})",
           "provider `My-LLM` must be a built-in or a lowercase registered name at line 1 column 21"},
          {R"({"provider": "", "model": "m"})",
           "provider `` must be a built-in or a lowercase registered name at line 1 column 15"},
          {"7", "invalid type: integer `7`, expected struct AuthoredPrompt at line 1 column 1"},
          {"x", "expected value at line 1 column 1"},
          {R"(["openai", "m"])", "ok"},
          {R"(["openai"])", "invalid length 1, expected struct AuthoredPrompt with 8 elements at line 1 column 10"},
          {R"(["openai", "m", null, null, null, null, null, null, 1])", "trailing characters at line 1 column 53"},
          {R"({"provider": null, "model": "m"})", "invalid type: null, expected a string at line 1 column 17"},
          {R"({"provider": "openai", "model": 5})", "invalid type: integer `5`, expected a string at line 1 column 33"},
          {head + R"("format": "chat"})",
           "unknown variant `chat`, expected " + std::string(kFormats) + " at line 1 column 53"},
          {head + R"("format": 1})", "expected value at line 1 column 48"},
          {head + R"("body": [1]})", "invalid type: sequence, expected a map at line 1 column 45"},
          {head + R"("messages": {}})", "invalid type: map, expected a sequence at line 1 column 49"},
          {head + R"("messages": [7]})", "invalid type: integer `7`, expected struct PortableMessage at line 1 column 51"},
          {head + R"("messages": [["user"]]})",
           "invalid length 1, expected struct PortableMessage with 2 elements at line 1 column 58"},
          {head + R"("messages": [{"role": "system", "content": "x"}]})",
           "unknown variant `system`, expected `user` or `assistant` at line 1 column 67"},
          {head + R"("messages": [{"role": null, "content": "x"}]})", "expected value at line 1 column 60"},
          {head + R"("messages": [{"role": "user", "content": 5}]})",
           "data did not match any variant of untagged enum PortableContent at line 1 column 79"},
          {head + R"("settings": 3})", "invalid type: integer `3`, expected struct PortableSettings at line 1 column 50"},
          {head + R"("settings": {"top": 1}})",
           "unknown field `top`, expected " + std::string(kSettingsKeys) + " at line 1 column 55"},
          {head + R"("settings": {"max_output_tokens": 4294967295}})", "ok"},
          {head + R"("settings": {"max_output_tokens": 4294967296}})",
           "invalid value: integer `4294967296`, expected u32 at line 1 column 81"},
          {head + R"("settings": {"top_k": -1}})", "invalid value: integer `-1`, expected u32 at line 1 column 61"},
          {head + R"("settings": {"top_k": 1.5}})", "invalid type: floating point `1.5`, expected u32 at line 1 column 62"},
          {head + R"("settings": {"seed": 9223372036854775808}})",
           "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 77"},
          {head + R"("settings": {"temperature": "hot"}})",
           "invalid type: string \"hot\", expected f64 at line 1 column 70"},
          {head + R"("settings": {"stop_sequences": [null]}})",
           "invalid type: null, expected a string at line 1 column 73"},
          {head + R"("settings": {"seed": 1.5}})", "invalid type: floating point `1.5`, expected i64 at line 1 column 61"},
          {head + R"("settings": {"seed": "1"}})", "invalid type: string \"1\", expected i64 at line 1 column 61"},
          {head + R"("settings": {"top_k": true}})", "invalid type: boolean `true`, expected u32 at line 1 column 63"},
          {head + R"("settings": {"stop_sequences": "x"}})",
           "invalid type: string \"x\", expected a sequence at line 1 column 71"},
          {head + R"("settings": [null, 0.5, null, null, null, -3]})", "ok"},
          {head + R"("body": "x"})", "invalid type: string \"x\", expected a map at line 1 column 48"},
          {head + R"("response_format": null, "system": 1})", "invalid type: integer `1`, expected a string at line 1 column 73"},
          {head + R"("messages": [{"role": "user", "content": [{"type": "video"}]}]})",
           "data did not match any variant of untagged enum PortableContent at line 1 column 97"},
          {head + R"("messages": [{"role": "user", "content": [{"type": "text", "text": "x", "caption": "c"}]}]})",
           "data did not match any variant of untagged enum PortableContent at line 1 column 125"},
          {head + R"("messages": [{"content": "x"}]})", "missing field `role` at line 1 column 66"},
          {head + R"("messages": [{"role": "user"}]})", "missing field `content` at line 1 column 66"},
          {R"({"provider": "openai", "model": "m"} x)", "trailing characters at line 1 column 38"},
          {R"({"provider": "openai", "model": "m"} )" "\r\n\t ", "ok"},
      },
      kJson);
}

TEST(PromptSpecLoad, JsonPositionalAndMapForms) {
  AuthoredPrompt a = authored_of(R"(["openai", "m", {"responses": null}, {"input": []}, null, [["user", "hi"]],
                                     [0.5, null, 7]])",
                                 kJson);
  EXPECT_EQ(a.format, PromptFormat::Responses);
  ASSERT_TRUE(a.messages && a.messages->size() == 1);
  EXPECT_EQ((*a.messages)[0].role, PortableRole::User);
  ASSERT_TRUE(a.settings);
  EXPECT_EQ(a.settings->temperature, 0.5);
  EXPECT_EQ(a.settings->max_output_tokens, 7u);
  EXPECT_EQ(authored_of(R"({"provider":"openai","model":"m","settings":{"top_p":1}})", kJson).settings->top_p, 1.0);
}

TEST(PromptSpecLoad, NestingBound) {
  // The document's own object is depth 1; 127 levels read, 128 fail.
  auto nested = [](int depth) {
    std::string body = R"({"provider":"openai","model":"m","format":"responses","body":)";
    std::string open;
    std::string close;
    for (int i = 2; i < depth; ++i) {
      open += R"({"a":)";
      close += "}";
    }
    return body + open + "{}" + close + "}";
  };
  EXPECT_EQ(load_source(nested(127), kJson), "ok");
  EXPECT_EQ(load_source(nested(128), kJson).substr(0, 24), "recursion limit exceeded");

  auto yaml_nested = [](int depth) {
    std::string text = "provider: openai\nmodel: m\nformat: responses\nbody: ";
    for (int i = 2; i < depth; ++i) text += "{a: ";
    text += "{}";
    for (int i = 2; i < depth; ++i) text += "}";
    return text + "\n";
  };
  EXPECT_EQ(load_source(yaml_nested(128), kYaml), "ok");
  EXPECT_EQ(load_source(yaml_nested(129), kYaml).substr(0, 24), "recursion limit exceeded");
}

TEST(PromptSpecLoad, YamlReading) {
  const std::string head = "provider: openai\nmodel: m\n";
  expect_sources(
      {
          {"", "missing field `provider`"},
          {"# only a comment\n\n", "missing field `provider`"},
          {"---\n", "missing field `provider` at line 2 column 1"},
          {"model: m\n", "missing field `provider`"},
          {"provider: openai\n", "missing field `model`"},
          {"Provider: openai\nmodel: m\n", "unknown field `Provider`, expected " + std::string(kPromptKeys)},
          {"model: m\nProvider: openai\n",
           "unknown field `Provider`, expected " + std::string(kPromptKeys) + " at line 2 column 1"},
          {"provider: openai\nprovider: openai\nmodel: m\n", "duplicate field `provider`"},
          {"provider: gemini\nmodel: m\n",
           "provider `gemini` is the gateway's built-in id; a Gemini Prompt names provider `google`"},
          {"provider: My-LLM\nmodel: m\n", "provider `My-LLM` must be a built-in or a lowercase registered name"},
          {"provider: ''\nmodel: m\n", "provider `` must be a built-in or a lowercase registered name"},
          {"provider: my-llm\nmodel: m\n", "ok"},
          {"- openai\n- m\n", "invalid type: sequence, expected struct AuthoredPrompt"},
          {"42\n", "invalid type: integer `42`, expected struct AuthoredPrompt"},
          {"[a, b]: 1\n", "invalid type: sequence, expected field identifier"},
          {head + "---\n" + head, "deserializing from YAML containing more than one document is not supported"},
          {head + "---\n[\n", "deserializing from YAML containing more than one document is not supported"},
          {head + "system: [x]\n", "system: invalid type: sequence, expected a string at line 3 column 9"},
          {head + "model: n\n", "duplicate field `model`"},
          {head + "settings: [0.5]\n", "settings: invalid type: sequence, expected struct PortableSettings at line 3 column 11"},
          {head + "settings:\n  stop: [x]\n",
           "settings: unknown field `stop`, expected " + std::string(kSettingsKeys) + " at line 4 column 3"},
          {head + "settings:\n  stop_sequences: x\n",
           "settings.stop_sequences: invalid type: string \"x\", expected a sequence at line 4 column 19"},
          {head + "settings:\n  stop_sequences: [[x]]\n",
           "settings.stop_sequences[0]: invalid type: sequence, expected a string at line 4 column 20"},
          {head + "settings:\n  seed: !!null x\n", "settings.seed: invalid value: string \"x\", expected null at line 4 column 9"},
          {head + "format: chat\n", "format: unknown variant `chat`, expected " + std::string(kFormats) + " at line 3 column 9"},
          {head + "body: [1]\n", "body: invalid type: sequence, expected a map at line 3 column 7"},
          {head + "messages: {}\n", "messages: invalid type: map, expected a sequence at line 3 column 11"},
          {head + "format: responses\nbody:\n  big: 340282366920938463463374607431768211455\n",
           "body.big: JSON number out of range at line 5 column 8"},
          // The engine's refusal and the variable-name check carry no position.
          {head + "body: {a: 1}\n", "invalid prompt field format: native `body` requires a `format`"},
          {head + "system: Hi ${9lives}\n",
           "[TOLM_PROMPT_400_INVALID_VARIABLE_NAME] invalid variable name: 9lives"},
          {"model: ''\nprovider: openai\n", "invalid prompt field model: must be a nonempty provider model id"},
          {head + "system: [\n", "did not find expected node content at line 4 column 1"},
      },
      kYaml);
}

TEST(PromptSpecLoad, YamlScalarsWhereTextIsDue) {
  struct TextCase {
    std::string yaml;
    std::optional<std::string> system;
    std::string model = "m";
  };
  const std::vector<TextCase> cases = {
      {"provider: openai\nmodel: 42\n", std::nullopt, "42"},
      {"provider: openai\nmodel: null\n", std::nullopt, "null"},
      {"provider: openai\nmodel: 1.50\n", std::nullopt, "1.50"},
      {"provider: openai\nmodel: m\nsystem:\n", std::nullopt},
      {"provider: openai\nmodel: m\nsystem: ''\n", ""},
      {"provider: openai\nmodel: m\nsystem: 'null'\n", "null"},
      {"provider: openai\nmodel: m\nsystem: !!null ~\n", std::nullopt},
      {"provider: openai\nmodel: m\nsystem: !!str\n", ""},
      {"provider: openai\nmodel: m\nsystem: yes\n", "yes"},
      {"provider: openai\nmodel: m\nsystem: |\n  two\n  lines\n", "two\nlines\n"},
      {"provider: openai\nmodel: m\nsystem: &s text\nmessages:\n- role: user\n  content: *s\n", "text"},
  };
  for (const auto& c : cases) {
    AuthoredPrompt a = authored_of(c.yaml, kYaml);
    EXPECT_EQ(a.model, c.model) << c.yaml;
    EXPECT_EQ(a.system, c.system) << c.yaml;
  }
  // A model key without a value is the empty model id (the stand-in engine refuses it).
  AuthoredPrompt empty_model{};
  empty_model.model = "";
  EXPECT_EQ(*read_prompt_spec("provider: openai\nmodel:\n", kYaml), empty_model);
  EXPECT_EQ(read_prompt_spec("provider: openai\nmodel: m\nsettings:\n  stop_sequences: !!str\n", kYaml)
                ->settings->stop_sequences,
            std::vector<std::string>{});
}

TEST(PromptSpecLoad, WithoutAnEngineNothingIsTakenAsValid) {
  ASSERT_EQ(installed_prompt_engine(), nullptr);
  auto r = load_prompt_spec("provider: openai\nmodel: m\n", kYaml);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code(), "TOLM_SPEC_400_VALIDATION");
  // The record itself reads.
  EXPECT_TRUE(read_prompt_spec("provider: openai\nmodel: m\n", kYaml));
}

TEST(PromptSpecLoad, JsonTrailingTextIsCheckedAfterValidation) {
  TestEngine engine;
  EXPECT_EQ(load_source(R"({"provider": "openai", "model": ""} x)", kJson),
            "invalid prompt field model: must be a nonempty provider model id");
  EXPECT_EQ(load_source(R"({"provider": "openai", "model": "m", "system": "${a-b}"} x)", kJson),
            "[TOLM_PROMPT_400_INVALID_VARIABLE_NAME] invalid variable name: a-b");
  auto r = read_prompt_spec(R"({"provider": "openai", "model": ""} x)", kJson);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().details().as_object().find("source")->as_string(), "trailing characters at line 1 column 37");
}

}  // namespace prompt_spec_loader_test
}  // namespace tolm::prompt
