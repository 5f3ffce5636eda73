#include "tolm/source/source_auth.h"

#include <gtest/gtest.h>

#include <string>

#include "card_spec_test_support.h"

namespace tolm::source {
namespace {

using card::testing::expect_round_trip;

codec::ReadResult<SourceAuth> read(std::string_view json) {
  auto v = codec::parse_json(json);
  EXPECT_TRUE(v) << json;
  return read_source_auth(std::move(*v));
}

TEST(SourceAuth, Accepted) {
  struct Case {
    const char* json;
    const char* written;
  };
  const Case cases[] = {
      {R"({"scheme": "none"})", R"({"scheme":"none"})"},
      // Every other key beside "none" is read past and dropped.
      {R"({"env": "X", "other": [1, {"a": 2}], "scheme": "none"})", R"({"scheme":"none"})"},
      {R"({"scheme": "env", "env": ""})", R"({"scheme":"env","env":""})"},
      {R"({"env": "TOKEN", "scheme": "env", "extra": true})", R"({"scheme":"env","env":"TOKEN"})"},
      {R"({"scheme": "basic", "password_env": "PW", "username": "reader"})",
       R"({"scheme":"basic","username":"reader","password_env":"PW"})"},
      {R"({"scheme": "multi_env", "vars": {}})", R"({"scheme":"multi_env","vars":{}})"},
      {R"({"scheme": "multi_env", "vars": {"b": "B_VAR", "a": "A_VAR"}})",
       R"({"scheme":"multi_env","vars":{"a":"A_VAR","b":"B_VAR"}})"},
      {R"({"scheme": "secret_store", "provider": "vault", "name": "db/reader"})",
       R"({"scheme":"secret_store","provider":"vault","name":"db/reader"})"},
      {R"({"scheme": 4, "provider": "p", "name": "n"})",
       R"({"scheme":"secret_store","provider":"p","name":"n"})"},
      {R"({"scheme": 0})", R"({"scheme":"none"})"},
      {R"(["env", "V"])", R"({"scheme":"env","env":"V"})"},
      {R"(["none"])", R"({"scheme":"none"})"},
      {R"(["basic", "u", "P"])", R"({"scheme":"basic","username":"u","password_env":"P"})"},
  };
  for (const auto& c : cases) {
    auto auth = read(c.json);
    ASSERT_TRUE(auth) << c.json << ": " << auth.error().to_string();
    EXPECT_EQ(expect_round_trip(*auth), c.written) << c.json;
  }
  EXPECT_EQ(*read(R"({"scheme": "basic", "username": "u", "password_env": "P"})"),
            SourceAuth(BasicAuth{"u", "P"}));
}

TEST(SourceAuth, Refused) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {"null", "invalid type: null, expected internally tagged enum SourceAuth"},
      {R"("none")", "invalid type: string \"none\", expected internally tagged enum SourceAuth"},
      {"3", "invalid type: integer `3`, expected internally tagged enum SourceAuth"},
      {"[]", "missing field `scheme`"},
      {"{}", "missing field `scheme`"},
      {R"({"scheme": "Env", "env": "X"})",
       "unknown variant `Env`, expected one of `none`, `env`, `basic`, `multi_env`, "
       "`secret_store`"},
      {R"({"scheme": "multi-env"})",
       "unknown variant `multi-env`, expected one of `none`, `env`, `basic`, `multi_env`, "
       "`secret_store`"},
      {R"({"scheme": "secret"})",
       "unknown variant `secret`, expected one of `none`, `env`, `basic`, `multi_env`, "
       "`secret_store`"},
      {R"({"scheme": ""})",
       "unknown variant ``, expected one of `none`, `env`, `basic`, `multi_env`, "
       "`secret_store`"},
      {R"({"scheme": 5})", "invalid value: integer `5`, expected variant index 0 <= i < 5"},
      {R"({"scheme": -1})", "invalid type: integer `-1`, expected variant identifier"},
      {R"({"scheme": true})", "invalid type: boolean `true`, expected variant identifier"},
      {R"({"scheme": null})", "invalid type: null, expected variant identifier"},
      {R"({"scheme": "env"})", "missing field `env`"},
      {R"({"scheme": "env", "env": null})", "invalid type: null, expected a string"},
      {R"({"scheme": "basic"})", "missing field `username`"},
      {R"({"scheme": "basic", "password_env": "P"})", "missing field `username`"},
      {R"({"scheme": "basic", "username": "u"})", "missing field `password_env`"},
      {R"({"scheme": "multi_env"})", "missing field `vars`"},
      {R"({"scheme": "multi_env", "vars": null})", "invalid type: null, expected a map"},
      {R"({"scheme": "multi_env", "vars": {"a": 1}})",
       "invalid type: integer `1`, expected a string"},
      {R"({"scheme": "secret_store", "provider": "vault"})", "missing field `name`"},
      {R"(["basic", "u"])",
       "invalid length 1, expected struct variant SourceAuth::Basic with 2 elements"},
      {R"(["env", "a", "b"])", "invalid length 2, expected 1 element in sequence"},
      {R"(["none", "x"])", "invalid length 1, expected 0 elements in sequence"},
  };
  for (const auto& c : cases) {
    auto auth = read(c.json);
    ASSERT_FALSE(auth) << c.json;
    EXPECT_EQ(auth.error().to_string(), c.error) << c.json;
  }
}

TEST(SourceAuth, RepeatedKeysAreRefused) {
  // Only a value built by other means than parsing can repeat a key.
  codec::Object twice;
  twice.push_back("scheme", "env");
  twice.push_back("env", "A");
  twice.push_back("env", "B");
  EXPECT_EQ(read_source_auth(codec::Value(twice)).error().to_string(), "duplicate field `env`");
}

}  // namespace
}  // namespace tolm::source
