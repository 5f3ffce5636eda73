#include "tolm/ops/operator_spec.h"

#include <gtest/gtest.h>

#include <string>

#include "card_spec_test_support.h"
#include "tolm/codec/yaml_codec.h"

namespace tolm::ops {
namespace {

using card::testing::expect_round_trip;
using card::testing::from_value;
using card::testing::text_error;
using card::testing::value_error;

const std::string kPagerDuty =
    R"({"kind": "pager_duty", "connection": "pd-main", "route": "ml", "severity": "critical",
        "summary": "s"})";

TEST(OperatorSpec, MinimalHttpAction) {
  auto spec = from_value<OperatorSpec>(R"({"kind": "http", "method": "get", "url": ""})");
  ASSERT_TRUE(spec) << spec.error().to_string();
  const auto& http = std::get<HttpAction>(spec->action);
  EXPECT_EQ(http.method, HttpMethod::Get);
  EXPECT_EQ(http.url, "");
  EXPECT_TRUE(http.headers.empty());
  EXPECT_FALSE(http.body || http.auth || http.timeout_seconds || http.expect_status);
  EXPECT_FALSE(spec->description || spec->budget);
  EXPECT_EQ(expect_round_trip(*spec), R"({"kind":"http","method":"get","url":""})");
}

TEST(OperatorSpec, FullFormsWrittenInDeclarationOrder) {
  auto spec = from_value<OperatorSpec>(R"({
      "budget": {"max_tool_calls": 5, "max_wall_seconds": 60},
      "expect_status": 204, "timeout_seconds": 10,
      "auth": {"connection": "hooks", "name": "X-Api-Key", "scheme": "header"},
      "body": {"items": [1, "{{summary}}", {"deep": null}]},
      "headers": {"b": "2", "A": "1", "a": "0"},
      "url": "https://hooks.example/{{card}}", "method": "delete", "kind": "http",
      "description": "d"})");
  ASSERT_TRUE(spec) << spec.error().to_string();
  EXPECT_EQ(expect_round_trip(*spec),
            R"({"description":"d","kind":"http","method":"delete",)"
            R"("url":"https://hooks.example/{{card}}","headers":{"A":"1","a":"0","b":"2"},)"
            R"("body":{"items":[1,"{{summary}}",{"deep":null}]},)"
            R"("auth":{"scheme":"header","name":"X-Api-Key","connection":"hooks"},)"
            R"("timeout_seconds":10,"expect_status":204,)"
            R"("budget":{"max_wall_seconds":60,"max_tool_calls":5}})");

  auto notify = from_value<OperatorSpec>(R"({"kind": "notify", "channel": )" + kPagerDuty +
                                         R"(, "budget": {}})");
  ASSERT_TRUE(notify) << notify.error().to_string();
  EXPECT_EQ(expect_round_trip(*notify),
            R"({"kind":"notify","channel":{"kind":"pager_duty","connection":"pd-main",)"
            R"("route":"ml","severity":"critical","summary":"s"},"budget":{}})");
}

