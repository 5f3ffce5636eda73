// The pretty card writer: every body is written in its own description's keys, order and
// omissions, in the card text layout, and reads back to the same value.
#include <gtest/gtest.h>

#include <cmath>
#include <expected>
#include <string>
#include <utility>

#include "prompt_test_support.h"
#include "tolm/cardspec/card_spec.h"
#include "tolm/codec/entry.h"
#include "tolm/codec/yaml_codec.h"

namespace tolm::cardspec {
namespace card_spec_pretty_test {

using K = spec::CardKind;

constexpr codec::JsonTextOptions kCardLayout = card::kCardJsonText;

codec::Value json(std::string_view text) {
  auto v = codec::parse_json(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : codec::Value();
}

CardSpec read_ok(K kind, std::string_view text) {
  auto r = read_card_spec(kind, json(text));
  EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error().message);
  return r ? std::move(*r) : CardSpec(service::ExperimentSpec{});
}

class CardSpecPretty : public ::testing::Test {
 protected:
  prompt::testing::TestEngine engine;
  prompt::testing::ScopedEngine scoped{engine};
};

// Each text lists its keys in the written order with nothing left to omit, so the body
// read from it is written back as the same text, laid out.
struct Case {
  K kind;
  const char* spec;
};

const Case kCanonical[] = {
    {K::Data,
     R"({"interface": {"kind": "Numpy", "meta": {"dtype": "float32", "shape": [3, 4], "format": "Npy"}},
         "schema": {"columns": [{"name": "a", "dtype": "int64",
                                 "shape": [{"kind": "Fixed", "value": 3}, {"kind": "Dynamic", "value": null},
                                           {"kind": "Dynamic", "value": "batch"}],
                                 "nullable": false, "extra": {"B": "2", "a": "1"}},
                                {"name": "b", "dtype": "str", "nullable": true}]},
         "card_refs": [{"kind": "Model", "name": "mod", "version": "1.0.0"},
                       {"sibling": {"kind": "Data", "name": "dat", "version": "1.0.0"}},
                       "cards/data.yaml"],
         "splits": {"a": {"label": "a", "strategy": {"kind": "Column", "value": {"name": "x", "op": "In", "value": [1, ["p", "q"]]}}},
                    "b": {"label": "train", "strategy": {"kind": "IndexRange", "value": {"start": 0, "stop": 10}}},
                    "c": {"label": "c", "strategy": {"kind": "Indices", "value": [1, 2]}},
                    "d": {"label": "d", "strategy": {"kind": "Materialized", "value": "cards/d.yaml"}}},
         "target_columns": ["a", "a"],
         "sql": {"queries": {"a": "select 1", "b": "select 2"}, "default_query": "a"},
         "stats": {"row_count": 10, "col_count": 2, "byte_count": 100, "sha256": "abc"}})"},
    {K::Data,
     R"({"interface": {"kind": "Huggingface", "meta": {"dataset_id": "org/set"}}, "schema": {}, "card_refs": [],
         "sql": {"queries": {}}, "stats": {"byte_count": 0, "sha256": ""}})"},
    {K::Data,
     R"({"interface": {"kind": "Custom", "meta": {"loader_module": "m", "loader_class": "C", "extra": {"k": "v"}}},
         "schema": {}, "card_refs": [], "stats": {"byte_count": 1, "sha256": "x"}})"},
    {K::Model,
     R"({"interface": {"kind": "Huggingface", "meta": {"framework_version": "4.0", "model_subtype": "bert",
                       "hf_task": "TextClassification", "repo_id": "org/m", "revision": "main"}},
         "task_type": "MultiClassClassification",
         "signature": {"inputs": [{"name": "x", "dtype": "float32", "nullable": true}], "outputs": []},
         "sample_input": {"kind": "Pandas"}, "card_refs": ["cards/d.yaml"]})"},
    {K::Model,
     R"({"interface": {"kind": "Sklearn", "meta": {"framework_version": "1.3"}}, "task_type": "Regression",
         "signature": {"inputs": [], "outputs": []}, "card_refs": []})"},
    {K::Model,
     R"({"interface": {"kind": "Custom", "meta": {"framework_version": "1", "loader_module": "m", "loader_class": "C"}},
         "task_type": "Other", "signature": {"inputs": [], "outputs": []}, "card_refs": []})"},
    {K::Experiment,
     R"({"experiment_type": "ab", "description": "d", "target_refs": ["cards/m.yaml"],
         "default_parameters": {"a": {"type": "float", "value": 3.0}, "b": {"type": "int", "value": -2},
                                "c": {"type": "str", "value": "x"}, "d": {"type": "bool", "value": true},
                                "e": {"type": "json", "value": {"z": [], "a": {}, "f": 1e+16}}},
         "run_refs": [{"uid": "r1", "kind": {"type": "training"}},
                      {"uid": "r2", "kind": {"type": "external", "value": "ext"}, "space": "team",
                       "labels": {"a": "1", "b": "2"}}],
         "summary_metrics": [{"name": "acc", "value": 0.5, "step": 3, "timestamp": "2026-01-02T03:04:05.500Z",
                              "created_at": "2026-01-02T03:04:05Z", "is_eval": false}],
         "best_run_ref": {"uid": "r1", "kind": {"type": "inference"}},
         "card_refs": [{"sibling": {"kind": "Data", "name": "dat", "version": "1.0.0"}}],
         "details": {"a": {"type": "number", "value": 1.0},
                     "b": {"type": "list", "value": [{"type": "object", "value": {"k": {"type": "list", "value": [{"type": "bool", "value": false}]}}}]},
                     "c": {"type": "str", "value": "s"}}})"},
    {K::Experiment, "{}"},
    {K::Prompt,
     R"({"provider": "acme-ai", "model": "m", "format": "messages", "body": {"z": [1, 2.5, {"b": null}], "a": {}},
         "response_format": {}})"},
    {K::Prompt,
     R"({"provider": "vyx", "model": "m", "system": "be ${tone}",
         "messages": [{"role": "user", "content": "hi"},
                      {"role": "assistant", "content": [{"type": "text", "text": "t"},
                                                        {"type": "image", "source": {"type": "url", "url": "https://x.test/i.png"}},
                                                        {"type": "image", "source": {"type": "base64", "mime_type": "image/png", "data": "AAAA"}},
                                                        {"type": "document", "source": {"type": "file", "uri": "file:///a.pdf", "mime_type": "application/pdf"}},
                                                        {"type": "document", "source": "${media:doc}"}]},
                      {"role": "user", "content": []}],
         "settings": {"temperature": 0.5, "top_p": 1.0, "max_output_tokens": 10, "top_k": 3, "stop_sequences": [],
                      "seed": -1, "presence_penalty": 0.0, "frequency_penalty": -0.5}})"},
    {K::Prompt, R"({"provider": "openai", "model": "m", "settings": {}})"},
    {K::Agent,
     R"({"prompt": {"provider": "openai", "model": "m", "system": "s"},
         "execution_route": {"kind": "tolm_gateway", "deployment": "dep"}, "tool_names": ["b", "a"],
         "run_config": {"max_iterations": 3, "tool_concurrency_cap": 2, "session_recent_limit": 5, "timeout_ms": 1000},
         "verified_by": [{"verifier": "cards/v.yaml"}]})"},
    {K::Agent,
     R"({"prompt": {"kind": "Prompt", "name": "prm", "version": "1.0.0"}, "execution_route": {"kind": "native"},
         "run_config": {"timeout_ms": 5}})"},
    {K::Verifier,
     R"({"description": "d", "implementation": {"kind": "drift", "spec": {"description": "x", "method": "Psi",
         "signal": {"kind": "Distribution", "baseline_ref": "cards/base.yaml", "features": []},
         "condition": {"kind": "Outside", "lower": 0.1, "upper": 2.0},
         "profile": {"kind": "Psi", "binning_strategy": {"kind": "Quantile", "n_bins": 10},
                     "threshold": {"kind": "ChiSquare", "alpha": 0.05}}}}})"},
    {K::Verifier,
     R"({"implementation": {"kind": "drift", "spec": {"method": "Custom", "signal": {"kind": "Metric", "name": "latency"},
         "condition": {"kind": "Above", "limit": 3.0},
         "profile": {"kind": "Custom", "metric_name": "m", "baseline_value": 1.0, "alert_threshold": 1.5e-7}}}})"},
    {K::Verifier,
     R"({"implementation": {"kind": "drift", "spec": {"method": "Spc", "signal": {"kind": "Metric", "name": "m"},
         "condition": {"kind": "Statistical"}, "profile": {"kind": "Spc", "sample_size": 30}}}})"},
    {K::Verifier,
     R"({"implementation": {"kind": "eval", "spec": {"dataset": {"kind": "Data", "name": "dat", "version": "1.0.0"},
         "tasks": {"a": {"kind": "assertion", "id": "a", "context_path": "$.a.b", "item_context_path": "$.c",
                         "operator": {"kind": "in_range", "min": 0.0, "max": 1.0, "inclusive": true}, "expected": null,
                         "depends_on": ["b"],
                         "condition": {"path": "$.x", "operator": "equals", "expected": 1, "combinator": "and",
                                       "subsequent": {"path": "$.y", "operator": "is_email", "expected": "q"}}},
                   "b": {"kind": "llm_judge", "id": "b", "judge_ref": "cards/judge.yaml", "expected": true,
                         "operator": "equals", "max_retries": 0},
                   "c": {"kind": "trace_assertion", "id": "c", "span_selector": "$.s",
                         "operator": {"kind": "is_type", "expected": "string"}, "expected": "v"},
                   "d": {"kind": "agent_assertion", "id": "d", "workflow_field_path": "$.w", "operator": "not_equals",
                         "expected": [1, 2]}},
         "workflow": {"fields": {"a": "string", "b": "any"}},
         "sampling": {"kind": "deterministic_by_hash", "key_path": "$.k", "modulus": 10, "bucket": 3},
         "pass_gate": {"kind": "overall_pass_rate", "threshold": 0.9}, "context_capture": "hash"}}})"},
    {K::Verifier,
     R"({"implementation": {"kind": "eval", "spec": {"tasks": {},
         "sampling": {"kind": "every_nth", "n": 2}, "pass_gate": {"kind": "all_pass"}}}})"},
    {K::Verifier,
     R"({"implementation": {"kind": "task", "spec": {"kind": "llm_judge", "id": "j",
         "judge_ref": {"prompt": {"kind": "Prompt", "name": "prm", "version": "1.0.0"}, "execution_route": {"kind": "native"}},
         "context_path": "$.c", "expected": "yes",
         "operator": {"kind": "divergence_less_than", "metric": "js", "threshold": 0.5},
         "max_retries": 2}}})"},
    {K::Verifier,
     R"({"implementation": {"kind": "task", "spec": {"kind": "assertion", "id": "t",
         "operator": {"kind": "within_std_dev", "sigma": 2.0, "mean": 0.0, "std_dev": 1.0}, "expected": {}}}})"},
    {K::Service,
     R"({"description": "d", "service_type": "api",
         "components": [{"alias": "a", "ref": {"kind": "Agent", "name": "agt", "version": "1.0.0"},
                         "verified_by": [{"verifier": "cards/v.yaml"}], "source": {"path": "src", "kind": "python"},
                         "config": {"k": {"type": "str", "value": "v"}}, "credential_refs": [{"provider": "vault", "name": "n"}]},
                        {"alias": "b", "ref": "cards/b.yaml"}],
         "verified_by": [{"verifier": {"kind": "Verifier", "name": "ver", "version": "1.0.0"},
                          "runs_on": {"kind": "schedule", "cron": "* * * * *", "tz": "UTC"},
                          "on_failure": [{"kind": "Operator", "name": "opr", "version": "1.0.0"},
                                         {"description": "x", "kind": "notify",
                                          "channel": {"kind": "slack", "connection": "ops-conn", "channel_id": "C1", "text": "t"}},
                                         "cards/op.yaml"]}],
         "tables": [{"name": "t", "schema": {"type": "object", "properties": {}}}],
         "entry_point": "main:app", "deployment": {"r": {"type": "number", "value": 2.0}},
         "runtime": {"kind": "mcp", "framework": "f", "mode": "in_process", "strict": true,
                     "config": {"a": {"type": "bool", "value": true}}, "policy": {"runtime_hooks": false}},
         "service_config": {"x": {"type": "str", "value": "y"}}, "credential_refs": [{"provider": "env", "name": "K"}],
         "content_hash": "h", "lock_hash": "l", "metadata": {"m": {"type": "str", "value": "n"}}})"},
    {K::Service, "{}"},
    {K::Service, R"({"runtime": {"kind": "mcp"}})"},
    {K::Policy,
     R"({"description": "d", "rules": [{"name": "r", "expression": "x > 1", "action": "deny",
                                         "metadata": {"a": {"type": "str", "value": "b"}}},
                                        {"name": "s", "expression": "y", "action": "allow"}],
         "enforcement": "strict", "details": {"a": {"type": "bool", "value": true}}})"},
    {K::Policy, "{}"},
    {K::Mcp,
     R"({"description": "d", "server_name": "s", "transport": "stdio", "tool_refs": ["cards/t.yaml"],
         "scopes": ["a", "b"], "details": {"a": {"type": "str", "value": "b"}}})"},
    {K::Mcp, R"({"server_name": "s"})"},
    {K::Audit,
     R"({"description": "d", "subject_refs": ["cards/a.yaml"], "policy_refs": [{"kind": "Policy", "name": "prm", "version": "1.0.0"}],
         "evidence_refs": [{"sibling": {"kind": "Data", "name": "evd", "version": "1.0.0"}}],
         "details": {"a": {"type": "str", "value": "b"}}})"},
    {K::Audit, "{}"},
    {K::Artifact,
     R"({"artifact_kind": "model", "artifact_uris": ["s3://b/k"], "content_type": "application/octet-stream",
         "size_bytes": 10, "integrity": "sha256:abc", "schema_ref": "cards/s.yaml",
         "framework_adapter": {"name": "n", "version": "1", "config": {"a": {"type": "str", "value": "b"}}},
         "external_uri": "https://x.test/a", "metadata": {"m": {"type": "number", "value": 0.1}}})"},
    {K::Artifact, R"({"artifact_kind": "file", "framework_adapter": {"name": "n", "version": "1"}})"},
    {K::Trigger, R"({"description": "d", "kind": "schedule", "cron": "0 * * * *", "tz": "UTC"})"},
    {K::Trigger, R"({"kind": "schedule", "cron": "0 * * * *"})"},
    {K::Trigger, R"({"kind": "observations_ready"})"},
    {K::Operator,
     R"({"description": "d", "kind": "http", "method": "post", "url": "https://example.test/x",
         "headers": {"A": "1", "b": "2"}, "body": {"z": 1, "a": []},
         "auth": {"scheme": "header", "name": "X-Key", "connection": "ops-conn"}, "timeout_seconds": 5, "expect_status": 200,
         "budget": {"max_wall_seconds": 10, "max_tool_calls": 3}})"},
    {K::Operator, R"({"kind": "http", "method": "get", "url": "https://example.test", "auth": {"scheme": "bearer", "connection": "ops-conn"}})"},
    {K::Operator,
     R"({"kind": "notify", "channel": {"kind": "pager_duty", "connection": "ops-conn", "route": "r", "severity": "critical",
                                        "summary": "s", "dedup_key": "k"}, "budget": {}})"},
    {K::Operator,
     R"({"kind": "notify", "channel": {"kind": "pager_duty", "connection": "ops-conn", "route": "r", "severity": "info", "summary": "s"}})"},
    {K::Source,
     R"({"description": "d", "source": {"kind": "sql_warehouse", "connection": {"vendor": "postgres", "host": "h", "port": 5432,
         "database": "db", "sslmode": "require", "auth": {"scheme": "basic", "username": "u", "password_env": "P"}}},
         "defaults": {"a": {"type": "str", "value": "b"}}})"},
    {K::Source,
     R"({"source": {"kind": "sql_warehouse", "connection": {"vendor": "postgres", "host": "h", "database": "db", "auth": {"scheme": "none"}}}})"},
    {K::Source,
     R"({"source": {"kind": "sql_warehouse", "connection": {"vendor": "big_query", "project": "p", "dataset": "d", "location": "US",
         "auth": {"scheme": "env", "env": "E"}}}})"},
    {K::Source,
     R"({"source": {"kind": "sql_warehouse", "connection": {"vendor": "snowflake", "account": "a", "warehouse": "w", "database": "d",
         "schema": "s", "role": "r", "auth": {"scheme": "secret_store", "provider": "vault", "name": "n"}}}})"},
    {K::Source,
     R"({"source": {"kind": "metrics", "connection": {"vendor": "prometheus", "endpoint": "http://p.test", "auth": {"scheme": "multi_env", "vars": {}}}}})"},
    {K::Source,
     R"({"source": {"kind": "metrics", "connection": {"vendor": "datadog", "site": "d.test", "api_scopes": ["a"],
         "auth": {"scheme": "multi_env", "vars": {"A": "X", "b": "Y"}}}}})"},
    {K::Source,
     R"({"source": {"kind": "metrics", "connection": {"vendor": "cloudwatch", "region": "us-east-1", "namespace": "ns", "auth": {"scheme": "none"}}}})"},
    {K::Source,
     R"({"source": {"kind": "logs", "connection": {"vendor": "loki", "endpoint": "http://l.test", "auth": {"scheme": "none"}}}})"},
    {K::Source,
     R"({"source": {"kind": "logs", "connection": {"vendor": "elasticsearch", "endpoint": "http://e.test", "index": "i", "auth": {"scheme": "none"}}}})"},
    {K::Source,
     R"({"source": {"kind": "logs", "connection": {"vendor": "splunk", "endpoint": "http://s.test", "auth": {"scheme": "none"}}}})"},
    {K::Source,
     R"({"source": {"kind": "traces", "connection": {"vendor": "tempo", "endpoint": "http://t.test", "auth": {"scheme": "none"}}}})"},
    {K::Source,
     R"({"source": {"kind": "traces", "connection": {"vendor": "jaeger", "endpoint": "http://j.test", "auth": {"scheme": "none"}}}})"},
    {K::Source,
     R"({"source": {"kind": "traces", "connection": {"vendor": "datadog_apm", "site": "d.test", "auth": {"scheme": "none"}}}})"},
    {K::Source, R"({"source": {"kind": "object_store", "uri": "s3://b/p", "format": "arrow_ipc", "auth": {"scheme": "none"}}})"},
};

TEST_F(CardSpecPretty, EveryKindWritesItsOwnLayoutAndReadsBack) {
  for (const auto& c : kCanonical) {
    SCOPED_TRACE(std::string(spec::card_kind_name(c.kind)) + " " + c.spec);
    auto spec = read_ok(c.kind, c.spec);
    auto text = card_spec_pretty_json(spec);
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(*text, codec::to_json(json(c.spec), kCardLayout));
    // Read back from the written text and from its JSON value.
    auto from_text = codec::parse_json(*text);
    ASSERT_TRUE(from_text);
    auto again = read_card_spec(c.kind, std::move(*from_text));
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_TRUE(*again == spec);
  }
}

TEST_F(CardSpecPretty, LeavesOutWhatIsAbsentOrEmptyAndOrdersMaps) {
  struct Rewrite {
    K kind;
    const char* in;
    const char* out;
  };
  const Rewrite cases[] = {
      // Absent and empty optional parts are left out; "card_refs" of Data and Model stays.
      {K::Data,
       R"({"stats": {"sha256": "s", "byte_count": 1}, "splits": {}, "target_columns": [], "sql": null,
           "schema": {"columns": []}, "interface": {"kind": "Parquet", "meta": {"compression": "Zstd"}}})",
       R"({"interface": {"kind": "Parquet", "meta": {"compression": "Zstd"}}, "schema": {}, "card_refs": [],
           "stats": {"byte_count": 1, "sha256": "s"}})"},
      // Splits and queries come out in ascending key order whatever order they were read in.
      {K::Data,
       R"({"interface": {"kind": "Text", "meta": {"encoding": "utf-8"}}, "schema": {},
           "splits": {"b": {"label": "b", "strategy": {"kind": "Indices", "value": []}},
                      "a": {"label": "a", "strategy": {"kind": "Indices", "value": [0]}}},
           "sql": {"queries": {"zz": "2", "aa": "1"}}, "stats": {"byte_count": 1, "sha256": "s"}})",
       R"({"interface": {"kind": "Text", "meta": {"encoding": "utf-8"}}, "schema": {}, "card_refs": [],
           "splits": {"a": {"label": "a", "strategy": {"kind": "Indices", "value": [0]}},
                      "b": {"label": "b", "strategy": {"kind": "Indices", "value": []}}},
           "sql": {"queries": {"aa": "1", "zz": "2"}}, "stats": {"byte_count": 1, "sha256": "s"}})"},
      // Data interfaces: defaulted fields appear with their defaults, meta may come first,
      // an empty shape and empty extra disappear, a shape keeps its values unchanged.
      {K::Data,
       R"({"interface": {"kind": "Text", "meta": {}}, "schema": {}, "stats": {"byte_count": 1, "sha256": "s"}})",
       R"({"interface": {"kind": "Text", "meta": {"encoding": "utf-8"}}, "schema": {}, "card_refs": [],
           "stats": {"byte_count": 1, "sha256": "s"}})"},
      {K::Data,
       R"({"interface": {"kind": "Parquet", "meta": []}, "schema": {}, "stats": {"byte_count": 1, "sha256": "s"}})",
       R"({"interface": {"kind": "Parquet", "meta": {"compression": "Snappy"}}, "schema": {}, "card_refs": [],
           "stats": {"byte_count": 1, "sha256": "s"}})"},
      {K::Data,
       R"({"interface": {"meta": {"format": "Npz", "dtype": "f4", "shape": []}, "kind": "Numpy"}, "schema": {},
           "stats": {"byte_count": 1, "sha256": "s"}})",
       R"({"interface": {"kind": "Numpy", "meta": {"dtype": "f4", "format": "Npz"}}, "schema": {}, "card_refs": [],
           "stats": {"byte_count": 1, "sha256": "s"}})"},
      {K::Data,
       R"({"interface": {"kind": "Numpy", "meta": {"dtype": "f4", "shape": [-1, 28, 28], "format": "Npy"}}, "schema": {},
           "stats": {"byte_count": 1, "sha256": "s"}})",
       R"({"interface": {"kind": "Numpy", "meta": {"dtype": "f4", "shape": [-1, 28, 28], "format": "Npy"}}, "schema": {},
           "card_refs": [], "stats": {"byte_count": 1, "sha256": "s"}})"},
      {K::Data,
       R"({"interface": ["Image", ["Png", null, "Rgb"]], "schema": {}, "stats": {"byte_count": 1, "sha256": "s"}})",
       R"({"interface": {"kind": "Image", "meta": {"format": "Png", "color_mode": "Rgb"}}, "schema": {}, "card_refs": [],
           "stats": {"byte_count": 1, "sha256": "s"}})"},
      {K::Data,
       R"({"interface": {"kind": "Custom", "meta": {"loader_module": "m", "loader_class": "C", "extra": {"b": "2", "a": "1"}, "x": 1}},
           "schema": {}, "stats": {"byte_count": 1, "sha256": "s"}})",
       R"({"interface": {"kind": "Custom", "meta": {"loader_module": "m", "loader_class": "C", "extra": {"a": "1", "b": "2"}}},
           "schema": {}, "card_refs": [], "stats": {"byte_count": 1, "sha256": "s"}})"},
      // Array forms read as their objects and are written as objects.
      {K::Artifact, R"(["model"])", R"({"artifact_kind": "model"})"},
      {K::Artifact, R"({"artifact_kind": "m", "framework_adapter": ["n", "1"]})",
       R"({"artifact_kind": "m", "framework_adapter": {"name": "n", "version": "1"}})"},
      {K::Verifier, R"([null, ["task", {"kind": "assertion", "id": "t", "operator": "equals", "expected": 1}]])",
       R"({"implementation": {"kind": "task", "spec": {"kind": "assertion", "id": "t", "operator": "equals", "expected": 1}}})"},
      {K::Policy, R"({"rules": [["r", "e", "a"]]})", R"({"rules": [{"name": "r", "expression": "e", "action": "a"}]})"},
      {K::Source, R"({"owner": "x", "source": {"kind": "object_store", "uri": "u", "format": "jsonl"}, "description": null})",
       R"({"source": {"kind": "object_store", "uri": "u", "format": "jsonl", "auth": {"scheme": "none"}}})"},
      {K::Trigger, R"({"description": null, "tz": null, "cron": "c", "kind": "schedule"})", R"({"kind": "schedule", "cron": "c"})"},
      // Parameters and tasks in ascending byte order; integral floats keep ".0".
      {K::Experiment,
       R"({"default_parameters": {"b": {"type": "float", "value": 3}, "a": {"type": "int", "value": 1}},
           "details": {"n": {"type": "number", "value": 2}}, "target_refs": [], "run_refs": []})",
       R"({"default_parameters": {"a": {"type": "int", "value": 1}, "b": {"type": "float", "value": 3.0}},
           "details": {"n": {"type": "number", "value": 2.0}}})"},
      {K::Verifier,
       R"({"implementation": {"kind": "eval", "spec": {"tasks": {
           "b": {"kind": "assertion", "id": "b", "operator": "equals", "expected": 1, "depends_on": []},
           "B": {"kind": "assertion", "id": "B", "operator": "equals", "expected": 2}}}}})",
       R"({"implementation": {"kind": "eval", "spec": {"tasks": {
           "B": {"kind": "assertion", "id": "B", "operator": "equals", "expected": 2},
           "b": {"kind": "assertion", "id": "b", "operator": "equals", "expected": 1}}}}})"},
      // Empty headers are left out.
      {K::Operator, R"({"url": "https://example.test", "method": "delete", "kind": "http", "headers": {}})",
       R"({"kind": "http", "method": "delete", "url": "https://example.test"})"},
      {K::Agent,
       R"({"execution_route": {"kind": "native"}, "prompt": "cards/p.yaml", "tool_names": [], "run_config": {},
           "verified_by": []})",
       R"({"prompt": "cards/p.yaml", "execution_route": {"kind": "native"}})"},
      // Evaluation: a null data set is not written; a ratio of 1 is the float 1.0;
      // workflow fields in ascending order; a judge's default retries are written.
      {K::Verifier,
       R"({"implementation": {"spec": {"dataset": null, "tasks": {}, "sampling": {"ratio": 1, "kind": "ratio"},
           "workflow": {"fields": {"score": "float", "label": "string"}}}, "kind": "eval"}})",
       R"({"implementation": {"kind": "eval", "spec": {"tasks": {}, "workflow": {"fields": {"label": "string", "score": "float"}},
           "sampling": {"kind": "ratio", "ratio": 1.0}}}})"},
      {K::Verifier,
       R"({"description": null, "implementation": {"kind": "task", "spec": {"id": "j", "kind": "llm_judge",
           "judge_ref": "cards/judge.yaml", "operator": "equals", "expected": null}}})",
       R"({"implementation": {"kind": "task", "spec": {"kind": "llm_judge", "id": "j", "judge_ref": "cards/judge.yaml",
           "expected": null, "operator": "equals", "max_retries": 2}}})"},
      {K::Verifier,
       R"({"implementation": {"kind": "eval", "spec": {"tasks": {"a1": {"expected": 0.5, "operator": "greater_than", "id": "a1",
           "workflow_field_path": "$.score", "kind": "agent_assertion"}}}}})",
       R"({"implementation": {"kind": "eval", "spec": {"tasks": {"a1": {"kind": "agent_assertion", "id": "a1",
           "workflow_field_path": "$.score", "operator": "greater_than", "expected": 0.5}}}}})"},
      // Drift: null description and profile left out; a method in map form is written bare;
      // the extra key of a custom profile and empty categorical features are dropped.
      {K::Verifier,
       R"({"implementation": {"kind": "drift", "spec": {"description": null, "method": {"Spc": null},
           "signal": {"name": "m", "kind": "Metric"}, "condition": {"kind": "Statistical"}, "profile": null}}})",
       R"({"implementation": {"kind": "drift", "spec": {"method": "Spc", "signal": {"kind": "Metric", "name": "m"},
           "condition": {"kind": "Statistical"}}}})"},
      {K::Verifier,
       R"({"implementation": {"kind": "drift", "spec": {"method": "Custom", "signal": {"kind": "Metric", "name": "m"},
           "condition": {"kind": "Below", "limit": 1}, "profile": {"kind": "Custom", "metric_name": "m",
           "baseline_value": 1, "alert_threshold": 2, "note": "x"}}}})",
       R"({"implementation": {"kind": "drift", "spec": {"method": "Custom", "signal": {"kind": "Metric", "name": "m"},
           "condition": {"kind": "Below", "limit": 1.0}, "profile": {"kind": "Custom", "metric_name": "m",
           "baseline_value": 1.0, "alert_threshold": 2.0}}}})"},
      {K::Verifier,
       R"({"implementation": {"kind": "drift", "spec": {"method": "Psi",
           "signal": {"kind": "Distribution", "baseline_ref": "cards/b.yaml", "features": ["f"]},
           "condition": {"kind": "Statistical"}, "profile": {"threshold": {"value": 0.2, "kind": "Fixed"},
           "kind": "Psi", "binning_strategy": {"n_bins": 5, "kind": "EqualWidth"}}}}})",
       R"({"implementation": {"kind": "drift", "spec": {"method": "Psi",
           "signal": {"kind": "Distribution", "baseline_ref": "cards/b.yaml", "features": ["f"]},
           "condition": {"kind": "Statistical"}, "profile": {"kind": "Psi", "binning_strategy": {"kind": "EqualWidth", "n_bins": 5},
           "threshold": {"kind": "Fixed", "value": 0.2}}}}})"},
      // Agent: an empty run configuration and tool list are left out; one limit alone stays.
      {K::Agent,
       R"({"prompt": {"kind": "Prompt", "name": "prm", "version": "1.0.0"}, "execution_route": {"kind": "native"},
           "run_config": {"max_iterations": 5, "retries": 3}, "tool_names": ["t", "t"]})",
       R"({"prompt": {"kind": "Prompt", "name": "prm", "version": "1.0.0"}, "execution_route": {"kind": "native"},
           "tool_names": ["t", "t"], "run_config": {"max_iterations": 5}})"},
      // Operator: headers in ascending order, a null body and budget left out, an empty
      // budget kept, a header name written as read; a null dedup key left out.
      {K::Operator,
       R"({"budget": null, "body": null, "headers": {"x-b": "2", "X-A": "1"}, "url": "https://example.test",
           "method": "post", "kind": "http", "auth": {"connection": "ops-conn", "name": "X-Api-Key", "scheme": "header"}})",
       R"({"kind": "http", "method": "post", "url": "https://example.test", "headers": {"X-A": "1", "x-b": "2"},
           "auth": {"scheme": "header", "name": "X-Api-Key", "connection": "ops-conn"}})"},
      {K::Operator,
       R"({"channel": {"kind": "pager_duty", "dedup_key": null, "summary": "s", "severity": "warning", "route": "r",
           "connection": "ops-conn"}, "kind": "notify", "budget": {}})",
       R"({"kind": "notify", "channel": {"kind": "pager_duty", "connection": "ops-conn", "route": "r", "severity": "warning",
           "summary": "s"}, "budget": {}})"},
      // Source: "auth" left out is the scheme none, written; format and scheme in map form
      // are written bare; unknown keys are dropped; defaults in ascending order.
      {K::Source,
       R"({"description": null, "defaults": {"b": {"type": "str", "value": "2"}, "a": {"type": "number", "value": 1}},
           "source": {"format": {"csv": null}, "uri": "s3://b", "kind": "object_store"}})",
       R"({"source": {"kind": "object_store", "uri": "s3://b", "format": "csv", "auth": {"scheme": "none"}},
           "defaults": {"a": {"type": "number", "value": 1.0}, "b": {"type": "str", "value": "2"}}})"},
      {K::Source,
       R"({"source": {"connection": {"timeout": 5, "endpoint": "http://t.test", "vendor": "tempo",
           "auth": {"env": "E", "scheme": "none"}}, "kind": "traces"}})",
       R"({"source": {"kind": "traces", "connection": {"vendor": "tempo", "endpoint": "http://t.test", "auth": {"scheme": "none"}}}})"},
      {K::Source,
       R"({"source": {"kind": "logs", "connection": {"vendor": "elasticsearch", "index": null, "endpoint": "http://e.test"}}})",
       R"({"source": {"kind": "logs", "connection": {"vendor": "elasticsearch", "endpoint": "http://e.test", "auth": {"scheme": "none"}}}})"},
      {K::Source,
       R"({"source": {"kind": "metrics", "connection": {"vendor": "datadog", "site": "d.test", "api_scopes": [],
           "auth": {"scheme": "multi_env", "vars": {"b": "B", "a": "A"}}}}})",
       R"({"source": {"kind": "metrics", "connection": {"vendor": "datadog", "site": "d.test",
           "auth": {"scheme": "multi_env", "vars": {"a": "A", "b": "B"}}}}})"},
      {K::Source,
       R"({"source": {"kind": "sql_warehouse", "connection": {"vendor": "postgres", "port": null, "database": "db", "host": "h",
           "user": "u", "password_env": "P"}}})",
       R"({"source": {"kind": "sql_warehouse", "connection": {"vendor": "postgres", "host": "h", "database": "db",
           "auth": {"scheme": "none"}}}})"},
      {K::Source,
       R"({"source": {"kind": "sql_warehouse", "connection": {"vendor": "big_query", "project": "p"}}})",
       R"({"source": {"kind": "sql_warehouse", "connection": {"vendor": "big_query", "project": "p", "auth": {"scheme": "none"}}}})"},
      // Service: runtime kind in map form written bare, strict false kept, policy's hooks
      // default written, metadata in ascending order.
      {K::Service,
       R"({"runtime": {"kind": {"agent": null}, "strict": false, "policy": {}},
           "metadata": {"b": {"type": "bool", "value": true}, "a": {"type": "str", "value": "x"}}})",
       R"({"runtime": {"kind": "agent", "strict": false, "policy": {"runtime_hooks": false}},
           "metadata": {"a": {"type": "str", "value": "x"}, "b": {"type": "bool", "value": true}}})"},
      // Policy, Mcp, Audit, Artifact: unknown keys dropped.
      {K::Policy, R"({"rules": [{"name": "r", "expression": "e", "action": "a", "owner": "x"}]})",
       R"({"rules": [{"name": "r", "expression": "e", "action": "a"}]})"},
      {K::Mcp, R"({"owner": "x", "server_name": "s", "tool_refs": [], "scopes": []})", R"({"server_name": "s"})"},
      {K::Audit, R"({"owner": "x"})", "{}"},
      {K::Artifact, R"({"owner": "x", "artifact_kind": "k", "schema_ref": null, "artifact_uris": []})", R"({"artifact_kind": "k"})"},
      // Experiment: unknown keys dropped; a metric's value is a float and is_eval written;
      // date-times in UTC with "Z" and the fewest fraction digits.
      {K::Experiment,
       R"({"owner": "x", "summary_metrics": [{"name": "acc", "value": 1, "timestamp": "2026-01-02 12:00:00.5Z",
           "created_at": "2026-01-02T12:00:00+02:00"}],
           "best_run_ref": {"kind": {"type": "training"}, "uid": "r1", "labels": {}}})",
       R"({"summary_metrics": [{"name": "acc", "value": 1.0, "timestamp": "2026-01-02T12:00:00.500Z",
           "created_at": "2026-01-02T10:00:00Z", "is_eval": false}],
           "best_run_ref": {"uid": "r1", "kind": {"type": "training"}}})"},
      {K::Experiment, R"({"details": {"o": {"type": "object", "value": {"b": {"type": "str", "value": "2"}, "a": {"type": "number", "value": 1}}},
           "q": {"type": "bool", "value": false, "note": 1}}})",
       R"({"details": {"o": {"type": "object", "value": {"a": {"type": "number", "value": 1.0}, "b": {"type": "str", "value": "2"}}},
           "q": {"type": "bool", "value": false}}})"},
      // Verifier bodies: absent and null optional parts are left out, tasks and workflow
      // fields in key order, an integral ratio a float, AllPass without its dropped keys.
      {K::Verifier, R"({"description": null, "implementation": {"spec": {"dataset": null, "tasks": {}}, "kind": "eval"}})",
       R"({"implementation": {"kind": "eval", "spec": {"tasks": {}}}})"},
      {K::Verifier,
       R"({"implementation": {"kind": "eval", "spec": {"dataset": "data/d.yaml", "tasks": {
           "b": {"id": "b", "workflow_field_path": "$.x", "operator": "greater_than", "expected": null, "kind": "agent_assertion"},
           "a": {"kind": "llm_judge", "id": "a", "judge_ref": {"kind": "Model", "name": "mod", "version": "1.0.0"},
                 "expected": 1, "operator": "equals", "depends_on": ["b", "b"]}},
           "workflow": {"fields": {"score": "float", "label": "string"}}, "sampling": {"ratio": 1, "kind": "ratio"},
           "pass_gate": {"kind": "all_pass", "threshold": 0.9}, "context_capture": {"hash": null}}}})",
       R"({"implementation": {"kind": "eval", "spec": {"dataset": "data/d.yaml", "tasks": {
           "a": {"kind": "llm_judge", "id": "a", "judge_ref": {"kind": "Model", "name": "mod", "version": "1.0.0"},
                 "expected": 1, "operator": "equals", "depends_on": ["b", "b"], "max_retries": 2},
           "b": {"kind": "agent_assertion", "id": "b", "workflow_field_path": "$.x", "operator": "greater_than", "expected": null}},
           "workflow": {"fields": {"label": "string", "score": "float"}}, "sampling": {"kind": "ratio", "ratio": 1.0},
           "pass_gate": {"kind": "all_pass"}, "context_capture": "hash"}}})"},
      // Ranges are not checked while reading.
      {K::Verifier,
       R"({"implementation": {"kind": "eval", "spec": {"tasks": {"j": {"kind": "llm_judge", "id": "k", "judge_ref": "a.yaml",
           "expected": 1, "operator": "equals", "max_retries": 0}},
           "sampling": {"kind": "deterministic_by_hash", "key_path": "$.id", "modulus": 10, "bucket": 10},
           "pass_gate": {"kind": "overall_pass_rate", "threshold": 2}}}})",
       R"({"implementation": {"kind": "eval", "spec": {"tasks": {"j": {"kind": "llm_judge", "id": "k", "judge_ref": "a.yaml",
           "expected": 1, "operator": "equals", "max_retries": 0}},
           "sampling": {"kind": "deterministic_by_hash", "key_path": "$.id", "modulus": 10, "bucket": 10},
           "pass_gate": {"kind": "overall_pass_rate", "threshold": 2.0}}}})"},
      {K::Verifier, R"({"implementation": {"kind": "eval", "spec": {"tasks": {}, "sampling": {"kind": "every_nth", "n": 0}}}})",
       R"({"implementation": {"kind": "eval", "spec": {"tasks": {}, "sampling": {"kind": "every_nth", "n": 0}}}})"},
      {K::Verifier,
       R"([null, ["task", {"kind": "assertion", "id": "t", "operator": "equals", "expected": 1, "depends_on": [], "condition": null}]])",
       R"({"implementation": {"kind": "task", "spec": {"kind": "assertion", "id": "t", "operator": "equals", "expected": 1}}})"},
      {K::Verifier,
       R"({"implementation": {"kind": "drift", "spec": {"description": null, "method": {"Spc": null},
           "signal": {"kind": "Distribution", "baseline_ref": "data/base.yaml", "features": []},
           "condition": {"kind": "Statistical", "limit": 3}, "profile": null}}})",
       R"({"implementation": {"kind": "drift", "spec": {"method": "Spc",
           "signal": {"kind": "Distribution", "baseline_ref": "data/base.yaml", "features": []},
           "condition": {"kind": "Statistical"}}}})"},
      // A task in positional form; a position as tag from a held copy.
      {K::Verifier, R"({"implementation": {"kind": "eval", "spec": {"tasks": {"t": ["assertion", "t1", null, null, "equals", 3]}}}})",
       R"({"implementation": {"kind": "eval", "spec": {"tasks": {"t": {"kind": "assertion", "id": "t1", "operator": "equals", "expected": 3}}}}})"},
      {K::Verifier,
       R"({"implementation": {"spec": {"tasks": {"j": {"kind": 1, "id": "j", "judge_ref": "a.yaml", "expected": 1, "operator": "equals",
           "condition": {"path": "$.a", "operator": "is_null", "expected": null, "combinator": {"or": null}}}},
           "workflow": {"fields": {"a": {"array": null}}}, "context_capture": {"redact": null}}, "kind": "eval"}})",
       R"({"implementation": {"kind": "eval", "spec": {"tasks": {"j": {"kind": "llm_judge", "id": "j", "judge_ref": "a.yaml",
           "expected": 1, "operator": "equals", "max_retries": 2,
           "condition": {"path": "$.a", "operator": "is_null", "expected": null, "combinator": "or"}}},
           "workflow": {"fields": {"a": "array"}}, "context_capture": "redact"}}})"},
      // Agent: empty lists and limits are left out, repeated tool names kept, a binding's
      // verifier of another kind read unchecked.
      {K::Agent,
       R"({"prompt": {"kind": "Prompt", "name": "prm", "version": "1.0.0"},
           "execution_route": {"kind": "tolm_gateway", "deployment": "d234567890123456789012345678901234567890123456789012345678901234"},
           "tool_names": [], "run_config": {}, "verified_by": []})",
       R"({"prompt": {"kind": "Prompt", "name": "prm", "version": "1.0.0"},
           "execution_route": {"kind": "tolm_gateway", "deployment": "d234567890123456789012345678901234567890123456789012345678901234"}})"},
      {K::Agent,
       R"([{"kind": "Prompt", "name": "prm", "version": "1.0.0"}, {"kind": "native"}, ["a", "", "a"], {"max_iterations": 5},
           [{"verifier": {"kind": "Model", "name": "mod", "version": "1.0.0"}}]])",
       R"({"prompt": {"kind": "Prompt", "name": "prm", "version": "1.0.0"}, "execution_route": {"kind": "native"},
           "tool_names": ["a", "", "a"], "run_config": {"max_iterations": 5},
           "verified_by": [{"verifier": {"kind": "Model", "name": "mod", "version": "1.0.0"}}]})"},
      // Operator: "kind" first, empty headers and null parts left out, headers in key order,
      // an empty budget kept, tags and severities given as positions written as names.
      {K::Operator, R"({"description": null, "kind": "http", "method": 4, "url": "", "headers": {}, "body": null, "budget": null})",
       R"({"kind": "http", "method": "delete", "url": ""})"},
      {K::Operator,
       R"({"budget": {}, "expect_status": 65535, "timeout_seconds": 4294967295, "body": {"a": [1]}, "headers": {"b": "2", "a": "1"},
           "auth": {"connection": "abc", "name": "X-Api Key", "scheme": "header"}, "url": "u", "method": "post", "kind": "http"})",
       R"({"kind": "http", "method": "post", "url": "u", "headers": {"a": "1", "b": "2"}, "body": {"a": [1]},
           "auth": {"scheme": "header", "name": "X-Api Key", "connection": "abc"}, "timeout_seconds": 4294967295,
           "expect_status": 65535, "budget": {}})"},
      {K::Operator,
       R"({"kind": "http", "method": "get", "url": "u",
           "auth": ["bearer", "c234567890123456789012345678901234567890123456789012345678901234"]})",
       R"({"kind": "http", "method": "get", "url": "u",
           "auth": {"scheme": "bearer", "connection": "c234567890123456789012345678901234567890123456789012345678901234"}})"},
      {K::Operator,
       R"({"kind": 0, "channel": {"kind": "pager_duty", "connection": "pd-main", "route": "r", "severity": 3, "summary": "s", "dedup_key": null}})",
       R"({"kind": "notify", "channel": {"kind": "pager_duty", "connection": "pd-main", "route": "r", "severity": "info", "summary": "s"}})"},
      // Sequence forms are read and written as maps.
      {K::Operator, R"({"kind": "notify", "channel": ["pager_duty", "abc", "r", 0, "s"], "budget": [null, 3]})",
       R"({"kind": "notify", "channel": {"kind": "pager_duty", "connection": "abc", "route": "r", "severity": "critical",
           "summary": "s"}, "budget": {"max_tool_calls": 3}})"},
      {K::Agent,
       R"({"prompt": ["Prompt", "prm", "1.0.0"], "execution_route": ["native"], "run_config": {"x": 1, "timeout_ms": 5},
           "verified_by": [["v.yaml", {"kind": "schedule", "cron": "c"}, [{"kind": "http", "method": "get", "url": "u"}, "o.yaml"]]]})",
       R"({"prompt": {"kind": "Prompt", "name": "prm", "version": "1.0.0"}, "execution_route": {"kind": "native"},
           "run_config": {"timeout_ms": 5}, "verified_by": [{"verifier": "v.yaml", "runs_on": {"kind": "schedule", "cron": "c"},
           "on_failure": [{"kind": "http", "method": "get", "url": "u"}, "o.yaml"]}]})"},
      {K::Verifier,
       R"({"implementation": {"kind": "eval", "spec": ["d.yaml", {"t": {"kind": "assertion", "id": "t", "operator": "equals",
           "expected": 1, "condition": ["$.a", "equals", 1, "and", ["$.b", "equals", 2]]}},
           {"fields": {}}, ["every_nth", 3], ["overall_pass_rate", 0.5], "full"]}})",
       R"({"implementation": {"kind": "eval", "spec": {"dataset": "d.yaml", "tasks": {"t": {"kind": "assertion", "id": "t",
           "operator": "equals", "expected": 1, "condition": {"path": "$.a", "operator": "equals", "expected": 1,
           "combinator": "and", "subsequent": {"path": "$.b", "operator": "equals", "expected": 2}}}},
           "workflow": {"fields": {}}, "sampling": {"kind": "every_nth", "n": 3},
           "pass_gate": {"kind": "overall_pass_rate", "threshold": 0.5}, "context_capture": "full"}}})"},
      {K::Experiment, R"({"run_refs": [["u", ["external", "x"], "abc", {"k": "v"}]]})",
       R"({"run_refs": [{"uid": "u", "kind": {"type": "external", "value": "x"}, "space": "abc", "labels": {"k": "v"}}]})"},
      // Trigger
      {K::Trigger, R"({"cron": "", "description": null, "kind": "schedule"})", R"({"kind": "schedule", "cron": ""})"},
      {K::Trigger, R"({"kind": 1})", R"({"kind": "observations_ready"})"},
      // Source: auth always written, "none" included; unknown keys dropped; maps in key order.
      {K::Source,
       R"({"source": {"uri": "", "format": {"csv": {}}, "kind": "object_store"}, "description": null, "defaults": {}, "owner": "x"})",
       R"({"source": {"kind": "object_store", "uri": "", "format": "csv", "auth": {"scheme": "none"}}})"},
      {K::Source,
       R"([null, ["object_store", "u", "jsonl", {"scheme": "multi_env", "vars": {"b": "B", "a": "A"}}],
           {"b": {"type": "str", "value": "2"}, "a": {"type": "number", "value": 1}}])",
       R"({"source": {"kind": "object_store", "uri": "u", "format": "jsonl", "auth": {"scheme": "multi_env", "vars": {"a": "A", "b": "B"}}},
           "defaults": {"a": {"type": "number", "value": 1.0}, "b": {"type": "str", "value": "2"}}})"},
      {K::Source,
       R"({"source": {"connection": {"endpoint": "e", "timeout": 3, "vendor": "tempo", "auth": {"env": "X", "scheme": "none"}}, "kind": "traces"}})",
       R"({"source": {"kind": "traces", "connection": {"vendor": "tempo", "endpoint": "e", "auth": {"scheme": "none"}}}})"},
      {K::Source,
       R"({"source": {"kind": "traces", "connection": ["datadog_apm", "s", ["env", ""]]}})",
       R"({"source": {"kind": "traces", "connection": {"vendor": "datadog_apm", "site": "s", "auth": {"scheme": "env", "env": ""}}}})"},
      {K::Source,
       R"({"source": {"kind": "logs", "connection": {"vendor": 1, "endpoint": "e", "index": null}}})",
       R"({"source": {"kind": "logs", "connection": {"vendor": "elasticsearch", "endpoint": "e", "auth": {"scheme": "none"}}}})"},
      {K::Source,
       R"({"source": {"kind": "logs", "connection": ["elasticsearch", "e", "i", ["secret_store", "p", "n"]]}})",
       R"({"source": {"kind": "logs", "connection": {"vendor": "elasticsearch", "endpoint": "e", "index": "i",
           "auth": {"scheme": "secret_store", "provider": "p", "name": "n"}}}})"},
      {K::Source,
       R"({"source": {"kind": "metrics", "connection": {"vendor": 1, "site": "s", "api_scopes": []}}})",
       R"({"source": {"kind": "metrics", "connection": {"vendor": "datadog", "site": "s", "auth": {"scheme": "none"}}}})"},
      {K::Source,
       R"({"source": {"kind": "metrics", "connection": ["datadog", "s", ["r", "", "r"], ["basic", "u", "P"]]}})",
       R"({"source": {"kind": "metrics", "connection": {"vendor": "datadog", "site": "s", "api_scopes": ["r", "", "r"],
           "auth": {"scheme": "basic", "username": "u", "password_env": "P"}}}})"},
      {K::Source,
       R"({"source": {"kind": "metrics", "connection": ["cloudwatch", "r"]}})",
       R"({"source": {"kind": "metrics", "connection": {"vendor": "cloudwatch", "region": "r", "auth": {"scheme": "none"}}}})"},
      {K::Source,
       R"({"source": {"kind": "sql_warehouse", "connection": {"database": "d", "user": "u", "port": null, "host": "h", "vendor": 2}}})",
       R"({"source": {"kind": "sql_warehouse", "connection": {"vendor": "postgres", "host": "h", "database": "d", "auth": {"scheme": "none"}}}})"},
      {K::Source,
       R"({"source": {"kind": "sql_warehouse", "connection": ["postgres", "h", 0, "d", "require"]}})",
       R"({"source": {"kind": "sql_warehouse", "connection": {"vendor": "postgres", "host": "h", "port": 0, "database": "d",
           "sslmode": "require", "auth": {"scheme": "none"}}}})"},
      {K::Source,
       R"({"source": {"kind": "sql_warehouse", "connection": {"vendor": "snowflake", "account": "a", "warehouse": "w",
           "database": "d", "schema": null, "role": null}}})",
       R"({"source": {"kind": "sql_warehouse", "connection": {"vendor": "snowflake", "account": "a", "warehouse": "w",
           "database": "d", "auth": {"scheme": "none"}}}})"},
      {K::Source,
       R"({"source": {"kind": "sql_warehouse", "connection": ["big_query", "p"]}})",
       R"({"source": {"kind": "sql_warehouse", "connection": {"vendor": "big_query", "project": "p", "auth": {"scheme": "none"}}}})"},
      // References keep their form; a card reference wins over a "sibling" key beside it.
      {K::Audit,
       R"({"subject_refs": [{"kind": "Data", "name": "sales", "version": "1.0.0", "sibling": 1},
                            {"sibling": {"kind": "Data", "name": "sales", "version": "1.0.0"}, "note": 1},
                            "", ["Data", "sales", "1.0.0"]]})",
       R"({"subject_refs": [{"kind": "Data", "name": "sales", "version": "1.0.0"},
                            {"sibling": {"kind": "Data", "name": "sales", "version": "1.0.0"}},
                            "", {"kind": "Data", "name": "sales", "version": "1.0.0"}]})"},
      // Service
      {K::Service, "{}", "{}"},
      {K::Service,
       R"({"metadata": {"b": {"type": "bool", "value": true}, "a": {"type": "str", "value": ""}},
           "components": [{"alias": "a", "ref": "c.yaml", "source": null, "entrypoint": "x"}],
           "tables": [{"name": "t", "schema": null}],
           "runtime": {"kind": {"mcp": null}, "strict": null, "policy": {}, "extra": 1}})",
       R"({"components": [{"alias": "a", "ref": "c.yaml"}], "tables": [{"name": "t", "schema": null}],
           "runtime": {"kind": "mcp", "policy": {"runtime_hooks": false}},
           "metadata": {"a": {"type": "str", "value": ""}, "b": {"type": "bool", "value": true}}})"},
      {K::Service, R"({"runtime": {"kind": "agent", "strict": false}})", R"({"runtime": {"kind": "agent", "strict": false}})"},
      // Policy, Mcp, Artifact
      {K::Policy,
       R"({"enforcement": null, "rules": [{"name": "r2", "expression": "e", "action": "a"}, ["r1", "e", "a", {}]]})",
       R"({"rules": [{"name": "r2", "expression": "e", "action": "a"}, {"name": "r1", "expression": "e", "action": "a"}]})"},
      {K::Mcp, R"({"server_name": "s", "transport": null})", R"({"server_name": "s"})"},
      {K::Artifact,
       R"({"artifact_kind": "m", "size_bytes": 18446744073709551615, "schema_ref": "schemas/s.yaml",
           "framework_adapter": {"name": "a", "version": "latest", "config": {}}})",
       R"({"artifact_kind": "m", "size_bytes": 18446744073709551615, "schema_ref": "schemas/s.yaml",
           "framework_adapter": {"name": "a", "version": "latest"}})"},
      {K::Artifact, R"({"artifact_kind": "m", "size_bytes": 0})", R"({"artifact_kind": "m", "size_bytes": 0})"},
      // Experiment
      {K::Experiment,
       R"({"experiment_type": null, "best_run_ref": null, "run_refs": [
           {"uid": "r1", "kind": {"type": "external", "value": "x"}, "space": null},
           {"uid": "r2", "kind": ["training", null], "labels": {"b": "", "a.b/c": "A-1.b", "a": "x"}}],
           "summary_metrics": [{"name": "acc", "value": 1, "step": -3}],
           "default_parameters": {"i": {"type": "int", "value": 9223372036854775807}, "f": {"type": "float", "value": 2},
                                  "j": {"value": null, "type": "json"}}})",
       R"({"default_parameters": {"f": {"type": "float", "value": 2.0}, "i": {"type": "int", "value": 9223372036854775807},
                                  "j": {"type": "json", "value": null}},
           "run_refs": [{"uid": "r1", "kind": {"type": "external", "value": "x"}},
                        {"uid": "r2", "kind": {"type": "training"}, "labels": {"a": "x", "a.b/c": "A-1.b", "b": ""}}],
           "summary_metrics": [{"name": "acc", "value": 1.0, "step": -3, "is_eval": false}]})"},
      // Non-secret values
      {K::Policy,
       R"({"details": {"n": {"value": 3, "type": "number"}, "b": ["bool", true],
           "u": {"type": "number", "value": 18446744073709551615}, "l": {"type": "list", "value": [["str", "x"]]}}})",
       R"({"details": {"b": {"type": "bool", "value": true}, "l": {"type": "list", "value": [{"type": "str", "value": "x"}]},
           "n": {"type": "number", "value": 3.0}, "u": {"type": "number", "value": 1.8446744073709552e+19}}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    auto text = card_spec_pretty_json(read_ok(c.kind, c.in));
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(*text, codec::to_json(json(c.out), kCardLayout));
  }
}

