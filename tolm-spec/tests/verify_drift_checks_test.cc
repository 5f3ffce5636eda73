#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "tolm/codec/record.h"
#include "tolm/verify/drift_checks.h"

namespace tolm::verify {
namespace verify_drift_checks_test {

DriftSpec spec_of(std::string_view json) {
  auto r = codec::decode_json<DriftSpec>(json);
  EXPECT_TRUE(r) << json << ": " << (r ? "" : r.error().to_string());
  return r ? std::move(*r) : DriftSpec{};
}

std::string check(const DriftSpec& spec) {
  auto r = check_drift_spec(spec);
  return r ? "ok" : r.error().message();
}

const std::string kData = R"({"kind": "Data", "name": "base", "version": "1.0.0"})";

std::string psi(std::string_view features = R"(["a", "b"])", std::string_view binning = R"(["Quantile", 10])",
                std::string_view threshold = R"(["Normal", 0.05])", std::string_view categorical = "[]",
                std::string_view condition = R"(["Statistical"])") {
  return R"({"method": "Psi", "signal": {"kind": "Distribution", "baseline_ref": )" + kData +
         R"(, "features": )" + std::string(features) + R"(}, "condition": )" + std::string(condition) +
         R"(, "profile": {"kind": "Psi", "binning_strategy": )" + std::string(binning) +
         R"(, "categorical_features": )" + std::string(categorical) + R"(, "threshold": )" +
         std::string(threshold) + "}}";
}

std::string custom(std::string_view name, std::string_view metric, std::string_view baseline = "1",
                   std::string_view alert = "2") {
  return R"({"method": "Custom", "signal": {"kind": "Metric", "name": ")" + std::string(name) +
         R"("}, "condition": {"kind": "Statistical"}, "profile": {"kind": "Custom", "metric_name": ")" +
         std::string(metric) + R"(", "baseline_value": )" + std::string(baseline) +
         R"(, "alert_threshold": )" + std::string(alert) + "}}";
}

TEST(DriftChecks, RulesInOrder) {
  const std::pair<std::string, std::string> cases[] = {
      {psi(), "ok"},
      {psi(R"(["a", "b"])", R"(["EqualWidth", 2])", R"(["Fixed", 7])", R"(["b"])"), "ok"},
      {psi(R"(["a"])", R"(["Quantile", 1000])", R"(["ChiSquare", 0.5])"), "ok"},
      {custom("latency", "latency"), "ok"},
      {custom("latency", "latency", "1", "0"), "ok"},
      {R"({"method": "Psi", "signal": {"kind": "Metric", "name": "m"}, "condition": {"kind": "Above", "limit": 1}})",
       "signal Metric is not compatible with method Psi"},
      {R"({"method": "Custom", "signal": {"kind": "Distribution", "baseline_ref": "b", "features": []}, "condition": ["Statistical"]})",
       "signal Distribution is not compatible with method Custom"},
      {R"({"method": "Spc", "signal": {"kind": "Distribution", "features": ["a"], "baseline_ref": )"
       R"({"kind": "Model", "name": "abc", "version": "1.0.0"}}, "condition": ["Statistical"]})",
       "baseline_ref.kind must be Data, got Model"},
      {psi("[]"), "Distribution signal must declare at least one feature"},
      {psi(R"(["a", "b", "a"])"), "Distribution features contain duplicate a"},
      {psi(R"(["a"])", R"(["Quantile", 10])", R"(["Normal", 0.05])", "[]", R"(["Above", 1])"),
       "condition Above is not supported; use Statistical"},
      {R"({"method": "Spc", "signal": {"kind": "Distribution", "baseline_ref": "b", "features": ["a"]}, "condition": ["Statistical"]})",
       "profile is required for method Spc"},
      {R"({"method": "Psi", "signal": {"kind": "Distribution", "baseline_ref": "b", "features": ["a"]}, "condition": ["Statistical"],
           "profile": {"kind": "Spc", "sample_size": 5}})",
       "profile variant Spc does not match method Psi"},
      {psi(R"(["a"])", R"(["Quantile", 1])"), "PSI bin count must be in [2, 1000]"},
      {psi(R"(["a"])", R"(["EqualWidth", 1001])"), "PSI bin count must be in [2, 1000]"},
      {psi(R"(["a"])", R"(["Quantile", 10])", R"(["Normal", 0])"), "PSI threshold alpha must be finite and in (0, 1)"},
      {psi(R"(["a"])", R"(["Quantile", 10])", R"(["ChiSquare", 1])"), "PSI threshold alpha must be finite and in (0, 1)"},
      {psi(R"(["a"])", R"(["Quantile", 10])", R"(["ChiSquare", -0.5])"), "PSI threshold alpha must be finite and in (0, 1)"},
      {psi(R"(["a"])", R"(["Quantile", 10])", R"(["Fixed", 0])"), "PSI fixed threshold must be positive and finite"},
      {R"({"method": "Spc", "signal": {"kind": "Distribution", "baseline_ref": "b", "features": ["a"]}, "condition": ["Statistical"],
           "profile": {"kind": "Spc", "sample_size": 1}})",
       "SPC sample_size must be >= 2"},
      {custom("m", "   "), "Custom profile metric_name must be non-empty"},
      {custom("m", "m", "1", "-0.5"),
       "Custom profile baseline_value or alert_threshold not finite, or alert_threshold negative"},
      {custom("latency", "latency_ms"), "Custom profile metric_name latency_ms does not match signal name latency"},
      {custom("1abc", "1abc"), "Custom metric name 1abc is not a valid feature name"},
      {custom("Abc", "Abc"), "Custom metric name Abc is not a valid feature name"},
      {psi(R"(["a"])", R"(["Quantile", 10])", R"(["Normal", 0.05])", R"(["z"])"),
       "PSI categorical feature z is not a signal feature"},
  };
  for (const auto& [json, expected] : cases) EXPECT_EQ(check(spec_of(json)), expected) << json;

  DriftSpec nan_alpha = spec_of(psi());
  std::get<PsiProfile>(*nan_alpha.profile).threshold = NormalThreshold{std::nan("")};
  EXPECT_EQ(check(nan_alpha), "PSI threshold alpha must be finite and in (0, 1)");
  DriftSpec infinite = spec_of(custom("m", "m"));
  std::get<CustomProfile>(*infinite.profile).baseline_value = std::numeric_limits<double>::infinity();
  EXPECT_EQ(check(infinite),
            "Custom profile baseline_value or alert_threshold not finite, or alert_threshold negative");
  DriftSpec negative_zero = spec_of(custom("m", "m"));
  std::get<CustomProfile>(*negative_zero.profile).alert_threshold = -0.0;
  EXPECT_EQ(check(negative_zero), "ok");
}