TEST(OperatorSpec, ValuesAccepted) {
  struct Case {
    const char* json;
    const char* written;
  };
  const Case cases[] = {
      // Position 4 selects "delete"; the action's tag may be a position too.
      {R"({"kind": 1, "method": 4, "url": "u"})", R"({"kind":"http","method":"delete","url":"u"})"},
      {R"({"kind": "http", "method": {"put": null}, "url": "u"})",
       R"({"kind":"http","method":"put","url":"u"})"},
      {R"({"kind": "http", "method": {"patch": {}}, "url": "u"})",
       R"({"kind":"http","method":"patch","url":"u"})"},
      {R"({"kind": "http", "method": "get", "url": "u", "timeout_seconds": 4294967295,
           "expect_status": 65535})",
       R"({"kind":"http","method":"get","url":"u","timeout_seconds":4294967295,)"
       R"("expect_status":65535})"},
      {R"({"kind": "http", "method": "get", "url": "u", "expect_status": 0, "headers": {},
           "body": null, "auth": null, "timeout_seconds": null, "description": null,
           "budget": null})",
       R"({"kind":"http","method":"get","url":"u","expect_status":0})"},
      {R"({"kind": "http", "method": "get", "url": "u", "budget": [7]})",
       R"({"kind":"http","method":"get","url":"u","budget":{"max_wall_seconds":7}})"},
      {R"({"kind": "http", "method": "get", "url": "u", "budget": [null, 0]})",
       R"({"kind":"http","method":"get","url":"u","budget":{"max_tool_calls":0}})"},
      {R"({"kind": "http", "method": "get", "url": "u", "budget": []})",
       R"({"kind":"http","method":"get","url":"u","budget":{}})"},
      {R"({"kind": "http", "method": "get", "url": "u",
           "auth": ["bearer", "ops-hooks_2"]})",
       R"({"kind":"http","method":"get","url":"u","auth":{"scheme":"bearer",)"
       R"("connection":"ops-hooks_2"}})"},
      {R"({"kind": "http", "method": "get", "url": "u", "auth": {"scheme": 1, "connection": "abc"}})",
       R"({"kind":"http","method":"get","url":"u","auth":{"scheme":"basic","connection":"abc"}})"},
      {R"({"kind": "http", "method": "get", "url": "u",
           "auth": {"scheme": "header", "name": "Bad Name: x", "connection": "abc"}})",
       R"({"kind":"http","method":"get","url":"u",)"
       R"("auth":{"scheme":"header","name":"Bad Name: x","connection":"abc"}})"},
      {R"({"kind": "notify", "channel": {"kind": "pager_duty", "connection": "pdx", "route": "r",
           "severity": 3, "summary": "s", "dedup_key": null}})",
       R"({"kind":"notify","channel":{"kind":"pager_duty","connection":"pdx","route":"r",)"
       R"("severity":"info","summary":"s"}})"},
      {R"({"kind": "notify", "channel": ["pager_duty", "pdx", "r", {"warning": {}}, "s", "k"]})",
       R"({"kind":"notify","channel":{"kind":"pager_duty","connection":"pdx","route":"r",)"
       R"("severity":"warning","summary":"s","dedup_key":"k"}})"},
      {R"({"kind": "notify", "channel": ["slack", "slk", "C1", "hi {{card}}"]})",
       R"({"kind":"notify","channel":{"kind":"slack","connection":"slk","channel_id":"C1",)"
       R"("text":"hi {{card}}"}})"},
  };
  for (const auto& c : cases) {
    auto spec = from_value<OperatorSpec>(c.json);
    ASSERT_TRUE(spec) << c.json << ": " << spec.error().to_string();
    EXPECT_EQ(expect_round_trip(*spec), c.written) << c.json;
  }
}