TEST_F(CardSpecPretty, WritesTheCardTextLayout) {
  auto spec = read_ok(K::Operator, R"({"kind": "http", "method": "put", "url": "https://example.test/a\tb",
      "body": {"n": [1e16, 0.1, 3.0, -0.0, 0.00001, 1.5e-7], "e": [], "o": {}}, "budget": {}})");
  auto text = card_spec_pretty_json(spec);
  ASSERT_TRUE(text) << text.error().message;
  EXPECT_EQ(*text, R"({
  "kind": "http",
  "method": "put",
  "url": "https://example.test/a\tb",
  "body": {
    "n": [
      1e+16,
      0.1,
      3.0,
      -0.0,
      0.00001,
      1.5e-7
    ],
    "e": [],
    "o": {}
  },
  "budget": {}
})");
}

TEST_F(CardSpecPretty, ANonFiniteFloatFailsTheWrite) {
  // Such values come from YAML (.inf, .nan); a saved card must read back, and JSON has no
  // text for them.
  service::ExperimentSpec experiment;
  experiment.default_parameters["p"] = service::ParameterValue(std::nan(""));
  auto r = card_spec_pretty_json(CardSpec(experiment));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, codec::kNonFiniteFloat);
}

// Reads a body from YAML and writes it as pretty JSON.
template <class Body>
std::expected<std::string, codec::WriteError> pretty_from_yaml(std::string_view yaml) {
  auto body = codec::decode_yaml<Body>(yaml);
  EXPECT_TRUE(body) << yaml << ": " << (body ? "" : body.error().to_string());
  if (!body) return std::string();
  return card_spec_pretty_json(CardSpec(std::move(*body)));
}

