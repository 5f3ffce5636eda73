#include "tolm/prompt/authored.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "prompt_test_support.h"
#include "tolm/codec/yaml_codec.h"

namespace tolm::prompt {
namespace prompt_authored_test {

using testing::held_error;
using testing::value_error;
using testing::value_of;

constexpr const char* kAuthoredKeys =
    "one of `provider`, `model`, `format`, `body`, `system`, `messages`, `settings`, `response_format`";
constexpr const char* kSettingsKeys =
    "one of `temperature`, `top_p`, `max_output_tokens`, `top_k`, `stop_sequences`, `seed`, "
    "`presence_penalty`, `frequency_penalty`";

struct Case {
  std::string json;
  std::string error;
};

TEST(ProviderName, ParsesBuiltInsAndCustomNames) {
  struct NameCase {
    const char* text;
    const char* wire;   // the parsed name's text form, or nothing
    const char* error;  // the refusal, or nothing
  };
  const NameCase cases[] = {
      {"openai", "openai", nullptr},
      {"anthropic", "anthropic", nullptr},
      {"google", "google", nullptr},
      {"vertex", "vertex", nullptr},
      {"vyx", "vyx", nullptr},
      {"mock", "mock", nullptr},
      {"my-llm_2", "my-llm_2", nullptr},
      {"9lives", "9lives", nullptr},
      {"gemini2", "gemini2", nullptr},
      {"pre-gemini", "pre-gemini", nullptr},
      {"gemini", nullptr,
       "provider `gemini` is the gateway's built-in id; a Gemini Prompt names provider `google`"},
      {"OpenAI", nullptr, "provider `OpenAI` must be a built-in or a lowercase registered name"},
      {"", nullptr, "provider `` must be a built-in or a lowercase registered name"},
      {"-x", nullptr, "provider `-x` must be a built-in or a lowercase registered name"},
      {"_x", nullptr, "provider `_x` must be a built-in or a lowercase registered name"},
      {"vyx ", nullptr, "provider `vyx ` must be a built-in or a lowercase registered name"},
      {"a.b", nullptr, "provider `a.b` must be a built-in or a lowercase registered name"},
  };
  for (const NameCase& c : cases) {
    auto p = parse_provider_name(c.text);
    if (c.wire) {
      ASSERT_TRUE(p) << c.text;
      EXPECT_EQ(provider_wire_name(*p), c.wire);
    } else {
      ASSERT_FALSE(p) << c.text;
      EXPECT_EQ(p.error().message(), c.error);
    }
  }
  EXPECT_EQ(parse_provider_name("openai")->kind(), ProviderName::Kind::OpenAi);
  EXPECT_EQ(parse_provider_name("mock")->kind(), ProviderName::Kind::Custom);
  EXPECT_TRUE(parse_provider_name(std::string(400, 'a')));
  EXPECT_EQ(provider_debug_name(ProviderName::open_ai()), "OpenAi");
  EXPECT_EQ(provider_debug_name(ProviderName::vyx()), "Vyx");
  EXPECT_EQ(provider_debug_name(ProviderName::custom("acme")), "Custom(\"acme\")");
}

TEST(AuthoredPrompt, MinimalRecordReadsInBothForms) {
  auto a = value_of<AuthoredPrompt>(R"({"provider": "openai", "model": "m"})");
  EXPECT_EQ(a.provider, ProviderName::open_ai());
  EXPECT_EQ(a.model, "m");
  EXPECT_FALSE(a.format || a.body || a.system || a.messages || a.settings || a.response_format);
  EXPECT_EQ(value_of<AuthoredPrompt>(R"(["openai", "m"])"), a);
  // Null reads like an absent key for every optional field.
  EXPECT_EQ(value_of<AuthoredPrompt>(
                R"({"provider": "openai", "model": "m", "format": null, "body": null, "system": null,
                    "messages": null, "settings": null, "response_format": null})"),
            a);
}

TEST(AuthoredPrompt, ReadsEveryField) {
  auto a = value_of<AuthoredPrompt>(R"({
      "provider": "my-llm_2", "model": "m", "format": {"responses": null},
      "body": {"z": 1, "a": [1.5, {"k": null}]}, "system": "", "messages": [],
      "settings": {"temperature": 1, "seed": -5, "stop_sequences": [], "top_k": 4294967295},
      "response_format": {}})");
  EXPECT_EQ(a.provider, ProviderName::custom("my-llm_2"));
  EXPECT_EQ(a.format, PromptFormat::Responses);
  ASSERT_TRUE(a.body);
  EXPECT_EQ(a.body->members().front().key, "z");  // input order kept
  EXPECT_EQ(a.system, "");
  ASSERT_TRUE(a.messages);
  EXPECT_TRUE(a.messages->empty());
  ASSERT_TRUE(a.settings);
  EXPECT_EQ(a.settings->temperature, 1.0);
  EXPECT_EQ(a.settings->seed, -5);
  EXPECT_EQ(a.settings->top_k, 4294967295u);
  ASSERT_TRUE(a.settings->stop_sequences);
  EXPECT_TRUE(a.settings->stop_sequences->empty());
  ASSERT_TRUE(a.response_format);
  EXPECT_TRUE(a.response_format->empty());
  // Empty settings are present settings with nothing set.
  auto empty = value_of<AuthoredPrompt>(R"({"provider": "openai", "model": "m", "settings": {}})");
  EXPECT_EQ(empty.settings, PortableSettings{});
  EXPECT_EQ(value_of<PortableSettings>("[0.2]").temperature, 0.2);
}