TEST(OperatorSpec, Refused) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {"[]", "invalid type: sequence, expected struct OperatorSpec"},
      {R"("http")", "invalid type: string \"http\", expected struct OperatorSpec"},
      {"null", "invalid type: null, expected struct OperatorSpec"},
      {R"({"method": "get", "url": "u"})", "missing field `kind`"},
      // The record's own keys are read first, so their faults come before the missing tag.
      {R"({"url": 1, "description": 3})", "invalid type: integer `3`, expected a string"},
      {R"({"budget": "x"})", "invalid type: string \"x\", expected struct OperatorBudget"},
      {R"({"kind": "HTTP"})", "unknown variant `HTTP`, expected `notify` or `http`"},
      {R"({"kind": 2})", "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {R"({"kind": -1})", "invalid type: integer `-1`, expected variant identifier"},
      {R"({"kind": "http"})", "missing field `method`"},
      {R"({"kind": "http", "method": "get"})", "missing field `url`"},
      {R"({"kind": "http", "method": "GET", "url": "u"})",
       "unknown variant `GET`, expected one of `get`, `post`, `put`, `patch`, `delete`"},
      {R"({"kind": "http", "method": 5, "url": "u"})",
       "invalid value: integer `5`, expected variant index 0 <= i < 5"},
      {R"({"kind": "http", "method": "get", "url": "u", "channel": {}})",
       "unknown field `channel`, expected one of `method`, `url`, `headers`, `body`, `auth`, "
       "`timeout_seconds`, `expect_status`"},
      {R"({"kind": "notify", "url": "u"})", "unknown field `url`, expected `channel`"},
      {R"({"kind": "notify"})", "missing field `channel`"},
      {R"({"kind": "notify", "channel": "slack"})",
       "invalid type: string \"slack\", expected internally tagged enum NotifyChannel"},
      {R"({"kind": "http", "method": "get", "url": "u", "headers": null})",
       "invalid type: null, expected a map"},
      {R"({"kind": "http", "method": "get", "url": "u", "headers": {"a": 5}})",
       "invalid type: integer `5`, expected a string"},
      {R"({"kind": "http", "method": "get", "url": "u", "timeout_seconds": 4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"kind": "http", "method": "get", "url": "u", "timeout_seconds": -1})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"kind": "http", "method": "get", "url": "u", "timeout_seconds": 1.5})",
       "invalid type: floating point `1.5`, expected u32"},
      {R"({"kind": "http", "method": "get", "url": "u", "expect_status": 65536})",
       "invalid value: integer `65536`, expected u16"},
      {R"({"kind": "http", "method": "get", "url": "u", "budget": {"timeout_seconds": 1}})",
       "unknown field `timeout_seconds`, expected `max_wall_seconds` or `max_tool_calls`"},
      {R"({"kind": "http", "method": "get", "url": "u", "budget": [1, 2, 3]})",
       "invalid length 3, expected fewer elements in array"},
      {R"({"kind": "http", "method": "get", "url": "u", "budget": {"max_tool_calls": 2.5}})",
       "invalid type: floating point `2.5`, expected u32"},
      {R"({"kind": "http", "method": "get", "url": "u", "budget": {"max_tool_calls": 4294967296}})",
       "invalid value: integer `4294967296`, expected u32"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<OperatorSpec>(c.json), c.error) << c.json;
}

TEST(OperatorSpec, RepeatedKeysAreRefused) {
  // A parsed document holds each key once; JSON text may repeat one.
  EXPECT_EQ(text_error<OperatorSpec>(R"({"description": "a", "description": "b"})"),
            "duplicate field `description` at line 1 column 34");
  EXPECT_EQ(text_error<OperatorSpec>(R"({"budget": {}, "budget": {}})"),
            "duplicate field `budget` at line 1 column 23");
  EXPECT_EQ(text_error<OperatorSpec>(
                R"({"kind": "http", "method": "get", "url": "u", "url": "v"})"),
            "duplicate field `url` at line 1 column 57");
}

TEST(HttpAuth, ConnectionIsAnIdentifier) {
  const std::string sixty_five(65, 'a');
  struct Case {
    std::string connection;
    bool ok;
  };
  const Case cases[] = {
      {"ab", false}, {"abc", true},   {std::string(64, 'a'), true}, {sixty_five, false},
      {"1ab", false}, {"_ab", false}, {"abC", false},               {"a_b-9", true},
  };
  for (const auto& c : cases) {
    codec::Object auth{{"scheme", "bearer"}, {"connection", c.connection}};
    auto r = read_http_auth(codec::Value(auth));
    EXPECT_EQ(r.has_value(), c.ok) << c.connection;
    if (!r) {
      EXPECT_EQ(r.error().to_string(), "identifier must match [a-z][a-z0-9_-]{2,63}");
    }
  }
}

