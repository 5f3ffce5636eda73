// The connections of Source cards: which trace, log, metrics store or SQL warehouse a
// source reads, how it is reached and how it is authenticated to (`SourceAuth`).
//
//   {"vendor": "tempo", "endpoint": "https://tempo.internal"}
//   {"vendor": "elasticsearch", "endpoint": "https://es:9200", "index": "app-*",
//    "auth": {"scheme": "basic", "username": "reader", "password_env": "ES_PASSWORD"}}
//   {"vendor": "datadog", "site": "datadoghq.eu", "api_scopes": ["metrics_read"]}
//   {"vendor": "postgres", "host": "db", "port": 5432, "database": "ml", "sslmode": "require"}
//
// Each is internally tagged by "vendor", anywhere in the map, and also read from the
// sequence [vendor, field, ...] in declaration order, where the fields after the required
// ones may be left off (an optional field before a required one is then given as null).
// Read from a held copy (inside a source kind), the vendor may also be the variant's
// position. Unknown keys are skipped. An absent `auth` is the scheme "none"; null is
// refused. No string is checked for form (URL, site, region, host, TLS mode).
//
// Written: "vendor" first, the fields in declaration order, absent optional values and an
// empty `api_scopes` left out, `auth` always.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tolm/codec/describe.h"
#include "tolm/source/source_auth.h"

namespace tolm::source {

// Trace stores. Declaration order: tempo, datadog_apm, jaeger.
struct TempoConnection {
  std::string endpoint;
  SourceAuth auth;
  friend bool operator==(const TempoConnection&, const TempoConnection&) = default;
};
struct DatadogApmConnection {
  std::string site;
  SourceAuth auth;
  friend bool operator==(const DatadogApmConnection&, const DatadogApmConnection&) = default;
};
struct JaegerConnection {
  std::string endpoint;
  SourceAuth auth;
  friend bool operator==(const JaegerConnection&, const JaegerConnection&) = default;
};
struct TraceConnection : std::variant<TempoConnection, DatadogApmConnection, JaegerConnection> {
  using variant::variant;
  friend bool operator==(const TraceConnection&, const TraceConnection&) = default;
};

// Log stores. Declaration order: loki, elasticsearch, splunk.
struct LokiConnection {
  std::string endpoint;
  SourceAuth auth;
  friend bool operator==(const LokiConnection&, const LokiConnection&) = default;
};
struct ElasticsearchConnection {
  std::string endpoint;
  std::optional<std::string> index;
  SourceAuth auth;
  friend bool operator==(const ElasticsearchConnection&, const ElasticsearchConnection&) =
      default;
};
struct SplunkConnection {
  std::string endpoint;
  SourceAuth auth;
  friend bool operator==(const SplunkConnection&, const SplunkConnection&) = default;
};
struct LogConnection
    : std::variant<LokiConnection, ElasticsearchConnection, SplunkConnection> {
  using variant::variant;
  friend bool operator==(const LogConnection&, const LogConnection&) = default;
};

// Metrics stores. Declaration order: prometheus, datadog, cloudwatch.
struct PrometheusConnection {
  std::string endpoint;
  SourceAuth auth;
  friend bool operator==(const PrometheusConnection&, const PrometheusConnection&) = default;
};
struct DatadogConnection {
  std::string site;
  std::vector<std::string> api_scopes;  // order, duplicates and empty strings kept
  SourceAuth auth;
  friend bool operator==(const DatadogConnection&, const DatadogConnection&) = default;
};
struct CloudwatchConnection {
  std::string region;
  std::optional<std::string> namespace_;  // "namespace" on the wire
  SourceAuth auth;
  friend bool operator==(const CloudwatchConnection&, const CloudwatchConnection&) = default;
};
struct MetricsConnection
    : std::variant<PrometheusConnection, DatadogConnection, CloudwatchConnection> {
  using variant::variant;
  friend bool operator==(const MetricsConnection&, const MetricsConnection&) = default;
};

// SQL warehouses. Declaration order: big_query, snowflake, postgres.
struct BigQueryConnection {
  std::string project;
  std::optional<std::string> dataset;
  std::optional<std::string> location;
  SourceAuth auth;
  friend bool operator==(const BigQueryConnection&, const BigQueryConnection&) = default;
};
struct SnowflakeConnection {
  std::string account;
  std::string warehouse;
  std::string database;
  std::optional<std::string> schema;
  std::optional<std::string> role;
  SourceAuth auth;
  friend bool operator==(const SnowflakeConnection&, const SnowflakeConnection&) = default;
};
struct PostgresConnection {
  std::string host;
  std::optional<std::uint16_t> port;  // 0..=65535
  std::string database;
  std::optional<std::string> sslmode;  // free text
  SourceAuth auth;
  friend bool operator==(const PostgresConnection&, const PostgresConnection&) = default;
};
struct SqlConnection
    : std::variant<BigQueryConnection, SnowflakeConnection, PostgresConnection> {
  using variant::variant;
  friend bool operator==(const SqlConnection&, const SqlConnection&) = default;
};

// Readers over a JSON value (consumed).
codec::ReadResult<TraceConnection> read_trace_connection(codec::Value value);
codec::ReadResult<LogConnection> read_log_connection(codec::Value value);
codec::ReadResult<MetricsConnection> read_metrics_connection(codec::Value value);
codec::ReadResult<SqlConnection> read_sql_connection(codec::Value value);

}  // namespace tolm::source