TEST(AuthoredPrompt, Refusals) {
  const std::string head = R"({"provider": "openai", "model": "m", )";
  const Case cases[] = {
      {"7", "invalid type: integer `7`, expected struct AuthoredPrompt"},
      {"{}", "missing field `provider`"},
      {R"({"provider": "openai"})", "missing field `model`"},
      {R"({"model": 1, "provider": "gemini"})", "invalid type: integer `1`, expected a string"},
      {R"({"provider": null, "model": "m"})", "invalid type: null, expected a string"},
      {R"({"provider": "openai", "model": null})", "invalid type: null, expected a string"},
      {R"({"provider": "gemini", "model": "m"})",
       "provider `gemini` is the gateway's built-in id; a Gemini Prompt names provider `google`"},
      {R"({"provider": "OpenAI", "model": "m"})",
       "provider `OpenAI` must be a built-in or a lowercase registered name"},
      {head + R"("stream": true})", std::string("unknown field `stream`, expected ") + kAuthoredKeys},
      {head + R"("temperature": 1})", std::string("unknown field `temperature`, expected ") + kAuthoredKeys},
      {head + R"("format": "chat"})",
       "unknown variant `chat`, expected one of `chat_completion`, `responses`, `messages`, "
       "`generate_content`, `system_one`"},
      {head + R"("format": {"responses": 1}})", "invalid type: integer `1`, expected unit"},
      {head + R"("format": {}})", "invalid value: map, expected map with a single key"},
      {head + R"("format": 0})", "invalid type: integer `0`, expected string or map"},
      {head + R"("body": "{}"})", "invalid type: string \"{}\", expected a map"},
      {head + R"("body": []})", "invalid type: sequence, expected a map"},
      {head + R"("response_format": true})", "invalid type: boolean `true`, expected a map"},
      {head + R"("system": ["a"]})", "invalid type: sequence, expected a string"},
      {head + R"("system": 5})", "invalid type: integer `5`, expected a string"},
      {head + R"("messages": {}})", "invalid type: map, expected a sequence"},
      {head + R"("messages": [{"role": "system", "content": "x"}]})",
       "unknown variant `system`, expected `user` or `assistant`"},
      {head + R"("settings": {"stop": ["x"]}})", std::string("unknown field `stop`, expected ") + kSettingsKeys},
      {head + R"("settings": 1})", "invalid type: integer `1`, expected struct PortableSettings"},
      {head + R"("settings": {"temperature": "0.5"}})", "invalid type: string \"0.5\", expected f64"},
      {head + R"("settings": {"max_output_tokens": 4294967296}})",
       "invalid value: integer `4294967296`, expected u32"},
      {head + R"("settings": {"top_k": -1}})", "invalid value: integer `-1`, expected u32"},
      {head + R"("settings": {"max_output_tokens": 8.0}})", "invalid type: floating point `8.0`, expected u32"},
      {head + R"("settings": {"seed": 9223372036854775808}})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {head + R"("settings": {"seed": 1.0}})", "invalid type: floating point `1.0`, expected i64"},
      {head + R"("settings": {"stop_sequences": "x"}})", "invalid type: string \"x\", expected a sequence"},
      {head + R"("settings": {"stop_sequences": [1]}})", "invalid type: integer `1`, expected a string"},
      {head + R"("settings": [1, 2, 3, 4, [], 6, 7, 8, 9]})", "invalid length 9, expected fewer elements in array"},
      {"[]", "invalid length 0, expected struct AuthoredPrompt with 8 elements"},
      {R"(["openai"])", "invalid length 1, expected struct AuthoredPrompt with 8 elements"},
      {R"(["openai", "m", null, null, null, null, null, null, 9])",
       "invalid length 9, expected fewer elements in array"},
  };
  for (const Case& c : cases) EXPECT_EQ(value_error<AuthoredPrompt>(c.json), c.error) << c.json;
  EXPECT_EQ(held_error<AuthoredPrompt>(R"(["openai", "m", null, null, null, null, null, null, 9])"),
            "invalid length 9, expected 8 elements in sequence");
}

