// YAML readers of portable prompt content, the request format, free JSON objects and the
// numeric settings, seen through a prompt spec document as a caller sees them.
#include "tolm/prompt/yaml_content.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "prompt_test_support.h"
#include "tolm/codec/entry.h"
#include "tolm/prompt/spec_loader.h"

namespace tolm::prompt {
namespace prompt_yaml_content_test {

constexpr std::string_view kHead = "provider: openai\nmodel: m\n";
constexpr std::string_view kMismatch = "data did not match any variant of untagged enum PortableContent";
constexpr std::string_view kEnumInput = "untagged and internally tagged enums do not support enum input";

// The record read from a YAML document, or the "source" text of its failure.
struct Read {
  std::optional<AuthoredPrompt> prompt;
  std::string source;
};

Read read_yaml(std::string_view text) {
  auto r = read_prompt_spec(text, PromptSpecFormat::Yaml);
  if (r) return {std::move(*r), "ok"};
  return {std::nullopt, r.error().details().as_object().find("source")->as_string()};
}

std::string source_of(std::string_view text) { return read_yaml(text).source; }

std::vector<PortableMessage> messages_of_json(std::string_view json) {
  auto m = codec::decode_json<std::vector<PortableMessage>>(json);
  EXPECT_TRUE(m) << json << ": " << (m ? "" : m.error().to_string());
  return m ? *m : std::vector<PortableMessage>{};
}

struct Case {
  std::string yaml;      // the lines after "messages:" (or the whole tail of the document)
  std::string expected;  // JSON of the messages, or the failure's text
};

TEST(YamlPromptContent, MessagesReadAsTheirJsonForm) {
  const std::vector<Case> cases = {
      {"- role: user\n  content: Hello\n", R"([{"role": "user", "content": "Hello"}])"},
      {"- role: 'user'\n  content: 'Hello'\n", R"([{"role": "user", "content": "Hello"}])"},
      {"- role: !user\n  content: !!str 42\n", R"([{"role": "user", "content": "42"}])"},
      {"- role: !assistant ~\n  content: ''\n", R"([{"role": "assistant", "content": ""}])"},
      {"- content: x\n  role: user\n", R"([{"role": "user", "content": "x"}])"},
      {"- !msg {role: user, content: x}\n", R"([{"role": "user", "content": "x"}])"},
      {"- role: user\n  content: []\n", R"([{"role": "user", "content": []}])"},
      {"- role: user\n  content: [{type: text, text: Hi}]\n",
       R"([{"role": "user", "content": [{"type": "text", "text": "Hi"}]}])"},
      {"- role: user\n  content: [[text, Hi]]\n", R"([{"role": "user", "content": [{"type": "text", "text": "Hi"}]}])"},
      {"- role: user\n  content: [{type: 0, text: Hi}]\n",
       R"([{"role": "user", "content": [{"type": "text", "text": "Hi"}]}])"},
      {"- role: user\n  content: [{text: Hi, type: text}]\n",
       R"([{"role": "user", "content": [{"type": "text", "text": "Hi"}]}])"},
      {"- role: user\n  content:\n  - {type: image, source: '${media:cat}'}\n  - {type: 2, source: {type: url, url: u, detail: high}}\n",
       R"([{"role": "user", "content": [{"type": "image", "source": "${media:cat}"},
                                        {"type": "document", "source": {"type": "url", "url": "u"}}]}])"},
      {"- role: user\n  content:\n  - type: image\n    source: {type: file, uri: f}\n"
       "  - type: image\n    source: {type: file, uri: f, mime_type: ~}\n"
       "  - type: image\n    source: [base64, image/png, AA==]\n",
       R"([{"role": "user", "content": [{"type": "image", "source": {"type": "file", "uri": "f"}},
                                        {"type": "image", "source": {"type": "file", "uri": "f"}},
                                        {"type": "image", "source": {"type": "base64", "mime_type": "image/png", "data": "AA=="}}]}])"},
      // Fields named by their position; a media source passes over positions past its fields.
      {"- role: user\n  content: [{type: text, 0: Hi}, {0: x, type: text}]\n",
       R"([{"role": "user", "content": [{"type": "text", "text": "Hi"}, {"type": "text", "text": "x"}]}])"},
      {"- role: user\n  content: [{type: image, 0: {type: url, 0: u, 1: image/png, 5: x}}]\n",
       R"([{"role": "user", "content": [{"type": "image", "source": {"type": "url", "url": "u", "mime_type": "image/png"}}]}])"},
      {"- &m {role: user, content: x}\n- *m\n",
       R"([{"role": "user", "content": "x"}, {"role": "user", "content": "x"}])"},
  };
  for (const auto& c : cases) {
    Read r = read_yaml(std::string(kHead) + "messages:\n" + c.yaml);
    ASSERT_TRUE(r.prompt) << c.yaml << ": " << r.source;
    EXPECT_EQ(r.prompt->messages, messages_of_json(c.expected)) << c.yaml;
  }
  // An empty plain scalar with a tag is an empty list.
  EXPECT_EQ(read_yaml(std::string(kHead) + "messages: !!str\n").prompt->messages, std::vector<PortableMessage>{});
}

