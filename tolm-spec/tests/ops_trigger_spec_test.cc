#include "tolm/ops/trigger_spec.h"

#include <gtest/gtest.h>

#include "card_spec_test_support.h"

namespace tolm::ops {
namespace {

using card::testing::expect_round_trip;
using card::testing::from_value;
using card::testing::text_error;
using card::testing::value_error;

TEST(TriggerSpec, Accepted) {
  struct Case {
    const char* json;
    const char* written;
  };
  const Case cases[] = {
      {R"({"kind": "schedule", "cron": "0 3 * * *"})", R"({"kind":"schedule","cron":"0 3 * * *"})"},
      // Neither the cron expression nor the time zone is checked.
      {R"({"cron": "", "tz": "Nowhere/Else", "kind": "schedule", "description": "d"})",
       R"({"description":"d","kind":"schedule","cron":"","tz":"Nowhere/Else"})"},
      {R"({"kind": "schedule", "cron": "x", "tz": null, "description": null})",
       R"({"kind":"schedule","cron":"x"})"},
      {R"({"kind": "observations_ready"})", R"({"kind":"observations_ready"})"},
      {R"({"description": "when ready", "kind": 1})",
       R"({"description":"when ready","kind":"observations_ready"})"},
      {R"({"kind": 0, "cron": "@daily"})", R"({"kind":"schedule","cron":"@daily"})"},
  };
  for (const auto& c : cases) {
    auto spec = from_value<TriggerSpec>(c.json);
    ASSERT_TRUE(spec) << c.json << ": " << spec.error().to_string();
    EXPECT_EQ(expect_round_trip(*spec), c.written) << c.json;
  }
  auto spec = from_value<TriggerSpec>(R"({"kind": "schedule", "cron": "* * * * *", "tz": "UTC"})");
  ASSERT_TRUE(spec);
  const auto& schedule = std::get<ScheduleTrigger>(spec->trigger);
  EXPECT_EQ(schedule.cron, "* * * * *");
  EXPECT_EQ(schedule.tz, "UTC");
}

TEST(TriggerSpec, Refused) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {"[]", "invalid type: sequence, expected struct TriggerSpec"},
      {R"(["schedule", "x"])", "invalid type: sequence, expected struct TriggerSpec"},
      {"null", "invalid type: null, expected struct TriggerSpec"},
      {R"({"description": "only"})", "missing field `kind`"},
      {R"({"cron": "x"})", "missing field `kind`"},
      {R"({"description": 3, "kind": "schedule"})", "invalid type: integer `3`, expected a string"},
      {R"({"kind": "schedule"})", "missing field `cron`"},
      {R"({"kind": "schedule", "tz": "UTC"})", "missing field `cron`"},
      {R"({"kind": "schedule", "cron": null})", "invalid type: null, expected a string"},
      {R"({"kind": "schedule", "cron": "x", "every": "1h"})",
       "unknown field `every`, expected `cron` or `tz`"},
      {R"({"kind": "observations_ready", "cron": "x"})",
       "unknown field `cron`, there are no fields"},
      {R"({"kind": "Schedule"})",
       "unknown variant `Schedule`, expected `schedule` or `observations_ready`"},
      {R"({"kind": 2})", "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {R"({"kind": true})", "invalid type: boolean `true`, expected variant identifier"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<TriggerSpec>(c.json), c.error) << c.json;
}

TEST(TriggerSpec, RepeatedKeysAreRefused) {
  EXPECT_EQ(text_error<TriggerSpec>(R"({"description": "a", "kind": "observations_ready",
                                        "description": "b"})"),
            "duplicate field `description` at line 2 column 53");
  EXPECT_EQ(text_error<TriggerSpec>(R"({"kind": "schedule", "cron": "a", "cron": "b"})"),
            "duplicate field `cron` at line 1 column 46");
}

TEST(TriggerSpec, ActivationFromRemainingEntries) {
  auto t = read_trigger_activation(codec::Object{{"kind", "schedule"}, {"cron", "@hourly"}});
  ASSERT_TRUE(t) << t.error().to_string();
  EXPECT_EQ(std::get<ScheduleTrigger>(*t).cron, "@hourly");
  EXPECT_EQ(read_trigger_activation(codec::Object{}).error().to_string(), "missing field `kind`");
}

}  // namespace
}  // namespace tolm::ops