TEST_F(CardSpecPretty, ANonFiniteFloatReadFromYamlFailsTheWrite) {
  using Write = std::expected<std::string, codec::WriteError> (*)(std::string_view);
  const std::pair<Write, const char*> cases[] = {
      {pretty_from_yaml<service::ExperimentSpec>, "default_parameters: {p: {type: float, value: .inf}}"},
      {pretty_from_yaml<service::ExperimentSpec>, "summary_metrics: [{name: acc, value: .nan}]"},
      {pretty_from_yaml<service::PolicySpec>, "details: {d: {type: list, value: [{type: number, value: -.inf}]}}"},
      {pretty_from_yaml<verify::VerifierSpec>,
       "implementation: {kind: drift, spec: {method: Psi, signal: {kind: Metric, name: m}, "
       "condition: {kind: Above, limit: .nan}}}"},
      {pretty_from_yaml<verify::VerifierSpec>,
       "implementation: {kind: eval, spec: {tasks: {t: {kind: assertion, id: t, operator: equals, expected: [.inf]}}}}"},
      {pretty_from_yaml<verify::VerifierSpec>,
       "implementation: {kind: eval, spec: {tasks: {t: {kind: assertion, id: t, "
       "operator: {kind: within_abs_tolerance, tolerance: .inf}, expected: 1}}}}"},
      {pretty_from_yaml<verify::VerifierSpec>, "implementation: {kind: eval, spec: {tasks: {}, sampling: {kind: ratio, ratio: .nan}}}"},
      {pretty_from_yaml<ops::OperatorSpec>, "{kind: http, method: post, url: u, body: {x: .nan}}"},
      {pretty_from_yaml<source::SourceSpec>,
       "{source: {kind: object_store, uri: u, format: csv}, defaults: {d: {type: number, value: .inf}}}"},
  };
  for (const auto& [write, yaml] : cases) {
    auto r = write(yaml);
    ASSERT_FALSE(r) << yaml << ": " << *r;
    EXPECT_EQ(r.error().message, codec::kNonFiniteFloat) << yaml;
  }
  // The same cards with finite numbers are written.
  EXPECT_TRUE(pretty_from_yaml<service::PolicySpec>("details: {d: {type: number, value: 1.5}}"));
}