TEST(YamlPromptContent, MessageRefusals) {
  const std::string m = std::string(kHead) + "messages:\n";
  const std::vector<Case> cases = {
      {std::string(kHead) + "messages: {a: 1}\n", "messages: invalid type: map, expected a sequence at line 3 column 11"},
      {std::string(kHead) + "messages: x\n", "messages: invalid type: string \"x\", expected a sequence at line 3 column 11"},
      {m + "- [user, x]\n", "messages[0]: invalid type: sequence, expected struct PortableMessage at line 4 column 3"},
      {m + "- 7\n", "messages[0]: invalid type: integer `7`, expected struct PortableMessage at line 4 column 3"},
      {m + "- role: user\n  content: x\n  name: n\n",
       "messages[0]: unknown field `name`, expected `role` or `content` at line 6 column 3"},
      {m + "- content: x\n", "messages[0]: missing field `role` at line 4 column 3"},
      {m + "- role: user\n", "messages[0]: missing field `content` at line 4 column 3"},
      {m + "- role: user\n  content: x\n-\n", "messages[1]: missing field `role` at line 6 column 2"},
      {m + "- role: user\n  role: user\n  content: x\n", "messages[0]: duplicate field `role` at line 4 column 3"},
      {m + "- {[role]: user}\n", "messages[0]: invalid type: sequence, expected field identifier at line 4 column 4"},
      {m + "- {{role: 1}: user}\n", "messages[0]: invalid type: map, expected field identifier at line 4 column 4"},
      // Roles.
      {m + "- role: system\n  content: x\n",
       "messages[0].role: unknown variant `system`, expected `user` or `assistant` at line 4 column 9"},
      {m + "- role: User\n  content: x\n",
       "messages[0].role: unknown variant `User`, expected `user` or `assistant` at line 4 column 9"},
      {m + "- role: ''\n  content: x\n",
       "messages[0].role: unknown variant ``, expected `user` or `assistant` at line 4 column 9"},
      {m + "- role: !system\n  content: x\n",
       "messages[0].role: unknown variant `system`, expected `user` or `assistant` at line 4 column 9"},
      {m + "- role: !user x\n  content: x\n",
       "messages[0].role: invalid value: string \"x\", expected null at line 4 column 9"},
      {m + "- role: !user 'null'\n  content: x\n",
       "messages[0].role: invalid value: string \"null\", expected null at line 4 column 9"},
      {m + "- role: !user [a]\n  content: x\n",
       "messages[0].role: invalid type: sequence, expected unit at line 4 column 9"},
      {m + "- role: [user]\n  content: x\n",
       "messages[0].role: invalid type: sequence, expected a YAML tag starting with '!' at line 4 column 9"},
      {m + "- role: {user: ~}\n  content: x\n",
       "messages[0].role: invalid type: map, expected a YAML tag starting with '!' at line 4 column 9"},
  };
  for (const auto& c : cases) EXPECT_EQ(source_of(c.yaml), c.expected) << c.yaml;
}

