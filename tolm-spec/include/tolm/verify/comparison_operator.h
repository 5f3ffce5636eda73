// Comparison operators of evaluation assertions and conditions.
//
// Every `operator` field holds a ComparisonOperator, one of 56 in a fixed wire order. 39
// carry nothing and are written as their bare name ("equals", "is_email"); 17 carry
// parameters and are written as an object tagged by "kind":
//   "equals"
//   {"kind": "in_range", "min": 0.0, "max": 10.0, "inclusive": true}
//   {"kind": "matches_regex", "pattern": "^[a-z]+$"}
// Reading checks form and types only: bounds, orderings and whether a pattern compiles
// are the evaluation spec check's (eval_checks.h) and the engine's.
//
// Failures of the `operator` field (read_comparison_operator):
//   a parameterised name as a string  "[TOLM_SPEC_400_VALIDATION] operator in_range is
//                                      parameterized; use the full tagged form"
//   any other unknown string           "[TOLM_SPEC_400_VALIDATION] unknown operator
//                                      discriminator: eq"
//   null, boolean, number, array       "operator must be a scalar discriminator or
//                                      parameterized object; got [1,2]"
//   an object                          the record reader's texts ("missing field `kind`",
//                                      "unknown variant ..." listing the 17 names, ...)
//
// Plain values; every function is pure and keeps no state.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tolm/codec/describe.h"
#include "tolm/error/tolm_error.h"

namespace tolm::verify {

// The 56 operators in wire order; the enumerator's value is the operator's index.
enum class OperatorKind : std::uint8_t {
  Equals, NotEquals, GreaterThan, GreaterThanOrEquals, LessThan, LessThanOrEquals,
  InRange, NotInRange, ApproximatelyEquals, IsPositive, IsNegative, IsZero,
  Contains, NotContains, ContainsIgnoreCase, StartsWith, EndsWith, MatchesRegex,
  NotMatchesRegex, IsEmail, IsUrl, IsUuid, IsIpv4, IsIpv6,
  HasMinLength, HasMaxLength, IsJson, In, NotIn, IsSubset,
  IsSuperset, IsDisjoint, AllOf, AnyOf, NoneOf, IsEmpty,
  IsNonEmpty, Length, LengthGreaterThan, LengthLessThan, UniqueValues, IsTruthy,
  IsFalsy, IsNull, IsNotNull, IsType, IsString, IsNumber,
  IsBoolean, IsObject, WithinAbsTolerance, WithinPctTolerance, WithinStdDev,
  BetweenPercentiles, DivergenceLessThan, CosineSimilarityAtLeast,
};
inline constexpr std::size_t kOperatorCount = 56;

// The expected type of "is_type"; there is no separate integer type.
enum class JsonValueType : std::uint8_t { Null, Bool, Number, String, Array, Object };
// The metric of "divergence_less_than".
enum class DivergenceMetric : std::uint8_t { Kl, Js, Wasserstein };

// The parameters of the 17 parameterised operators, one record each.
namespace op {
struct InRange {
  double min = 0, max = 0;
  bool inclusive = false;
  friend bool operator==(const InRange&, const InRange&) = default;
};
struct NotInRange {
  double min = 0, max = 0;
  bool inclusive = false;
  friend bool operator==(const NotInRange&, const NotInRange&) = default;
};
struct ApproximatelyEquals {
  double tolerance = 0;
  friend bool operator==(const ApproximatelyEquals&, const ApproximatelyEquals&) = default;
};
struct MatchesRegex {
  std::string pattern;
  friend bool operator==(const MatchesRegex&, const MatchesRegex&) = default;
};
struct NotMatchesRegex {
  std::string pattern;
  friend bool operator==(const NotMatchesRegex&, const NotMatchesRegex&) = default;
};
struct HasMinLength {
  std::uint64_t min = 0;
  friend bool operator==(const HasMinLength&, const HasMinLength&) = default;
};
struct HasMaxLength {
  std::uint64_t max = 0;
  friend bool operator==(const HasMaxLength&, const HasMaxLength&) = default;
};
struct Length {
  std::uint64_t expected = 0;
  friend bool operator==(const Length&, const Length&) = default;
};
struct LengthGreaterThan {
  std::uint64_t min = 0;
  friend bool operator==(const LengthGreaterThan&, const LengthGreaterThan&) = default;
};
struct LengthLessThan {
  std::uint64_t max = 0;
  friend bool operator==(const LengthLessThan&, const LengthLessThan&) = default;
};
struct IsType {
  JsonValueType expected = JsonValueType::Null;
  friend bool operator==(const IsType&, const IsType&) = default;
};
struct WithinAbsTolerance {
  double tolerance = 0;
  friend bool operator==(const WithinAbsTolerance&, const WithinAbsTolerance&) = default;
};
struct WithinPctTolerance {
  double pct = 0;
  friend bool operator==(const WithinPctTolerance&, const WithinPctTolerance&) = default;
};
struct WithinStdDev {
  double sigma = 0, mean = 0, std_dev = 0;
  friend bool operator==(const WithinStdDev&, const WithinStdDev&) = default;
};
struct BetweenPercentiles {
  double lower_pct = 0, upper_pct = 0;
  friend bool operator==(const BetweenPercentiles&, const BetweenPercentiles&) = default;
};
struct DivergenceLessThan {
  DivergenceMetric metric = DivergenceMetric::Kl;
  double threshold = 0;
  friend bool operator==(const DivergenceLessThan&, const DivergenceLessThan&) = default;
};
struct CosineSimilarityAtLeast {
  double threshold = 0;
  friend bool operator==(const CosineSimilarityAtLeast&, const CosineSimilarityAtLeast&) =
      default;
};
}  // namespace op

// The 17 parameterised operators in their own order (0 "in_range" .. 16
// "cosine_similarity_at_least"), tagged by "kind".
struct ParameterizedComparisonOperator
    : std::variant<op::InRange, op::NotInRange, op::ApproximatelyEquals, op::MatchesRegex,
                   op::NotMatchesRegex, op::HasMinLength, op::HasMaxLength, op::Length,
                   op::LengthGreaterThan, op::LengthLessThan, op::IsType,
                   op::WithinAbsTolerance, op::WithinPctTolerance, op::WithinStdDev,
                   op::BetweenPercentiles, op::DivergenceLessThan, op::CosineSimilarityAtLeast> {
  using variant::variant;
  // The OperatorKind of the same wire name.
  OperatorKind kind() const;
};

// One of the 56 operators, with the parameters of a parameterised one.
class ComparisonOperator {
 public:
  // A scalar operator; `kind` must be one of the 39 without parameters.
  ComparisonOperator(OperatorKind kind = OperatorKind::Equals);  // NOLINT: implicit
  ComparisonOperator(ParameterizedComparisonOperator params);    // NOLINT: implicit

