// The checks a drift spec must pass before its Verifier card is accepted: whether signal,
// method, condition and profile fit together, and whether the profile's numbers are
// usable. The first rule broken is reported as one DriftSpecViolation, which becomes a
// TolmError with its message and a details object:
//
//   check_drift_spec(spec)  -> unexpected(violation)
//   violation.message()     -> "signal Metric is not compatible with method Psi"
//   to_tolm_error(violation) -> [TOLM_DRIFT_...] with drift_violation_details(violation)
//
// Order of the rules: signal and method; the Distribution signal's baseline kind, feature
// count and duplicate features; the condition (only Statistical); the profile's presence
// and kind; the profile's values; last, the pairing of signal and profile names.
// Pure functions.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "tolm/codec/value.h"
#include "tolm/error/tolm_error.h"
#include "tolm/verify/drift_spec.h"

namespace tolm::verify {

struct DriftSpecViolation {
  enum class Kind : std::uint8_t {
    SignalMethodMismatch,       // first: signal kind, second: method
    BaselineKindNotData,        // first: card kind
    FeaturesMissing,
    DuplicateFeature,           // first: feature
    ProfileRequired,            // first: method
    ProfileMethodMismatch,      // first: profile kind, second: method
    ConditionNotStatistical,    // first: condition
    PsiAlphaOutOfRange,         // first: field name (alpha)
    PsiFixedThresholdInvalid,
    PsiBinCountOutOfRange,
    SpcSampleSizeTooSmall,
    CustomMetricNameEmpty,
    CustomValuesNotFinite,
    CustomMetricNameMismatch,   // first: signal name, second: metric name
    CustomMetricNameInvalid,    // first: metric name
    UnknownCategoricalFeature,  // first: feature
  };
  Kind kind;
  std::string first;
  std::string second;

  // The display text.
  std::string message() const;
  friend bool operator==(const DriftSpecViolation&, const DriftSpecViolation&) = default;
};

std::expected<void, DriftSpecViolation> check_drift_spec(const DriftSpec& spec);
// The last step: Metric signal with Custom profile, Distribution signal with Psi profile.
std::expected<void, DriftSpecViolation> check_drift_signal_profile(
    const DriftSignal& signal, const std::optional<DriftProfile>& profile);

// The details object of a violation, keys in a fixed order.
codec::Value drift_violation_details(const DriftSpecViolation& violation);
// DriftSignalMethodMismatch, DriftProfileRequired or DriftValidation, with the message and
// details above.
error::TolmError to_tolm_error(const DriftSpecViolation& violation);

}  // namespace tolm::verify
