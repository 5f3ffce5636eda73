#include "tolm/verify/drift_checks.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "tolm/card/spec_common.h"
#include "tolm/spec/card_kind.h"

namespace tolm::verify {
namespace {

using Kind = DriftSpecViolation::Kind;

std::unexpected<DriftSpecViolation> violation(Kind kind, std::string first = {},
                                              std::string second = {}) {
  return std::unexpected(DriftSpecViolation{kind, std::move(first), std::move(second)});
}

std::string method_name(DriftMethod m) { return std::string(codec::enum_name(m)); }
std::string signal_name(const DriftSignal& s) {
  return std::string(codec::Union<DriftSignal>::names[s.index()]);
}
std::string profile_name(const DriftProfile& p) {
  return std::string(codec::Union<DriftProfile>::names[p.index()]);
}

std::size_t profile_index_for(DriftMethod m) { return static_cast<std::size_t>(m); }

std::expected<void, DriftSpecViolation> check_profile_values(const DriftProfile& profile) {
  if (const auto* custom = std::get_if<CustomProfile>(&profile)) {
    if (card::trim_white_space(custom->metric_name).empty()) {
      return violation(Kind::CustomMetricNameEmpty);
    }
    bool finite = std::isfinite(custom->baseline_value) && std::isfinite(custom->alert_threshold) &&
                  custom->alert_threshold >= 0;
    if (!finite) return violation(Kind::CustomValuesNotFinite);
  } else if (const auto* spc = std::get_if<SpcProfile>(&profile)) {
    if (spc->sample_size < 2) return violation(Kind::SpcSampleSizeTooSmall);
  } else if (const auto* psi = std::get_if<PsiProfile>(&profile)) {
    std::uint32_t bins = psi->binning_strategy.n_bins();
    if (bins < 2 || bins > 1000) return violation(Kind::PsiBinCountOutOfRange);
    if (const auto* fixed = std::get_if<FixedThreshold>(&psi->threshold)) {
      if (!(std::isfinite(fixed->value) && fixed->value > 0)) {
        return violation(Kind::PsiFixedThresholdInvalid);
      }
    } else {
      double alpha = std::holds_alternative<NormalThreshold>(psi->threshold)
                         ? std::get<NormalThreshold>(psi->threshold).alpha
                         : std::get<ChiSquareThreshold>(psi->threshold).alpha;
      if (!(std::isfinite(alpha) && alpha > 0 && alpha < 1)) {
        return violation(Kind::PsiAlphaOutOfRange, "alpha");
      }
    }
  }
  return {};
}

codec::Value text(std::string_view s) { return codec::Value(s); }

}  // namespace

std::string DriftSpecViolation::message() const {
  switch (kind) {
    case Kind::SignalMethodMismatch:
      return "signal " + first + " is not compatible with method " + second;
    case Kind::BaselineKindNotData:
      return "baseline_ref.kind must be Data, got " + first;
    case Kind::FeaturesMissing:
      return "Distribution signal must declare at least one feature";
    case Kind::DuplicateFeature:
      return "Distribution features contain duplicate " + first;
    case Kind::ProfileRequired:
      return "profile is required for method " + first;
    case Kind::ProfileMethodMismatch:
      return "profile variant " + first + " does not match method " + second;
    case Kind::ConditionNotStatistical:
      return "condition " + first + " is not supported; use Statistical";
    case Kind::PsiAlphaOutOfRange:
      return "PSI threshold " + first + " must be finite and in (0, 1)";
    case Kind::PsiFixedThresholdInvalid:
      return "PSI fixed threshold must be positive and finite";
    case Kind::PsiBinCountOutOfRange:
      return "PSI bin count must be in [2, 1000]";
    case Kind::SpcSampleSizeTooSmall:
      return "SPC sample_size must be >= 2";
    case Kind::CustomMetricNameEmpty:
      return "Custom profile metric_name must be non-empty";
    case Kind::CustomValuesNotFinite:
      return "Custom profile baseline_value or alert_threshold not finite, or alert_threshold "
             "negative";
    case Kind::CustomMetricNameMismatch:
      return "Custom profile metric_name " + second + " does not match signal name " + first;
    case Kind::CustomMetricNameInvalid:
      return "Custom metric name " + first + " is not a valid feature name";
    case Kind::UnknownCategoricalFeature:
      return "PSI categorical feature " + first + " is not a signal feature";
  }
  return {};
}

codec::Value drift_violation_details(const DriftSpecViolation& v) {
  codec::Object d;
  auto put = [&](const char* key, codec::Value value) { d.push_back(key, std::move(value)); };
  auto pair = [](std::string_view a, std::string_view b) {
    return codec::Value(codec::Array{codec::Value(a), codec::Value(b)});
  };
  switch (v.kind) {
    case Kind::SignalMethodMismatch:
      put("signal", text(v.first));
      put("method", text(v.second));
      break;
    case Kind::BaselineKindNotData:
      put("field", text("signal.baseline_ref.kind"));
      put("got", text(v.first));
      put("expected", text("Data"));
      break;
    case Kind::FeaturesMissing:
      put("field", text("signal.features"));
      put("reason", text("missing"));
      break;
    case Kind::DuplicateFeature:
      put("field", text("signal.features"));
      put("duplicate", text(v.first));
      break;
    case Kind::ProfileRequired:
      put("method", text(v.first));
      break;
    case Kind::ProfileMethodMismatch:
      put("field", text("profile.kind"));
      put("profile", text(v.first));
      put("method", text(v.second));
      break;
    case Kind::ConditionNotStatistical:
      put("field", text("condition"));
      put("got", text(v.first));
      put("expected", text("Statistical"));
      break;
    case Kind::PsiAlphaOutOfRange:
      put("field", text(v.first));
      put("expected", text("finite value in (0, 1)"));
      break;
    case Kind::PsiFixedThresholdInvalid:
      put("field", text("profile.threshold.value"));
      put("expected", text("positive finite value"));
      break;
    case Kind::PsiBinCountOutOfRange:
      put("field", text("profile.binning_strategy.n_bins"));
      put("min", codec::Value(2));
      put("max", codec::Value(1000));
      break;
    case Kind::SpcSampleSizeTooSmall:
      put("field", text("profile.sample_size"));
      put("expected", text(">= 2"));
      break;
    case Kind::CustomMetricNameEmpty:
      put("field", text("profile.metric_name"));
      put("reason", text("empty"));
      break;
    case Kind::CustomValuesNotFinite:
      put("fields", pair("profile.baseline_value", "profile.alert_threshold"));
      put("expected", text("finite values and alert_threshold >= 0"));
      break;
    case Kind::CustomMetricNameMismatch:
      put("fields", pair("signal.name", "profile.metric_name"));
      put("signal", text(v.first));
      put("profile", text(v.second));
      break;
    case Kind::CustomMetricNameInvalid:
      put("field", text("profile.metric_name"));
      put("got", text(v.first));
      put("expected", text("feature name"));
      break;
    case Kind::UnknownCategoricalFeature:
      put("field", text("profile.categorical_features"));
      put("unknown", text(v.first));
      break;
  }
  return codec::Value(std::move(d));
}

error::TolmError to_tolm_error(const DriftSpecViolation& v) {
  error::ErrorKind kind = v.kind == Kind::SignalMethodMismatch ? error::ErrorKind::DriftSignalMethodMismatch
                          : v.kind == Kind::ProfileRequired    ? error::ErrorKind::DriftProfileRequired
                                                               : error::ErrorKind::DriftValidation;
  return error::TolmError::make(kind, v.message(), drift_violation_details(v));
}

std::expected<void, DriftSpecViolation> check_drift_spec(const DriftSpec& spec) {
  bool wants_metric = spec.method == DriftMethod::Custom;
  bool is_metric = std::holds_alternative<MetricSignal>(spec.signal);
  if (wants_metric != is_metric) {
    return violation(Kind::SignalMethodMismatch, signal_name(spec.signal), method_name(spec.method));
  }
  if (const auto* dist = std::get_if<DistributionSignal>(&spec.signal)) {
    // A path reference names no kind until the loader resolves it.
    if (const spec::CardRef* ref = dist->baseline_ref.named_card();
        ref && ref->kind != spec::CardKind::Data) {
      return violation(Kind::BaselineKindNotData, std::string(spec::card_kind_name(ref->kind)));
    }
    if (dist->features.empty()) return violation(Kind::FeaturesMissing);
    std::set<std::string_view> seen;
    for (const std::string& f : dist->features) {
      if (!seen.insert(f).second) return violation(Kind::DuplicateFeature, f);
    }
  }
  if (!std::holds_alternative<StatisticalCondition>(spec.condition)) {
    return violation(Kind::ConditionNotStatistical,
                     std::string(codec::Union<DriftCondition>::names[spec.condition.index()]));
  }
  if (!spec.profile) return violation(Kind::ProfileRequired, method_name(spec.method));
  if (spec.profile->index() != profile_index_for(spec.method)) {
    return violation(Kind::ProfileMethodMismatch, profile_name(*spec.profile), method_name(spec.method));
  }
  if (auto r = check_profile_values(*spec.profile); !r) return r;
  return check_drift_signal_profile(spec.signal, spec.profile);
}

std::expected<void, DriftSpecViolation> check_drift_signal_profile(
    const DriftSignal& signal, const std::optional<DriftProfile>& profile) {
  if (!profile) return {};
  if (const auto* metric = std::get_if<MetricSignal>(&signal)) {
    if (const auto* custom = std::get_if<CustomProfile>(&*profile)) {
      if (custom->metric_name != metric->name) {
        return violation(Kind::CustomMetricNameMismatch, metric->name, custom->metric_name);
      }
      if (!card::check_field_name(custom->metric_name)) {
        return violation(Kind::CustomMetricNameInvalid, custom->metric_name);
      }
    }
  } else if (const auto* dist = std::get_if<DistributionSignal>(&signal)) {
    if (const auto* psi = std::get_if<PsiProfile>(&*profile)) {
      for (const std::string& f : psi->categorical_features) {
        if (std::find(dist->features.begin(), dist->features.end(), f) == dist->features.end()) {
          return violation(Kind::UnknownCategoricalFeature, f);
        }
      }
    }
  }
  return {};
}

}  // namespace tolm::verify
