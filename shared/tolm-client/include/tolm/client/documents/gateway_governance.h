// Gateway administration documents, part two: the governance policy, the tenant's rate
// limits, budgets and model prices, and its rule for calls of unknown cost. Reading
// rules and text forms are those of gateway_policy.h.
//
//   {"limits": [{"subject": "tenant", "target": "all", "requests_per_minute": 600,
//                "tokens_per_minute": null, "concurrent_calls": null}],
//    "budgets": [{"subject": {"role": {"role_name": "ops"}}, "period": "calendar_day_utc",
//                 "amount": "12.5", "currency": "EUR"}],
//    "pricing": [{"model": {"deployment": "primary", "model": "m"}, "version": "2026-01",
//                 "currency": "USD", "effective_at": "2026-01-01T10:00:00Z",
//                 "active": true, "rates": [{"dimension": "input", "unit": "1k_tokens",
//                                            "price": "0.5"}]}],
//    "unknown_cost": "reject"}
//
// Member checks while reading: principal ids are UUIDs (any standard text form, written
// lower-case hyphenated); deployment and role names follow the identifier rule; amounts
// and prices are JSON strings holding non-negative decimals, kept in canonical form
// ("007.500" is held and written as "7.5"); currencies are three upper-case ASCII
// letters; effective_at is an RFC 3339 date-time with an offset, held in UTC and written
// with "Z". The three limit numbers are optional only in the object form and are always
// written (null when none).
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tolm/client/documents/gateway_policy.h"
#include "tolm/client/documents/uuid_field.h"
#include "tolm/codec/timestamp.h"
#include "tolm/spec/uuid.h"

namespace tolm::client {

// Currency shape check: exactly three bytes "A" to "Z" (not looked up in any list);
// otherwise "gateway field currency is invalid: must be an ISO-4217 code of three
// uppercase letters".
std::expected<void, std::string> check_currency_code(const std::string& text);

// A decimal amount: a JSON string passing the non-negative decimal rule, held in its
// canonical form; otherwise "gateway field decimal is invalid: must be a non-negative
// decimal" (the text read is not repeated). A JSON number is the wrong type.
struct DecimalText {
  static codec::ReadResult<std::string> read(codec::Source& src);
  static void write(codec::Sink& sink, const std::string& canonical) { sink.string(canonical); }
};

// The whole tenant.
struct TenantSubject {
  friend bool operator==(const TenantSubject&, const TenantSubject&) = default;
};
// One principal: {"principal": {"principal_id": UUID}}.
struct PrincipalSubject {
  spec::Uuid principal_id;
  friend bool operator==(const PrincipalSubject&, const PrincipalSubject&) = default;
};
// Every principal holding a role: {"role": {"role_name": name}}.
struct RoleSubject {
  std::string role_name;  // identifier rule
  friend bool operator==(const RoleSubject&, const RoleSubject&) = default;
};

// Whose calls a limit counts ("tenant" or a principal; never a role).
struct GatewayLimitSubject : std::variant<TenantSubject, PrincipalSubject> {
  using variant::variant;
};
// Whose spending a budget caps.
struct GatewayPolicySubject : std::variant<TenantSubject, PrincipalSubject, RoleSubject> {
  using variant::variant;
};

// Every call of the subject.
struct AllTargets {
  friend bool operator==(const AllTargets&, const AllTargets&) = default;
};
// The calls through one deployment: {"deployment": {"deployment": name}}.
struct DeploymentTarget {
  std::string deployment;  // identifier rule
  friend bool operator==(const DeploymentTarget&, const DeploymentTarget&) = default;
};

// Which calls a limit counts: all, one deployment, or one model ({"model": {"model":
// ModelRef}}).
struct GatewayPolicyTarget : std::variant<AllTargets, DeploymentTarget, ModelSelector> {
  using variant::variant;
};

struct GatewayLimit {
  GatewayLimitSubject subject;
  GatewayPolicyTarget target;
  std::optional<std::uint64_t> requests_per_minute;  // positive when set
  std::optional<std::uint64_t> tokens_per_minute;
  std::optional<std::uint64_t> concurrent_calls;
  friend bool operator==(const GatewayLimit&, const GatewayLimit&) = default;
};

enum class GatewayBudgetPeriod : std::uint8_t { CalendarDayUtc, CalendarMonthUtc };
enum class GatewayUnknownCost : std::uint8_t { Reject, AllowUnpriced };

struct GatewayBudget {
  GatewayPolicySubject subject;
  GatewayBudgetPeriod period = GatewayBudgetPeriod::CalendarDayUtc;
  std::string amount;    // canonical decimal text
  std::string currency;  // three upper-case letters
  friend bool operator==(const GatewayBudget&, const GatewayBudget&) = default;
};

struct GatewayPriceRate {
  std::string dimension;  // free text
  std::string unit;       // free text
  std::string price;      // canonical decimal text
  friend bool operator==(const GatewayPriceRate&, const GatewayPriceRate&) = default;
};

struct GatewayModelPricing {
  ModelRef model;
  std::string version;  // free text; the server refuses a changed stored version
  std::string currency;
  codec::UtcDateTime effective_at;
  bool active = false;
  std::vector<GatewayPriceRate> rates;
  friend bool operator==(const GatewayModelPricing&, const GatewayModelPricing&) = default;
};

struct GatewayGovernancePolicy {
  std::vector<GatewayLimit> limits;
  std::vector<GatewayBudget> budgets;
  std::vector<GatewayModelPricing> pricing;
  GatewayUnknownCost unknown_cost = GatewayUnknownCost::Reject;
  friend bool operator==(const GatewayGovernancePolicy&, const GatewayGovernancePolicy&) = default;
};

std::expected<GatewayGovernancePolicy, DocumentDecodeError> decode_governance_policy(
    std::string_view text);
std::expected<GatewayGovernancePolicy, DocumentDecodeError> decode_governance_policy_value(
    codec::Value value);

// The JSON object form handed to Python (same members and forms as the text).
codec::Value governance_policy_to_value(const GatewayGovernancePolicy& policy);

}  // namespace tolm::client