namespace tolm::codec {

namespace detail {
// The `auth` field every connection ends with: absent reads as the scheme "none", and it is
// always written.
template <class Owner>
constexpr auto source_auth_field(source::SourceAuth Owner::*member) {
  return field("auth", member).or_default();
}
}  // namespace detail

template <>
struct Record<source::TempoConnection> {
  static constexpr std::string_view name = "variant TraceConnection::Tempo";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("endpoint", &source::TempoConnection::endpoint),
                      detail::source_auth_field(&source::TempoConnection::auth));
};
TOLM_DECLARE_CODEC(source::TempoConnection);
template <>
struct Record<source::DatadogApmConnection> {
  static constexpr std::string_view name = "variant TraceConnection::DatadogApm";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("site", &source::DatadogApmConnection::site),
                      detail::source_auth_field(&source::DatadogApmConnection::auth));
};
TOLM_DECLARE_CODEC(source::DatadogApmConnection);
template <>
struct Record<source::JaegerConnection> {
  static constexpr std::string_view name = "variant TraceConnection::Jaeger";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("endpoint", &source::JaegerConnection::endpoint),
                      detail::source_auth_field(&source::JaegerConnection::auth));
};
TOLM_DECLARE_CODEC(source::JaegerConnection);
template <>
struct Union<source::TraceConnection> {
  static constexpr std::string_view name = "TraceConnection";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "vendor", .array_form = true};
  static constexpr std::array<std::string_view, 3> names = {"tempo", "datadog_apm", "jaeger"};
};
TOLM_DECLARE_CODEC(source::TraceConnection);

template <>
struct Record<source::LokiConnection> {
  static constexpr std::string_view name = "variant LogConnection::Loki";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("endpoint", &source::LokiConnection::endpoint),
                      detail::source_auth_field(&source::LokiConnection::auth));
};
TOLM_DECLARE_CODEC(source::LokiConnection);
template <>
struct Record<source::ElasticsearchConnection> {
  static constexpr std::string_view name = "variant LogConnection::Elasticsearch";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("endpoint", &source::ElasticsearchConnection::endpoint),
                      field("index", &source::ElasticsearchConnection::index).skip_if_none(),
                      detail::source_auth_field(&source::ElasticsearchConnection::auth));
};
TOLM_DECLARE_CODEC(source::ElasticsearchConnection);
template <>
struct Record<source::SplunkConnection> {
  static constexpr std::string_view name = "variant LogConnection::Splunk";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("endpoint", &source::SplunkConnection::endpoint),
                      detail::source_auth_field(&source::SplunkConnection::auth));
};
TOLM_DECLARE_CODEC(source::SplunkConnection);
template <>
struct Union<source::LogConnection> {
  static constexpr std::string_view name = "LogConnection";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "vendor", .array_form = true};
  static constexpr std::array<std::string_view, 3> names = {"loki", "elasticsearch", "splunk"};
};
TOLM_DECLARE_CODEC(source::LogConnection);