TEST_F(CardSpecPretty, ThePromptEnginesRefusalFailsTheWrite) {
  auto spec = read_ok(K::Prompt, R"({"provider": "openai", "model": "m"})");
  auto& prompt = std::get<prompt::Prompt>(spec);
  prompt::testing::test_impl(prompt).authored_failure =
      prompt::PromptError::invalid_field("model", "must be a nonempty provider model id");
  // Written as a card's body or alone.
  for (auto r : {card_spec_pretty_json(spec), authored_prompt_pretty_json(prompt)}) {
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("must be a nonempty provider model id"), std::string::npos) << r.error().message;
  }
}

TEST_F(CardSpecPretty, WritesABarePromptInItsAuthoredForm) {
  const std::pair<const char*, const char*> cases[] = {
      // Only the two required keys when nothing else is set.
      {R"({"provider": "openai", "model": "m"})", "{\n  \"provider\": \"openai\",\n  \"model\": \"m\"\n}"},
      // Set fields in the record's order, whatever the order read; empty containers stay.
      {R"({"system": "s", "settings": {"temperature": 1}, "model": "m", "format": "messages",
           "provider": "acme-1", "body": {"b": [], "a": {}}})",
       "{\n  \"provider\": \"acme-1\",\n  \"model\": \"m\",\n  \"format\": \"messages\",\n"
       "  \"body\": {\n    \"b\": [],\n    \"a\": {}\n  },\n  \"system\": \"s\",\n"
       "  \"settings\": {\n    \"temperature\": 1.0\n  }\n}"},
  };
  for (const auto& [json, written] : cases) {
    auto spec = read_ok(K::Prompt, json);
    auto text = authored_prompt_pretty_json(std::get<prompt::Prompt>(spec));
    ASSERT_TRUE(text) << json;
    EXPECT_EQ(*text, written);
    EXPECT_EQ(read_ok(K::Prompt, *text), spec) << *text;
  }
}