TEST(YamlPromptContent, ContentThatFitsNoForm) {
  // Every fault inside the content surfaces as the union's message, at the message.
  const std::string mismatch = "messages[0]: " + std::string(kMismatch) + " at line 4 column 3";
  const std::vector<std::string> contents = {
      "42", "true", "~", "", "null", "1.5", "{type: text, text: Hi}",
      "[{type: text, text: Hi, caption: c}]",
      "[{type: video, text: Hi}]",
      "[{type: 3, text: Hi}]",
      "[{type: [text], text: Hi}]",
      "[{text: Hi}]",
      "[{type: text, type: text, text: Hi}]",
      "[{type: text, text: Hi, text: Ho}]",
      "[{type: text, text: Hi, 0: Ho}]",
      "[{type: text, 1: Hi}]",
      "[{type: text, -1: Hi}]",
      "[{type: text, ~: Hi}]",
      "[{type: text, text: 5}]",
      "[[]]",
      "[[text]]",
      "[[text, Hi, extra]]",
      "[{type: image}]",
      "[{type: image, source: 5}]",
      "[{type: image, source: {type: base64, data: AA==}}]",
      "[{type: image, source: {type: url}}]",
      "[{type: image, source: {type: ftp, url: u}}]",
      "[{type: image, source: {type: url, url: u, true: x}}]",
      "[{type: image, source: {url: u}}]",
      "[{type: text, text: Hi}, 7]",
  };
  for (const auto& content : contents) {
    std::string text = std::string(kHead) + "messages:\n- role: user\n  content: " + content + "\n";
    EXPECT_EQ(source_of(text), mismatch) << content;
  }
}

TEST(YamlPromptContent, ContentRefusedBeforeAnyFormIsTried) {
  const std::string m = std::string(kHead) + "messages:\n- role: user\n  content: ";
  const std::vector<Case> cases = {
      {m + "!blocks [{type: text, text: Hi}]\n", "messages[0].content: " + std::string(kEnumInput) + " at line 5 column 12"},
      {m + "[{type: text, text: !t Hi}]\n", "messages[0].content[0].text: " + std::string(kEnumInput) + " at line 5 column 32"},
      {m + "!x Hello\n", "messages[0].content: " + std::string(kEnumInput) + " at line 5 column 12"},
      {m + "340282366920938463463374607431768211455\n",
       "messages[0].content: invalid type: integer `340282366920938463463374607431768211455` as u128, "
       "expected any value at line 5 column 12"},
      {m + "-18446744073709551617\n",
       "messages[0].content: invalid type: integer `-18446744073709551617` as i128, expected any value at line 5 column 12"},
      {m + "!!int x\n", "messages[0].content: invalid value: string \"x\", expected an integer at line 5 column 12"},
      {m + "!!float x\n", "messages[0].content: invalid value: string \"x\", expected a float at line 5 column 12"},
      {m + "!!bool yes\n", "messages[0].content: invalid value: string \"yes\", expected a boolean at line 5 column 12"},
      {m + "[!!null x]\n", "messages[0].content[0]: invalid value: string \"x\", expected null at line 5 column 13"},
  };
  for (const auto& c : cases) EXPECT_EQ(source_of(c.yaml), c.expected) << c.yaml;
}

