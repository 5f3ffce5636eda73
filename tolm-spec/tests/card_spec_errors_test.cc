// The reader errors of every card spec body, read from a JSON value (the bare text) and
// from JSON text (the same text followed by its position).
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "prompt_test_support.h"
#include "tolm/cardspec/card_spec.h"
#include "tolm/codec/entry.h"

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

template <class Body>
std::string body_text_error(std::string_view text) {
  auto r = codec::decode_json<Body>(text);
  return r ? "ok" : r.error().to_string();
}

// Reads the body of `kind` straight from JSON text.
std::string text_error(K kind, std::string_view text) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    std::string out;
    ((static_cast<std::size_t>(kind) == I
          ? (void)(out = body_text_error<std::variant_alternative_t<I, CardSpec::variant>>(text))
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

struct Case {
  K kind;
  const char* spec;
  const char* error;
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

TEST(CardSpecErrors, EveryBodyWithAndWithoutPosition) {
  prompt::testing::TestEngine engine;
  prompt::testing::ScopedEngine scoped{engine};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(spec::card_kind_name(c.kind)) + " " + c.spec);
    EXPECT_EQ(value_error(c.kind, c.spec), c.error);
    // Read from text, the error gains its position; elements left over in an array are
    // worded by the text reader, which stops at the first of them.
    std::string error = c.error;
    if (error.ends_with("expected fewer elements in array")) error = "trailing characters";
    auto positioned = text_error(c.kind, c.spec);
    EXPECT_EQ(positioned.rfind(error + " at line 1 column ", 0), 0u) << positioned;
  }
}

}  // namespace card_spec_errors_test
}  // namespace tolm::cardspec
