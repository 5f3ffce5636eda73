#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tolm/codec/record.h"
#include "tolm/verify/drift_spec.h"

namespace tolm::verify {
namespace verify_drift_spec_test {

template <class T>
std::string error_of(std::string_view json, bool held = false) {
  auto v = codec::parse_json(json);
  EXPECT_TRUE(v) << json;
  codec::ValueSource src(*v, held);
  auto r = codec::read<T>(src);
  return r ? "ok" : r.error().message;
}

template <class T>
T read_ok(std::string_view json, bool held = false) {
  auto v = codec::parse_json(json);
  EXPECT_TRUE(v) << json;
  codec::ValueSource src(*v, held);
  auto r = codec::read<T>(src);
  EXPECT_TRUE(r) << json << ": " << (r ? "" : r.error().message);
  return r ? std::move(*r) : T{};
}

constexpr std::string_view kMetric = R"({"kind": "Metric", "name": "latency"})";

std::string spec_with(std::string_view field, std::string_view value) {
  return R"({"method": "Psi", "signal": )" + std::string(kMetric) +
         R"(, "condition": {"kind": "Statistical"}, ")" + std::string(field) + R"(": )" +
         std::string(value) + "}";
}

TEST(DriftSpec, ReadsAnyCombinationAndWritesBack) {
  auto spec = read_ok<DriftSpec>(
      R"({"method": "Psi", "signal": {"kind": "Metric", "name": "latency"}, "condition": {"kind": "Statistical"},
          "description": null, "profile": null})");
  EXPECT_FALSE(spec.description);
  EXPECT_FALSE(spec.profile);
  EXPECT_EQ(*codec::encode_json(spec),
            R"({"method":"Psi","signal":{"kind":"Metric","name":"latency"},"condition":{"kind":"Statistical"}})");

  const std::pair<std::string, std::string> round_trips[] = {
      {R"({"description": "d", "method": {"Spc": null}, "condition": {"limit": 3, "kind": "Above"},
           "signal": {"kind": "Distribution", "baseline_ref": "data/base.yaml", "features": []},
           "profile": {"kind": "Psi", "threshold": {"kind": "Fixed", "value": 0.2},
                       "binning_strategy": {"kind": "Quantile", "n_bins": 10}, "note": 1}})",
       R"({"description":"d","method":"Spc","signal":{"kind":"Distribution","baseline_ref":"data/base.yaml",)"
       R"("features":[]},"condition":{"kind":"Above","limit":3.0},"profile":{"kind":"Psi",)"
       R"("binning_strategy":{"kind":"Quantile","n_bins":10},"threshold":{"kind":"Fixed","value":0.2}}})"},
      {spec_with("profile", R"({"kind": "Custom", "metric_name": "m", "baseline_value": 1, "alert_threshold": 2, "x": 1})"),
       R"({"method":"Psi","signal":{"kind":"Metric","name":"latency"},"condition":{"kind":"Statistical"},)"
       R"("profile":{"kind":"Custom","metric_name":"m","baseline_value":1.0,"alert_threshold":2.0}})"},
      {R"({"method": "Custom", "signal": ["Metric", "m"], "condition": ["Outside", 5, 1]})",
       R"({"method":"Custom","signal":{"kind":"Metric","name":"m"},"condition":{"kind":"Outside","lower":5.0,"upper":1.0}})"},
      {R"(["x", "Spc", {"kind": "Metric", "name": ""}, {"kind": "Statistical", "limit": 3}])",
       R"({"description":"x","method":"Spc","signal":{"kind":"Metric","name":""},"condition":{"kind":"Statistical"}})"},
      {spec_with("profile", R"({"kind": "Psi", "binning_strategy": ["EqualWidth", 5],
                                "categorical_features": ["a", "b-1", "c_2"], "threshold": ["ChiSquare", 0.05]})"),
       R"({"method":"Psi","signal":{"kind":"Metric","name":"latency"},"condition":{"kind":"Statistical"},)"
       R"("profile":{"kind":"Psi","binning_strategy":{"kind":"EqualWidth","n_bins":5},)"
       R"("categorical_features":["a","b-1","c_2"],"threshold":{"kind":"ChiSquare","alpha":0.05}}})"},
  };
  for (const auto& [json, written] : round_trips) {
    auto r = read_ok<DriftSpec>(json);
    auto text = *codec::encode_json(r);
    EXPECT_EQ(text, written) << json;
    EXPECT_EQ(read_ok<DriftSpec>(text), r);
  }
  // Bodies of profiles are held, so their unions take positions from any source.
  auto positions = read_ok<DriftSpec>(spec_with(
      "profile", R"({"kind": "Psi", "binning_strategy": {"kind": 1, "n_bins": 10},
                     "threshold": {"kind": 2, "value": 0.2}})"));
  const auto& psi = std::get<PsiProfile>(*positions.profile);
  EXPECT_TRUE(std::holds_alternative<QuantileBinning>(psi.binning_strategy));
  EXPECT_TRUE(std::holds_alternative<FixedThreshold>(psi.threshold));
  EXPECT_TRUE(std::holds_alternative<AboveCondition>(
      read_ok<DriftSpec>(spec_with("condition", R"({"kind": 1, "limit": 3})"), true).condition));
}