TEST_F(CardSpecPretty, WritesAWholeCard) {
  card::CardHelper card;
  card.kind = K::Trigger;
  card.metadata.name = "nightly";
  card.metadata.labels = {{"b", "1"}, {"a", "2"}, {"B", "3"}};
  card.spec = json(R"({"ignored": true})");
  card::Status status;
  status.phase = "ready";
  card.status = status;
  auto spec = read_ok(K::Trigger, R"({"kind": "schedule", "cron": "0 0 * * *"})");
  auto text = card_pretty_json(card, spec);
  ASSERT_TRUE(text) << text.error().message;
  EXPECT_EQ(*text, R"({
  "apiVersion": "tolm/v1",
  "kind": "Trigger",
  "metadata": {
    "name": "nightly",
    "labels": {
      "B": "3",
      "a": "2",
      "b": "1"
    }
  },
  "spec": {
    "kind": "schedule",
    "cron": "0 0 * * *"
  },
  "relationships": {},
  "status": {
    "phase": "ready"
  }
})");
  // The text reads back as the same card.
  auto back = codec::decode_json<card::CardHelper>(*text);
  ASSERT_TRUE(back) << back.error().to_string();
  auto back_spec = read_card_spec(back->kind, back->spec);
  ASSERT_TRUE(back_spec);
  EXPECT_TRUE(*back_spec == spec);

  card.kind = K::Operator;
  auto mismatch = card_pretty_json(card, spec);
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error().message, "card kind Operator does not match its spec of kind Trigger");
}