TEST(YamlPromptContent, FormatAndJsonObjects) {
  auto format_of = [](std::string_view value) {
    return read_yaml(std::string(kHead) + "format: " + std::string(value) + "\n").prompt->format;
  };
  EXPECT_EQ(format_of("responses"), PromptFormat::Responses);
  EXPECT_EQ(format_of("!responses"), PromptFormat::Responses);
  EXPECT_EQ(format_of("\"system_one\""), PromptFormat::SystemOne);
  EXPECT_EQ(format_of("!generate_content ~"), PromptFormat::GenerateContent);
  EXPECT_EQ(format_of(""), std::nullopt);
  EXPECT_EQ(format_of("null"), std::nullopt);

  auto body_of = [](std::string_view value) {
    Read r = read_yaml(std::string(kHead) + "body: " + std::string(value) + "\n");
    EXPECT_TRUE(r.prompt) << value << ": " << r.source;
    return r.prompt ? *codec::encode_json(codec::Value(*r.prompt->body)) : r.source;
  };
  EXPECT_EQ(body_of("{b: 1, a: 2, b: 3}"), R"({"b":3,"a":2})");
  EXPECT_EQ(body_of("{a: .nan, b: -.inf, c: [1, -2, 1.5, yes, 'x', ~, true]}"),
            R"({"a":null,"b":null,"c":[1,-2,1.5,"yes","x",null,true]})");
  EXPECT_EQ(body_of("{1: x, ~: y, 'q': {z: 0x10}}"), R"({"1":"x","~":"y","q":{"z":16}})");
  EXPECT_EQ(body_of("!!map"), "{}");
  EXPECT_EQ(body_of("!native {k: v}"), R"({"k":"v"})");
  EXPECT_EQ(read_yaml(std::string(kHead) + "response_format: {type: object}\n").prompt->response_format,
            (codec::Object{{"type", codec::Value("object")}}));

  const std::vector<Case> refusals = {
      {"format: chat\n",
       "format: unknown variant `chat`, expected one of `chat_completion`, `responses`, `messages`, "
       "`generate_content`, `system_one` at line 3 column 9"},
      {"format: !responses x\n", "format: invalid value: string \"x\", expected null at line 3 column 9"},
      {"format: !responses {}\n", "format: invalid type: map, expected unit at line 3 column 9"},
      {"format: [responses]\n", "format: invalid type: sequence, expected a YAML tag starting with '!' at line 3 column 9"},
      {"body: x\n", "body: invalid type: string \"x\", expected a map at line 3 column 7"},
      {"body: 5\n", "body: invalid type: integer `5`, expected a map at line 3 column 7"},
      {"body: {a: !t 1}\n", "body.a: invalid type: enum, expected any valid JSON value at line 3 column 11"},
      {"body: {a: [1, 18446744073709551616]}\n", "body.a[1]: JSON number out of range at line 3 column 15"},
      {"body: {a: !!int b}\n", "body.a: invalid value: string \"b\", expected an integer at line 3 column 11"},
      {"body: {[a]: 1}\n", "body: invalid type: sequence, expected a string key at line 3 column 8"},
      {"response_format: [x]\n", "response_format: invalid type: sequence, expected a map at line 3 column 18"},
  };
  for (const auto& c : refusals) EXPECT_EQ(source_of(std::string(kHead) + c.yaml), c.expected) << c.yaml;
}

