#include "tolm/prompt/compile.h"

#include <gtest/gtest.h>

#include "prompt_test_support.h"
#include "tolm/codec/sink.h"

namespace tolm::prompt {
namespace {

using testing::TestEngine;
using testing::TestPrompt;
using testing::ScopedEngine;

Prompt compiled(std::string_view authored_json) {
  auto p = validate_prompt(testing::value_of<AuthoredPrompt>(authored_json));
  EXPECT_TRUE(p) << authored_json;
  return std::move(*p);
}

Prompt with_names(std::vector<std::string> vars, std::vector<std::string> media) {
  auto impl = std::make_unique<TestPrompt>();
  impl->authored = AuthoredPrompt{};
  impl->vars = std::move(vars);
  impl->media = std::move(media);
  return Prompt(std::move(impl));
}

TEST(PromptVariableName, Rule) {
  for (const char* ok : {"user_name", "Image1", "_x", "x9", "_", "A"}) {
    EXPECT_TRUE(is_prompt_variable_name(ok)) << ok;
  }
  for (const char* bad : {"", "9x", "user-name", "a.b", "a b", "a:b", "\xc3\xa9t\xc3\xa9", "x\xc3\xa9"}) {
    EXPECT_FALSE(is_prompt_variable_name(bad)) << bad;
  }
}

TEST(PromptVariableNames, FirstBadNameTextVariablesFirst) {
  EXPECT_TRUE(check_prompt_variable_names(with_names({"user_name"}, {"Image1"})));
  struct Case {
    std::vector<std::string> vars, media;
    const char* name;
  };
  const Case cases[] = {
      {{"ok", "9x"}, {"a.b"}, "9x"},
      {{"a-b", "c.d"}, {}, "a-b"},
      {{"ok"}, {"", "x"}, ""},
  };
  for (const Case& c : cases) {
    auto r = check_prompt_variable_names(with_names(c.vars, c.media));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code(), "TOLM_PROMPT_400_INVALID_VARIABLE_NAME");
    EXPECT_EQ(r.error().message(), std::string("invalid variable name: ") + c.name);
    EXPECT_EQ(codec::to_json(r.error().details()), codec::to_json(codec::Value(codec::Object{{"name", c.name}})));
  }
}

TEST(CompileAuthoredPrompt, UnchangedPromptCompilesToItself) {
  TestEngine engine;
  ScopedEngine installed(engine);
  Prompt p = compiled(R"({"provider": "openai", "model": "m", "system": "Hi ${name}"})");
  int before = engine.calls;
  auto fresh = compile_authored_prompt(p);
  ASSERT_TRUE(fresh) << fresh.error().to_text();
  EXPECT_EQ(*fresh, p);
  EXPECT_EQ(engine.calls, before + 1);
}

TEST(CompileAuthoredPrompt, ReplacedNativeRequestCompilesFromTheRebuiltRecord) {
  TestEngine engine;
  ScopedEngine installed(engine);
  Prompt p = compiled(R"({"provider": "openai", "model": "m", "system": "portable"})");
  auto rebuilt = testing::value_of<AuthoredPrompt>(
      R"({"provider": "openai", "model": "m2", "format": "chat_completion", "body": {"messages": []}})");
  testing::test_impl(p).rebuilt = rebuilt;
  auto fresh = compile_authored_prompt(p);
  ASSERT_TRUE(fresh) << fresh.error().to_text();
  EXPECT_EQ(*authored_prompt_json(*fresh), rebuilt);
  EXPECT_FALSE(authored_prompt_json(*fresh)->system);
}

TEST(CompileAuthoredPrompt, FailuresInOrder) {
  TestEngine engine;
  ScopedEngine installed(engine);
  // The engine refuses the rebuilt record: its error wins over any bad name.
  Prompt refused = compiled(R"({"provider": "openai", "model": "m", "system": "${9x}"})");
  testing::test_impl(refused).rebuilt = testing::value_of<AuthoredPrompt>(R"({"provider": "openai", "model": ""})");
  auto r1 = compile_authored_prompt(refused);
  ASSERT_FALSE(r1);
  EXPECT_EQ(r1.error().code(), "TOLM_PROMPT_400_INVALID");
  EXPECT_EQ(r1.error().message(), "invalid prompt field model: must be a nonempty provider model id");
  // A prompt that validates but declares a bad name.
  auto r2 = compile_authored_prompt(compiled(R"({"provider": "openai", "model": "m", "system": "${9x}"})"));
  ASSERT_FALSE(r2);
  EXPECT_EQ(r2.error().code(), "TOLM_PROMPT_400_INVALID_VARIABLE_NAME");
  // No authored record can be had.
  Prompt broken = compiled(R"({"provider": "openai", "model": "m"})");
  testing::test_impl(broken).authored_failure = PromptError::native_serialize("bad number");
  auto r3 = compile_authored_prompt(broken);
  ASSERT_FALSE(r3);
  EXPECT_EQ(r3.error().code(), "TOLM_SPEC_500_INTERNAL");
  EXPECT_EQ(r3.error().message(), "native request serialize failed: bad number");
}

TEST(PromptCardFormat, FromExtension) {
  struct Case {
    std::optional<std::string_view> extension;
    std::optional<PromptCardFormat> format;
    const char* message;  // when refused
    const char* details;
  };
  const Case cases[] = {
      {"json", PromptCardFormat::Json, nullptr, nullptr},
      {"JSON", PromptCardFormat::Json, nullptr, nullptr},
      {"Json", PromptCardFormat::Json, nullptr, nullptr},
      {"yaml", PromptCardFormat::Yaml, nullptr, nullptr},
      {"YML", PromptCardFormat::Yaml, nullptr, nullptr},
      {"jsonl", std::nullopt, "prompt card loader extension is unsupported: Some(\"jsonl\")", R"({"extension":"jsonl"})"},
      {"TXT", std::nullopt, "prompt card loader extension is unsupported: Some(\"txt\")", R"({"extension":"txt"})"},
      {std::nullopt, std::nullopt, "prompt card loader extension is unsupported: None", R"({"extension":null})"},
  };
  for (const Case& c : cases) {
    auto r = prompt_card_format_from_extension(c.extension);
    if (c.format) {
      ASSERT_TRUE(r);
      EXPECT_EQ(*r, *c.format);
      continue;
    }
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code(), "TOLM_PROMPT_400_LOADER_BAD_EXTENSION");
    EXPECT_EQ(r.error().message(), c.message);
    EXPECT_EQ(codec::to_json(r.error().details()), c.details);
  }
}

TEST(PromptCardFormat, FileExtension) {
  EXPECT_EQ(prompt_file_extension("cards/p.prompt.yaml"), "yaml");
  EXPECT_EQ(prompt_file_extension("dir.d/README"), std::nullopt);
  EXPECT_EQ(prompt_file_extension(".json"), std::nullopt);
  EXPECT_EQ(prompt_file_extension("p"), std::nullopt);
}

}  // namespace
}  // namespace tolm::prompt