// A JSON value nested `levels` deep around `leaf`, built without the text parser (which
// has its own bound): each level wraps the one below by `wrap`.
template <class Wrap>
codec::Value nested_value(int levels, codec::Value leaf, Wrap wrap) {
  codec::Value v = std::move(leaf);
  for (int i = 0; i < levels; ++i) v = wrap(std::move(v));
  return v;
}

codec::Value non_secret_list(codec::Value inner) {
  codec::Value list = json("[]");
  list.as_array().push_back(std::move(inner));
  codec::Value v = json(R"({"type": "list"})");
  v.as_object().push_back("value", std::move(list));
  return v;
}

TEST_F(CardSpecPretty, DeepNestingFailsInOrderFromAValue) {
  const codec::Value leaf = json(R"({"type": "bool", "value": true})");
  auto details_spec = [](codec::Value details_value) {
    codec::Value details = json("{}");
    details.as_object().push_back("d", std::move(details_value));
    codec::Value spec = json("{}");
    spec.as_object().push_back("details", std::move(details));
    return spec;
  };
  // Well inside the bound: reads and writes back.
  auto shallow = read_card_spec(K::Experiment, details_spec(nested_value(40, leaf, non_secret_list)));
  ASSERT_TRUE(shallow) << shallow.error().message;
  EXPECT_TRUE(card_spec_pretty_json(*shallow));
  // Past it: an orderly error, whatever the depth. (A tree built here is destroyed
  // recursively, so the deepest case stays within what an unoptimised build's stack holds.)
  for (int levels : {200, 1000}) {
    auto deep = read_card_spec(K::Experiment, details_spec(nested_value(levels, leaf, non_secret_list)));
    ASSERT_FALSE(deep) << levels;
    EXPECT_EQ(deep.error().message, "recursion limit exceeded");
  }

  // A condition chain held in a task of a Verifier card.
  auto condition = [](codec::Value subsequent) {
    codec::Value c = json(R"({"path": "$", "operator": "equals", "expected": 1})");
    c.as_object().push_back("subsequent", std::move(subsequent));
    return c;
  };
  auto task_spec = [](codec::Value cond) {
    codec::Value task = json(R"({"kind": "assertion", "id": "t", "operator": "equals", "expected": 1})");
    task.as_object().push_back("condition", std::move(cond));
    codec::Value spec = json(R"({"implementation": {"kind": "eval", "spec": {"tasks": {}}}})");
    spec.as_object().find("implementation")->as_object().find("spec")->as_object().find("tasks")->as_object().push_back("t", std::move(task));
    return spec;
  };
  auto chain = read_card_spec(K::Verifier, task_spec(nested_value(1000, codec::Value(), condition)));
  ASSERT_FALSE(chain);
  EXPECT_EQ(chain.error().message, "recursion limit exceeded");

  // An inline judge whose inline prompt holds a deep body, read from text: the judge is
  // read from a held copy, whose depth counts on from the text's.
  auto judge_text = [](int levels) {
    return R"({"implementation": {"kind": "eval", "spec": {"tasks": {"j": {"kind": "llm_judge", "id": "j", "expected": 1,)"
           R"( "operator": "equals", "judge_ref": {"execution_route": {"kind": "native"}, "prompt": {"provider": "openai",)"
           R"( "model": "m", "format": "chat_completion", "body": {"a": )" +
           std::string(levels, '[') + std::string(levels, ']') + "}}}}}}}}";
  };
  auto shallow_judge = codec::decode_json<verify::VerifierSpec>(judge_text(100));
  ASSERT_TRUE(shallow_judge) << shallow_judge.error().to_string();
  auto deep_judge = codec::decode_json<verify::VerifierSpec>(judge_text(130));
  ASSERT_FALSE(deep_judge);
  EXPECT_EQ(deep_judge.error().message, "recursion limit exceeded");

}

