// The Policy card's spec body: named rules (an expression with an action), an enforcement
// setting and free details.
//
//   {"description": "no PII in prompts",
//    "rules": [{"name": "pii", "expression": "contains_pii(input)", "action": "deny"}],
//    "enforcement": "blocking",
//    "details": {"owner": {"type": "str", "value": "risk"}}}
//
// Reading checks the shape only: expressions are not parsed, actions and enforcement are
// not compared with any list. Both records skip unknown keys and also read from the
// sequence of their fields in declaration order (a rule needs its first three). Written
// with absent values and empty lists and maps left out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tolm/codec/describe.h"
#include "tolm/spec/non_secret_value.h"

namespace tolm::service {

struct PolicyRule {
  std::string name;  // need not be unique; may be empty
  std::string expression;
  std::string action;
  spec::NonSecretMap metadata;
  friend bool operator==(const PolicyRule&, const PolicyRule&) = default;
};

struct PolicySpec {
  std::optional<std::string> description;
  std::vector<PolicyRule> rules;  // in document order
  std::optional<std::string> enforcement;
  spec::NonSecretMap details;
  friend bool operator==(const PolicySpec&, const PolicySpec&) = default;
};

// Readers over a JSON value (consumed).
codec::ReadResult<PolicySpec> read_policy_spec(codec::Value value);
codec::ReadResult<std::vector<PolicyRule>> read_policy_rules(codec::Value value);

}  // namespace tolm::service

namespace tolm::codec {

template <>
struct Record<service::PolicyRule> {
  static constexpr std::string_view name = "PolicyRule";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("name", &service::PolicyRule::name),
      field("expression", &service::PolicyRule::expression),
      field("action", &service::PolicyRule::action),
      field("metadata", &service::PolicyRule::metadata).or_default().skip_if_empty());
};
TOLM_DECLARE_CODEC(service::PolicyRule);

template <>
struct Record<service::PolicySpec> {
  static constexpr std::string_view name = "PolicySpec";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("description", &service::PolicySpec::description).skip_if_none(),
      field("rules", &service::PolicySpec::rules).or_default().skip_if_empty(),
      field("enforcement", &service::PolicySpec::enforcement).skip_if_none(),
      field("details", &service::PolicySpec::details).or_default().skip_if_empty());
};
TOLM_DECLARE_CODEC(service::PolicySpec);

}  // namespace tolm::codec
