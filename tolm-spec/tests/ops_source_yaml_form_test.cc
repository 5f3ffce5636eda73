// The YAML form of Trigger and Operator bodies and of the pieces of Source bodies
// (object-store format, authentication, port, API scopes).
#include <gtest/gtest.h>

#include <string>

#include "tolm/codec/yaml_codec.h"
#include "tolm/ops/operator_spec.h"
#include "tolm/ops/trigger_spec.h"
#include "tolm/source/source_spec.h"
#include "yaml_form_test_support.h"

namespace tolm::ops {
namespace ops_source_yaml_form_test {

using yaml_form_testing::expect_yaml_forms;

TEST(TriggerYaml, DescriptionThenKindAndFields) {
  expect_yaml_forms<TriggerSpec>({
      {R"({"kind": "observations_ready"})", "kind: observations_ready\n"},
      {R"({"kind": "schedule", "cron": "0 3 * * *"})", "kind: schedule\ncron: 0 3 * * *\n"},
      {R"({"tz": "Europe/Oslo", "cron": "*/5 * * * *", "kind": "schedule", "description": "nightly"})",
       "description: nightly\n"
       "kind: schedule\n"
       "cron: '*/5 * * * *'\n"
       "tz: Europe/Oslo\n"},
      {R"({"description": "", "kind": "observations_ready"})",
       "description: ''\nkind: observations_ready\n"},
  });
}

TEST(OperatorYaml, HttpActions) {
  expect_yaml_forms<OperatorSpec>({
      // No headers: no key.
      {R"({"kind": "http", "method": "patch", "url": "https://hooks.example/x", "headers": {}})",
       "kind: http\nmethod: patch\nurl: https://hooks.example/x\n"},
      // Headers in ascending order of their names; every field in order; budget last.
      {R"({"budget": {"max_tool_calls": 3, "max_wall_seconds": 60}, "expect_status": 204,
           "timeout_seconds": 10, "auth": {"connection": "hooks", "name": "X-Api-Key", "scheme": "header"},
           "body": {"text": "{{summary}}", "n": 1, "ok": null}, "headers": {"X-B": "two", "X-A": "one"},
           "url": "https://hooks.example/x", "method": "post", "kind": "http", "description": "call the hook"})",
       "description: call the hook\n"
       "kind: http\n"
       "method: post\n"
       "url: https://hooks.example/x\n"
       "headers:\n"
       "  X-A: one\n"
       "  X-B: two\n"
       "body:\n"
       "  text: '{{summary}}'\n"
       "  n: 1\n"
       "  ok: null\n"
       "auth:\n"
       "  scheme: header\n"
       "  name: X-Api-Key\n"
       "  connection: hooks\n"
       "timeout_seconds: 10\n"
       "expect_status: 204\n"
       "budget:\n"
       "  max_wall_seconds: 60\n"
       "  max_tool_calls: 3\n"},
      {R"({"kind": "http", "method": "get", "url": "u", "body": "text", "auth": {"scheme": "bearer", "connection": "hooks"}})",
       "kind: http\nmethod: get\nurl: u\nbody: text\nauth:\n  scheme: bearer\n  connection: hooks\n"},
      {R"({"kind": "http", "method": "put", "url": "u", "body": [1, 2.5], "auth": {"scheme": "basic", "connection": "hooks"}})",
       "kind: http\nmethod: put\nurl: u\nbody:\n- 1\n- 2.5\nauth:\n  scheme: basic\n  connection: hooks\n"},
      {R"({"kind": "http", "method": "delete", "url": "u", "budget": {}})",
       "kind: http\nmethod: delete\nurl: u\nbudget: {}\n"},
  });
}

TEST(OperatorYaml, NotifyChannels) {
  expect_yaml_forms<OperatorSpec>({
      // Without a dedup key: exactly kind, connection, route, severity and summary.
      {R"({"kind": "notify", "channel": {"summary": "drift on {{card}}", "severity": "warning",
           "route": "ml", "connection": "pd-main", "kind": "pager_duty"}, "budget": {"max_tool_calls": 1}})",
       "kind: notify\n"
       "channel:\n"
       "  kind: pager_duty\n"
       "  connection: pd-main\n"
       "  route: ml\n"
       "  severity: warning\n"
       "  summary: drift on {{card}}\n"
       "budget:\n"
       "  max_tool_calls: 1\n"},
      {R"({"kind": "notify", "channel": {"kind": "pager_duty", "connection": "pd-main", "route": "ml",
           "severity": "info", "summary": "s", "dedup_key": "k-1"}})",
       "kind: notify\n"
       "channel:\n"
       "  kind: pager_duty\n"
       "  connection: pd-main\n"
       "  route: ml\n"
       "  severity: info\n"
       "  summary: s\n"
       "  dedup_key: k-1\n"},
      {R"({"description": "tell the team", "kind": "notify", "channel": {"kind": "slack", "connection": "slack-main",
           "channel_id": "C123", "text": "line one\nline two"}})",
       "description: tell the team\n"
       "kind: notify\n"
       "channel:\n"
       "  kind: slack\n"
       "  connection: slack-main\n"
       "  channel_id: C123\n"
       "  text: |-\n"
       "    line one\n"
       "    line two\n"},
  });
}