namespace tolm::codec {

template <>
struct Record<client::PrincipalSubject> {
  static constexpr std::string_view name = "PrincipalSubject";
  static constexpr auto fields =
      std::make_tuple(field<client::FormattedUuid>("principal_id", &client::PrincipalSubject::principal_id));
};
TOLM_DECLARE_CODEC(client::PrincipalSubject);

template <>
struct Record<client::RoleSubject> {
  static constexpr std::string_view name = "RoleSubject";
  static constexpr auto fields = std::make_tuple(
      field("role_name", &client::RoleSubject::role_name).check(client::check_gateway_identifier));
};
TOLM_DECLARE_CODEC(client::RoleSubject);

template <>
struct Union<client::GatewayLimitSubject> {
  static constexpr std::string_view name = "GatewayLimitSubject";
  static constexpr Tagging tagging = Tagging::External;
  static constexpr std::array<std::string_view, 2> names = {"tenant", "principal"};
};
TOLM_DECLARE_CODEC(client::GatewayLimitSubject);

template <>
struct Union<client::GatewayPolicySubject> {
  static constexpr std::string_view name = "GatewayPolicySubject";
  static constexpr Tagging tagging = Tagging::External;
  static constexpr std::array<std::string_view, 3> names = {"tenant", "principal", "role"};
};
TOLM_DECLARE_CODEC(client::GatewayPolicySubject);

template <>
struct Record<client::DeploymentTarget> {
  static constexpr std::string_view name = "DeploymentTarget";
  static constexpr auto fields = std::make_tuple(
      field("deployment", &client::DeploymentTarget::deployment).check(client::check_gateway_identifier));
};
TOLM_DECLARE_CODEC(client::DeploymentTarget);

template <>
struct Union<client::GatewayPolicyTarget> {
  static constexpr std::string_view name = "GatewayPolicyTarget";
  static constexpr Tagging tagging = Tagging::External;
  static constexpr std::array<std::string_view, 3> names = {"all", "deployment", "model"};
};
TOLM_DECLARE_CODEC(client::GatewayPolicyTarget);

// Every member, the optional numbers included, is an element of the array form.
template <>
struct Codec<client::GatewayLimit> {
  static ReadResult<client::GatewayLimit> read(Source& src);
  static void write(Sink& sink, const client::GatewayLimit& limit);
};

template <>
struct Record<client::GatewayLimit> {
  static constexpr std::string_view name = "GatewayLimit";
  static constexpr auto fields = std::make_tuple(
      field("subject", &client::GatewayLimit::subject), field("target", &client::GatewayLimit::target),
      field<client::OptionalPositiveCount>("requests_per_minute", &client::GatewayLimit::requests_per_minute),
      field<client::OptionalPositiveCount>("tokens_per_minute", &client::GatewayLimit::tokens_per_minute),
      field<client::OptionalPositiveCount>("concurrent_calls", &client::GatewayLimit::concurrent_calls));
};

template <>
struct Enum<client::GatewayBudgetPeriod> {
  static constexpr std::string_view name = "GatewayBudgetPeriod";
  static constexpr std::array<std::string_view, 2> names = {"calendar_day_utc", "calendar_month_utc"};
};

template <>
struct Enum<client::GatewayUnknownCost> {
  static constexpr std::string_view name = "GatewayUnknownCost";
  static constexpr std::array<std::string_view, 2> names = {"reject", "allow_unpriced"};
};

template <>
struct Record<client::GatewayBudget> {
  static constexpr std::string_view name = "GatewayBudget";
  static constexpr auto fields = std::make_tuple(
      field("subject", &client::GatewayBudget::subject), field("period", &client::GatewayBudget::period),
      field<client::DecimalText>("amount", &client::GatewayBudget::amount),
      field("currency", &client::GatewayBudget::currency).check(client::check_currency_code));
};
TOLM_DECLARE_CODEC(client::GatewayBudget);

template <>
struct Record<client::GatewayPriceRate> {
  static constexpr std::string_view name = "GatewayPriceRate";
  static constexpr auto fields =
      std::make_tuple(field("dimension", &client::GatewayPriceRate::dimension),
                      field("unit", &client::GatewayPriceRate::unit),
                      field<client::DecimalText>("price", &client::GatewayPriceRate::price));
};
TOLM_DECLARE_CODEC(client::GatewayPriceRate);

template <>
struct Record<client::GatewayModelPricing> {
  static constexpr std::string_view name = "GatewayModelPricing";
  static constexpr auto fields = std::make_tuple(
      field("model", &client::GatewayModelPricing::model),
      field("version", &client::GatewayModelPricing::version),
      field("currency", &client::GatewayModelPricing::currency).check(client::check_currency_code),
      field("effective_at", &client::GatewayModelPricing::effective_at),
      field("active", &client::GatewayModelPricing::active),
      field("rates", &client::GatewayModelPricing::rates));
};
TOLM_DECLARE_CODEC(client::GatewayModelPricing);

template <>
struct Record<client::GatewayGovernancePolicy> {
  static constexpr std::string_view name = "GatewayGovernancePolicy";
  static constexpr auto fields =
      std::make_tuple(field("limits", &client::GatewayGovernancePolicy::limits),
                      field("budgets", &client::GatewayGovernancePolicy::budgets),
                      field("pricing", &client::GatewayGovernancePolicy::pricing),
                      field("unknown_cost", &client::GatewayGovernancePolicy::unknown_cost));
};
TOLM_DECLARE_CODEC(client::GatewayGovernancePolicy);

}  // namespace tolm::codec