template <>
struct Record<source::PrometheusConnection> {
  static constexpr std::string_view name = "variant MetricsConnection::Prometheus";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("endpoint", &source::PrometheusConnection::endpoint),
                      detail::source_auth_field(&source::PrometheusConnection::auth));
};
TOLM_DECLARE_CODEC(source::PrometheusConnection);
template <>
struct Record<source::DatadogConnection> {
  static constexpr std::string_view name = "variant MetricsConnection::Datadog";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("site", &source::DatadogConnection::site),
      field("api_scopes", &source::DatadogConnection::api_scopes).or_default().skip_if_empty(),
      detail::source_auth_field(&source::DatadogConnection::auth));
};
TOLM_DECLARE_CODEC(source::DatadogConnection);
template <>
struct Record<source::CloudwatchConnection> {
  static constexpr std::string_view name = "variant MetricsConnection::Cloudwatch";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("region", &source::CloudwatchConnection::region),
                      field("namespace", &source::CloudwatchConnection::namespace_).skip_if_none(),
                      detail::source_auth_field(&source::CloudwatchConnection::auth));
};
TOLM_DECLARE_CODEC(source::CloudwatchConnection);
template <>
struct Union<source::MetricsConnection> {
  static constexpr std::string_view name = "MetricsConnection";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "vendor", .array_form = true};
  static constexpr std::array<std::string_view, 3> names = {"prometheus", "datadog",
                                                            "cloudwatch"};
};
TOLM_DECLARE_CODEC(source::MetricsConnection);

template <>
struct Record<source::BigQueryConnection> {
  static constexpr std::string_view name = "variant SqlConnection::BigQuery";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("project", &source::BigQueryConnection::project),
                      field("dataset", &source::BigQueryConnection::dataset).skip_if_none(),
                      field("location", &source::BigQueryConnection::location).skip_if_none(),
                      detail::source_auth_field(&source::BigQueryConnection::auth));
};
TOLM_DECLARE_CODEC(source::BigQueryConnection);
template <>
struct Record<source::SnowflakeConnection> {
  static constexpr std::string_view name = "variant SqlConnection::Snowflake";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("account", &source::SnowflakeConnection::account),
                      field("warehouse", &source::SnowflakeConnection::warehouse),
                      field("database", &source::SnowflakeConnection::database),
                      field("schema", &source::SnowflakeConnection::schema).skip_if_none(),
                      field("role", &source::SnowflakeConnection::role).skip_if_none(),
                      detail::source_auth_field(&source::SnowflakeConnection::auth));
};
TOLM_DECLARE_CODEC(source::SnowflakeConnection);
template <>
struct Record<source::PostgresConnection> {
  static constexpr std::string_view name = "variant SqlConnection::Postgres";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("host", &source::PostgresConnection::host),
                      field("port", &source::PostgresConnection::port).skip_if_none(),
                      field("database", &source::PostgresConnection::database),
                      field("sslmode", &source::PostgresConnection::sslmode).skip_if_none(),
                      detail::source_auth_field(&source::PostgresConnection::auth));
};
TOLM_DECLARE_CODEC(source::PostgresConnection);
template <>
struct Union<source::SqlConnection> {
  static constexpr std::string_view name = "SqlConnection";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "vendor", .array_form = true};
  static constexpr std::array<std::string_view, 3> names = {"big_query", "snowflake",
                                                            "postgres"};
};
TOLM_DECLARE_CODEC(source::SqlConnection);

}  // namespace tolm::codec