TEST_F(CardSpecPretty, AnOperatorsJsonValueIsItsWrittenText) {
  for (const char* text : {
           R"({"description": "d", "kind": "http", "method": "post", "url": "https://example.test/x",
               "headers": {"b": "2", "A": "1"}, "body": {"z": 1, "a": [2.5]},
               "auth": {"scheme": "basic", "connection": "ops-conn"}, "timeout_seconds": 5, "expect_status": 200,
               "budget": {}})",
           R"({"kind": "notify", "channel": {"kind": "slack", "connection": "ops-conn", "channel_id": "C1", "text": "t"}})",
       }) {
    SCOPED_TRACE(text);
    auto spec = read_ok(K::Operator, text);
    auto written = card_spec_pretty_json(spec);
    ASSERT_TRUE(written);
    EXPECT_EQ(codec::to_json(operator_spec_json_value(std::get<ops::OperatorSpec>(spec))),
              codec::to_json(json(*written)));
  }
  spec::CardRef ref{.kind = K::Data, .name = "dat", .version = "1.0.0", .space = {}, .uid = {}};
  EXPECT_EQ(codec::to_json(card_ref_json_value(ref)), R"({"kind":"Data","name":"dat","version":"1.0.0"})");
}

TEST_F(CardSpecPretty, APathThatIsNotUtf8FailsTheWrite) {
  // Such a path (a file name of the local system, say) would not read back.
  service::ExperimentSpec experiment;
  experiment.card_refs.push_back(spec::Ref(std::string("cards/\xff.yaml")));
  auto r = card_spec_pretty_json(CardSpec(experiment));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "path contains invalid UTF-8 characters");

  agent::AgentSpec agent = std::get<agent::AgentSpec>(
      read_ok(K::Agent, R"({"prompt": "cards/p.yaml", "execution_route": {"kind": "native"}})"));
  agent.prompt = spec::InlineableRef<prompt::Prompt>(std::string("cards/\xc3(.yaml"));
  auto inline_ref = card_spec_pretty_json(CardSpec(agent));
  ASSERT_FALSE(inline_ref);
  EXPECT_EQ(inline_ref.error().message, "path contains invalid UTF-8 characters");

  experiment.card_refs.front() = spec::Ref(std::string("cards/\xc3\xa9t\xc3\xa9.yaml"));
  auto fine = card_spec_pretty_json(CardSpec(experiment));
  ASSERT_TRUE(fine) << fine.error().message;
}

}  // namespace card_spec_pretty_test
}  // namespace tolm::cardspec
