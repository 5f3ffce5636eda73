#include "tolm/source/connections.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "card_spec_test_support.h"

namespace tolm::source {
namespace source_connections_test {

using card::testing::expect_round_trip;

// Reads through one of the connection readers and gives the written form or the error.
template <class T>
std::string read_and_write(codec::ReadResult<T> (*reader)(codec::Value), std::string_view json) {
  auto v = codec::parse_json(json);
  EXPECT_TRUE(v) << json;
  auto r = reader(std::move(*v));
  if (!r) return "error: " + r.error().to_string();
  return expect_round_trip(*r);
}

struct Case {
  std::function<std::string(std::string_view)> read;
  const char* json;
  const char* result;  // the written form, or "error: " and the error text
};

std::string trace(std::string_view j) { return read_and_write(read_trace_connection, j); }
std::string logs(std::string_view j) { return read_and_write(read_log_connection, j); }
std::string metrics(std::string_view j) { return read_and_write(read_metrics_connection, j); }
std::string sql(std::string_view j) { return read_and_write(read_sql_connection, j); }

TEST(TraceConnection, Forms) {
  const Case cases[] = {
      {trace, R"({"vendor": "tempo", "endpoint": "http://t"})",
       R"({"vendor":"tempo","endpoint":"http://t","auth":{"scheme":"none"}})"},
      {trace, R"({"endpoint": "e", "timeout": 3, "vendor": "jaeger"})",
       R"({"vendor":"jaeger","endpoint":"e","auth":{"scheme":"none"}})"},
      {trace, R"({"vendor": 1, "site": "datadoghq.eu", "auth": {"scheme": 1, "env": "K"}})",
       R"({"vendor":"datadog_apm","site":"datadoghq.eu","auth":{"scheme":"env","env":"K"}})"},
      {trace, R"(["jaeger", "e"])", R"({"vendor":"jaeger","endpoint":"e","auth":{"scheme":"none"}})"},
      {trace, R"(["datadog_apm", "s", ["env", "K"]])",
       R"({"vendor":"datadog_apm","site":"s","auth":{"scheme":"env","env":"K"}})"},
      {trace, R"({"vendor": "Tempo", "endpoint": "e"})",
       "error: unknown variant `Tempo`, expected one of `tempo`, `datadog_apm`, `jaeger`"},
      {trace, R"({"vendor": "datadog", "site": "s"})",
       "error: unknown variant `datadog`, expected one of `tempo`, `datadog_apm`, `jaeger`"},
      {trace, R"({"vendor": "datadog-apm"})",
       "error: unknown variant `datadog-apm`, expected one of `tempo`, `datadog_apm`, `jaeger`"},
      {trace, R"({"vendor": "datadog_apm", "endpoint": "e"})", "error: missing field `site`"},
      {trace, R"({"vendor": "jaeger", "auth": {"scheme": "none"}})",
       "error: missing field `endpoint`"},
      {trace, R"({"vendor": "tempo", "endpoint": "e", "auth": null})",
       "error: invalid type: null, expected internally tagged enum SourceAuth"},
      {trace, R"({"vendor": "tempo", "endpoint": 5})",
       "error: invalid type: integer `5`, expected a string"},
      {trace, R"({"vendor": "tempo", "endpoint": null})",
       "error: invalid type: null, expected a string"},
      {trace, R"({"vendor": 3})", "error: invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {trace, R"(["jaeger"])",
       "error: invalid length 0, expected struct variant TraceConnection::Jaeger with 2 elements"},
      {trace, R"(["tempo", "e", {"scheme": "none"}, "x"])",
       "error: invalid length 3, expected 2 elements in sequence"},
      {trace, R"("tempo")",
       "error: invalid type: string \"tempo\", expected internally tagged enum TraceConnection"},
      {trace, "[]", "error: missing field `vendor`"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(c.json), c.result) << c.json;
}

TEST(LogConnection, Forms) {
  const Case cases[] = {
      {logs, R"({"vendor": "loki", "endpoint": "http://l"})",
       R"({"vendor":"loki","endpoint":"http://l","auth":{"scheme":"none"}})"},
      {logs, R"({"endpoint": "e", "index": "app-*", "vendor": 1})",
       R"({"vendor":"elasticsearch","endpoint":"e","index":"app-*","auth":{"scheme":"none"}})"},
      {logs, R"({"vendor": "elasticsearch", "endpoint": "e", "index": null})",
       R"({"vendor":"elasticsearch","endpoint":"e","auth":{"scheme":"none"}})"},
      {logs, R"(["elasticsearch", "e", null, {"scheme": "env", "env": "T"}])",
       R"({"vendor":"elasticsearch","endpoint":"e","auth":{"scheme":"env","env":"T"}})"},
      {logs, R"(["splunk", "e"])", R"({"vendor":"splunk","endpoint":"e","auth":{"scheme":"none"}})"},
      {logs, R"({"vendor": "Loki", "endpoint": "e"})",
       "error: unknown variant `Loki`, expected one of `loki`, `elasticsearch`, `splunk`"},
      {logs, R"({"vendor": "", "endpoint": "e"})",
       "error: unknown variant ``, expected one of `loki`, `elasticsearch`, `splunk`"},
      {logs, R"({"vendor": 3})", "error: invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {logs, R"({"vendor": -1})", "error: invalid type: integer `-1`, expected variant identifier"},
      {logs, R"({"vendor": true})", "error: invalid type: boolean `true`, expected variant identifier"},
      {logs, R"({"vendor": "splunk", "auth": {"scheme": "none"}})",
       "error: missing field `endpoint`"},
      {logs, R"({"vendor": "loki", "endpoint": ["e"]})",
       "error: invalid type: sequence, expected a string"},
      {logs, R"(["splunk"])",
       "error: invalid length 0, expected struct variant LogConnection::Splunk with 2 elements"},
      {logs, R"(["loki", "e", {"scheme": "none"}, "x"])",
       "error: invalid length 3, expected 2 elements in sequence"},
      {logs, R"("loki")",
       "error: invalid type: string \"loki\", expected internally tagged enum LogConnection"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(c.json), c.result) << c.json;
}

TEST(MetricsConnection, Forms) {
  const Case cases[] = {
      {metrics, R"({"vendor": "prometheus", "endpoint": "http://p"})",
       R"({"vendor":"prometheus","endpoint":"http://p","auth":{"scheme":"none"}})"},
      {metrics, R"({"vendor": 1, "site": "s", "api_scopes": []})",
       R"({"vendor":"datadog","site":"s","auth":{"scheme":"none"}})"},
      {metrics, R"({"vendor": "datadog", "site": "s", "api_scopes": ["b", "a", "", "b"]})",
       R"({"vendor":"datadog","site":"s","api_scopes":["b","a","","b"],"auth":{"scheme":"none"}})"},
      {metrics, R"({"vendor": "cloudwatch", "region": "eu-north-1", "namespace": null})",
       R"({"vendor":"cloudwatch","region":"eu-north-1","auth":{"scheme":"none"}})"},
      {metrics, R"({"vendor": "cloudwatch", "region": "r", "namespace": "AWS/EC2", "x": 1})",
       R"({"vendor":"cloudwatch","region":"r","namespace":"AWS/EC2","auth":{"scheme":"none"}})"},
      {metrics, R"(["cloudwatch", "r"])",
       R"({"vendor":"cloudwatch","region":"r","auth":{"scheme":"none"}})"},
      {metrics, R"(["datadog", "s", [], ["env", "K"]])",
       R"({"vendor":"datadog","site":"s","auth":{"scheme":"env","env":"K"}})"},
      {metrics, R"({"vendor": "CloudWatch", "region": "r"})",
       "error: unknown variant `CloudWatch`, expected one of `prometheus`, `datadog`, `cloudwatch`"},
      {metrics, R"({"vendor": 3})",
       "error: invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {metrics, R"({"vendor": "datadog", "site": "s", "api_scopes": "metrics_read"})",
       "error: invalid type: string \"metrics_read\", expected a sequence"},
      {metrics, R"({"vendor": "datadog", "site": "s", "api_scopes": null})",
       "error: invalid type: null, expected a sequence"},
      {metrics, R"({"vendor": "datadog", "site": "s", "api_scopes": ["a", 1]})",
       "error: invalid type: integer `1`, expected a string"},
      {metrics, R"(["datadog", "s", null])", "error: invalid type: null, expected a sequence"},
      {metrics, R"({"vendor": "cloudwatch", "namespace": "n", "auth": {"scheme": "none"}})",
       "error: missing field `region`"},
      {metrics, R"(["prometheus"])",
       "error: invalid length 0, expected struct variant MetricsConnection::Prometheus with 2 "
       "elements"},
      {metrics, R"(["prometheus", "e", ["none"], "x"])",
       "error: invalid length 3, expected 2 elements in sequence"},
      {metrics, "[]", "error: missing field `vendor`"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(c.json), c.result) << c.json;
}

TEST(SqlConnection, Forms) {
  const Case cases[] = {
      {sql, R"({"vendor": "postgres", "host": "db", "database": "ml"})",
       R"({"vendor":"postgres","host":"db","database":"ml","auth":{"scheme":"none"}})"},
      {sql, R"({"vendor": 2, "port": 5432, "host": "h", "database": "d", "sslmode": "require"})",
       R"({"vendor":"postgres","host":"h","port":5432,"database":"d","sslmode":"require",)"
       R"("auth":{"scheme":"none"}})"},
      {sql, R"({"vendor": "postgres", "host": "h", "database": "d", "port": 0})",
       R"({"vendor":"postgres","host":"h","port":0,"database":"d","auth":{"scheme":"none"}})"},
      {sql, R"({"vendor": "postgres", "host": "h", "database": "d", "port": 65535})",
       R"({"vendor":"postgres","host":"h","port":65535,"database":"d","auth":{"scheme":"none"}})"},
      {sql, R"({"vendor": "postgres", "host": "h", "database": "d", "port": null, "user": "u",
               "password_env": "P"})",
       R"({"vendor":"postgres","host":"h","database":"d","auth":{"scheme":"none"}})"},
      {sql, R"({"vendor": "big_query", "project": "p"})",
       R"({"vendor":"big_query","project":"p","auth":{"scheme":"none"}})"},
      {sql, R"({"vendor": "snowflake", "account": "a", "warehouse": "w", "database": "d",
               "schema": null, "role": null, "host": "x"})",
       R"({"vendor":"snowflake","account":"a","warehouse":"w","database":"d",)"
       R"("auth":{"scheme":"none"}})"},
      {sql, R"(["snowflake", "a", "w", "d", "s", "r", ["secret_store", "vault", "sf"]])",
       R"({"vendor":"snowflake","account":"a","warehouse":"w","database":"d","schema":"s",)"
       R"("role":"r","auth":{"scheme":"secret_store","provider":"vault","name":"sf"}})"},
      {sql, R"(["big_query", "p"])", R"({"vendor":"big_query","project":"p","auth":{"scheme":"none"}})"},
      {sql, R"(["postgres", "h", null, "d"])",
       R"({"vendor":"postgres","host":"h","database":"d","auth":{"scheme":"none"}})"},
      {sql, R"({"vendor": "postgres", "host": "h", "database": "d", "port": 65536})",
       "error: invalid value: integer `65536`, expected u16"},
      {sql, R"({"vendor": "postgres", "host": "h", "database": "d", "port": -1})",
       "error: invalid value: integer `-1`, expected u16"},
      {sql, R"({"vendor": "postgres", "host": "h", "database": "d", "port": "5432"})",
       "error: invalid type: string \"5432\", expected u16"},
      {sql, R"({"vendor": "postgres", "host": "h", "database": "d", "port": 5432.0})",
       "error: invalid type: floating point `5432.0`, expected u16"},
      {sql, R"({"vendor": "postgres"})", "error: missing field `host`"},
      {sql, R"({"vendor": "postgres", "host": "h"})", "error: missing field `database`"},
      {sql, R"({"vendor": "snowflake", "account": "a", "database": "d"})",
       "error: missing field `warehouse`"},
      {sql, R"({"vendor": "BigQuery", "project": "p"})",
       "error: unknown variant `BigQuery`, expected one of `big_query`, `snowflake`, `postgres`"},
      {sql, R"({"vendor": "postgresql"})",
       "error: unknown variant `postgresql`, expected one of `big_query`, `snowflake`, `postgres`"},
      {sql, R"({"vendor": 3})", "error: invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {sql, R"({"vendor": true})", "error: invalid type: boolean `true`, expected variant identifier"},
      {sql, R"(["snowflake", "a", "w"])",
       "error: invalid length 2, expected struct variant SqlConnection::Snowflake with 6 elements"},
      {sql, R"(["postgres", "h", 1, "d", "s", ["none"], "x"])",
       "error: invalid length 6, expected 5 elements in sequence"},
      {sql, R"("postgres")",
       "error: invalid type: string \"postgres\", expected internally tagged enum SqlConnection"},
      {sql, "{}", "error: missing field `vendor`"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(c.json), c.result) << c.json;
}

TEST(SqlConnection, RepeatedKeysAreRefused) {
  codec::Object twice;
  twice.push_back("vendor", "snowflake");
  twice.push_back("database", "a");
  twice.push_back("database", "b");
  EXPECT_EQ(read_sql_connection(codec::Value(twice)).error().to_string(),
            "duplicate field `database`");
  codec::Object vendor_twice;
  vendor_twice.push_back("vendor", "tempo");
  vendor_twice.push_back("endpoint", "e");
  vendor_twice.push_back("vendor", "jaeger");
  EXPECT_EQ(read_trace_connection(codec::Value(vendor_twice)).error().to_string(),
            "duplicate field `vendor`");
}

}  // namespace source_connections_test
}  // namespace tolm::source
