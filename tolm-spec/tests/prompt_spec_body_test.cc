#include "tolm/prompt/spec_body.h"

#include <gtest/gtest.h>

#include "prompt_test_support.h"

namespace tolm::prompt {
namespace prompt_spec_body_test {

struct Case {
  std::string json;
  std::string error;
};

TEST(PromptCardSpec, ReadsValidatesAndTestsNames) {
  testing::TestEngine engine;
  testing::ScopedEngine installed(engine);
  auto ok = read_prompt_card_spec(*codec::parse_json(
      R"({"provider": "openai", "model": "m", "system": "Hi ${user_name}",
          "messages": [{"role": "user", "content": [{"type": "image", "source": "${media:Image1}"}]}]})"));
  ASSERT_TRUE(ok) << ok.error().to_string();
  EXPECT_EQ(ok->variables(), std::vector<std::string>{"user_name"});
  EXPECT_EQ(ok->media_variables(), std::vector<std::string>{"Image1"});

  const Case cases[] = {
      {R"(["openai"])", "invalid length 1, expected struct AuthoredPrompt with 8 elements"},
      {R"({"provider": "openai", "model": ""})", "invalid prompt field model: must be a nonempty provider model id"},
      {R"({"provider": "openai", "model": "m", "body": {}})",
       "invalid prompt field format: native `body` requires a `format`"},
      {R"({"provider": "openai", "model": "m", "system": "${9x} ${bad-media}"})",
       "[TOLM_PROMPT_400_INVALID_VARIABLE_NAME] invalid variable name: 9x"},
      // A text variable is reported before a media placeholder.
      {R"({"provider": "openai", "model": "m", "system": "${media:a.b} ${x-y}"})",
       "[TOLM_PROMPT_400_INVALID_VARIABLE_NAME] invalid variable name: x-y"},
  };
  for (const Case& c : cases) {
    auto r = read_prompt_card_spec(*codec::parse_json(c.json));
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error().to_string(), c.error) << c.json;
  }
  // The buffered reader validates but does not test names.
  auto inline_prompt = read_buffered_authored_prompt(
      *codec::parse_json(R"({"provider": "openai", "model": "m", "system": "${9x}"})"));
  ASSERT_TRUE(inline_prompt);
  EXPECT_EQ(inline_prompt->variables(), std::vector<std::string>{"9x"});
}

TEST(PromptCardSpec, WithoutAnEngineNoPromptIsTakenAsValid) {
  ASSERT_EQ(installed_prompt_engine(), nullptr);
  auto r = read_prompt_card_spec(*codec::parse_json(R"({"provider": "anthropic", "model": "m"})"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(),
            "provider Anthropic does not support operation prompt validation (no prompt engine is "
            "installed)");
}

}  // namespace prompt_spec_body_test
}  // namespace tolm::prompt