TEST(AuthoredPrompt, NonFiniteNumbersInFreeObjectsReadAsNull) {
  // Only YAML can spell them.
  auto a = codec::decode_yaml<AuthoredPrompt>(
      "provider: openai\nmodel: m\nformat: chat_completion\n"
      "body: {t: .nan, n: [-.inf, 1.5], o: {x: .inf}}\n");
  ASSERT_TRUE(a) << a.error().to_string();
  const auto& body = *a->body;
  EXPECT_TRUE(body.find("t")->is_null());
  EXPECT_TRUE(body.find("n")->as_array()[0].is_null());
  EXPECT_EQ(body.find("n")->as_array()[1].as_float(), 1.5);
  EXPECT_TRUE(body.find("o")->get("x")->is_null());
}

TEST(AuthoredPrompt, WritesDeclarationOrderAndLeavesAbsentOut) {
  auto a = value_of<AuthoredPrompt>(R"({"settings": {"seed": 7}, "model": "m", "provider": "vyx"})");
  EXPECT_EQ(*codec::encode_json(a), R"({"provider":"vyx","model":"m","settings":{"seed":7}})");
  auto full = value_of<AuthoredPrompt>(R"({
      "provider": "acme", "model": "m", "format": "system_one", "body": {"b": [1, "x"], "a": null},
      "system": "s", "messages": [["user", [{"type": "text", "text": "t"}]]],
      "settings": {"frequency_penalty": 0.5, "temperature": 0.25, "stop_sequences": ["x"]},
      "response_format": {"type": "object"}})");
  auto json = codec::encode_json(full);
  ASSERT_TRUE(json);
  EXPECT_EQ(*json,
            R"({"provider":"acme","model":"m","format":"system_one","body":{"b":[1,"x"],"a":null},)"
            R"("system":"s","messages":[{"role":"user","content":[{"type":"text","text":"t"}]}],)"
            R"("settings":{"temperature":0.25,"stop_sequences":["x"],"frequency_penalty":0.5},)"
            R"("response_format":{"type":"object"}})");
  EXPECT_EQ(value_of<AuthoredPrompt>(*json), full);
  auto yaml = codec::encode_yaml(full);
  ASSERT_TRUE(yaml);
  auto back = codec::decode_yaml<AuthoredPrompt>(*yaml);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, full);
}

}  // namespace prompt_authored_test
}  // namespace tolm::prompt
