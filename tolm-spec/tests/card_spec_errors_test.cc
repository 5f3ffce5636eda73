// The reader errors of every card spec body, read from a JSON value (the bare text) and
// from JSON text (the same text followed by its position).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "prompt_test_support.h"
#include "tolm/cardspec/card_spec.h"
#include "tolm/codec/entry.h"
#include "tolm/codec/yaml_codec.h"

namespace tolm::cardspec {
namespace card_spec_errors_test {

using K = spec::CardKind;

std::string value_error(K kind, std::string_view text) {
  auto v = codec::parse_json(text);
  EXPECT_TRUE(v) << text;
  if (!v) return {};
  auto r = read_card_spec(kind, std::move(*v));
  return r ? "ok" : r.error().message;
}

enum class Text : std::uint8_t { Json, Yaml };

template <class Body>
std::string body_text_error(Text format, std::string_view text) {
  auto r = format == Text::Json ? codec::decode_json<Body>(text) : codec::decode_yaml<Body>(text);
  return r ? "ok" : r.error().to_string();
}

// Reads the body of `kind` straight from JSON or YAML text.
std::string text_error(K kind, std::string_view text, Text format = Text::Json) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    std::string out;
    ((static_cast<std::size_t>(kind) == I
          ? (void)(out = body_text_error<std::variant_alternative_t<I, CardSpec::variant>>(format, text))
          : void()),
     ...);
    return out;
  }(std::make_index_sequence<std::variant_size_v<CardSpec::variant>>{});
}

#define IFACE R"({"kind": "Parquet", "meta": {"compression": "Zstd"}})"
#define STATS R"({"byte_count": 1, "sha256": "x"})"
#define DATA(rest) R"({"interface": )" IFACE R"(, "schema": {}, "stats": )" STATS rest "}"
#define MIFACE R"({"kind": "Sklearn", "meta": {"framework_version": "1"}})"
#define SIG R"({"inputs": [], "outputs": []})"
#define MODEL(rest) R"({"interface": )" MIFACE R"(, "task_type": "Regression", "signature": )" SIG rest "}"
#define PROMPT(rest) R"({"provider": "openai", "model": "m")" rest "}"
#define PREF R"({"kind": "Prompt", "name": "prm", "version": "1.0.0"})"
#define AGENT(rest) R"({"prompt": )" PREF R"(, "execution_route": {"kind": "native"})" rest "}"
#define TASK R"({"kind": "task", "spec": {"kind": "assertion", "id": "t", "operator": "equals", "expected": 1}})"
#define EVAL(spec) R"({"implementation": {"kind": "eval", "spec": )" spec "}}"
#define ATASK R"({"kind": "assertion", "id": "t", "operator": "equals", "expected": 1})"
#define DRIFT(rest) \
  R"({"implementation": {"kind": "drift", "spec": {"method": "Psi", "signal": {"kind": "Metric", "name": "m"}, "condition": {"kind": "Statistical"})" rest "}}}"
#define HTTP_AUTH(auth) R"({"kind": "http", "method": "get", "url": "u", "auth": )" auth "}"
#define NOTIFY(channel) R"({"kind": "notify", "channel": )" channel "}"
#define OBJ_STORE R"({"kind": "object_store", "uri": "u", "format": "csv"})"
#define SRC_AUTH(auth) R"({"source": {"kind": "object_store", "uri": "u", "format": "csv", "auth": )" auth "}}"
#define CONN(kind, connection) R"({"source": {"kind": ")" kind R"(", "connection": )" connection "}}"

struct Case {
  K kind;
  const char* spec;
  const char* error;
  // Read from JSON text, when the text reader words it otherwise (before its position).
  const char* text = nullptr;
};