// Every method and severity by its lower-case name.
TEST(OperatorYaml, MethodAndSeverityNames) {
  for (std::string_view method : {"get", "post", "put", "patch", "delete"}) {
    const std::string json = R"({"kind": "http", "method": ")" + std::string(method) + R"(", "url": "u"})";
    const std::string yaml = "kind: http\nmethod: " + std::string(method) + "\nurl: u\n";
    expect_yaml_forms<OperatorSpec>({{json, yaml}});
  }
  for (std::string_view severity : {"critical", "error", "warning", "info"}) {
    const std::string json = R"({"kind": "notify", "channel": {"kind": "pager_duty", "connection": "pdm",
        "route": "r", "severity": ")" + std::string(severity) + R"(", "summary": "s"}})";
    const std::string yaml = "kind: notify\nchannel:\n  kind: pager_duty\n  connection: pdm\n  route: r\n"
                             "  severity: " + std::string(severity) + "\n  summary: s\n";
    expect_yaml_forms<OperatorSpec>({{json, yaml}});
  }
}

TEST(SourcePiecesYaml, FormatAuthPortAndScopes) {
  expect_yaml_forms<source::SourceSpec>({
      // The "none" scheme is a one-key mapping, and it is always written for an object store.
      {R"({"source": {"kind": "object_store", "uri": "s3://bucket/data/", "format": "arrow_ipc"}})",
       "source:\n"
       "  kind: object_store\n"
       "  uri: s3://bucket/data/\n"
       "  format: arrow_ipc\n"
       "  auth:\n"
       "    scheme: none\n"},
      {R"({"source": {"kind": "object_store", "uri": "u", "format": "csv",
           "auth": {"scheme": "multi_env", "vars": {}}}})",
       "source:\n"
       "  kind: object_store\n"
       "  uri: u\n"
       "  format: csv\n"
       "  auth:\n"
       "    scheme: multi_env\n"
       "    vars: {}\n"},
      {R"({"source": {"kind": "object_store", "uri": "u", "format": "jsonl",
           "auth": {"scheme": "multi_env", "vars": {"SECRET": "S3_SECRET", "KEY": "S3_KEY"}}}})",
       "source:\n"
       "  kind: object_store\n"
       "  uri: u\n"
       "  format: jsonl\n"
       "  auth:\n"
       "    scheme: multi_env\n"
       "    vars:\n"
       "      KEY: S3_KEY\n"
       "      SECRET: S3_SECRET\n"},
      {R"({"source": {"kind": "sql_warehouse", "connection": {"vendor": "postgres", "host": "10.0.0.7", "port": 65535,
           "database": "features", "sslmode": "require",
           "auth": {"scheme": "basic", "username": "reader", "password_env": "PG_PASSWORD"}}}})",
       "source:\n"
       "  kind: sql_warehouse\n"
       "  connection:\n"
       "    vendor: postgres\n"
       "    host: 10.0.0.7\n"
       "    port: 65535\n"
       "    database: features\n"
       "    sslmode: require\n"
       "    auth:\n"
       "      scheme: basic\n"
       "      username: reader\n"
       "      password_env: PG_PASSWORD\n"},
      {R"({"source": {"kind": "metrics", "connection": {"vendor": "datadog", "site": "datadoghq.eu",
           "api_scopes": ["metrics_read", "timeseries_query"], "auth": {"scheme": "env", "env": "DD_API_KEY"}}}})",
       "source:\n"
       "  kind: metrics\n"
       "  connection:\n"
       "    vendor: datadog\n"
       "    site: datadoghq.eu\n"
       "    api_scopes:\n"
       "    - metrics_read\n"
       "    - timeseries_query\n"
       "    auth:\n"
       "      scheme: env\n"
       "      env: DD_API_KEY\n"},
      {R"({"source": {"kind": "metrics", "connection": {"vendor": "datadog", "site": "s", "api_scopes": [],
           "auth": {"scheme": "secret_store", "provider": "vault", "name": "dd"}}}})",
       "source:\n"
       "  kind: metrics\n"
       "  connection:\n"
       "    vendor: datadog\n"
       "    site: s\n"
       "    auth:\n"
       "      scheme: secret_store\n"
       "      provider: vault\n"
       "      name: dd\n"},
      {R"({"source": {"kind": "object_store", "uri": "u", "format": "parquet"}})",
       "source:\n  kind: object_store\n  uri: u\n  format: parquet\n  auth:\n    scheme: none\n"},
  });
}

}  // namespace ops_source_yaml_form_test
}  // namespace tolm::ops
