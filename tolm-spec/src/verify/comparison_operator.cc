#include "tolm/verify/comparison_operator.h"

#include <utility>

#include "tolm/codec/define.h"
#include "tolm/codec/sink.h"
#include "tolm/codec/try.h"

namespace tolm::verify {
namespace {

constexpr std::array<std::string_view, kOperatorCount> kNames = {
    "equals",
    "not_equals",
    "greater_than",
    "greater_than_or_equals",
    "less_than",
    "less_than_or_equals",
    "in_range",
    "not_in_range",
    "approximately_equals",
    "is_positive",
    "is_negative",
    "is_zero",
    "contains",
    "not_contains",
    "contains_ignore_case",
    "starts_with",
    "ends_with",
    "matches_regex",
    "not_matches_regex",
    "is_email",
    "is_url",
    "is_uuid",
    "is_ipv4",
    "is_ipv6",
    "has_min_length",
    "has_max_length",
    "is_json",
    "in",
    "not_in",
    "is_subset",
    "is_superset",
    "is_disjoint",
    "all_of",
    "any_of",
    "none_of",
    "is_empty",
    "is_non_empty",
    "length",
    "length_greater_than",
    "length_less_than",
    "unique_values",
    "is_truthy",
    "is_falsy",
    "is_null",
    "is_not_null",
    "is_type",
    "is_string",
    "is_number",
    "is_boolean",
    "is_object",
    "within_abs_tolerance",
    "within_pct_tolerance",
    "within_std_dev",
    "between_percentiles",
    "divergence_less_than",
    "cosine_similarity_at_least",
};

// The OperatorKind of each of the 17 parameterised operators, in their own order.
constexpr std::array<OperatorKind, 17> kParameterized = {
    OperatorKind::InRange,
    OperatorKind::NotInRange,
    OperatorKind::ApproximatelyEquals,
    OperatorKind::MatchesRegex,
    OperatorKind::NotMatchesRegex,
    OperatorKind::HasMinLength,
    OperatorKind::HasMaxLength,
    OperatorKind::Length,
    OperatorKind::LengthGreaterThan,
    OperatorKind::LengthLessThan,
    OperatorKind::IsType,
    OperatorKind::WithinAbsTolerance,
    OperatorKind::WithinPctTolerance,
    OperatorKind::WithinStdDev,
    OperatorKind::BetweenPercentiles,
    OperatorKind::DivergenceLessThan,
    OperatorKind::CosineSimilarityAtLeast,
};

// The names grouped by length, so that a lookup compares only names of the text's length.
struct ByLength {
  std::array<std::uint8_t, kOperatorCount> order{};  // indices sorted by name length
  std::array<std::uint8_t, 32> first{};               // first position of each length
  std::array<std::uint8_t, 32> count{};
};

constexpr ByLength make_by_length() {
  ByLength t;
  std::size_t pos = 0;
  for (std::size_t len = 0; len < t.first.size(); ++len) {
    t.first[len] = static_cast<std::uint8_t>(pos);
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      if (kNames[i].size() == len) {
        t.order[pos++] = static_cast<std::uint8_t>(i);
        ++t.count[len];
      }
    }
  }
  return t;
}
constexpr ByLength kByLength = make_by_length();

std::optional<OperatorKind> find_name(std::string_view text) {
  if (text.size() >= kByLength.first.size()) return std::nullopt;
  std::size_t first = kByLength.first[text.size()];
  for (std::size_t i = 0; i < kByLength.count[text.size()]; ++i) {
    std::size_t index = kByLength.order[first + i];
    if (kNames[index] == text) return static_cast<OperatorKind>(index);
  }
  return std::nullopt;
}

}  // namespace

std::string_view comparison_operator_name(OperatorKind kind) {
  return kNames[static_cast<std::size_t>(kind)];
}

bool is_parameterized(OperatorKind kind) {
  for (OperatorKind k : kParameterized) {
    if (k == kind) return true;
  }
  return false;
}

OperatorKind ParameterizedComparisonOperator::kind() const { return kParameterized[index()]; }

ComparisonOperator::ComparisonOperator(OperatorKind kind) : kind_(kind) {}

ComparisonOperator::ComparisonOperator(ParameterizedComparisonOperator params)
    : kind_(params.kind()), params_(std::move(params)) {}

std::expected<OperatorKind, error::TolmError> parse_operator_discriminator(std::string_view text) {
  std::optional<OperatorKind> kind = find_name(text);
  if (!kind) {
    return std::unexpected(error::TolmError::make(
        error::ErrorKind::Validation, "unknown operator discriminator: " + std::string(text)));
  }
  if (is_parameterized(*kind)) {
    return std::unexpected(error::TolmError::make(
        error::ErrorKind::Validation,
        "operator " + std::string(text) + " is parameterized; use the full tagged form"));
  }
  return *kind;
}

codec::ReadResult<ParameterizedComparisonOperator> read_parameterized_operator(codec::Value value) {
  // The tag must be a name here, never a position; the parameters are read as a held
  // copy so that the small enumerations also take {"name": {}}.
  if (value.is_object()) {
    const codec::Value* tag = value.as_object().find("kind");
    if (tag && !tag->is_string()) {
      return std::unexpected(codec::invalid_type(codec::describe_found(*tag), "variant identifier"));
    }
  }
  codec::ValueSource src(value, /*held=*/true);
  return codec::Codec<ParameterizedComparisonOperator>::read(src);
}

codec::ReadResult<ComparisonOperator> read_comparison_operator(codec::Value value) {
  if (value.is_string()) {
    auto kind = parse_operator_discriminator(value.as_string());
    if (!kind) return std::unexpected(codec::custom_error(kind.error().to_text()));
    return ComparisonOperator(*kind);
  }
  if (value.is_object()) {
    TOLM_ASSIGN_OR_RETURN(auto params, read_parameterized_operator(std::move(value)));
    return ComparisonOperator(std::move(params));
  }
  return std::unexpected(
      codec::custom_error("operator must be a scalar discriminator or parameterized object; got " +
                          codec::to_json(value)));
}

std::optional<OperatorParameters> comparison_operator_parameters(const ComparisonOperator& op) {
  if (!op.parameters()) return std::nullopt;
  return OperatorParameters{op.parameters()->index(), *op.parameters()};
}

}  // namespace tolm::verify

namespace tolm::codec {

ReadResult<verify::ComparisonOperator> Codec<verify::ComparisonOperator>::read(Source& src) {
  TOLM_ASSIGN_OR_RETURN(auto held, src.hold());
  auto op = verify::read_comparison_operator(std::move(held));
  if (!op) return std::unexpected(src.fix(std::move(op.error())));
  return op;
}

void Codec<verify::ComparisonOperator>::write(Sink& sink, const verify::ComparisonOperator& op) {
  if (op.parameters()) {
    Codec<verify::ParameterizedComparisonOperator>::write(sink, *op.parameters());
  } else {
    sink.string(verify::comparison_operator_name(op.kind()));
  }
}

}  // namespace tolm::codec

namespace tolm::codec {

TOLM_DEFINE_CODEC(verify::ParameterizedComparisonOperator)

}  // namespace tolm::codec
