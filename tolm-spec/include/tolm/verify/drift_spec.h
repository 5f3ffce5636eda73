// DriftSpec: the body of a Verifier card of kind "drift".
//
//   {"description": "score drift",
//    "method": "Psi",
//    "signal": {"kind": "Distribution", "baseline_ref": {"kind": "Data", ...},
//               "features": ["age", "income"]},
//    "condition": {"kind": "Statistical"},
//    "profile": {"kind": "Psi", "binning_strategy": {"kind": "Quantile", "n_bins": 10},
//                "threshold": {"kind": "Fixed", "value": 0.2}}}
//
// Variant names are PascalCase. The unions are internally tagged by "kind" (anywhere in
// the map, or the sequence [kind, field, ...]; from a held copy also by position). The
// only value rule while reading is the feature-name rule (identifier rule, minimum length
// 1; text "identifier must match [a-z][a-z0-9_-]{2,63}"). Whether method, signal,
// condition and profile fit together, and the ranges of the numbers, are check_drift_spec's
// (drift_checks.h). DriftSpec and SpcProfile refuse unknown keys; the other records and
// the variants' bodies skip them (and do not write them back).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tolm/card/spec_common.h"
#include "tolm/codec/describe.h"
#include "tolm/spec/card_ref.h"

namespace tolm::verify {

enum class DriftMethod : std::uint8_t { Psi, Spc, Custom };

struct DistributionSignal {
  spec::Ref baseline_ref;
  std::vector<std::string> features;
  friend bool operator==(const DistributionSignal&, const DistributionSignal&) = default;
};
struct MetricSignal {
  std::string name;
  friend bool operator==(const MetricSignal&, const MetricSignal&) = default;
};
struct DriftSignal : std::variant<DistributionSignal, MetricSignal> {
  using variant::variant;
};

struct StatisticalCondition {
  friend bool operator==(const StatisticalCondition&, const StatisticalCondition&) = default;
};
struct AboveCondition {
  double limit = 0;
  friend bool operator==(const AboveCondition&, const AboveCondition&) = default;
};
struct BelowCondition {
  double limit = 0;
  friend bool operator==(const BelowCondition&, const BelowCondition&) = default;
};
struct OutsideCondition {
  double lower = 0;
  double upper = 0;
  friend bool operator==(const OutsideCondition&, const OutsideCondition&) = default;
};
struct DriftCondition
    : std::variant<StatisticalCondition, AboveCondition, BelowCondition, OutsideCondition> {
  using variant::variant;
};

struct EqualWidthBinning {
  std::uint32_t n_bins = 0;
  friend bool operator==(const EqualWidthBinning&, const EqualWidthBinning&) = default;
};
struct QuantileBinning {
  std::uint32_t n_bins = 0;
  friend bool operator==(const QuantileBinning&, const QuantileBinning&) = default;
};
struct PsiBinningStrategy : std::variant<EqualWidthBinning, QuantileBinning> {
  using variant::variant;
  std::uint32_t n_bins() const;
};

struct ChiSquareThreshold {
  double alpha = 0;
  friend bool operator==(const ChiSquareThreshold&, const ChiSquareThreshold&) = default;
};
struct NormalThreshold {
  double alpha = 0;
  friend bool operator==(const NormalThreshold&, const NormalThreshold&) = default;
};
struct FixedThreshold {
  double value = 0;
  friend bool operator==(const FixedThreshold&, const FixedThreshold&) = default;
};
struct PsiThreshold : std::variant<ChiSquareThreshold, NormalThreshold, FixedThreshold> {
  using variant::variant;
};

struct PsiProfile {
  PsiBinningStrategy binning_strategy;
  std::vector<std::string> categorical_features;
  PsiThreshold threshold;
  friend bool operator==(const PsiProfile&, const PsiProfile&) = default;
};
struct SpcProfile {
  std::uint32_t sample_size = 0;
  friend bool operator==(const SpcProfile&, const SpcProfile&) = default;
};
struct CustomProfile {
  std::string metric_name;
  double baseline_value = 0;
  double alert_threshold = 0;
  friend bool operator==(const CustomProfile&, const CustomProfile&) = default;
};
struct DriftProfile : std::variant<PsiProfile, SpcProfile, CustomProfile> {
  using variant::variant;
};

struct DriftSpec {
  std::optional<std::string> description;
  DriftMethod method = DriftMethod::Psi;
  DriftSignal signal;
  DriftCondition condition;
  std::optional<DriftProfile> profile;
  friend bool operator==(const DriftSpec&, const DriftSpec&) = default;
};

}  // namespace tolm::verify

namespace tolm::codec {

// A list of feature names (identifier rule, minimum length 1), checked name by name.
using FeatureList = ListOf<CheckedText<card::check_field_name>>;

template <>
struct Enum<verify::DriftMethod> {
  static constexpr std::string_view name = "DriftMethod";
  static constexpr std::array<std::string_view, 3> names = {"Psi", "Spc", "Custom"};
};

template <>
struct Record<verify::DistributionSignal> {
  static constexpr std::string_view name = "variant DriftSignal::Distribution";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("baseline_ref", &verify::DistributionSignal::baseline_ref),
                      field<FeatureList>("features", &verify::DistributionSignal::features));
};
TOLM_DECLARE_CODEC(verify::DistributionSignal);
template <>
struct Record<verify::MetricSignal> {
  static constexpr std::string_view name = "variant DriftSignal::Metric";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("name", &verify::MetricSignal::name));
};
TOLM_DECLARE_CODEC(verify::MetricSignal);
template <>
struct Union<verify::DriftSignal> {
  static constexpr std::string_view name = "DriftSignal";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "kind", .array_form = true};
  static constexpr std::array<std::string_view, 2> names = {"Distribution", "Metric"};
};
TOLM_DECLARE_CODEC(verify::DriftSignal);