const Case kCases[] = {
    // Data
    {K::Data, R"({"interface": )" IFACE R"(, "schema": {}, "card_refs": [], "splits": {}, "target_columns": [], "sql": null})",
     "missing field `stats`"},
    {K::Data, DATA(R"(, "sample": 1)"),
     "unknown field `sample`, expected one of `interface`, `schema`, `card_refs`, `splits`, `target_columns`, `sql`, `stats`"},
    {K::Data, DATA(R"(, "splits": null)"), "invalid type: null, expected a map"},
    {K::Data, DATA(R"(, "target_columns": null)"), "invalid type: null, expected a sequence"},
    {K::Data, DATA(R"(, "splits": {"A1": {"label": "a", "strategy": {"kind": "Indices", "value": []}}})"),
     "identifier must match [a-z][a-z0-9_-]{2,63}"},
    {K::Data, DATA(R"(, "splits": {"1a": {"label": "a", "strategy": {"kind": "Indices", "value": []}}})"),
     "identifier must match [a-z][a-z0-9_-]{2,63}"},
    {K::Data, R"({"interface": {"kind": "Pandas"}, "schema": {}, "stats": )" STATS "}", "missing field `meta`"},
    {K::Data, R"({"interface": {"kind": {"Pandas": 1}, "meta": {}}, "schema": {}, "stats": )" STATS "}",
     "invalid type: integer `1`, expected unit"},
    {K::Data, R"({"interface": [{"Pandas": null}, {}], "schema": {}, "stats": )" STATS "}",
     "invalid type: map, expected variant identifier"},
    {K::Data, R"({"interface": {"kind": "pandas", "meta": {}}, "schema": {}, "stats": )" STATS "}",
     "unknown variant `pandas`, expected one of `Pandas`, `Polars`, `Arrow`, `Parquet`, `Numpy`, `Torch`, `Sql`, "
     "`Jsonl`, `Image`, `Text`, `Huggingface`, `Custom`"},
    {K::Data, R"({"interface": )" IFACE R"(, "schema": {}, "stats": {"byte_count": -1, "sha256": "x"}})",
     "invalid value: integer `-1`, expected u64"},
    {K::Data, R"({"interface": )" IFACE R"(, "schema": {}, "stats": {"byte_count": 1.5, "sha256": "x"}})",
     "invalid type: floating point `1.5`, expected u64"},
    {K::Data, R"({"interface": )" IFACE R"(, "schema": {}, "stats": {"col_count": 4294967296, "byte_count": 1, "sha256": "x"}})",
     "invalid value: integer `4294967296`, expected u32"},
    {K::Data, R"({"interface": )" IFACE R"(, "schema": {}, "stats": [null, null]})",
     "invalid length 2, expected struct DataStats with 4 elements"},
    {K::Data, "[" IFACE ", {}]", "invalid length 6, expected struct DataSpec with 7 elements"},
    // Data interfaces
    {K::Data, R"({"interface": {"kind": "Text"}, "schema": {}, "stats": )" STATS "}", "missing field `meta`"},
    {K::Data, R"({"interface": {"meta": {}}, "schema": {}, "stats": )" STATS "}", "missing field `kind`"},
    {K::Data, R"({"interface": {"kind": "Text", "meta": null}, "schema": {}, "stats": )" STATS "}",
     "invalid type: null, expected struct TextMeta"},
    {K::Data, R"({"interface": {"kind": {"Sql": 1}, "meta": {"dialect": "d"}}, "schema": {}, "stats": )" STATS "}",
     "invalid type: integer `1`, expected unit"},
    {K::Data, R"({"interface": {"kind": {}, "meta": {"dialect": "d"}}, "schema": {}, "stats": )" STATS "}",
     "invalid value: map, expected map with a single key"},
    {K::Data, R"({"interface": ["Text"], "schema": {}, "stats": )" STATS "}",
     "invalid length 1, expected adjacently tagged enum DataInterface"},
    {K::Data, R"({"interface": ["Text", {}, 1], "schema": {}, "stats": )" STATS "}",
     "invalid length 3, expected fewer elements in array"},
    {K::Data, R"({"interface": ["Jsonl", {}, 1], "schema": {}, "stats": )" STATS "}", "missing field `compression`"},
    {K::Data, R"({"interface": {"kind": "Pandas", "meta": {"framework_version": "2", "compression": null}}, "schema": {}, "stats": )" STATS "}",
     "invalid type: null, expected string or map"},
    {K::Data, R"({"interface": {"kind": "Pandas", "meta": {"framework_version": "2", "compression": "snappy"}}, "schema": {}, "stats": )" STATS "}",
     "unknown variant `snappy`, expected one of `None`, `Snappy`, `Gzip`, `Zstd`, `Lz4`"},
    {K::Data, R"({"interface": {"kind": "Arrow", "meta": {}}, "schema": {}, "stats": )" STATS "}",
     "missing field `framework_version`"},
    {K::Data, R"({"interface": {"kind": "Parquet", "meta": {"row_group_size": 4294967296}}, "schema": {}, "stats": )" STATS "}",
     "invalid value: integer `4294967296`, expected u32"},
    {K::Data, R"({"interface": {"kind": "Jsonl", "meta": {"compression": "Gzip", "lines_per_file": -1}}, "schema": {}, "stats": )" STATS "}",
     "invalid value: integer `-1`, expected u64"},
    {K::Data, R"({"interface": {"kind": "Custom", "meta": {"loader_module": "m", "loader_class": "C", "extra": {"a": 1}}}, "schema": {}, "stats": )" STATS "}",
     "invalid type: integer `1`, expected a string"},
    // Model
    {K::Model, MODEL(R"(, "metrics": 1)"),
     "unknown field `metrics`, expected one of `interface`, `task_type`, `signature`, `sample_input`, `card_refs`"},
    {K::Model, MODEL(R"(, "card_refs": null)"), "invalid type: null, expected a sequence"},
    {K::Model, R"({"interface": )" MIFACE R"(, "task_type": "regression", "signature": )" SIG "}",
     "unknown variant `regression`, expected one of `BinaryClassification`, `MultiClassClassification`, `Regression`, "
     "`Clustering`, `AnomalyDetection`, `Forecasting`, `Generation`, `Other`"},
    {K::Model, R"({"interface": {"kind": "sklearn", "meta": {"framework_version": "1"}}, "task_type": "Regression", "signature": )" SIG "}",
     "unknown variant `sklearn`, expected one of `Sklearn`, `Xgboost`, `Lightgbm`, `Catboost`, `Torch`, `Lightning`, "
     "`Tensorflow`, `Huggingface`, `Custom`"},
    {K::Model, R"({"interface": )" MIFACE R"(, "task_type": "Regression", "signature": {"inputs": []}})", "missing field `outputs`"},
    {K::Model, R"({"interface": {"kind": "Torch"}, "task_type": "Regression", "signature": )" SIG "}", "missing field `meta`"},
    {K::Model, R"({"interface": [{"Sklearn": null}, {"framework_version": "1"}], "task_type": "Regression", "signature": )" SIG "}",
     "invalid type: map, expected variant identifier"},
    {K::Model, "[" MIFACE "]", "invalid length 1, expected struct ModelSpec with 5 elements"},
    {K::Model, "[" MIFACE R"(, "Regression"])", "invalid length 2, expected struct ModelSpec with 5 elements"},
    {K::Model, "[" MIFACE R"(, "Regression", )" SIG R"(, null, [], 1])", "invalid length 6, expected fewer elements in array"},
    {K::Model, R"("x")", "invalid type: string \"x\", expected struct ModelSpec"},
    // Mcp and Audit
    {K::Mcp, "{}", "missing field `server_name`"},
    {K::Mcp, "[]", "invalid length 1, expected struct McpSpec with 6 elements"},
    {K::Mcp, "[null]", "invalid length 1, expected struct McpSpec with 6 elements"},
    {K::Mcp, R"({"server_name": null})", "invalid type: null, expected a string"},
    {K::Mcp, R"({"server_name": "s", "scopes": ["a", 5]})", "invalid type: integer `5`, expected a string"},
    {K::Mcp, R"([null, "s", null, [], [], {}, 1])", "invalid length 7, expected fewer elements in array"},
    {K::Mcp, "5", "invalid type: integer `5`, expected struct McpSpec"},
    {K::Audit, R"({"subject_refs": null})", "invalid type: null, expected a sequence"},
    {K::Audit, R"({"details": null})", "invalid type: null, expected a map"},
    {K::Audit, R"([null, [], [], [], {}, 1])", "invalid length 6, expected fewer elements in array"},
    {K::Audit, "5", "invalid type: integer `5`, expected struct AuditSpec"},
    // Experiment
    {K::Experiment, R"([null, null, [], {}, [], [], null, [], {}, 1])", "invalid length 10, expected fewer elements in array"},
    {K::Experiment, R"({"experiment_type": 5})", "invalid type: integer `5`, expected a string"},
    {K::Experiment, R"({"run_refs": null})", "invalid type: null, expected a sequence"},
    {K::Experiment, R"({"summary_metrics": null})", "invalid type: null, expected a sequence"},
    {K::Experiment, R"({"default_parameters": null})", "invalid type: null, expected a map"},
    {K::Experiment, R"({"default_parameters": {"p": {"type": "int"}}})", "missing field `value`"},
    {K::Experiment, R"({"default_parameters": {"p": {"type": "long", "value": 1}}})",
     "unknown variant `long`, expected one of `int`, `float`, `str`, `bool`, `json`"},
    {K::Experiment, R"({"default_parameters": {"p": {"type": "int", "value": 1.5}}})",
     "invalid type: floating point `1.5`, expected i64"},
    {K::Experiment, R"({"default_parameters": {"p": {"type": "int", "value": 9223372036854775808}}})",
     "invalid value: integer `9223372036854775808`, expected i64"},
    {K::Experiment, R"({"default_parameters": {"p": 5}})",
     "invalid type: integer `5`, expected adjacently tagged enum ParameterValue"},
    {K::Experiment, R"({"summary_metrics": [["acc"]]})", "invalid length 1, expected struct MetricEntry with 6 elements"},
    {K::Experiment, R"({"summary_metrics": [["acc", 1.0, null, null, null, false, 1]]})",
     "invalid length 7, expected fewer elements in array"},
    {K::Experiment, R"({"summary_metrics": [{"value": 1.0}]})", "missing field `name`"},
    {K::Experiment, R"({"summary_metrics": [{"name": "acc"}]})", "missing field `value`"},
    {K::Experiment, R"({"summary_metrics": [{"name": "acc", "value": 1.0, "is_eval": null}]})",
     "invalid type: null, expected a boolean"},
    {K::Experiment, R"({"summary_metrics": [{"name": "acc", "value": 1.0, "step": 2.0}]})",
     "invalid type: floating point `2.0`, expected i64"},
    {K::Experiment, R"({"summary_metrics": [{"name": "acc", "value": 1.0, "timestamp": 5}]})",
     "invalid type: integer `5`, expected an RFC 3339 formatted date and time string"},
    {K::Experiment, R"({"run_refs": [{}]})", "missing field `uid`"},
    {K::Experiment, R"({"run_refs": [{"uid": "u"}]})", "missing field `kind`"},
    {K::Experiment, R"({"run_refs": [{"uid": "u", "kind": {"type": "training"}, "space": "Team"}]})",
     "identifier must match [a-z][a-z0-9_-]{2,63}"},
    {K::Experiment, R"({"run_refs": [["u"]]})", "invalid length 1, expected struct RunRef with 4 elements"},
    {K::Experiment, R"({"run_refs": ["u"]})", "invalid type: string \"u\", expected struct RunRef"},
    {K::Experiment, R"({"best_run_ref": {}})", "missing field `uid`"},
    // Prompt
    {K::Prompt, R"(["openai"])", "invalid length 1, expected struct AuthoredPrompt with 8 elements"},
    {K::Prompt, "[]", "invalid length 0, expected struct AuthoredPrompt with 8 elements"},
    {K::Prompt, R"(["openai", "m", null, null, null, null, null, null, 1])", "invalid length 9, expected fewer elements in array"},
    {K::Prompt, "{}", "missing field `provider`"},
    {K::Prompt, R"({"provider": "openai"})", "missing field `model`"},
    {K::Prompt, PROMPT(R"(, "stream": true)"),
     "unknown field `stream`, expected one of `provider`, `model`, `format`, `body`, `system`, `messages`, `settings`, "
     "`response_format`"},
    {K::Prompt, R"({"provider": "gemini", "model": "m"})",
     "provider `gemini` is the gateway's built-in id; a Gemini Prompt names provider `google`"},
    {K::Prompt, R"({"provider": "Open.ai", "model": "m"})",
     "provider `Open.ai` must be a built-in or a lowercase registered name"},
    {K::Prompt, PROMPT(R"(, "format": {"responses": 1})"), "invalid type: integer `1`, expected unit"},
    {K::Prompt, PROMPT(R"(, "format": {})"), "invalid value: map, expected map with a single key"},
    {K::Prompt, PROMPT(R"(, "format": "chat")"),
     "unknown variant `chat`, expected one of `chat_completion`, `responses`, `messages`, `generate_content`, `system_one`"},
    {K::Prompt, PROMPT(R"(, "system": 5)"), "invalid type: integer `5`, expected a string"},
    {K::Prompt, PROMPT(R"(, "messages": {})"), "invalid type: map, expected a sequence"},
    {K::Prompt, PROMPT(R"(, "messages": [{"role": "system", "content": "x"}])"),
     "unknown variant `system`, expected `user` or `assistant`"},
    {K::Prompt, PROMPT(R"(, "messages": [{"role": "user"}])"), "missing field `content`"},
    {K::Prompt, PROMPT(R"(, "messages": [{"role": "user", "content": "x", "name": "a"}])"),
     "unknown field `name`, expected `role` or `content`"},
    {K::Prompt, PROMPT(R"(, "settings": {"max_output_tokens": 8.0})"), "invalid type: floating point `8.0`, expected u32"},
    {K::Prompt, PROMPT(R"(, "settings": {"top_k": -1})"), "invalid value: integer `-1`, expected u32"},
    {K::Prompt, PROMPT(R"(, "settings": {"max_output_tokens": 4294967296})"),
     "invalid value: integer `4294967296`, expected u32"},
    {K::Prompt, PROMPT(R"(, "body": [])"), "invalid type: sequence, expected a map"},
    {K::Prompt, PROMPT(R"(, "messages": [{}])"), "missing field `role`"},
    {K::Prompt, PROMPT(R"(, "messages": [["user"]])"), "invalid length 1, expected struct PortableMessage with 2 elements"},
    {K::Prompt, PROMPT(R"(, "messages": [{"role": {"assistant": 1}, "content": "x"}])"), "invalid type: integer `1`, expected unit"},
    {K::Prompt, PROMPT(R"(, "messages": [{"role": {}, "content": "x"}])"), "invalid value: map, expected map with a single key"},
    {K::Prompt, PROMPT(R"(, "messages": [{"role": 0, "content": "x"}])"), "invalid type: integer `0`, expected string or map"},
    {K::Prompt, PROMPT(R"(, "messages": [{"role": "User", "content": "x"}])"), "unknown variant `User`, expected `user` or `assistant`"},
    {K::Prompt, PROMPT(R"(, "messages": [{"role": "user", "content": null}])"),
     "data did not match any variant of untagged enum PortableContent"},
    {K::Prompt, PROMPT(R"(, "messages": [{"role": "user", "content": 5}])"),
     "data did not match any variant of untagged enum PortableContent"},
    {K::Prompt, PROMPT(R"(, "messages": [{"role": "user", "content": {}}])"),
     "data did not match any variant of untagged enum PortableContent"},
    {K::Prompt, PROMPT(R"(, "messages": [{"role": "user", "content": [{"type": "text", "text": "t", "x": 1}]}])"),
     "data did not match any variant of untagged enum PortableContent"},
    {K::Prompt, PROMPT(R"(, "messages": [{"role": "user", "content": [{"type": 3, "source": "s"}]}])"),
     "data did not match any variant of untagged enum PortableContent"},
    {K::Prompt, R"({"provider": null, "model": "m"})", "invalid type: null, expected a string"},
    {K::Prompt, R"({"provider": "openai", "model": null})", "invalid type: null, expected a string"},
    {K::Prompt, R"({"provider": "OpenAI", "model": "m"})", "provider `OpenAI` must be a built-in or a lowercase registered name"},
    {K::Prompt, R"({"provider": "", "model": "m"})", "provider `` must be a built-in or a lowercase registered name"},
    {K::Prompt, R"({"provider": "_x", "model": "m"})", "provider `_x` must be a built-in or a lowercase registered name"},
    {K::Prompt, PROMPT(R"(, "body": "{}")"), "invalid type: string \"{}\", expected a map"},
    {K::Prompt, PROMPT(R"(, "system": [])"), "invalid type: sequence, expected a string"},
    {K::Prompt, PROMPT(R"(, "temperature": 0.5)"),
     "unknown field `temperature`, expected one of `provider`, `model`, `format`, `body`, `system`, `messages`, "
     "`settings`, `response_format`"},
    {K::Prompt, PROMPT(R"(, "settings": {"temperature": "0.5"})"), "invalid type: string \"0.5\", expected f64"},
    {K::Prompt, PROMPT(R"(, "settings": {"max_output_tokens": -1})"), "invalid value: integer `-1`, expected u32"},
    {K::Prompt, PROMPT(R"(, "settings": {"seed": 9223372036854775808})"),
     "invalid value: integer `9223372036854775808`, expected i64"},
    {K::Prompt, PROMPT(R"(, "settings": {"seed": 1.0})"), "invalid type: floating point `1.0`, expected i64"},
    {K::Prompt, PROMPT(R"(, "settings": {"stop_sequences": "x"})"), "invalid type: string \"x\", expected a sequence"},
    {K::Agent, R"({"prompt": {"sibling": "x"}, "execution_route": {"kind": "native"}})",
     "data did not match any variant of untagged enum InlineableRef"},
    {K::Agent, R"({"prompt": null, "execution_route": {"kind": "native"}})",
     "data did not match any variant of untagged enum InlineableRef"},
    {K::Agent, R"({"prompt": 5, "execution_route": {"kind": "native"}})",
     "data did not match any variant of untagged enum InlineableRef"},
    {K::Agent, R"({"prompt": )" PREF R"(, "execution_route": {"kind": "tolm_gateway", "deployment": "ab"}})",
     "identifier must match [a-z][a-z0-9_-]{2,63}"},
    {K::Agent, R"({"prompt": )" PREF R"(, "execution_route": {"kind": "tolm_gateway", "deployment": "Eu-main"}})",
     "identifier must match [a-z][a-z0-9_-]{2,63}"},
    {K::Agent, R"({"prompt": )" PREF R"(, "execution_route": {"deployment": "eu-main"}})", "missing field `kind`"},
    {K::Agent, R"({"prompt": )" PREF R"(, "execution_route": {"kind": "gateway"}})",
     "unknown variant `gateway`, expected `native` or `tolm_gateway`"},
    {K::Agent, AGENT(R"(, "run_config": {"max_iterations": 4294967296})"), "invalid value: integer `4294967296`, expected u32"},
    {K::Agent, AGENT(R"(, "verified_by": [{}])"), "missing field `verifier`"},
    // Agent
    {K::Agent, "[" PREF "]", "invalid length 1, expected struct AgentSpec with 5 elements"},
    {K::Agent, "[" PREF R"(, {"kind": "native"}, [], {}, [], 1])", "invalid length 6, expected fewer elements in array"},
    {K::Agent, "{}", "missing field `prompt`"},
    {K::Agent, R"({"prompt": )" PREF "}", "missing field `execution_route`"},
    {K::Agent, AGENT(R"(, "tools": [])"),
     "unknown field `tools`, expected one of `prompt`, `execution_route`, `tool_names`, `run_config`, `verified_by`"},
    {K::Agent, AGENT(R"(, "tool_names": null)"), "invalid type: null, expected a sequence"},
    {K::Agent, AGENT(R"(, "tool_names": ["a", 1])"), "invalid type: integer `1`, expected a string"},
    {K::Agent, R"({"prompt": )" PREF R"(, "execution_route": "native"})",
     "invalid type: string \"native\", expected internally tagged enum ExecutionRoute"},
    {K::Agent, R"({"prompt": )" PREF R"(, "execution_route": {"kind": "native", "deployment": "d"}})",
     "unknown field `deployment`, there are no fields"},
    {K::Agent, R"({"prompt": )" PREF R"(, "execution_route": {"kind": "tolm_gateway"}})", "missing field `deployment`"},
    {K::Agent, R"({"prompt": )" PREF R"(, "execution_route": {"kind": "local"}})",
     "unknown variant `local`, expected `native` or `tolm_gateway`"},
    {K::Agent, AGENT(R"(, "run_config": null)"), "invalid type: null, expected struct AgentRunConfigSpec"},
    {K::Agent, AGENT(R"(, "run_config": {"max_iterations": -1})"), "invalid value: integer `-1`, expected u32"},
    {K::Agent, AGENT(R"(, "run_config": {"timeout_ms": 1.5})"), "invalid type: floating point `1.5`, expected u64"},
    {K::Agent, AGENT(R"(, "verified_by": null)"), "invalid type: null, expected a sequence"},
    {K::Agent, AGENT(R"(, "verified_by": [{"runs_on": null}])"), "missing field `verifier`"},
    {K::Agent, AGENT(R"(, "verified_by": [{"verifier": "v.yaml", "when": 1}])"),
     "unknown field `when`, expected one of `verifier`, `runs_on`, `on_failure`"},
    {K::Agent, AGENT(R"(, "verified_by": [{"verifier": "v.yaml", "on_failure": null}])"),
     "invalid type: null, expected a sequence"},
    {K::Agent, R"({"prompt": {"provider": "openai", "model": "m", "stream": 1}, "execution_route": {"kind": "native"}})",
     "data did not match any variant of untagged enum InlineableRef"},
    {K::Agent, R"({"prompt": {"provider": "openai", "model": ""}, "execution_route": {"kind": "native"}})",
     "data did not match any variant of untagged enum InlineableRef"},
    // Verifier
    {K::Verifier, R"({"description": 5, "implementation": )" TASK "}", "invalid type: integer `5`, expected a string"},
    {K::Verifier, R"({"implementation": )" TASK R"(, "name": "n"})",
     "unknown field `name`, expected `description` or `implementation`"},
    {K::Verifier, "{}", "missing field `implementation`"},
    {K::Verifier, "[null]", "invalid length 1, expected struct VerifierSpec with 2 elements"},
    {K::Verifier, R"({"implementation": {"kind": "task", "version": 1, "spec": {}}})",
     "invalid value: string \"version\", expected \"kind\" or \"spec\""},
    {K::Verifier, R"({"implementation": {"kind": "Eval", "spec": {}}})",
     "unknown variant `Eval`, expected one of `drift`, `eval`, `task`"},
    {K::Verifier, R"({"implementation": [{"eval": null}, {"tasks": {}}]})", "invalid type: map, expected variant identifier"},
    {K::Verifier, R"({"implementation": {"kind": "task"}})", "missing field `spec`"},
    {K::Verifier, R"({"implementation": {"spec": {"anything": 1}}})", "missing field `kind`"},
    {K::Verifier, R"("x")", "invalid type: string \"x\", expected struct VerifierSpec"},
    // Service
    {K::Service, R"({"name": "n"})",
     "unknown field `name`, expected one of `description`, `service_type`, `components`, `verified_by`, `tables`, "
     "`entry_point`, `deployment`, `runtime`, `service_config`, `credential_refs`, `content_hash`, `lock_hash`, "
     "`metadata`"},
    {K::Service, R"({"components": null})", "invalid type: null, expected a sequence"},
    {K::Service, R"({"metadata": null})", "invalid type: null, expected a map"},
    {K::Service, R"({"content_hash": 42})", "invalid type: integer `42`, expected a string"},
    {K::Service, R"([null, null, [], [], [], null, {}, null, {}, [], null, null, {}, 1])",
     "invalid length 14, expected fewer elements in array"},
    {K::Service, R"({"Content_hash": "h"})",
     "unknown field `Content_hash`, expected one of `description`, `service_type`, `components`, `verified_by`, "
     "`tables`, `entry_point`, `deployment`, `runtime`, `service_config`, `credential_refs`, `content_hash`, "
     "`lock_hash`, `metadata`"},
    {K::Service, R"("x")", "invalid type: string \"x\", expected struct ServiceSpec"},
    // Policy
    {K::Policy, R"({"rules": null})", "invalid type: null, expected a sequence"},
    {K::Policy, R"({"details": null})", "invalid type: null, expected a map"},
    {K::Policy, R"({"rules": [{"name": "r", "expression": "e"}]})", "missing field `action`"},
    {K::Policy, R"({"rules": [{"expression": "e"}]})", "missing field `name`"},
    {K::Policy, R"({"rules": [{"name": null, "expression": "e", "action": "a"}]})", "invalid type: null, expected a string"},
    {K::Policy, R"({"rules": [["r", "e"]]})", "invalid length 2, expected struct PolicyRule with 4 elements"},
    {K::Policy, R"({"rules": [["r", "e", "a"], 3]})", "invalid type: integer `3`, expected struct PolicyRule"},
    {K::Policy, R"("x")", "invalid type: string \"x\", expected struct PolicySpec"},
    // Artifact
    {K::Artifact, "{}", "missing field `artifact_kind`"},
    {K::Artifact, R"({"content_type": "t", "size_bytes": 1})", "missing field `artifact_kind`"},
    {K::Artifact, "[]", "invalid length 0, expected struct ArtifactSpec with 9 elements"},
    {K::Artifact, R"(["m", [], null, null, null, null, null, null, {}, 1])", "invalid length 10, expected fewer elements in array"},
    {K::Artifact, R"({"artifact_kind": 5})", "invalid type: integer `5`, expected a string"},
    {K::Artifact, R"({"artifact_kind": "m", "size_bytes": -1})", "invalid value: integer `-1`, expected u64"},
    {K::Artifact, R"({"artifact_kind": "m", "size_bytes": 1.5})", "invalid type: floating point `1.5`, expected u64"},
    {K::Artifact, R"({"artifact_kind": "m", "artifact_uris": null})", "invalid type: null, expected a sequence"},
    {K::Artifact, R"({"artifact_kind": "m", "metadata": null})", "invalid type: null, expected a map"},
    {K::Artifact, R"({"artifact_kind": "m", "framework_adapter": {}})", "missing field `name`"},
    {K::Artifact, R"({"artifact_kind": "m", "framework_adapter": {"version": "1"}})", "missing field `name`"},
    {K::Artifact, R"({"artifact_kind": "m", "framework_adapter": {"name": "n"}})", "missing field `version`"},
    {K::Artifact, R"({"artifact_kind": "m", "schema_ref": 5})", "data did not match any variant of untagged enum Ref"},
    {K::Artifact, R"("x")", "invalid type: string \"x\", expected struct ArtifactSpec"},
    {K::Artifact, "null", "invalid type: null, expected struct ArtifactSpec"},
    // Trigger, Operator and Source
    {K::Trigger, "[]", "invalid type: sequence, expected struct TriggerSpec"},
    {K::Trigger, R"({"description": "d"})", "missing field `kind`"},
    {K::Trigger, R"({"description": 3, "kind": "observations_ready"})", "invalid type: integer `3`, expected a string"},
    {K::Operator, R"("x")", "invalid type: string \"x\", expected struct OperatorSpec"},
    {K::Operator, R"({"kind": "http", "method": "get", "url": "u", "budget": {"timeout_seconds": 1}})",
     "unknown field `timeout_seconds`, expected `max_wall_seconds` or `max_tool_calls`"},
    {K::Operator, R"({"kind": "http", "method": "get", "url": "u", "budget": [1, 2, 3]})",
     "invalid length 3, expected fewer elements in array"},
    {K::Operator, R"({"kind": "http", "method": "get", "url": "u", "budget": {"max_tool_calls": 4294967296}})",
     "invalid value: integer `4294967296`, expected u32"},
    {K::Operator, R"({"kind": "http", "method": "get", "url": "u", "budget": {"max_tool_calls": -1}})",
     "invalid value: integer `-1`, expected u32"},
    {K::Operator, R"({"kind": "http", "method": "get", "url": "u", "budget": {"max_tool_calls": 2.5}})",
     "invalid type: floating point `2.5`, expected u32"},
    {K::Operator, R"({"kind": "http", "method": "get", "url": "u", "budget": "x"})",
     "invalid type: string \"x\", expected struct OperatorBudget"},
    {K::Source, "{}", "missing field `source`"},
    {K::Source, "[]", "invalid length 1, expected struct SourceSpec with 3 elements"},
    {K::Source, R"({"source": {"kind": "object_store", "uri": "u", "format": "csv"}, "defaults": null})",
     "invalid type: null, expected a map"},
    // Evaluation specs
    {K::Verifier, EVAL(R"({"dataset": {"kind": "Model", "name": "mod", "version": "1.0.0"}, "tasks": {}})"),
     "[TOLM_KESP_400_EVAL_REF_KIND_MISMATCH] dataset_ref must reference a Data card; got Model"},
    {K::Verifier, EVAL(R"({"dataset": {"sibling": {"kind": "Model", "name": "mod", "version": "1.0.0"}}, "tasks": {}})"),
     "[TOLM_KESP_400_EVAL_REF_KIND_MISMATCH] dataset_ref must reference a Data card; got Model"},
    {K::Verifier, EVAL(R"({"dataset": "data/d.yaml"})"), "missing field `tasks`"},
    {K::Verifier, EVAL(R"({"tasks": []})"), "invalid type: sequence, expected a map"},
    {K::Verifier, EVAL(R"({"tasks": {}, "name": 1})"),
     "unknown field `name`, expected one of `dataset`, `tasks`, `workflow`, `sampling`, `pass_gate`, `context_capture`"},
    {K::Verifier, EVAL(R"({"tasks": {"": )" ATASK "}}"),
     "[TOLM_SPEC_400_VALIDATION] task_id length must be 1..=128, got 0"},
    {K::Verifier, EVAL(R"({"tasks": {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa": )" ATASK "}}"),
     "[TOLM_SPEC_400_VALIDATION] task_id length must be 1..=128, got 129"},
    {K::Verifier, EVAL(R"({"tasks": {"1st": )" ATASK "}}"),
     "[TOLM_SPEC_400_VALIDATION] task_id \"1st\" must match ^[a-zA-Z_][a-zA-Z0-9_-]*$"},
    {K::Verifier, EVAL(R"({"tasks": {}, "sampling": {"kind": "every_nth", "n": 2.5}})"),
     "invalid type: floating point `2.5`, expected u32"},
    {K::Verifier, EVAL(R"({"tasks": {}, "sampling": {"kind": "every_nth", "n": -1}})"),
     "invalid value: integer `-1`, expected u32"},
    {K::Verifier, EVAL(R"({"tasks": {}, "sampling": {"kind": "deterministic_by_hash", "key_path": "id", "modulus": 10, "bucket": 1}})"),
     "[TOLM_SPEC_400_VALIDATION] json_path must start with `$`"},
    {K::Verifier, EVAL(R"({"tasks": {}, "sampling": {"kind": "deterministic_by_hash", "key_path": "$.id", "modulus": 4294967296, "bucket": 1}})"),
     "invalid value: integer `4294967296`, expected u32"},
    {K::Verifier, EVAL(R"({"tasks": {}, "sampling": {"kind": "all"}})"),
     "unknown variant `all`, expected one of `ratio`, `deterministic_by_hash`, `every_nth`"},
    {K::Verifier, EVAL(R"({"tasks": {}, "sampling": {"ratio": 0.5}})"), "missing field `kind`"},
    {K::Verifier, EVAL(R"({"tasks": {}, "sampling": {"kind": "ratio", "ratio": "0.5"}})"),
     "invalid type: string \"0.5\", expected f64"},
    {K::Verifier, EVAL(R"({"tasks": {}, "pass_gate": {"kind": "overall_pass_rate", "threshold": 0.9, "min": 1}})"),
     "unknown field `min`, expected `threshold`"},
    {K::Verifier, EVAL(R"({"tasks": {}, "pass_gate": {"kind": "per_judge_pass_rate"}})"), "missing field `threshold`"},
    {K::Verifier, EVAL(R"({"tasks": {}, "pass_gate": {"kind": "any_pass"}})"),
     "unknown variant `any_pass`, expected one of `overall_pass_rate`, `per_judge_pass_rate`, `all_pass`"},
    {K::Verifier, EVAL(R"({"tasks": {}, "context_capture": "Hash"})"),
     "unknown variant `Hash`, expected one of `full`, `hash`, `redact`"},
    {K::Verifier, EVAL(R"({"tasks": {}, "context_capture": {}})"), "invalid value: map, expected map with a single key"},
    {K::Verifier, EVAL(R"({"tasks": {}, "workflow": {"fields": {"score": "double"}}})"),
     "unknown variant `double`, expected one of `string`, `integer`, `float`, `boolean`, `object`, `array`, `any`"},
    {K::Verifier, EVAL(R"({"tasks": {}, "workflow": {}})"), "missing field `fields`"},
    {K::Verifier, EVAL(R"({"tasks": {}, "workflow": {"fields": {}, "name": "w"}})"), "unknown field `name`, expected `fields`"},
    {K::Verifier, EVAL(R"({"tasks": {}, "workflow": {"fields": null}})"), "invalid type: null, expected a map"},
    {K::Verifier, EVAL(R"([null])"), "invalid length 1, expected struct EvalSpec with 6 elements"},
    // Evaluation tasks
    {K::Verifier, EVAL(R"({"tasks": {"a1": {"kind": "agent_assertion", "task_id": "a1", "workflow_field_path": "$.x", "operator": "greater_than", "expected": 0.5}}})"),
     "unknown field `task_id`, expected one of `id`, `workflow_field_path`, `operator`, `expected`, `depends_on`, "
     "`condition`"},
    {K::Verifier, EVAL(R"({"tasks": {"a1": {"kind": "agent_assertion", "id": "a1", "workflow_field_path": "$.x", "operator": "greater_than"}}})"),
     "missing field `expected`"},
    {K::Verifier, EVAL(R"({"tasks": {"t": {"kind": "trace_assertion", "id": "t", "span_selector": "spans[0]", "operator": "equals", "expected": 1}}})"),
     "[TOLM_SPEC_400_VALIDATION] json_path must start with `$`"},
    {K::Verifier, EVAL(R"({"tasks": {"t": {"kind": "trace_assertion", "id": "t", "span_selector": "$.a]", "operator": "equals", "expected": 1}}})"),
     "[TOLM_SPEC_400_VALIDATION] json_path has unbalanced `]`"},
    {K::Verifier, EVAL(R"({"tasks": {"t": {"kind": "trace_assertion", "id": "t", "span_selector": "$['a]", "operator": "equals", "expected": 1}}})"),
     "[TOLM_SPEC_400_VALIDATION] json_path has unbalanced brackets or quotes"},
    {K::Verifier, EVAL(R"({"tasks": {"t": {"kind": "trace_assertion", "id": "t", "span_selector": "$.a\u0001", "operator": "equals", "expected": 1}}})"),
     "[TOLM_SPEC_400_VALIDATION] json_path contains control characters"},
    {K::Verifier, EVAL(R"({"tasks": {"t": {"kind": "assertion", "id": "t", "operator": "equals", "expected": 1, "depends_on": null}}})"),
     "invalid type: null, expected a sequence"},
    {K::Verifier, EVAL(R"({"tasks": {"t": {"kind": "assertion", "id": "t", "operator": "equals", "expected": 1, "depends_on": ["1b"]}}})"),
     "[TOLM_SPEC_400_VALIDATION] task_id \"1b\" must match ^[a-zA-Z_][a-zA-Z0-9_-]*$"},
    {K::Verifier, EVAL(R"({"tasks": {"t": {"kind": "judge", "id": "t"}}})"),
     "unknown variant `judge`, expected one of `assertion`, `llm_judge`, `trace_assertion`, `agent_assertion`"},
    {K::Verifier, EVAL(R"({"tasks": {"t": {"id": "t", "operator": "equals", "expected": 1}}})"), "missing field `kind`"},
    {K::Verifier, EVAL(R"({"tasks": {"t": null}})"), "invalid type: null, expected internally tagged enum EvalTask"},
    {K::Verifier, EVAL(R"({"tasks": {"t": {"kind": "assertion", "id": "t", "operator": 42, "expected": 1}}})"),
     "operator must be a scalar discriminator or parameterized object; got 42"},
    {K::Verifier, EVAL(R"({"tasks": {"t": {"kind": "assertion", "id": "t", "operator": "eq", "expected": 1}}})"),
     "[TOLM_SPEC_400_VALIDATION] unknown operator discriminator: eq"},
    {K::Verifier, EVAL(R"({"tasks": {"j": {"kind": "llm_judge", "id": "j", "judge_ref": )" PREF R"(, "expected": 1, "operator": "equals", "max_retries": -1}}})"),
     "invalid value: integer `-1`, expected u32"},
    {K::Verifier, EVAL(R"({"tasks": {"j": {"kind": "llm_judge", "id": "j", "judge_ref": null, "expected": 1, "operator": "equals"}}})"),
     "data did not match any variant of untagged enum InlineableRef"},
    // Drift specs
    {K::Verifier, DRIFT(R"(, "threshold": 1)"),
     "unknown field `threshold`, expected one of `description`, `method`, `signal`, `condition`, `profile`"},
    {K::Verifier, R"({"implementation": {"kind": "drift", "spec": {"method": "psi", "signal": {"kind": "Metric", "name": "m"}, "condition": {"kind": "Statistical"}}}})",
     "unknown variant `psi`, expected one of `Psi`, `Spc`, `Custom`"},
    {K::Verifier, R"({"implementation": {"kind": "drift", "spec": {"method": {"Spc": 1}, "signal": {"kind": "Metric", "name": "m"}, "condition": {"kind": "Statistical"}}}})",
     "invalid type: integer `1`, expected unit"},
    {K::Verifier, R"({"implementation": {"kind": "drift", "spec": {"method": 1, "signal": {"kind": "Metric", "name": "m"}, "condition": {"kind": "Statistical"}}}})",
     "invalid type: integer `1`, expected string or map"},
    {K::Verifier, R"({"implementation": {"kind": "drift", "spec": {"method": "Psi", "signal": {"kind": "Metric", "name": "m"}, "condition": {"kind": "Above"}}}})",
     "missing field `limit`"},
    {K::Verifier, R"({"implementation": {"kind": "drift", "spec": {"method": "Psi", "signal": {"kind": "Metric", "name": "m"}, "condition": {"kind": 1, "limit": 3}}}})",
     "invalid type: integer `1`, expected variant identifier"},
    {K::Verifier, R"({"implementation": {"kind": "drift", "spec": {"method": "Psi", "signal": {"kind": "Metric", "name": "m"}, "condition": {"kind": "Sideways"}}}})",
     "unknown variant `Sideways`, expected one of `Statistical`, `Above`, `Below`, `Outside`"},
    {K::Verifier, R"({"implementation": {"kind": "drift", "spec": {"method": "Psi", "signal": {"kind": "Distribution", "baseline_ref": "b", "features": ["Age"]}, "condition": {"kind": "Statistical"}}}})",
     "identifier must match [a-z][a-z0-9_-]{2,63}"},
    {K::Verifier, R"({"implementation": {"kind": "drift", "spec": {"method": "Psi", "signal": {"kind": "Distribution", "baseline_ref": "b"}, "condition": {"kind": "Statistical"}}}})",
     "missing field `features`"},
    {K::Verifier, R"({"implementation": {"kind": "drift", "spec": {"method": "Psi", "signal": {"kind": "Signal"}, "condition": {"kind": "Statistical"}}}})",
     "unknown variant `Signal`, expected `Distribution` or `Metric`"},
    {K::Verifier, DRIFT(R"(, "profile": {"kind": "Spc", "sample_size": 30, "x": 1})"), "unknown field `x`, expected `sample_size`"},
    {K::Verifier, DRIFT(R"(, "profile": {"kind": "Spc", "sample_size": 2.5})"), "invalid type: floating point `2.5`, expected u32"},
    {K::Verifier, DRIFT(R"(, "profile": {"kind": "Psi", "binning_strategy": {"kind": "EqualWidth", "n_bins": 5}, "categorical_features": null, "threshold": {"kind": "Fixed", "value": 1}})"),
     "invalid type: null, expected a sequence"},
    {K::Verifier, DRIFT(R"(, "profile": {"kind": "Psi", "binning_strategy": {"kind": "EqualWidth", "n_bins": 5}, "threshold": {"kind": 3, "value": 0.2}})"),
     "invalid value: integer `3`, expected variant index 0 <= i < 3"},
    {K::Verifier, DRIFT(R"(, "profile": {"kind": "Psi", "binning_strategy": {"kind": "EqualWidth", "n_bins": 5}, "threshold": {"kind": "T"}})"),
     "unknown variant `T`, expected one of `ChiSquare`, `Normal`, `Fixed`"},
    // Verifier envelopes
    {K::Verifier, R"({"implementation": {"kind": "evaluation", "spec": {}}})",
     "unknown variant `evaluation`, expected one of `drift`, `eval`, `task`"},
    {K::Verifier, R"({"implementation": {"kind": "", "spec": {}}})", "unknown variant ``, expected one of `drift`, `eval`, `task`"},
    {K::Verifier, R"({"implementation": {"kind": {"eval": 1}, "spec": {"tasks": {}}}})", "invalid type: integer `1`, expected unit"},
    {K::Verifier, R"({"implementation": {}})", "missing field `kind`"},
    {K::Verifier, R"({"implementation": null})", "invalid type: null, expected adjacently tagged enum VerifierImplementation"},
    {K::Verifier, R"({"notes": "n", "implementation": )" TASK "}", "unknown field `notes`, expected `description` or `implementation`"},
    {K::Verifier, R"({"implementation": {"kind": "task", "spec": {"kind": "assertion", "id": "t", "operator": "equals", "expected": 1, "depends_on": ["u"]}}})",
     "a task Verifier runs one check; depends_on and condition do not apply"},
    {K::Verifier, R"({"implementation": {"kind": "task", "spec": {"kind": "llm_judge", "id": "t", "judge_ref": "a.yaml", "expected": 1, "operator": "equals", "condition": {"path": "$.a", "operator": "is_null", "expected": null}}}})",
     "a task Verifier runs one check; depends_on and condition do not apply"},
    {K::Verifier, R"({"implementation": {"kind": "task", "spec": {"kind": "trace_assertion", "id": "t", "span_selector": "$", "operator": "equals", "expected": 1}}})",
     "unknown variant `trace_assertion`, expected `assertion` or `llm_judge`"},
    {K::Verifier, "[]", "invalid length 1, expected struct VerifierSpec with 2 elements"},
    {K::Verifier, R"([null, ["task"]])", "invalid length 1, expected adjacently tagged enum VerifierImplementation"},
    {K::Verifier, R"([null, )" TASK R"(, 1])", "invalid length 3, expected fewer elements in array"},
    // Agent specs
    {K::Agent, R"({"prompt": {}, "execution_route": {"kind": "native"}})",
     "data did not match any variant of untagged enum InlineableRef"},
    {K::Agent, R"({"prompt": )" PREF R"(, "execution_route": null})",
     "invalid type: null, expected internally tagged enum ExecutionRoute"},
    {K::Agent, AGENT(R"(, "name": "a")"),
     "unknown field `name`, expected one of `prompt`, `execution_route`, `tool_names`, `run_config`, `verified_by`"},
    // Operator specs
    {K::Operator, R"({"description": 5, "method": "get"})", "invalid type: integer `5`, expected a string"},
    {K::Operator, R"({"method": "get", "url": "u"})", "missing field `kind`"},
    {K::Operator, R"({"kind": "http"})", "missing field `method`"},
    {K::Operator, R"({"kind": "http", "method": "get"})", "missing field `url`"},
    {K::Operator, R"({"kind": "http", "method": "GET", "url": "u"})",
     "unknown variant `GET`, expected one of `get`, `post`, `put`, `patch`, `delete`"},
    {K::Operator, R"({"kind": "http", "method": 5, "url": "u"})", "invalid value: integer `5`, expected variant index 0 <= i < 5"},
    {K::Operator, R"({"kind": "http", "method": "get", "url": "u", "channel": {}})",
     "unknown field `channel`, expected one of `method`, `url`, `headers`, `body`, `auth`, `timeout_seconds`, "
     "`expect_status`"},
    {K::Operator, R"({"kind": "notify", "url": "u"})", "unknown field `url`, expected `channel`"},
    {K::Operator, R"({"kind": "webhook"})", "unknown variant `webhook`, expected `notify` or `http`"},
    {K::Operator, R"({"kind": 2})", "invalid value: integer `2`, expected variant index 0 <= i < 2"},
    {K::Operator, R"({"kind": -1})", "invalid type: integer `-1`, expected variant identifier"},
    {K::Operator, R"({"kind": "http", "method": "get", "url": "u", "headers": null})", "invalid type: null, expected a map"},
    {K::Operator, R"({"kind": "http", "method": "get", "url": "u", "headers": {"X-N": 5}})",
     "invalid type: integer `5`, expected a string"},
    {K::Operator, R"({"kind": "http", "method": "get", "url": "u", "timeout_seconds": 4294967296})",
     "invalid value: integer `4294967296`, expected u32"},
    {K::Operator, R"({"kind": "http", "method": "get", "url": "u", "timeout_seconds": -1})",
     "invalid value: integer `-1`, expected u32"},
    {K::Operator, R"({"kind": "http", "method": "get", "url": "u", "timeout_seconds": 1.5})",
     "invalid type: floating point `1.5`, expected u32"},
    {K::Operator, R"({"kind": "http", "method": "get", "url": "u", "expect_status": 65536})",
     "invalid value: integer `65536`, expected u16"},
    {K::Operator, R"([{"kind": "http", "method": "get", "url": "u"}])", "invalid type: sequence, expected struct OperatorSpec"},
    // Operator authentication and channels
    {K::Operator, HTTP_AUTH(R"({"scheme": "bearer", "connection": "ab"})"), "identifier must match [a-z][a-z0-9_-]{2,63}"},
    {K::Operator, HTTP_AUTH(R"({"scheme": "bearer", "connection": "_ab"})"), "identifier must match [a-z][a-z0-9_-]{2,63}"},
    {K::Operator, HTTP_AUTH(R"({"scheme": "bearer", "connection": "1ab"})"), "identifier must match [a-z][a-z0-9_-]{2,63}"},
    {K::Operator, HTTP_AUTH(R"({"scheme": "bearer", "connection": "abC"})"), "identifier must match [a-z][a-z0-9_-]{2,63}"},
    {K::Operator, HTTP_AUTH(R"({"scheme": "bearer", "connection": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})"),
     "identifier must match [a-z][a-z0-9_-]{2,63}"},
    {K::Operator, HTTP_AUTH(R"({"scheme": "bearer", "connection": "abc", "name": "X-Key"})"),
     "unknown field `name`, expected `connection`"},
    {K::Operator, HTTP_AUTH(R"({"scheme": "Bearer", "connection": "abc"})"),
     "unknown variant `Bearer`, expected one of `bearer`, `basic`, `header`"},
    {K::Operator, HTTP_AUTH(R"({"connection": "abc"})"), "missing field `scheme`"},
    {K::Operator, HTTP_AUTH(R"({"scheme": "header", "connection": "abc"})"), "missing field `name`"},
    {K::Operator, HTTP_AUTH(R"(["bearer", "abc", "x"])"), "invalid length 2, expected 1 element in sequence"},
    {K::Operator, HTTP_AUTH(R"("abc")"), "invalid type: string \"abc\", expected internally tagged enum HttpAuth"},
    {K::Operator, NOTIFY(R"({"kind": "pager_duty", "connection": "pd-main", "route": "r", "severity": "Critical", "summary": "s"})"),
     "unknown variant `Critical`, expected one of `critical`, `error`, `warning`, `info`"},
    {K::Operator, NOTIFY(R"({"kind": "pager_duty", "connection": "pd-main", "severity": "info"})"), "missing field `route`"},
    {K::Operator, NOTIFY(R"({"kind": "slack", "connection": "sl-main", "channel_id": "C1"})"), "missing field `text`"},
    {K::Operator, NOTIFY(R"({"kind": "slack", "connection": "sl-main", "channel_id": "C1", "text": "t", "severity": "info"})"),
     "unknown field `severity`, expected one of `connection`, `channel_id`, `text`"},
    {K::Operator, NOTIFY(R"("slack")"), "invalid type: string \"slack\", expected internally tagged enum NotifyChannel"},
    // Trigger specs
    {K::Trigger, R"({"kind": "schedule"})", "missing field `cron`"},
    {K::Trigger, R"({"kind": "observations_ready", "cron": "* * * * *"})", "unknown field `cron`, there are no fields"},
    {K::Trigger, R"({"kind": "schedule", "cron": "c", "every": 5})", "unknown field `every`, expected `cron` or `tz`"},
    {K::Trigger, R"({"kind": "Schedule"})", "unknown variant `Schedule`, expected `schedule` or `observations_ready`"},
    // Source specs
    {K::Source, R"({"description": "d", "defaults": {}})", "missing field `source`"},
    {K::Source, R"({"description": 5, "source": )" OBJ_STORE "}", "invalid type: integer `5`, expected a string"},
    {K::Source, R"({"source": {"kind": 5, "uri": "u", "format": "csv"}})", "invalid type: integer `5`, expected variant identifier"},
    {K::Source, R"({"source": {"kind": "Object_store", "uri": "u", "format": "csv"}})",
     "unknown variant `Object_store`, expected one of `object_store`, `sql_warehouse`, `metrics`, `logs`, `traces`"},
    {K::Source, R"({"source": {"kind": "object-store", "uri": "u", "format": "csv"}})",
     "unknown variant `object-store`, expected one of `object_store`, `sql_warehouse`, `metrics`, `logs`, `traces`"},
    {K::Source, R"({"source": {"kind": "traces"}})", "missing field `connection`"},
    {K::Source, R"({"source": {"kind": "object_store"}})", "missing field `uri`"},
    {K::Source, R"({"source": {"kind": "object_store", "uri": ""}})", "missing field `format`"},
    {K::Source, R"({"source": {"kind": "object_store", "uri": "u", "format": "CSV"}})",
     "unknown variant `CSV`, expected one of `parquet`, `jsonl`, `arrow_ipc`, `csv`"},
    {K::Source, R"({"source": {"kind": "object_store", "uri": "u", "format": "arrow-ipc"}})",
     "unknown variant `arrow-ipc`, expected one of `parquet`, `jsonl`, `arrow_ipc`, `csv`"},
    {K::Source, R"({"source": {"kind": "object_store", "uri": "u", "format": {"csv": 1}}})", "invalid type: integer `1`, expected unit"},
    {K::Source, R"({"source": {"kind": "object_store", "uri": "u", "format": {}}})", "invalid value: map, expected map with a single key"},
    {K::Source, R"({"source": {"kind": "object_store", "uri": "u", "format": {"csv": null, "jsonl": null}}})",
     "invalid value: map, expected map with a single key"},
    {K::Source, R"({"source": {"kind": "object_store", "uri": "u", "format": 5}})", "invalid type: integer `5`, expected string or map"},
    {K::Source, R"({"source": {"kind": "object_store", "uri": "u", "format": "csv", "auth": null}})",
     "invalid type: null, expected internally tagged enum SourceAuth"},
    {K::Source, R"({"source": ["object_store", "u"]})", "invalid length 1, expected struct variant SourceKind::ObjectStore with 3 elements"},
    {K::Source, R"({"source": ["traces"]})", "invalid length 0, expected struct variant SourceKind::Traces with 1 element"},
    {K::Source, R"({"source": ["logs", {"vendor": "loki", "endpoint": "e"}, 1]})", "invalid length 2, expected 1 element in sequence"},
    {K::Source, "[null]", "invalid length 1, expected struct SourceSpec with 3 elements"},
    // Source authentication
    {K::Source, SRC_AUTH(R"({"scheme": "None"})"),
     "unknown variant `None`, expected one of `none`, `env`, `basic`, `multi_env`, `secret_store`"},
    {K::Source, SRC_AUTH(R"({"scheme": "secret"})"),
     "unknown variant `secret`, expected one of `none`, `env`, `basic`, `multi_env`, `secret_store`"},
    {K::Source, SRC_AUTH(R"({"scheme": "env"})"), "missing field `env`"},
    {K::Source, SRC_AUTH(R"({"scheme": "basic", "password_env": "P"})"), "missing field `username`"},
    {K::Source, SRC_AUTH(R"({"scheme": "basic", "username": "u"})"), "missing field `password_env`"},
    {K::Source, SRC_AUTH(R"({"scheme": "multi_env", "vars": {"a": 5}})"), "invalid type: integer `5`, expected a string"},
    {K::Source, SRC_AUTH(R"({"scheme": "secret_store", "provider": "p"})"), "missing field `name`"},
    {K::Source, SRC_AUTH(R"("none")"), "invalid type: string \"none\", expected internally tagged enum SourceAuth"},
    {K::Source, SRC_AUTH("[]"), "missing field `scheme`"},
    {K::Source, SRC_AUTH(R"(["basic", "u"])"), "invalid length 1, expected struct variant SourceAuth::Basic with 2 elements"},
    {K::Source, SRC_AUTH(R"(["none", "x"])"), "invalid length 1, expected 0 elements in sequence"},
    // Trace, log, metrics and SQL warehouse connections
    {K::Source, CONN("traces", R"({"vendor": "datadog_apm", "endpoint": "e"})"), "missing field `site`"},
    {K::Source, CONN("traces", R"({"vendor": "Tempo", "endpoint": "e"})"),
     "unknown variant `Tempo`, expected one of `tempo`, `datadog_apm`, `jaeger`"},
    {K::Source, CONN("traces", R"(["tempo", "e", {"scheme": "none"}, 1])"), "invalid length 3, expected 2 elements in sequence"},
    {K::Source, CONN("traces", "[]"), "missing field `vendor`"},
    {K::Source, CONN("traces", R"("tempo")"), "invalid type: string \"tempo\", expected internally tagged enum TraceConnection"},
    {K::Source, CONN("logs", R"({"vendor": 3, "endpoint": "e"})"), "invalid value: integer `3`, expected variant index 0 <= i < 3"},
    {K::Source, CONN("logs", R"({"vendor": true, "endpoint": "e"})"), "invalid type: boolean `true`, expected variant identifier"},
    {K::Source, CONN("logs", R"({"vendor": "splunk", "auth": {"scheme": "none"}})"), "missing field `endpoint`"},
    {K::Source, CONN("logs", R"({"vendor": "loki", "endpoint": null})"), "invalid type: null, expected a string"},
    {K::Source, CONN("logs", R"(["splunk"])"), "invalid length 0, expected struct variant LogConnection::Splunk with 2 elements"},
    {K::Source, CONN("metrics", R"({"vendor": "Prometheus", "endpoint": "e"})"),
     "unknown variant `Prometheus`, expected one of `prometheus`, `datadog`, `cloudwatch`"},
    {K::Source, CONN("metrics", R"({"vendor": "datadog", "site": "s", "api_scopes": "read"})"),
     "invalid type: string \"read\", expected a sequence"},
    {K::Source, CONN("metrics", R"({"vendor": "datadog", "site": "s", "api_scopes": [1]})"),
     "invalid type: integer `1`, expected a string"},
    {K::Source, CONN("metrics", R"({"vendor": "cloudwatch", "namespace": "n", "auth": {"scheme": "none"}})"), "missing field `region`"},
    {K::Source, CONN("metrics", R"(["prometheus"])"),
     "invalid length 0, expected struct variant MetricsConnection::Prometheus with 2 elements"},
    {K::Source, CONN("sql_warehouse", R"({"vendor": "postgres", "host": "h", "database": "d", "port": 65536})"),
     "invalid value: integer `65536`, expected u16"},
    {K::Source, CONN("sql_warehouse", R"({"vendor": "postgres", "host": "h", "database": "d", "port": -1})"),
     "invalid value: integer `-1`, expected u16"},
    {K::Source, CONN("sql_warehouse", R"({"vendor": "postgres", "host": "h", "database": "d", "port": "5432"})"),
     "invalid type: string \"5432\", expected u16"},
    {K::Source, CONN("sql_warehouse", R"({"vendor": "postgres", "host": "h", "database": "d", "port": 5432.0})"),
     "invalid type: floating point `5432.0`, expected u16"},
    {K::Source, CONN("sql_warehouse", R"({"vendor": "postgres"})"), "missing field `host`"},
    {K::Source, CONN("sql_warehouse", R"({"vendor": "postgres", "host": "h"})"), "missing field `database`"},
    {K::Source, CONN("sql_warehouse", R"({"vendor": "snowflake", "account": "a", "database": "d"})"), "missing field `warehouse`"},
    {K::Source, CONN("sql_warehouse", R"({"vendor": "BigQuery", "project": "p"})"),
     "unknown variant `BigQuery`, expected one of `big_query`, `snowflake`, `postgres`"},
    {K::Source, CONN("sql_warehouse", R"({"vendor": 3, "project": "p"})"), "invalid value: integer `3`, expected variant index 0 <= i < 3"},
    {K::Source, CONN("sql_warehouse", R"(["snowflake", "a", "w"])"),
     "invalid length 2, expected struct variant SqlConnection::Snowflake with 6 elements"},
    {K::Source, CONN("sql_warehouse", R"(["postgres", "h", null, "d", null, {"scheme": "none"}, 1])"),
     "invalid length 6, expected 5 elements in sequence"},
    {K::Source, CONN("sql_warehouse", "{}"), "missing field `vendor`"},
    // References
    {K::Artifact, R"({"artifact_kind": "m", "schema_ref": {"sibling": {"kind": "Data", "name": "ab", "version": "1.0.0"}}})",
     "data did not match any variant of untagged enum Ref"},
    {K::Artifact, R"({"artifact_kind": "m", "schema_ref": [{"sibling": {"kind": "Data", "name": "abc", "version": "1.0.0"}}]})",
     "data did not match any variant of untagged enum Ref"},
    {K::Audit, R"({"subject_refs": ["cards/a.yaml", 5]})", "data did not match any variant of untagged enum Ref"},
    // Service, Policy, Mcp, Audit, Artifact
    {K::Service, R"({"entrypoint": "main"})",
     "unknown field `entrypoint`, expected one of `description`, `service_type`, `components`, `verified_by`, `tables`, "
     "`entry_point`, `deployment`, `runtime`, `service_config`, `credential_refs`, `content_hash`, `lock_hash`, "
     "`metadata`"},
    {K::Service, R"({"tables": [{"name": "t", "schema": {}, "owner": "x"}]})", "unknown field `owner`, expected `name` or `schema`"},
    {K::Service, R"({"components": [{"alias": "a", "ref": "c.yaml", "config": null}]})", "invalid type: null, expected a map"},
    {K::Service, R"({"runtime": {"framework": "f"}})", "missing field `kind`"},
    {K::Service, R"({"runtime": {"kind": "web"}})", "unknown variant `web`, expected one of `api`, `mcp`, `agent`"},
    {K::Service, R"({"runtime": {"kind": "api", "mode": "threaded"}})", "unknown variant `threaded`, expected `in_process`"},
    {K::Service, R"({"runtime": {"kind": {"api": null, "mcp": null}}})", "invalid value: map, expected map with a single key"},
    {K::Service, R"({"runtime": {"kind": "api", "policy": {"runtime_hooks": null}}})", "invalid type: null, expected a boolean"},
    {K::Service, R"({"components": [{"alias": "a"}]})", "missing field `ref`"},
    {K::Service, R"({"credential_refs": [{"provider": "p"}]})", "missing field `name`"},
    {K::Policy, R"({"rules": [{"name": "r", "expression": "e", "action": "a", "metadata": null}]})",
     "invalid type: null, expected a map"},
    {K::Mcp, R"({"server_name": 5})", "invalid type: integer `5`, expected a string"},
    {K::Artifact, R"({"artifact_kind": "m", "artifact_uris": ["u", 5]})", "invalid type: integer `5`, expected a string"},
    {K::Artifact, R"({"artifact_kind": "m", "size_bytes": 1e3})", "invalid type: floating point `1000.0`, expected u64"},
    // Experiment specs
    {K::Experiment, R"({"run_refs": [{"uid": "r1", "kind": "training"}]})",
     "invalid type: string \"training\", expected adjacently tagged enum RunKind"},
    {K::Experiment, R"({"run_refs": [{"uid": "r1", "kind": {"type": "training", "value": 1}}]})",
     "invalid type: integer `1`, expected unit variant"},
    {K::Experiment, R"({"run_refs": [{"uid": "r1", "kind": ["training"]}]})",
     "invalid length 1, expected adjacently tagged enum RunKind"},
    {K::Experiment, R"({"run_refs": [{"uid": "r1", "kind": {"type": "external"}}]})", "missing field `value`"},
    {K::Experiment, R"({"run_refs": [{"uid": "r1", "kind": {"type": "batch"}}]})",
     "unknown variant `batch`, expected one of `training`, `inference`, `offline_eval`, `drift_check`, `import`, "
     "`workflow`, `remediation`, `external`"},
    {K::Experiment, R"({"run_refs": [{"uid": "r1", "kind": {"type": "training"}, "space": "ab"}]})",
     "identifier must match [a-z][a-z0-9_-]{2,63}"},
    {K::Experiment, R"({"run_refs": [{"uid": "r1", "kind": {"type": "training"}, "labels": {"a": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}}]})",
     "label value must be empty or a qualified string with at most 63 characters"},
    {K::Experiment, R"({"run_refs": [{"uid": "r1", "kind": {"type": "training"}, "labels": {"a": "-a"}}]})",
     "label value must be empty or a qualified string with at most 63 characters"},
    {K::Experiment, R"({"run_refs": [{"uid": "r1", "kind": {"type": "training"}, "labels": {"a b": "x"}}]})",
     "metadata key must match [prefix/]name with DNS-style prefix and qualified name"},
    {K::Experiment, R"({"run_refs": [{"uid": "r1", "kind": {"type": "training"}, "labels": {"a": 1}}]})",
     "invalid type: integer `1`, expected a string"},
    {K::Experiment, R"({"summary_metrics": [{"name": "acc", "value": 1.0, "timestamp": "2026-01-02"}]})",
     "premature end of input"},
    {K::Experiment, R"({"summary_metrics": [{"name": "acc", "value": 1.0, "timestamp": "2026-01-02T12:00:00Z x"}]})",
     "trailing input"},
    {K::Experiment, R"({"default_parameters": {"p": {"type": "json"}}})", "missing field `value`"},
    // Non-secret values
    {K::Policy, R"({"details": {"k": {"type": "object", "value": {"a": 1}}}})",
     "invalid type: integer `1`, expected adjacently tagged enum NonSecretValue"},
    {K::Policy, R"({"details": {"k": {"type": "str"}}})", "missing field `value`"},
    {K::Policy, R"({"details": {"k": {"type": "null", "value": null}}})",
     "unknown variant `null`, expected one of `str`, `number`, `bool`, `list`, `object`"},
    {K::Policy, R"({"details": {"k": {"type": "str", "value": null}}})", "invalid type: null, expected a string"},
    {K::Policy, R"({"details": {"k": ["bool"]}})", "invalid length 1, expected adjacently tagged enum NonSecretValue"},
    {K::Policy, R"({"details": {"k": ["bool", true, 1]}})", "invalid length 3, expected fewer elements in array",
     "invalid length 3, expected fewer elements in array"},
    {K::Policy, R"({"details": {"k": {"type": "list", "value": [true]}}})",
     "invalid type: boolean `true`, expected adjacently tagged enum NonSecretValue"},
    // Verifier bodies by implementation kind
    {K::Verifier, R"({"implementation": {"kind": {"drift": {}}, "spec": {}}})", "invalid type: map, expected unit"},
    {K::Verifier, R"({"implementation": {"kind": "eval", "name": "n", "spec": {}}})",
     "invalid value: string \"name\", expected \"kind\" or \"spec\""},
    {K::Verifier, EVAL(R"({"dataset_ref": "d.yaml", "tasks": {}})"),
     "unknown field `dataset_ref`, expected one of `dataset`, `tasks`, `workflow`, `sampling`, `pass_gate`, "
     "`context_capture`"},
    {K::Verifier, EVAL(R"({"dataset": ["Model", "mod", "1.0.0"]})"),
     "[TOLM_KESP_400_EVAL_REF_KIND_MISMATCH] dataset_ref must reference a Data card; got Model"},
    {K::Verifier, R"({"implementation": {"kind": "task", "spec": {"kind": "llm_judge", "id": "t", "depends_on": ["u"]}}})",
     "missing field `judge_ref`"},
    // Task maps: a position is a tag only in a held copy ("spec" before "kind").
    {K::Verifier, EVAL(R"({"tasks": {"t": {"kind": 1, "id": "t"}}})"), "invalid type: integer `1`, expected variant identifier"},
    {K::Verifier, R"({"implementation": {"spec": {"tasks": {"t": {"kind": 4, "id": "t"}}}, "kind": "eval"}})",
     "invalid value: integer `4`, expected variant index 0 <= i < 4"},
    {K::Verifier, R"({"implementation": {"spec": {"tasks": {"t": {"kind": -1, "id": "t"}}}, "kind": "eval"}})",
     "invalid type: integer `-1`, expected variant identifier"},
    {K::Verifier, EVAL(R"({"tasks": {"1st": {"kind": "judge"}}})"),
     "[TOLM_SPEC_400_VALIDATION] task_id \"1st\" must match ^[a-zA-Z_][a-zA-Z0-9_-]*$"},
    {K::Verifier, EVAL(R"({"tasks": {"a\n": )" ATASK "}}"),
     "[TOLM_SPEC_400_VALIDATION] task_id \"a\\n\" must match ^[a-zA-Z_][a-zA-Z0-9_-]*$"},
    {K::Verifier, EVAL(R"({"tasks": {}, "workflow": {"fields": {"a": "int"}}})"),
     "unknown variant `int`, expected one of `string`, `integer`, `float`, `boolean`, `object`, `array`, `any`"},
    {K::Verifier, EVAL(R"({"tasks": {}, "workflow": {"fields": {"a": 5}}})"), "invalid type: integer `5`, expected string or map"},
    {K::Verifier, EVAL(R"({"tasks": {}, "workflow": []})"), "invalid length 0, expected struct Workflow with 1 element"},
    {K::Verifier, EVAL(R"({"tasks": {}, "sampling": {"kind": "ratio", "ratio": "1"}})"), "invalid type: string \"1\", expected f64"},
    {K::Verifier, EVAL(R"({"tasks": {}, "sampling": ["ratio"]})"),
     "invalid length 0, expected struct variant EvalSampling::Ratio with 1 element"},
    {K::Verifier, EVAL(R"({"tasks": {}, "sampling": ["deterministic_by_hash", "$.id", 4]})"),
     "invalid length 2, expected struct variant EvalSampling::DeterministicByHash with 3 elements"},
    {K::Verifier, EVAL(R"({"tasks": {}, "pass_gate": ["all_pass", 1]})"), "invalid length 1, expected 0 elements in sequence"},
    {K::Verifier, EVAL(R"({"tasks": {}, "pass_gate": {"kind": "overall_pass_rate", "threshold": 1, "note": "n"}})"),
     "unknown field `note`, expected `threshold`"},
    {K::Verifier, EVAL(R"({"tasks": {}, "context_capture": "Full"})"),
     "unknown variant `Full`, expected one of `full`, `hash`, `redact`"},
    {K::Verifier, EVAL(R"({"tasks": {}, "context_capture": 2})"), "invalid type: integer `2`, expected string or map"},
    // Task records and conditions
    {K::Verifier, EVAL(R"({"tasks": {"t": {"kind": "assertion", "id": "t"}}})"), "missing field `operator`"},
    {K::Verifier, EVAL(R"({"tasks": {"t": {"kind": "llm_judge", "id": "t", "judge_ref": "a.yaml"}}})"), "missing field `expected`"},
    {K::Verifier, EVAL(R"({"tasks": {"t": {"kind": "llm_judge", "id": "t", "judge_ref": "a.yaml", "expected": 1, "operator": "equals", "max_retries": 4294967296}}})"),
     "invalid value: integer `4294967296`, expected u32"},
    {K::Verifier, EVAL(R"({"tasks": {"t": {"kind": "llm_judge", "id": "t", "judge_ref": "a.yaml", "expected": 1, "operator": "equals", "max_retries": null}}})"),
     "invalid type: null, expected u32"},
    {K::Verifier, EVAL(R"({"tasks": {"t": {"kind": "assertion", "id": "t", "operator": "equals", "expected": 1, "depends_on": ["a", "1b"]}}})"),
     "[TOLM_SPEC_400_VALIDATION] task_id \"1b\" must match ^[a-zA-Z_][a-zA-Z0-9_-]*$"},
    {K::Verifier, EVAL(R"({"tasks": {"t": {"kind": "assertion", "id": "t", "operator": "equals", "expected": 1, "context_path": "x.y"}}})"),
     "[TOLM_SPEC_400_VALIDATION] json_path must start with `$`"},
    {K::Verifier, EVAL(R"({"tasks": {"t": {"kind": "assertion", "id": "t", "operator": "equals", "expected": 1, "condition": {"path": "$.a", "operator": "is_null", "expected": null, "combinator": "AND"}}}})"),
     "unknown variant `AND`, expected `and` or `or`"},
    {K::Verifier, EVAL(R"({"tasks": {"t": {"kind": "assertion", "id": "t", "operator": "equals", "expected": 1, "condition": {"path": "$.a", "operator": "is_null", "expected": null, "combinator": 1}}}})"),
     "invalid type: integer `1`, expected string or map"},
    {K::Verifier, EVAL(R"({"tasks": {"t": {"kind": "assertion", "id": "t", "operator": "equals", "expected": 1, "condition": {"path": "$.a", "operator": "is_null"}}}})"),
     "missing field `expected`"},
    {K::Verifier, EVAL(R"({"tasks": {"t": ["assertion", "t1", null, null, "equals"]}})"),
     "invalid length 4, expected struct AssertionTask with 7 elements"},
    // Read in entry order: the record's own fields are read before "kind" is looked for,
    // the data set's kind is checked as soon as it is read, a label's key before its value.
    {K::Operator, R"({"method": 5})", "missing field `kind`"},
    {K::Operator, R"({"budget": 5, "method": 5})", "invalid type: integer `5`, expected struct OperatorBudget"},
    {K::Operator, R"({"method": 5, "kind": "http", "url": "u"})", "invalid value: integer `5`, expected variant index 0 <= i < 5"},
    {K::Verifier, EVAL(R"({"tasks": {"1st": {}}, "dataset": {"kind": "Model", "name": "mod", "version": "1.0.0"}})"),
     "[TOLM_SPEC_400_VALIDATION] task_id \"1st\" must match ^[a-zA-Z_][a-zA-Z0-9_-]*$"},
    {K::Verifier, EVAL(R"({"dataset": {"kind": "Model", "name": "mod", "version": "1.0.0"}, "tasks": {"1st": {}}})"),
     "[TOLM_KESP_400_EVAL_REF_KIND_MISMATCH] dataset_ref must reference a Data card; got Model"},
    {K::Experiment, R"({"run_refs": [{"uid": "u", "kind": {"type": "training"}, "labels": {"a b": 1}}]})",
     "metadata key must match [prefix/]name with DNS-style prefix and qualified name"},
    // Surplus elements of a held remainder name the record's field count.
    {K::Verifier, EVAL(R"({"tasks": {"t": ["llm_judge", "t", "a.yaml", null, 1, "equals", [], 0, null, 1]}})"),
     "invalid length 9, expected 8 elements in sequence"},
    {K::Verifier, EVAL(R"({"tasks": {}, "sampling": ["ratio", 1, 2]})"), "invalid length 2, expected 1 element in sequence"},
    {K::Verifier, EVAL(R"({"tasks": {"t": ["trace_assertion", "t", "$.a", "equals"]}})"),
     "invalid length 3, expected struct TraceAssertionTask with 6 elements"},
};

// A JSON value never holds a key twice (its parser keeps the later value), so these are
// read from YAML, where a repeated key of any record or union is refused.
const Case kRepeatedKeys[] = {
    {K::Verifier, EVAL(R"({"tasks": {}, "sampling": {"kind": "ratio", "kind": "ratio", "ratio": 0.5}})"),
     "duplicate field `kind`"},
    {K::Verifier, R"({"implementation": {"kind": "eval", "spec": {"tasks": {}}, "spec": {"tasks": {}}}})", "duplicate field `spec`"},
    {K::Verifier, R"({"implementation": {"spec": {"tasks": {}}, "kind": "eval", "kind": "eval"}})", "duplicate field `kind`"},
    {K::Agent, AGENT(R"(, "tool_names": ["a"], "tool_names": ["b"])"), "duplicate field `tool_names`"},
    {K::Operator, R"({"kind": "http", "kind": "http", "method": "get", "url": "u"})", "duplicate field `kind`"},
    {K::Trigger, R"({"description": "a", "description": "b", "kind": "observations_ready"})", "duplicate field `description`"},
    {K::Trigger, R"({"kind": "schedule", "cron": "c", "cron": "d"})", "duplicate field `cron`"},
    {K::Source, CONN("traces", R"({"vendor": "tempo", "endpoint": "e", "endpoint": "f"})"), "duplicate field `endpoint`"},
    {K::Source, CONN("metrics", R"({"vendor": "datadog", "site": "s", "site": "t"})"), "duplicate field `site`"},
    {K::Source, CONN("sql_warehouse", R"({"vendor": "postgres", "host": "h", "database": "d", "database": "e"})"),
     "duplicate field `database`"},
    {K::Mcp, R"({"server_name": "s", "server_name": "t"})", "duplicate field `server_name`"},
};

// The table is complete: its text macros end here (test sources may be compiled together).
#undef IFACE
#undef STATS
#undef DATA
#undef MIFACE
#undef SIG
#undef MODEL
#undef PROMPT
#undef PREF
#undef AGENT
#undef TASK
#undef EVAL
#undef ATASK
#undef DRIFT
#undef HTTP_AUTH
#undef NOTIFY
#undef OBJ_STORE
#undef SRC_AUTH
#undef CONN

TEST(CardSpecErrors, EveryBodyWithAndWithoutPosition) {
  prompt::testing::TestEngine engine;
  prompt::testing::ScopedEngine scoped{engine};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(spec::card_kind_name(c.kind)) + " " + c.spec);
    EXPECT_EQ(value_error(c.kind, c.spec), c.error);
    // Read from text, the error gains its position; elements left over in an array, and a
    // value that can name no variant of an enumeration read straight from the text, are
    // worded by the text reader, which stops at the first of the elements and sees no value
    // at all in the other.
    std::string error = c.error;
    auto positioned = text_error(c.kind, c.spec);
    if (c.text) {
      error = c.text;
    } else if (error.ends_with("expected fewer elements in array")) {
      error = "trailing characters";
    } else if (error.ends_with("expected string or map") && positioned.starts_with("expected value")) {
      error = "expected value";  // an enumeration read straight from the text
    }
    EXPECT_EQ(positioned.rfind(error + " at line 1 column ", 0), 0u) << positioned;
  }
}

TEST(CardSpecErrors, RepeatedKeysFromYaml) {
  for (const auto& c : kRepeatedKeys) {
    SCOPED_TRACE(std::string(spec::card_kind_name(c.kind)) + " " + c.spec);
    auto positioned = text_error(c.kind, c.spec, Text::Yaml);
    EXPECT_EQ(positioned.rfind(std::string(c.error) + " at line 1 column ", 0), 0u) << positioned;
  }
}

}  // namespace card_spec_errors_test
}  // namespace tolm::cardspec