TEST(DriftSpec, Refusals) {
  const std::string long_name(65, 'a');
  const std::pair<std::string, std::string> cases[] = {
      {spec_with("threshold", "1"),
       "unknown field `threshold`, expected one of `description`, `method`, `signal`, `condition`, `profile`"},
      {spec_with("method", R"("psi")"), "unknown variant `psi`, expected one of `Psi`, `Spc`, `Custom`"},
      {spec_with("method", R"("PSI")"), "unknown variant `PSI`, expected one of `Psi`, `Spc`, `Custom`"},
      {spec_with("method", R"({"Spc": 1})"), "invalid type: integer `1`, expected unit"},
      {spec_with("method", "1"), "invalid type: integer `1`, expected string or map"},
      {spec_with("condition", R"("Statistical")"),
       "invalid type: string \"Statistical\", expected internally tagged enum DriftCondition"},
      {spec_with("condition", R"({"kind": "Above"})"), "missing field `limit`"},
      {spec_with("condition", R"({"kind": "Above", "limit": "3"})"), "invalid type: string \"3\", expected f64"},
      {spec_with("condition", R"({"kind": "Outside", "upper": 1})"), "missing field `lower`"},
      {spec_with("condition", R"(["Outside", 1])"),
       "invalid length 1, expected struct variant DriftCondition::Outside with 2 elements"},
      {spec_with("condition", R"(["Statistical", 0])"), "invalid length 1, expected 0 elements in sequence"},
      {spec_with("condition", "[]"), "missing field `kind`"},
      {spec_with("condition", R"({"kind": 1, "limit": 3})"),
       "invalid type: integer `1`, expected variant identifier"},
      {spec_with("condition", R"({"kind": "Sideways"})"),
       "unknown variant `Sideways`, expected one of `Statistical`, `Above`, `Below`, `Outside`"},
      {spec_with("signal", R"({"kind": "metric"})"),
       "unknown variant `metric`, expected `Distribution` or `Metric`"},
      {spec_with("signal", R"({"name": "x"})"), "missing field `kind`"},
      {spec_with("signal", "null"), "invalid type: null, expected internally tagged enum DriftSignal"},
      {spec_with("signal", R"({"kind": "Distribution", "features": []})"), "missing field `baseline_ref`"},
      {spec_with("signal", R"({"kind": "Distribution", "baseline_ref": "b"})"), "missing field `features`"},
      {spec_with("signal", R"({"kind": "Distribution", "baseline_ref": "b", "features": null})"),
       "invalid type: null, expected a sequence"},
      {spec_with("signal", R"({"kind": "Distribution", "baseline_ref": 5, "features": []})"),
       "data did not match any variant of untagged enum Ref"},
      {spec_with("profile", R"({"kind": "Spc", "sample_size": 30, "x": 1})"),
       "unknown field `x`, expected `sample_size`"},
      {spec_with("profile", R"({"kind": "Spc", "sample_size": -1})"), "invalid value: integer `-1`, expected u32"},
      {spec_with("profile", R"({"kind": "Spc", "sample_size": 4294967296})"),
       "invalid value: integer `4294967296`, expected u32"},
      {spec_with("profile", R"({"kind": "Spc", "sample_size": 2.5})"),
       "invalid type: floating point `2.5`, expected u32"},
      {spec_with("profile", R"({"kind": "Psi", "binning_strategy": {"kind": "Quantile"}})"),
       "missing field `n_bins`"},
      {spec_with("profile", R"({"kind": "Psi", "binning_strategy": {"kind": "Quantile", "n_bins": 2},
                                "threshold": {"kind": "Fixed", "alpha": 0.05}})"),
       "missing field `value`"},
      {spec_with("profile", R"({"kind": "Psi", "binning_strategy": ["Quantile", 2], "categorical_features": null,
                                "threshold": ["Fixed", 1]})"),
       "invalid type: null, expected a sequence"},
      {spec_with("profile", R"({"kind": "Psi", "binning_strategy": ["Quantile", 2],
                                "threshold": {"kind": 3, "value": 0.2}})"),
       "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {spec_with("profile", R"({"kind": "Psi", "binning_strategy": ["Quantile", 2],
                                "threshold": {"kind": "Bogus"}})"),
       "unknown variant `Bogus`, expected one of `ChiSquare`, `Normal`, `Fixed`"},
      {R"({"method": "Psi", "condition": {"kind": "Statistical"}})", "missing field `signal`"},
      {R"(["d", "Psi"])", "invalid length 2, expected struct DriftSpec with 5 elements"},
      {R"([null, "Psi", ["Metric", "m"], ["Statistical"], null, 6])",
       "invalid length 6, expected fewer elements in array"},
  };
  for (const auto& [json, error] : cases) EXPECT_EQ(error_of<DriftSpec>(json), error) << json;
  EXPECT_EQ(error_of<DriftSpec>(R"([null, "Psi", ["Metric", "m"], ["Statistical"], null, 6])", true),
            "invalid length 6, expected 5 elements in sequence");

  const std::string identifier = "identifier must match [a-z][a-z0-9_-]{2,63}";
  for (const std::string name : {"Age", "1st", "_id", "", long_name.c_str()}) {
    EXPECT_EQ(error_of<DriftSpec>(spec_with(
                  "signal", R"({"kind": "Distribution", "baseline_ref": "b", "features": ["x", ")" + name + R"("]})")),
              identifier)
        << name;
  }
}

}  // namespace verify_drift_spec_test
}  // namespace tolm::verify
