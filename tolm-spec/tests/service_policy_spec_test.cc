#include "tolm/service/policy_spec.h"

#include <gtest/gtest.h>

#include "card_spec_test_support.h"

namespace tolm::service {
namespace {

using card::testing::expect_round_trip;
using card::testing::from_value;
using card::testing::value_error;

TEST(PolicySpec, Accepted) {
  struct Case {
    const char* json;
    const char* written;
  };
  const Case cases[] = {
      {"{}", "{}"},
      {"[]", "{}"},
      {R"([null, []])", "{}"},
      {R"({"version": 2, "enforcement": null, "description": null})", "{}"},
      {R"({"rules": [{"name": "b", "expression": "x > 1", "action": "deny", "priority": 1},
                     ["a", "", "", {"z": {"type": "str", "value": "1"}}], ["", "e", "warn"]],
           "enforcement": "blocking", "description": "d",
           "details": {"y": {"type": "bool", "value": false}}})",
       R"({"description":"d","rules":[{"name":"b","expression":"x > 1","action":"deny"},)"
       R"({"name":"a","expression":"","action":"","metadata":{"z":{"type":"str","value":"1"}}},)"
       R"({"name":"","expression":"e","action":"warn"}],"enforcement":"blocking",)"
       R"("details":{"y":{"type":"bool","value":false}}})"},
  };
  for (const auto& c : cases) {
    auto spec = from_value<PolicySpec>(c.json);
    ASSERT_TRUE(spec) << c.json << ": " << spec.error().to_string();
    EXPECT_EQ(expect_round_trip(*spec), c.written) << c.json;
  }
}

TEST(PolicySpec, Refused) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"("p")", "invalid type: string \"p\", expected struct PolicySpec"},
      {R"({"rules": null})", "invalid type: null, expected a sequence"},
      {R"({"details": null})", "invalid type: null, expected a map"},
      {R"({"enforcement": 1})", "invalid type: integer `1`, expected a string"},
      {R"({"rules": [{"name": "n", "expression": "e"}]})", "missing field `action`"},
      {R"({"rules": [{"expression": "e"}]})", "missing field `name`"},
      {R"({"rules": [{"name": null, "expression": "e", "action": "a"}]})",
       "invalid type: null, expected a string"},
      {R"({"rules": [{"name": 1, "expression": "e", "action": "a"}]})",
       "invalid type: integer `1`, expected a string"},
      {R"({"rules": [{"name": "n", "expression": "e", "action": "a", "metadata": null}]})",
       "invalid type: null, expected a map"},
      {R"({"rules": [["n", "e", "a"], 3]})", "invalid type: integer `3`, expected struct PolicyRule"},
      {R"({"rules": [["n", "e"]]})", "invalid length 2, expected struct PolicyRule with 4 elements"},
      {R"({"rules": [[]]})", "invalid length 0, expected struct PolicyRule with 4 elements"},
      {R"({"rules": [["n", "e", "a", {}, 5]]})", "invalid length 5, expected fewer elements in array"},
      {R"([null, [], null, {}, 1])", "invalid length 5, expected fewer elements in array"},
      {R"({"details": {"k": {"type": "str"}}})", "missing field `value`"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<PolicySpec>(c.json), c.error) << c.json;
}

TEST(PolicySpec, RulesKeepTheirOrder) {
  auto rules = read_policy_rules(*codec::parse_json(
      R"([{"name": "z", "expression": "1", "action": "a"},
          {"name": "a", "expression": "2", "action": "b"}])"));
  ASSERT_TRUE(rules) << rules.error().to_string();
  ASSERT_EQ(rules->size(), 2u);
  EXPECT_EQ((*rules)[0].name, "z");
  EXPECT_EQ((*rules)[1].name, "a");
  EXPECT_EQ(read_policy_rules(codec::Value()).error().to_string(),
            "invalid type: null, expected a sequence");
}

}  // namespace
}  // namespace tolm::service