TEST(HttpAuth, Refused) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"({"connection": "abc"})", "missing field `scheme`"},
      {R"({"scheme": "Bearer", "connection": "abc"})",
       "unknown variant `Bearer`, expected one of `bearer`, `basic`, `header`"},
      {R"({"scheme": "bearer", "connection": "abc", "name": "x"})",
       "unknown field `name`, expected `connection`"},
      {R"({"scheme": "header", "connection": "abc"})", "missing field `name`"},
      {R"({"scheme": "header"})", "missing field `name`"},
      {R"(["bearer", "abc", "x"])", "invalid length 2, expected 1 element in sequence"},
      {R"(["header", "X-A"])",
       "invalid length 1, expected struct variant HttpAuth::Header with 2 elements"},
      {R"([])", "missing field `scheme`"},
      {R"("bearer")", "invalid type: string \"bearer\", expected internally tagged enum HttpAuth"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<HttpAuth>(c.json), c.error) << c.json;
}

TEST(NotifyChannel, Refused) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"({"kind": "slack", "connection": "slk", "channel_id": "C"})", "missing field `text`"},
      {R"({"kind": "slack", "connection": "slk", "channel_id": "C", "text": "t",
           "severity": "info"})",
       "unknown field `severity`, expected one of `connection`, `channel_id`, `text`"},
      {R"({"kind": "pager_duty"})", "missing field `connection`"},
      {R"({"kind": "pager_duty", "connection": "pdx"})", "missing field `route`"},
      {R"({"kind": "pager_duty", "connection": "pdx", "route": "r", "summary": "s"})",
       "missing field `severity`"},
      {R"({"kind": "pager_duty", "connection": "pdx", "route": "r", "severity": "Critical",
           "summary": "s"})",
       "unknown variant `Critical`, expected one of `critical`, `error`, `warning`, `info`"},
      {R"({"kind": "pager_duty", "connection": "pdx", "route": "r", "severity": 4,
           "summary": "s"})",
       "invalid value: integer `4`, expected variant index 0 <= i < 4"},
      {R"({"kind": "pager_duty", "connection": "pd", "route": "r", "severity": "info",
           "summary": "s"})",
       "identifier must match [a-z][a-z0-9_-]{2,63}"},
      {R"({"kind": "teams"})", "unknown variant `teams`, expected `pager_duty` or `slack`"},
      {R"(["slack", "slk", "C"])",
       "invalid length 2, expected struct variant NotifyChannel::Slack with 3 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<NotifyChannel>(c.json), c.error) << c.json;
}

TEST(OperatorSpec, ReadsAndWritesYaml) {
  auto spec = codec::decode_yaml<OperatorSpec>(
      "kind: http\nmethod: post\nurl: https://x\nheaders:\n  B: two\n  A: one\n");
  ASSERT_TRUE(spec) << spec.error().to_string();
  EXPECT_EQ(std::get<HttpAction>(spec->action).headers.begin()->first, "A");
  auto yaml = codec::encode_yaml(*spec);
  ASSERT_TRUE(yaml);
  EXPECT_EQ(*yaml, "kind: http\nmethod: post\nurl: https://x\nheaders:\n  A: one\n  B: two\n");
  // A header value written without quotes reads as a number there, and is refused.
  auto bad = codec::decode_yaml<OperatorSpec>("kind: http\nmethod: get\nurl: u\nheaders:\n  a: 5\n");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().to_string().find("invalid type: integer `5`, expected a string"),
            std::string::npos);
}

TEST(OperatorSpec, ActionFromRemainingEntries) {
  codec::Object rest{{"kind", "notify"},
                     {"channel", codec::Object{{"kind", "slack"},
                                               {"connection", "slk"},
                                               {"channel_id", "C"},
                                               {"text", "t"}}}};
  auto action = read_operator_action(rest);
  ASSERT_TRUE(action) << action.error().to_string();
  EXPECT_EQ(std::get<SlackChannel>(std::get<NotifyAction>(*action).channel).channel_id, "C");
  EXPECT_EQ(read_operator_action(codec::Object{}).error().to_string(), "missing field `kind`");
}

}  // namespace
}  // namespace tolm::ops