template <>
struct Record<verify::AboveCondition> {
  static constexpr std::string_view name = "variant DriftCondition::Above";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("limit", &verify::AboveCondition::limit));
};
TOLM_DECLARE_CODEC(verify::AboveCondition);
template <>
struct Record<verify::BelowCondition> {
  static constexpr std::string_view name = "variant DriftCondition::Below";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("limit", &verify::BelowCondition::limit));
};
TOLM_DECLARE_CODEC(verify::BelowCondition);
template <>
struct Record<verify::OutsideCondition> {
  static constexpr std::string_view name = "variant DriftCondition::Outside";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("lower", &verify::OutsideCondition::lower),
                                                 field("upper", &verify::OutsideCondition::upper));
};
TOLM_DECLARE_CODEC(verify::OutsideCondition);
template <>
struct Union<verify::DriftCondition> {
  static constexpr std::string_view name = "DriftCondition";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "kind", .array_form = true};
  static constexpr std::array<std::string_view, 4> names = {"Statistical", "Above", "Below",
                                                            "Outside"};
};
TOLM_DECLARE_CODEC(verify::DriftCondition);

template <>
struct Record<verify::EqualWidthBinning> {
  static constexpr std::string_view name = "variant PsiBinningStrategy::EqualWidth";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("n_bins", &verify::EqualWidthBinning::n_bins));
};
TOLM_DECLARE_CODEC(verify::EqualWidthBinning);
template <>
struct Record<verify::QuantileBinning> {
  static constexpr std::string_view name = "variant PsiBinningStrategy::Quantile";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("n_bins", &verify::QuantileBinning::n_bins));
};
TOLM_DECLARE_CODEC(verify::QuantileBinning);
template <>
struct Union<verify::PsiBinningStrategy> {
  static constexpr std::string_view name = "PsiBinningStrategy";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "kind", .array_form = true};
  static constexpr std::array<std::string_view, 2> names = {"EqualWidth", "Quantile"};
};
TOLM_DECLARE_CODEC(verify::PsiBinningStrategy);

template <>
struct Record<verify::ChiSquareThreshold> {
  static constexpr std::string_view name = "variant PsiThreshold::ChiSquare";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("alpha", &verify::ChiSquareThreshold::alpha));
};
TOLM_DECLARE_CODEC(verify::ChiSquareThreshold);
template <>
struct Record<verify::NormalThreshold> {
  static constexpr std::string_view name = "variant PsiThreshold::Normal";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("alpha", &verify::NormalThreshold::alpha));
};
TOLM_DECLARE_CODEC(verify::NormalThreshold);
template <>
struct Record<verify::FixedThreshold> {
  static constexpr std::string_view name = "variant PsiThreshold::Fixed";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("value", &verify::FixedThreshold::value));
};
TOLM_DECLARE_CODEC(verify::FixedThreshold);
template <>
struct Union<verify::PsiThreshold> {
  static constexpr std::string_view name = "PsiThreshold";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "kind", .array_form = true};
  static constexpr std::array<std::string_view, 3> names = {"ChiSquare", "Normal", "Fixed"};
};
TOLM_DECLARE_CODEC(verify::PsiThreshold);

template <>
struct Record<verify::PsiProfile> {
  using P = verify::PsiProfile;
  static constexpr std::string_view name = "PsiProfile";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("binning_strategy", &P::binning_strategy),
      field<FeatureList>("categorical_features", &P::categorical_features)
          .or_default()
          .skip_if_empty(),
      field("threshold", &P::threshold));
};
TOLM_DECLARE_CODEC(verify::PsiProfile);
template <>
struct Record<verify::SpcProfile> {
  static constexpr std::string_view name = "SpcProfile";
  static constexpr auto fields =
      std::make_tuple(field("sample_size", &verify::SpcProfile::sample_size));
};
TOLM_DECLARE_CODEC(verify::SpcProfile);
template <>
struct Record<verify::CustomProfile> {
  using P = verify::CustomProfile;
  static constexpr std::string_view name = "CustomProfile";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("metric_name", &P::metric_name),
                                                 field("baseline_value", &P::baseline_value),
                                                 field("alert_threshold", &P::alert_threshold));
};
TOLM_DECLARE_CODEC(verify::CustomProfile);
template <>
struct Union<verify::DriftProfile> {
  static constexpr std::string_view name = "DriftProfile";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "kind", .array_form = true};
  static constexpr std::array<std::string_view, 3> names = {"Psi", "Spc", "Custom"};
};
TOLM_DECLARE_CODEC(verify::DriftProfile);

template <>
struct Record<verify::DriftSpec> {
  using S = verify::DriftSpec;
  static constexpr std::string_view name = "DriftSpec";
  static constexpr auto fields = std::make_tuple(
      field("description", &S::description).skip_if_none(), field("method", &S::method),
      field("signal", &S::signal), field("condition", &S::condition),
      field("profile", &S::profile).skip_if_none());
};
TOLM_DECLARE_CODEC(verify::DriftSpec);

}  // namespace tolm::codec