TEST(YamlPromptContent, NumericSettings) {
  auto settings_of = [](std::string_view lines) {
    Read r = read_yaml(std::string(kHead) + "settings:\n" + std::string(lines));
    EXPECT_TRUE(r.prompt) << lines << ": " << r.source;
    return r.prompt ? *r.prompt->settings : PortableSettings{};
  };
  EXPECT_EQ(settings_of("  top_k: 0x10\n").top_k, 16u);
  EXPECT_EQ(settings_of("  top_k: 0o17\n").top_k, 15u);
  EXPECT_EQ(settings_of("  top_k: 0b101\n").top_k, 5u);
  EXPECT_EQ(settings_of("  top_k: +5\n").top_k, 5u);
  EXPECT_EQ(settings_of("  top_k: !!str 5\n").top_k, 5u);
  EXPECT_EQ(settings_of("  top_k: !!int |-\n    5\n").top_k, 5u);
  EXPECT_EQ(settings_of("  max_output_tokens: 4294967295\n").max_output_tokens, 4294967295u);
  EXPECT_EQ(settings_of("  seed: +5\n").seed, 5);
  EXPECT_EQ(settings_of("  seed: -0x10\n").seed, -16);
  EXPECT_EQ(settings_of("  seed: -9223372036854775808\n").seed, INT64_MIN);
  EXPECT_EQ(settings_of("  seed: 9223372036854775807\n").seed, INT64_MAX);
  EXPECT_EQ(settings_of("  temperature: 1\n").temperature, 1.0);
  EXPECT_EQ(settings_of("  temperature: 007\n").temperature, 7.0);
  EXPECT_EQ(settings_of("  temperature: -0.5e1\n").temperature, -5.0);
  EXPECT_EQ(settings_of("  temperature: !!float |-\n    2.5\n").temperature, 2.5);
  EXPECT_EQ(settings_of("  top_p: .inf\n").top_p, INFINITY);
  EXPECT_EQ(settings_of("  presence_penalty: -.Inf\n").presence_penalty, -INFINITY);
  EXPECT_TRUE(std::isnan(*settings_of("  frequency_penalty: .NaN\n").frequency_penalty));
  EXPECT_EQ(settings_of("  seed: ~\n  top_k:\n  temperature: !!null null\n"), PortableSettings{});
  EXPECT_EQ(settings_of("  stop_sequences: [1, true, ~, 'x']\n").stop_sequences,
            (std::vector<std::string>{"1", "true", "~", "x"}));
  EXPECT_EQ(read_yaml(std::string(kHead) + "settings:\n").prompt->settings, std::nullopt);
  EXPECT_EQ(read_yaml(std::string(kHead) + "settings: !s\n").prompt->settings, PortableSettings{});

  const std::vector<Case> refusals = {
      {"  top_k: -1\n", "settings.top_k: invalid type: integer `-1`, expected u32 at line 4 column 10"},
      {"  top_k: -0\n", "settings.top_k: invalid type: integer `0`, expected u32 at line 4 column 10"},
      {"  top_k: 4294967296\n", "settings.top_k: invalid value: integer `4294967296`, expected u32 at line 4 column 10"},
      {"  top_k: '5'\n", "settings.top_k: invalid type: string \"5\", expected u32 at line 4 column 10"},
      {"  top_k: 007\n", "settings.top_k: invalid type: string \"007\", expected u32 at line 4 column 10"},
      {"  top_k: 1.0\n", "settings.top_k: invalid type: floating point `1.0`, expected u32 at line 4 column 10"},
      {"  top_k: >-\n    5\n", "settings.top_k: invalid type: string \"5\", expected u32 at line 4 column 10"},
      {"  top_k: |-\n    5\n", "settings.top_k: invalid type: string \"5\", expected u32 at line 4 column 10"},
      {"  max_output_tokens: [1]\n",
       "settings.max_output_tokens: invalid type: sequence, expected u32 at line 4 column 22"},
      {"  seed: ++5\n", "settings.seed: invalid type: string \"++5\", expected i64 at line 4 column 9"},
      {"  seed: 9223372036854775808\n",
       "settings.seed: invalid type: integer `9223372036854775808`, expected i64 at line 4 column 9"},
      {"  seed: true\n", "settings.seed: invalid type: boolean `true`, expected i64 at line 4 column 9"},
      {"  temperature: 0x10\n", "settings.temperature: invalid type: integer `16`, expected f64 at line 4 column 16"},
      {"  temperature: inf\n", "settings.temperature: invalid type: string \"inf\", expected f64 at line 4 column 16"},
      {"  temperature: '0.5'\n", "settings.temperature: invalid type: string \"0.5\", expected f64 at line 4 column 16"},
      {"  temperature: {a: 1}\n", "settings.temperature: invalid type: map, expected f64 at line 4 column 16"},
      {"  temperature: !!null x\n", "settings.temperature: invalid value: string \"x\", expected null at line 4 column 16"},
      {"  top_k: 1\n  top_k: 2\n", "settings: duplicate field `top_k` at line 4 column 3"},
  };
  for (const auto& c : refusals) {
    EXPECT_EQ(source_of(std::string(kHead) + "settings:\n" + c.yaml), c.expected) << c.yaml;
  }
}

TEST(YamlPromptContent, ReadersTakeANodeAndItsPath) {
  auto doc = codec::yaml::parse_document("- role: assistant\n  content: [[text, x]]\n- {role: 5, content: y}\n");
  ASSERT_TRUE(doc);
  const YamlPath root = YamlPath::root();
  const YamlPath spec = YamlPath::key_of(root, "spec");
  const YamlPath turns = YamlPath::key_of(spec, "turns");
  auto r = read_yaml_messages(*doc, turns);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(),
            "spec.turns[1].role: unknown variant `5`, expected `user` or `assistant` at line 3 column 10");
  EXPECT_EQ(YamlPath::index_of(YamlPath::index_of(root, 2), 0).text(), "[2][0]");
  // A position at the very start of the text is not shown.
  EXPECT_EQ((YamlReadError{"m", "", codec::yaml::Mark{}}).to_string(), "m");
  EXPECT_EQ((YamlReadError{"m", "a", codec::yaml::Mark{2, 3, 9}}).to_string(), "a: m at line 2 column 3");
}

}  // namespace prompt_yaml_content_test
}  // namespace tolm::prompt