  OperatorKind kind() const { return kind_; }
  std::size_t index() const { return static_cast<std::size_t>(kind_); }
  // The parameters of one of the 17; nothing for a scalar operator.
  const std::optional<ParameterizedComparisonOperator>& parameters() const { return params_; }

  friend bool operator==(const ComparisonOperator&, const ComparisonOperator&) = default;

 private:
  OperatorKind kind_;
  std::optional<ParameterizedComparisonOperator> params_;
};

// The wire name of each of the 56, by index ("equals" .. "cosine_similarity_at_least").
std::string_view comparison_operator_name(OperatorKind kind);
inline std::string_view comparison_operator_name(const ComparisonOperator& op) {
  return comparison_operator_name(op.kind());
}

// Whether the operator carries parameters (one of the 17).
bool is_parameterized(OperatorKind kind);

// The scalar lookup: the name of one of the 39, byte for byte. A parameterised name or
// any other text fails with a "TOLM_SPEC_400_VALIDATION" error without details.
std::expected<OperatorKind, error::TolmError> parse_operator_discriminator(std::string_view text);

// The tagged object form; consumes `value`, which should be an object.
codec::ReadResult<ParameterizedComparisonOperator> read_parameterized_operator(codec::Value value);

// The rule of every `operator` field; consumes `value`.
codec::ReadResult<ComparisonOperator> read_comparison_operator(codec::Value value);

// The parameter view the writers use: the operator's number among the 17 and a copy of
// its parameters; nothing for the 39 scalar operators.
struct OperatorParameters {
  std::size_t number;  // 0 ("in_range") to 16 ("cosine_similarity_at_least")
  ParameterizedComparisonOperator parameters;
  friend bool operator==(const OperatorParameters&, const OperatorParameters&) = default;
};
std::optional<OperatorParameters> comparison_operator_parameters(const ComparisonOperator& op);

}  // namespace tolm::verify

