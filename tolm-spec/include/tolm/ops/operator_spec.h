// The Operator card's spec body: one action (an HTTP request or a notification), an
// optional description and an optional budget. Also the inline form of an operator in a
// verification binding's on_failure list.
//
//   {"description": "page the on-call",
//    "kind": "notify",
//    "channel": {"kind": "pager_duty", "connection": "pd-main", "route": "ml",
//                "severity": "critical", "summary": "drift on {{card}}"},
//    "budget": {"max_wall_seconds": 60}}
//
//   {"kind": "http", "method": "post", "url": "https://hooks.example/x",
//    "headers": {"X-Team": "ml"}, "body": {"text": "{{summary}}"},
//    "auth": {"scheme": "bearer", "connection": "hooks"}, "timeout_seconds": 10}
//
// The action is merged into the spec's own map: its tag "kind" and its fields stand beside
// "description" and "budget". No credential ever stands in an operator: authentication
// and notification targets name an operator connection (identifier rule, minimum 3).
// Strings, the URL and header names are held unchanged ({{field}} templates included);
// carrying out the action is outside this system.
//
// Reading refuses unknown keys everywhere. The action, `HttpAuth` and `NotifyChannel` are
// read from a held copy, so their tag may also be the variant's position, and `HttpMethod`
// and `NotifySeverity` accept their position and {"name": {}} as well. `HttpAuth` and
// `NotifyChannel` also read from the sequence [tag, field, ...]; `OperatorSpec` has no
// sequence form.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "tolm/codec/describe.h"
#include "tolm/spec/card_ref.h"

namespace tolm::ops {

enum class HttpMethod : std::uint8_t { Get, Post, Put, Patch, Delete };

// The severities of PagerDuty events.
enum class NotifySeverity : std::uint8_t { Critical, Error, Warning, Info };

// How an HTTP action authenticates: the credential of the named operator connection, as a
// bearer token, as basic credentials, or as the value of the header `name`.
struct BearerAuth {
  std::string connection;
  friend bool operator==(const BearerAuth&, const BearerAuth&) = default;
};
struct BasicAuth {
  std::string connection;
  friend bool operator==(const BasicAuth&, const BasicAuth&) = default;
};
struct HeaderAuth {
  std::string name;  // held as written: case kept, no header-name rule
  std::string connection;
  friend bool operator==(const HeaderAuth&, const HeaderAuth&) = default;
};

// Internally tagged by "scheme": "bearer", "basic", "header".
struct HttpAuth : std::variant<BearerAuth, BasicAuth, HeaderAuth> {
  using variant::variant;
  friend bool operator==(const HttpAuth&, const HttpAuth&) = default;
};

struct PagerDutyChannel {
  std::string connection;
  std::string route;
  NotifySeverity severity = NotifySeverity::Critical;
  std::string summary;
  std::optional<std::string> dedup_key;
  friend bool operator==(const PagerDutyChannel&, const PagerDutyChannel&) = default;
};

struct SlackChannel {
  std::string connection;
  std::string channel_id;
  std::string text;
  friend bool operator==(const SlackChannel&, const SlackChannel&) = default;
};

// Internally tagged by "kind": "pager_duty", "slack".
struct NotifyChannel : std::variant<PagerDutyChannel, SlackChannel> {
  using variant::variant;
  friend bool operator==(const NotifyChannel&, const NotifyChannel&) = default;
};

struct NotifyAction {
  NotifyChannel channel;
  friend bool operator==(const NotifyAction&, const NotifyAction&) = default;
};

struct HttpAction {
  HttpMethod method = HttpMethod::Get;
  std::string url;                             // no syntax check while reading
  std::map<std::string, std::string> headers;  // ascending key order; names as written
  std::optional<codec::Value> body;            // any JSON value, kept as read
  std::optional<HttpAuth> auth;
  std::optional<std::uint32_t> timeout_seconds;
  std::optional<std::uint16_t> expect_status;
  friend bool operator==(const HttpAction&, const HttpAction&) = default;
};

// Internally tagged by "kind": "notify", "http".
struct OperatorAction : std::variant<NotifyAction, HttpAction> {
  using variant::variant;
  friend bool operator==(const OperatorAction&, const OperatorAction&) = default;
};

// Limits on one run of the operator; zero is accepted.
struct OperatorBudget {
  std::optional<std::uint32_t> max_wall_seconds;
  std::optional<std::uint32_t> max_tool_calls;
  friend bool operator==(const OperatorBudget&, const OperatorBudget&) = default;
};

struct OperatorSpec {
  std::optional<std::string> description;
  OperatorAction action;
  std::optional<OperatorBudget> budget;
  friend bool operator==(const OperatorSpec&, const OperatorSpec&) = default;
};

// Readers over a JSON value (consumed). decode_json<OperatorSpec>(text) reads the same from
// JSON text, with positions.
codec::ReadResult<OperatorSpec> read_operator_spec(codec::Value value);
// The action from the spec's remaining entries (everything but "description" and
// "budget"), in document order.
codec::ReadResult<OperatorAction> read_operator_action(codec::Object remaining);
codec::ReadResult<HttpAuth> read_http_auth(codec::Value value);
codec::ReadResult<NotifyChannel> read_notify_channel(codec::Value value);

}  // namespace tolm::ops