TEST(DriftChecks, ErrorsAndDetails) {
  auto first = [](const std::string& json) {
    auto r = check_drift_spec(spec_of(json));
    EXPECT_FALSE(r) << json;
    return r ? DriftSpecViolation{} : r.error();
  };
  error::TolmError mismatch = to_tolm_error(
      first(R"({"method": "Psi", "signal": ["Metric", "m"], "condition": ["Statistical"]})"));
  EXPECT_EQ(mismatch.code(), "TOLM_DRIFT_400_SIGNAL_METHOD_MISMATCH");
  EXPECT_EQ(codec::to_json(mismatch.details()), R"({"signal":"Metric","method":"Psi"})");
  error::TolmError required = to_tolm_error(first(
      R"({"method": "Spc", "signal": {"kind": "Distribution", "baseline_ref": "b", "features": ["a"]}, "condition": ["Statistical"]})"));
  EXPECT_EQ(required.kind(), error::ErrorKind::DriftProfileRequired);
  EXPECT_EQ(codec::to_json(required.details()), R"({"method":"Spc"})");
  error::TolmError bins = to_tolm_error(first(psi(R"(["a"])", R"(["Quantile", 1])")));
  EXPECT_EQ(bins.kind(), error::ErrorKind::DriftValidation);
  EXPECT_EQ(bins.message(), "PSI bin count must be in [2, 1000]");
  EXPECT_EQ(codec::to_json(bins.details()), R"({"field":"profile.binning_strategy.n_bins","min":2,"max":1000})");
  EXPECT_EQ(codec::to_json(drift_violation_details(first(custom("m", "m", "1", "-1")))),
            R"({"fields":["profile.baseline_value","profile.alert_threshold"],)"
            R"("expected":"finite values and alert_threshold >= 0"})");
  EXPECT_EQ(codec::to_json(drift_violation_details(first(custom("latency", "latency_ms")))),
            R"({"fields":["signal.name","profile.metric_name"],"signal":"latency","profile":"latency_ms"})");
  EXPECT_EQ(codec::to_json(drift_violation_details(first(psi(R"(["a"])", R"(["Quantile", 10])", R"(["Normal", 2])")))),
            R"j({"field":"alpha","expected":"finite value in (0, 1)"})j");
  EXPECT_EQ(codec::to_json(drift_violation_details(first(psi(R"(["a", "a"])")))),
            R"({"field":"signal.features","duplicate":"a"})");
}

}  // namespace verify_drift_checks_test
}  // namespace tolm::verify