namespace tolm::codec {

template <>
struct Enum<verify::JsonValueType> {
  static constexpr std::string_view name = "JsonValueType";
  static constexpr std::array<std::string_view, 6> names = {"null",   "bool",  "number",
                                                            "string", "array", "object"};
};
template <>
struct Enum<verify::DivergenceMetric> {
  static constexpr std::string_view name = "DivergenceMetric";
  static constexpr std::array<std::string_view, 3> names = {"kl", "js", "wasserstein"};
};

#define TOLM_OPERATOR_RECORD(T, ...)                                                         \
  template <>                                                                                \
  struct Record<verify::op::T> {                                                             \
    static constexpr std::string_view name = "variant ParameterizedComparisonOperator::" #T; \
    static constexpr RecordOptions options{.array_form = false};                             \
    static constexpr auto fields = std::make_tuple(__VA_ARGS__);                             \
  };
TOLM_OPERATOR_RECORD(InRange, field("min", &verify::op::InRange::min),
                     field("max", &verify::op::InRange::max),
                     field("inclusive", &verify::op::InRange::inclusive))
TOLM_OPERATOR_RECORD(NotInRange, field("min", &verify::op::NotInRange::min),
                     field("max", &verify::op::NotInRange::max),
                     field("inclusive", &verify::op::NotInRange::inclusive))
TOLM_OPERATOR_RECORD(ApproximatelyEquals,
                     field("tolerance", &verify::op::ApproximatelyEquals::tolerance))
TOLM_OPERATOR_RECORD(MatchesRegex, field("pattern", &verify::op::MatchesRegex::pattern))
TOLM_OPERATOR_RECORD(NotMatchesRegex, field("pattern", &verify::op::NotMatchesRegex::pattern))
TOLM_OPERATOR_RECORD(HasMinLength, field<Usize>("min", &verify::op::HasMinLength::min))
TOLM_OPERATOR_RECORD(HasMaxLength, field<Usize>("max", &verify::op::HasMaxLength::max))
TOLM_OPERATOR_RECORD(Length, field<Usize>("expected", &verify::op::Length::expected))
TOLM_OPERATOR_RECORD(LengthGreaterThan, field<Usize>("min", &verify::op::LengthGreaterThan::min))
TOLM_OPERATOR_RECORD(LengthLessThan, field<Usize>("max", &verify::op::LengthLessThan::max))
TOLM_OPERATOR_RECORD(IsType, field("expected", &verify::op::IsType::expected))
TOLM_OPERATOR_RECORD(WithinAbsTolerance,
                     field("tolerance", &verify::op::WithinAbsTolerance::tolerance))
TOLM_OPERATOR_RECORD(WithinPctTolerance, field("pct", &verify::op::WithinPctTolerance::pct))
TOLM_OPERATOR_RECORD(WithinStdDev, field("sigma", &verify::op::WithinStdDev::sigma),
                     field("mean", &verify::op::WithinStdDev::mean),
                     field("std_dev", &verify::op::WithinStdDev::std_dev))
TOLM_OPERATOR_RECORD(BetweenPercentiles,
                     field("lower_pct", &verify::op::BetweenPercentiles::lower_pct),
                     field("upper_pct", &verify::op::BetweenPercentiles::upper_pct))
TOLM_OPERATOR_RECORD(DivergenceLessThan, field("metric", &verify::op::DivergenceLessThan::metric),
                     field("threshold", &verify::op::DivergenceLessThan::threshold))
TOLM_OPERATOR_RECORD(CosineSimilarityAtLeast,
                     field("threshold", &verify::op::CosineSimilarityAtLeast::threshold))
#undef TOLM_OPERATOR_RECORD

template <>
struct Union<verify::ParameterizedComparisonOperator> {
  static constexpr std::string_view name = "ParameterizedComparisonOperator";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "kind"};
  static constexpr std::array<std::string_view, 17> names = {
      "in_range",           "not_in_range",         "approximately_equals",
      "matches_regex",      "not_matches_regex",    "has_min_length",
      "has_max_length",     "length",               "length_greater_than",
      "length_less_than",   "is_type",              "within_abs_tolerance",
      "within_pct_tolerance", "within_std_dev",     "between_percentiles",
      "divergence_less_than", "cosine_similarity_at_least"};
};
TOLM_DECLARE_CODEC(verify::ParameterizedComparisonOperator);

// The `operator` field: read_comparison_operator over any source; written as the bare
// name or the tagged object.
template <>
struct Codec<verify::ComparisonOperator> {
  static ReadResult<verify::ComparisonOperator> read(Source& src);
  static void write(Sink& sink, const verify::ComparisonOperator& op);
};

}  // namespace tolm::codec
