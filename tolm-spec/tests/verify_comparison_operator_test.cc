#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tolm/codec/record.h"
#include "tolm/verify/comparison_operator.h"

namespace tolm::verify {
namespace verify_comparison_operator_test {

std::string read_error(std::string_view json) {
  auto v = codec::parse_json(json);
  EXPECT_TRUE(v) << json;
  auto r = read_comparison_operator(std::move(*v));
  return r ? "ok" : r.error().message;
}

ComparisonOperator read_ok(std::string_view json) {
  auto r = codec::decode_json<ComparisonOperator>(json);
  EXPECT_TRUE(r) << json << ": " << (r ? "" : r.error().to_string());
  return r ? *r : ComparisonOperator();
}

TEST(ComparisonOperator, NamesRoundTripForAll56) {
  std::size_t scalar = 0;
  for (std::size_t i = 0; i < kOperatorCount; ++i) {
    auto kind = static_cast<OperatorKind>(i);
    std::string_view name = comparison_operator_name(kind);
    auto parsed = parse_operator_discriminator(name);
    if (is_parameterized(kind)) {
      ASSERT_FALSE(parsed) << name;
      EXPECT_EQ(parsed.error().to_text(), "[TOLM_SPEC_400_VALIDATION] operator " +
                                              std::string(name) +
                                              " is parameterized; use the full tagged form");
      EXPECT_TRUE(parsed.error().details().is_null());
    } else {
      ++scalar;
      ASSERT_TRUE(parsed) << name;
      EXPECT_EQ(*parsed, kind);
      EXPECT_EQ(*codec::encode_json(ComparisonOperator(kind)), "\"" + std::string(name) + "\"");
    }
  }
  EXPECT_EQ(scalar, 39u);
  EXPECT_EQ(comparison_operator_name(OperatorKind::Equals), "equals");
  EXPECT_EQ(comparison_operator_name(OperatorKind::IsIpv4), "is_ipv4");
  EXPECT_EQ(comparison_operator_name(OperatorKind::CosineSimilarityAtLeast),
            "cosine_similarity_at_least");
}

TEST(ComparisonOperator, ScalarLookupFailures) {
  const std::pair<const char*, const char*> cases[] = {
      {R"("Equals")", "[TOLM_SPEC_400_VALIDATION] unknown operator discriminator: Equals"},
      {R"("EQUALS")", "[TOLM_SPEC_400_VALIDATION] unknown operator discriminator: EQUALS"},
      {R"(" equals")", "[TOLM_SPEC_400_VALIDATION] unknown operator discriminator:  equals"},
      {R"("equals ")", "[TOLM_SPEC_400_VALIDATION] unknown operator discriminator: equals "},
      {R"("")", "[TOLM_SPEC_400_VALIDATION] unknown operator discriminator: "},
      {R"("in_range")",
       "[TOLM_SPEC_400_VALIDATION] operator in_range is parameterized; use the full tagged form"},
      {"42", "operator must be a scalar discriminator or parameterized object; got 42"},
      {"true", "operator must be a scalar discriminator or parameterized object; got true"},
      {"null", "operator must be a scalar discriminator or parameterized object; got null"},
      {"[1, 2]", "operator must be a scalar discriminator or parameterized object; got [1,2]"},
      {"1.5", "operator must be a scalar discriminator or parameterized object; got 1.5"},
  };
  for (const auto& [json, error] : cases) EXPECT_EQ(read_error(json), error) << json;
}

TEST(ComparisonOperator, ParameterizedForms) {
  ComparisonOperator in_range = read_ok(R"({"kind": "in_range", "min": 0, "max": 10, "inclusive": true})");
  EXPECT_EQ(in_range.kind(), OperatorKind::InRange);
  EXPECT_EQ(in_range.index(), 6u);
  ASSERT_TRUE(in_range.parameters());
  const auto& p = std::get<op::InRange>(*in_range.parameters());
  EXPECT_EQ(p.min, 0.0);
  EXPECT_EQ(p.max, 10.0);
  EXPECT_TRUE(p.inclusive);
  EXPECT_EQ(read_ok(R"({"min": 0, "max": 10, "inclusive": true, "kind": "in_range"})"), in_range);
  // The later of two "kind" keys counts.
  EXPECT_EQ(read_ok(R"({"kind": "in_range", "min": 10, "max": 0, "inclusive": false, "kind": "not_in_range"})")
                .kind(),
            OperatorKind::NotInRange);

  const char* accepted[] = {
      R"({"kind":"approximately_equals","tolerance":-1.0})",
      R"({"kind":"matches_regex","pattern":"(["})",
      R"({"kind":"has_min_length","min":0})",
      R"({"kind":"length","expected":18446744073709551615})",
      R"({"kind":"is_type","expected":"array"})",
      R"({"kind":"within_std_dev","sigma":-2.0,"mean":0.5,"std_dev":-1.0})",
      R"({"kind":"between_percentiles","lower_pct":90.0,"upper_pct":10.0})",
      R"({"kind":"divergence_less_than","metric":"wasserstein","threshold":0.1})",
      R"({"kind":"cosine_similarity_at_least","threshold":0.9})",
  };
  for (const char* json : accepted) {
    ComparisonOperator o = read_ok(json);
    auto written = codec::encode_json(o);
    EXPECT_EQ(*written, json);
    EXPECT_EQ(read_ok(*written), o);
  }
  EXPECT_EQ(*codec::encode_json(read_ok(R"({"kind":"within_pct_tolerance","pct":5})")),
            R"({"kind":"within_pct_tolerance","pct":5.0})");
  for (const char* json : {R"({"kind":"is_type","expected":{"array":null}})",
                           R"({"kind":"is_type","expected":{"array":{}}})"}) {
    EXPECT_EQ(std::get<op::IsType>(*read_ok(json).parameters()).expected, JsonValueType::Array);
  }
}

TEST(ComparisonOperator, ParameterizedFailures) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"kind": "equals"})",
       "unknown variant `equals`, expected one of `in_range`, `not_in_range`, "
       "`approximately_equals`, `matches_regex`, `not_matches_regex`, `has_min_length`, "
       "`has_max_length`, `length`, `length_greater_than`, `length_less_than`, `is_type`, "
       "`within_abs_tolerance`, `within_pct_tolerance`, `within_std_dev`, "
       "`between_percentiles`, `divergence_less_than`, `cosine_similarity_at_least`"},
      {R"({"kind": "in_range", "min": 0, "max": 10})", "missing field `inclusive`"},
      {R"({"kind": "in_range", "inclusive": true})", "missing field `min`"},
      {R"({"kind": "in_range", "min": 0, "max": 10, "inclusive": true, "note": 1})",
       "unknown field `note`, expected one of `min`, `max`, `inclusive`"},
      {R"({"min": 1})", "missing field `kind`"},
      {R"({"kind": 3})", "invalid type: integer `3`, expected variant identifier"},
      {R"({"kind": "length_greater_than", "threshold": 3})",
       "unknown field `threshold`, expected `min`"},
      {R"({"kind": "between_percentiles", "x": 3})",
       "unknown field `x`, expected `lower_pct` or `upper_pct`"},
      {R"({"kind": "has_min_length", "min": 2.5})",
       "invalid type: floating point `2.5`, expected usize"},
      {R"({"kind": "has_min_length", "min": 3.0})",
       "invalid type: floating point `3.0`, expected usize"},
      {R"({"kind": "has_min_length", "min": -1})", "invalid value: integer `-1`, expected usize"},
      {R"({"kind": "within_pct_tolerance", "pct": true})",
       "invalid type: boolean `true`, expected f64"},
      {R"({"kind": "within_pct_tolerance", "pct": null})", "invalid type: null, expected f64"},
      {R"({"kind": "in_range", "min": 0, "max": 1, "inclusive": "true"})",
       "invalid type: string \"true\", expected a boolean"},
      {R"({"kind": "matches_regex", "pattern": 5})",
       "invalid type: integer `5`, expected a string"},
      {R"({"kind": "is_type", "expected": "boolean"})",
       "unknown variant `boolean`, expected one of `null`, `bool`, `number`, `string`, `array`, "
       "`object`"},
      {R"({"kind": "is_type", "expected": {"array": 1}})",
       "invalid type: integer `1`, expected unit"},
      {R"({"kind": "is_type", "expected": {}})", "invalid value: map, expected map with a single key"},
      {R"({"kind": "is_type", "expected": 3})", "invalid type: integer `3`, expected string or map"},
      {R"({"kind": "divergence_less_than", "metric": "KL", "threshold": 1})",
       "unknown variant `KL`, expected one of `kl`, `js`, `wasserstein`"},
  };
  for (const auto& [json, error] : cases) EXPECT_EQ(read_error(json), error) << json;
}

TEST(ComparisonOperator, ParameterView) {
  EXPECT_FALSE(comparison_operator_parameters(OperatorKind::Equals));
  EXPECT_FALSE(comparison_operator_parameters(OperatorKind::IsEmail));
  auto in_range = comparison_operator_parameters(read_ok(R"({"kind":"in_range","min":1,"max":2,"inclusive":false})"));
  ASSERT_TRUE(in_range);
  EXPECT_EQ(in_range->number, 0u);
  auto cosine = comparison_operator_parameters(read_ok(R"({"kind":"cosine_similarity_at_least","threshold":0.5})"));
  ASSERT_TRUE(cosine);
  EXPECT_EQ(cosine->number, 16u);
  std::optional<OperatorParameters> view;
  {
    ComparisonOperator regex = read_ok(R"({"kind":"matches_regex","pattern":"^a+$"})");
    view = comparison_operator_parameters(regex);
  }
  ASSERT_TRUE(view);
  EXPECT_EQ(view->number, 3u);
  EXPECT_EQ(std::get<op::MatchesRegex>(view->parameters).pattern, "^a+$");
}

}  // namespace verify_comparison_operator_test
}  // namespace tolm::verify