namespace tolm::codec {

template <>
struct Enum<ops::HttpMethod> {
  static constexpr std::string_view name = "HttpMethod";
  static constexpr EnumOptions options{.positions = true};
  static constexpr std::array<std::string_view, 5> names = {"get", "post", "put", "patch",
                                                            "delete"};
};

template <>
struct Enum<ops::NotifySeverity> {
  static constexpr std::string_view name = "NotifySeverity";
  static constexpr EnumOptions options{.positions = true};
  static constexpr std::array<std::string_view, 4> names = {"critical", "error", "warning",
                                                            "info"};
};

template <>
struct Record<ops::BearerAuth> {
  static constexpr std::string_view name = "variant HttpAuth::Bearer";
  static constexpr auto fields = std::make_tuple(
      field("connection", &ops::BearerAuth::connection).check(spec::check_identifier));
};
TOLM_DECLARE_CODEC(ops::BearerAuth);
template <>
struct Record<ops::BasicAuth> {
  static constexpr std::string_view name = "variant HttpAuth::Basic";
  static constexpr auto fields = std::make_tuple(
      field("connection", &ops::BasicAuth::connection).check(spec::check_identifier));
};
TOLM_DECLARE_CODEC(ops::BasicAuth);
template <>
struct Record<ops::HeaderAuth> {
  static constexpr std::string_view name = "variant HttpAuth::Header";
  static constexpr auto fields = std::make_tuple(
      field("name", &ops::HeaderAuth::name),
      field("connection", &ops::HeaderAuth::connection).check(spec::check_identifier));
};
TOLM_DECLARE_CODEC(ops::HeaderAuth);
template <>
struct Union<ops::HttpAuth> {
  static constexpr std::string_view name = "HttpAuth";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "scheme", .array_form = true};
  static constexpr std::array<std::string_view, 3> names = {"bearer", "basic", "header"};
};
TOLM_DECLARE_CODEC(ops::HttpAuth);

template <>
struct Record<ops::PagerDutyChannel> {
  static constexpr std::string_view name = "variant NotifyChannel::PagerDuty";
  static constexpr auto fields = std::make_tuple(
      field("connection", &ops::PagerDutyChannel::connection).check(spec::check_identifier),
      field("route", &ops::PagerDutyChannel::route),
      field("severity", &ops::PagerDutyChannel::severity),
      field("summary", &ops::PagerDutyChannel::summary),
      field("dedup_key", &ops::PagerDutyChannel::dedup_key).skip_if_none());
};
TOLM_DECLARE_CODEC(ops::PagerDutyChannel);
template <>
struct Record<ops::SlackChannel> {
  static constexpr std::string_view name = "variant NotifyChannel::Slack";
  static constexpr auto fields = std::make_tuple(
      field("connection", &ops::SlackChannel::connection).check(spec::check_identifier),
      field("channel_id", &ops::SlackChannel::channel_id),
      field("text", &ops::SlackChannel::text));
};
TOLM_DECLARE_CODEC(ops::SlackChannel);
template <>
struct Union<ops::NotifyChannel> {
  static constexpr std::string_view name = "NotifyChannel";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "kind", .array_form = true};
  static constexpr std::array<std::string_view, 2> names = {"pager_duty", "slack"};
};
TOLM_DECLARE_CODEC(ops::NotifyChannel);

template <>
struct Record<ops::NotifyAction> {
  static constexpr std::string_view name = "variant OperatorAction::Notify";
  static constexpr RecordOptions options{.array_form = false};
  static constexpr auto fields = std::make_tuple(field("channel", &ops::NotifyAction::channel));
};
TOLM_DECLARE_CODEC(ops::NotifyAction);
template <>
struct Record<ops::HttpAction> {
  static constexpr std::string_view name = "variant OperatorAction::Http";
  static constexpr RecordOptions options{.array_form = false};
  static constexpr auto fields = std::make_tuple(
      field("method", &ops::HttpAction::method), field("url", &ops::HttpAction::url),
      field("headers", &ops::HttpAction::headers).or_default().skip_if_empty(),
      field("body", &ops::HttpAction::body).skip_if_none(),
      field("auth", &ops::HttpAction::auth).skip_if_none(),
      field("timeout_seconds", &ops::HttpAction::timeout_seconds).skip_if_none(),
      field("expect_status", &ops::HttpAction::expect_status).skip_if_none());
};
TOLM_DECLARE_CODEC(ops::HttpAction);
template <>
struct Union<ops::OperatorAction> {
  static constexpr std::string_view name = "OperatorAction";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "kind"};
  static constexpr std::array<std::string_view, 2> names = {"notify", "http"};
};
TOLM_DECLARE_CODEC(ops::OperatorAction);

template <>
struct Record<ops::OperatorBudget> {
  static constexpr std::string_view name = "OperatorBudget";
  static constexpr auto fields = std::make_tuple(
      field("max_wall_seconds", &ops::OperatorBudget::max_wall_seconds).skip_if_none(),
      field("max_tool_calls", &ops::OperatorBudget::max_tool_calls).skip_if_none());
};
TOLM_DECLARE_CODEC(ops::OperatorBudget);

// One map: "description", then the action's tag and fields, then "budget".
template <>
struct Codec<ops::OperatorSpec> {
  static ReadResult<ops::OperatorSpec> read(Source& src);
  static void write(Sink& sink, const ops::OperatorSpec& spec);
};

}  // namespace tolm::codec
