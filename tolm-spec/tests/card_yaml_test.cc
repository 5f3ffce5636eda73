// YAML card files: each body in its key order and omissions, the envelope, the shared
// pieces, and everything written read back through the YAML readers.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "tolm/cardspec/card_yaml.h"
#include "tolm/codec/entry.h"
#include "tolm/codec/yaml_codec.h"
#include "card_yaml_test_support.h"

namespace tolm::cardspec {
namespace card_yaml_test {

using K = spec::CardKind;
using codec::yaml::Emitter;

CardSpec read_json_spec(K kind, std::string_view text) {
  auto v = codec::parse_json(text);
  EXPECT_TRUE(v) << text;
  auto r = read_card_spec(kind, v ? *v : codec::Value());
  EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error().message);
  return r ? std::move(*r) : CardSpec(service::ExperimentSpec{});
}

using card_yaml_testing::read_spec_document;
using card_yaml_testing::spec_document;

// What a body holds, for comparing (floats that are not finite included).
codec::Value value_of(const CardSpec& spec) {
  codec::ValueSink sink;
  write_card_spec(sink, spec);
  return sink.take();
}

struct BodyCase {
  const char* what;
  K kind;
  const char* json;
  const char* yaml;
};

const BodyCase kBodies[] = {
    {"data card without columns, refs, splits or sql", K::Data,
     R"({"interface": {"kind": "Parquet", "meta": {"compression": "Snappy"}}, "schema": {}, "card_refs": [],
         "stats": {"byte_count": 0, "sha256": ""}})",
     "spec:\n"
     "  interface:\n"
     "    kind: Parquet\n"
     "    meta:\n"
     "      compression: Snappy\n"
     "  schema: {}\n"
     "  card_refs: []\n"
     "  stats:\n"
     "    byte_count: 0\n"
     "    sha256: ''\n"},
    {"data card with every key", K::Data,
     R"({"interface": {"kind": "Numpy", "meta": {"dtype": "float32", "shape": [3, 4], "format": "Npy"}},
         "schema": {"columns": [{"name": "a", "dtype": "int64",
                                 "shape": [{"kind": "Fixed", "value": 3}, {"kind": "Dynamic", "value": null},
                                           {"kind": "Dynamic", "value": "batch"}],
                                 "nullable": false, "extra": {"b": "2", "B": "1"}}]},
         "card_refs": [{"kind": "Model", "name": "mod", "version": "1.0.0"},
                       {"sibling": {"kind": "Data", "name": "dat", "version": "1.0.0", "space": "team"}},
                       "cards/data.yaml"],
         "splits": {"train": {"label": "train", "strategy": {"kind": "IndexRange", "value": {"start": 0, "stop": 100}}},
                    "col": {"label": "c", "strategy": {"kind": "Column", "value": {"name": "x", "op": "Eq", "value": "0123"}}},
                    "idx": {"label": "i", "strategy": {"kind": "Indices", "value": [1, 2]}},
                    "mat": {"label": "m", "strategy": {"kind": "Materialized", "value": "cards/d.yaml"}}},
         "target_columns": ["a"],
         "sql": {"queries": {"q": "select 1\nfrom t"}, "default_query": "q"},
         "stats": {"row_count": 10, "col_count": 1, "byte_count": 100, "sha256": "abc"}})",
     "spec:\n"
     "  interface:\n"
     "    kind: Numpy\n"
     "    meta:\n"
     "      dtype: float32\n"
     "      shape:\n"
     "      - 3\n"
     "      - 4\n"
     "      format: Npy\n"
     "  schema:\n"
     "    columns:\n"
     "    - name: a\n"
     "      dtype: int64\n"
     "      shape:\n"
     "      - kind: Fixed\n"
     "        value: 3\n"
     "      - kind: Dynamic\n"
     "        value: null\n"
     "      - kind: Dynamic\n"
     "        value: batch\n"
     "      nullable: false\n"
     "      extra:\n"
     "        B: '1'\n"
     "        b: '2'\n"
     "  card_refs:\n"
     "  - kind: Model\n"
     "    name: mod\n"
     "    version: 1.0.0\n"
     "  - sibling:\n"
     "      kind: Data\n"
     "      name: dat\n"
     "      version: 1.0.0\n"
     "      space: team\n"
     "  - cards/data.yaml\n"
     "  splits:\n"
     "    col:\n"
     "      label: c\n"
     "      strategy:\n"
     "        kind: Column\n"
     "        value:\n"
     "          name: x\n"
     "          op: Eq\n"
     "          value: '0123'\n"
     "    idx:\n"
     "      label: i\n"
     "      strategy:\n"
     "        kind: Indices\n"
     "        value:\n"
     "        - 1\n"
     "        - 2\n"
     "    mat:\n"
     "      label: m\n"
     "      strategy:\n"
     "        kind: Materialized\n"
     "        value: cards/d.yaml\n"
     "    train:\n"
     "      label: train\n"
     "      strategy:\n"
     "        kind: IndexRange\n"
     "        value:\n"
     "          start: 0\n"
     "          stop: 100\n"
     "  target_columns:\n"
     "  - a\n"
     "  sql:\n"
     "    queries:\n"
     "      q: |-\n"
     "        select 1\n"
     "        from t\n"
     "    default_query: q\n"
     "  stats:\n"
     "    row_count: 10\n"
     "    col_count: 1\n"
     "    byte_count: 100\n"
     "    sha256: abc\n"},
    {"data interfaces with optional meta keys absent", K::Data,
     R"({"interface": {"kind": "Jsonl", "meta": {"compression": "Zstd"}}, "schema": {}, "card_refs": [],
         "stats": {"byte_count": 1, "sha256": "x"}})",
     "spec:\n"
     "  interface:\n"
     "    kind: Jsonl\n"
     "    meta:\n"
     "      compression: Zstd\n"
     "  schema: {}\n"
     "  card_refs: []\n"
     "  stats:\n"
     "    byte_count: 1\n"
     "    sha256: x\n"},
    {"image data with a manifest ref", K::Data,
     R"({"interface": {"kind": "Image", "meta": {"format": "Png", "manifest_ref": "cards/m.yaml", "color_mode": "Rgb"}},
         "schema": {}, "card_refs": [], "sql": {"queries": {}}, "stats": {"byte_count": 1, "sha256": "x"}})",
     "spec:\n"
     "  interface:\n"
     "    kind: Image\n"
     "    meta:\n"
     "      format: Png\n"
     "      manifest_ref: cards/m.yaml\n"
     "      color_mode: Rgb\n"
     "  schema: {}\n"
     "  card_refs: []\n"
     "  sql:\n"
     "    queries: {}\n"
     "  stats:\n"
     "    byte_count: 1\n"
     "    sha256: x\n"},
    {"model without outputs or revision", K::Model,
     R"({"interface": {"kind": "Huggingface", "meta": {"framework_version": "4.0", "hf_task": "TextClassification",
                                                       "repo_id": "org/m"}},
         "task_type": "MultiClassClassification",
         "signature": {"inputs": [{"name": "x", "dtype": "float32", "nullable": true}], "outputs": []},
         "sample_input": {"kind": "None"}, "card_refs": []})",
     "spec:\n"
     "  interface:\n"
     "    kind: Huggingface\n"
     "    meta:\n"
     "      framework_version: '4.0'\n"
     "      hf_task: TextClassification\n"
     "      repo_id: org/m\n"
     "  task_type: MultiClassClassification\n"
     "  signature:\n"
     "    inputs:\n"
     "    - name: x\n"
     "      dtype: float32\n"
     "      nullable: true\n"
     "    outputs: []\n"
     "  sample_input:\n"
     "    kind: None\n"
     "  card_refs: []\n"},
    {"torch model", K::Model,
     R"({"interface": {"kind": "Torch", "meta": {"framework_version": "2.1", "model_subtype": "cnn",
                                                 "save_format": "Safetensors"}},
         "task_type": "Other", "signature": {"inputs": [], "outputs": []}, "card_refs": ["cards/d.yaml"]})",
     "spec:\n"
     "  interface:\n"
     "    kind: Torch\n"
     "    meta:\n"
     "      framework_version: '2.1'\n"
     "      model_subtype: cnn\n"
     "      save_format: Safetensors\n"
     "  task_type: Other\n"
     "  signature:\n"
     "    inputs: []\n"
     "    outputs: []\n"
     "  card_refs:\n"
     "  - cards/d.yaml\n"},
    {"experiment with nothing set", K::Experiment, "{}", "spec: {}\n"},
    {"experiment with every key but details", K::Experiment,
     R"({"experiment_type": "ab", "description": "d", "target_refs": ["cards/m.yaml"],
         "default_parameters": {"t": {"type": "bool", "value": true}, "s": {"type": "str", "value": "x"},
                                "n": {"type": "int", "value": -2}, "lr": {"type": "float", "value": 0.5},
                                "j": {"type": "json", "value": {"z": [], "a": {"k": null}}}},
         "run_refs": [{"uid": "r1", "kind": {"type": "training"}},
                      {"uid": "r2", "kind": {"type": "external", "value": "nightly"}, "space": "team",
                       "labels": {"b": "2", "a": "1"}}],
         "summary_metrics": [{"name": "acc", "value": 0.5, "step": 3, "timestamp": "2026-01-02T03:04:05.500Z",
                              "created_at": "2026-01-02T03:04:05Z", "is_eval": false}],
         "best_run_ref": {"uid": "r1", "kind": {"type": "inference"}},
         "card_refs": [{"sibling": {"kind": "Data", "name": "dat", "version": "1.0.0"}}]})",
     "spec:\n"
     "  experiment_type: ab\n"
     "  description: d\n"
     "  target_refs:\n"
     "  - cards/m.yaml\n"
     "  default_parameters:\n"
     "    j:\n"
     "      type: json\n"
     "      value:\n"
     "        z: []\n"
     "        a:\n"
     "          k: null\n"
     "    lr:\n"
     "      type: float\n"
     "      value: 0.5\n"
     "    n:\n"
     "      type: int\n"
     "      value: -2\n"
     "    s:\n"
     "      type: str\n"
     "      value: x\n"
     "    t:\n"
     "      type: bool\n"
     "      value: true\n"
     "  run_refs:\n"
     "  - uid: r1\n"
     "    kind:\n"
     "      type: training\n"
     "  - uid: r2\n"
     "    kind:\n"
     "      type: external\n"
     "      value: nightly\n"
     "    space: team\n"
     "    labels:\n"
     "      a: '1'\n"
     "      b: '2'\n"
     "  summary_metrics:\n"
     "  - name: acc\n"
     "    value: 0.5\n"
     "    step: 3\n"
     "    timestamp: 2026-01-02T03:04:05.500Z\n"
     "    created_at: 2026-01-02T03:04:05Z\n"
     "    is_eval: false\n"
     "  best_run_ref:\n"
     "    uid: r1\n"
     "    kind:\n"
     "      type: inference\n"
     "  card_refs:\n"
     "  - sibling:\n"
     "      kind: Data\n"
     "      name: dat\n"
     "      version: 1.0.0\n"},
    {"service with only an entry point", K::Service, R"({"entry_point": "main:app"})",
     "spec:\n"
     "  entry_point: main:app\n"},
    {"service components with and without a source", K::Service,
     R"({"description": "d", "service_type": "api",
         "components": [{"alias": "a", "ref": "cards/b.yaml"},
                        {"alias": "b", "ref": {"kind": "Agent", "name": "agt", "version": "1.0.0"},
                         "source": {"path": "src", "kind": "python"}}],
         "tables": [{"name": "t", "schema": {"type": "object", "properties": {}}}],
         "content_hash": "h", "lock_hash": "l"})",
     "spec:\n"
     "  description: d\n"
     "  service_type: api\n"
     "  components:\n"
     "  - alias: a\n"
     "    ref: cards/b.yaml\n"
     "  - alias: b\n"
     "    ref:\n"
     "      kind: Agent\n"
     "      name: agt\n"
     "      version: 1.0.0\n"
     "    source:\n"
     "      path: src\n"
     "      kind: python\n"
     "  tables:\n"
     "  - name: t\n"
     "    schema:\n"
     "      type: object\n"
     "      properties: {}\n"
     "  content_hash: h\n"
     "  lock_hash: l\n"},
    {"policy rule without metadata", K::Policy,
     R"({"description": "d", "rules": [{"name": "r", "expression": "x > 1", "action": "deny"}],
         "enforcement": "strict"})",
     "spec:\n"
     "  description: d\n"
     "  rules:\n"
     "  - name: r\n"
     "    expression: x > 1\n"
     "    action: deny\n"
     "  enforcement: strict\n"},
    {"policy with nothing set", K::Policy, "{}", "spec: {}\n"},
    {"mcp with only a server name", K::Mcp, R"({"server_name": "s"})",
     "spec:\n"
     "  server_name: s\n"},
    {"mcp with every key but details", K::Mcp,
     R"({"description": "d", "server_name": "s", "transport": "stdio", "tool_refs": ["cards/t.yaml"],
         "scopes": ["a", "b"]})",
     "spec:\n"
     "  description: d\n"
     "  server_name: s\n"
     "  transport: stdio\n"
     "  tool_refs:\n"
     "  - cards/t.yaml\n"
     "  scopes:\n"
     "  - a\n"
     "  - b\n"},
    {"audit", K::Audit,
     R"({"subject_refs": ["cards/a.yaml"],
         "evidence_refs": [{"sibling": {"kind": "Data", "name": "evd", "version": "1.0.0"}}]})",
     "spec:\n"
     "  subject_refs:\n"
     "  - cards/a.yaml\n"
     "  evidence_refs:\n"
     "  - sibling:\n"
     "      kind: Data\n"
     "      name: evd\n"
     "      version: 1.0.0\n"},
    {"artifact of size zero", K::Artifact, R"({"artifact_kind": "model", "size_bytes": 0})",
     "spec:\n"
     "  artifact_kind: model\n"
     "  size_bytes: 0\n"},
    {"artifact with the plain keys", K::Artifact,
     R"({"artifact_kind": "file", "artifact_uris": ["s3://b/k"], "content_type": "application/octet-stream",
         "size_bytes": 18446744073709551615, "integrity": "sha256:abc", "schema_ref": "cards/s.yaml",
         "external_uri": "https://x.test/a"})",
     "spec:\n"
     "  artifact_kind: file\n"
     "  artifact_uris:\n"
     "  - s3://b/k\n"
     "  content_type: application/octet-stream\n"
     "  size_bytes: 18446744073709551615\n"
     "  integrity: sha256:abc\n"
     "  schema_ref: cards/s.yaml\n"
     "  external_uri: https://x.test/a\n"},
    {"postgres source without a port", K::Source,
     R"({"source": {"kind": "sql_warehouse", "connection": {"vendor": "postgres", "host": "h", "database": "db",
                                                            "auth": {"scheme": "none"}}}})",
     "spec:\n"
     "  source:\n"
     "    kind: sql_warehouse\n"
     "    connection:\n"
     "      vendor: postgres\n"
     "      host: h\n"
     "      database: db\n"
     "      auth:\n"
     "        scheme: none\n"},
    {"datadog metrics source without scopes", K::Source,
     R"({"description": "d", "source": {"kind": "metrics", "connection": {"vendor": "datadog", "site": "d.test",
                                                                         "auth": {"scheme": "none"}}}})",
     "spec:\n"
     "  description: d\n"
     "  source:\n"
     "    kind: metrics\n"
     "    connection:\n"
     "      vendor: datadog\n"
     "      site: d.test\n"
     "      auth:\n"
     "        scheme: none\n"},
    {"object store source", K::Source,
     R"({"source": {"kind": "object_store", "uri": "s3://b/p", "format": "arrow_ipc", "auth": {"scheme": "none"}}})",
     "spec:\n"
     "  source:\n"
     "    kind: object_store\n"
     "    uri: s3://b/p\n"
     "    format: arrow_ipc\n"
     "    auth:\n"
     "      scheme: none\n"},
    {"verifier without a description", K::Verifier,
     R"({"implementation": {"kind": "drift", "spec": {"method": "Spc", "signal": {"kind": "Metric", "name": "m"},
         "condition": {"kind": "Statistical"}, "profile": {"kind": "Spc", "sample_size": 30}}}})",
     "spec:\n"
     "  implementation:\n"
     "    kind: drift\n"
     "    spec:\n"
     "      method: Spc\n"
     "      signal:\n"
     "        kind: Metric\n"
     "        name: m\n"
     "      condition:\n"
     "        kind: Statistical\n"
     "      profile:\n"
     "        kind: Spc\n"
     "        sample_size: 30\n"},
};

TEST(CardYaml, BodiesFollowTheirKeyTablesAndReadBack) {
  for (const BodyCase& c : kBodies) {
    SCOPED_TRACE(c.what);
    CardSpec spec = read_json_spec(c.kind, c.json);
    auto text = spec_document(spec);
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(*text, c.yaml);
    auto back = read_spec_document(c.kind, *text);
    ASSERT_TRUE(back) << back.error() << "\n" << *text;
    EXPECT_EQ(value_of(*back), value_of(spec)) << *text;
  }
}

TEST(CardYaml, FloatsThatAreNotFiniteAreWrittenAndReadBack) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  service::ExperimentSpec experiment;
  experiment.default_parameters.emplace("hi", service::ParameterValue(std::in_place_index<1>, kInf));
  experiment.default_parameters.emplace("lo", service::ParameterValue(std::in_place_index<1>, -kInf));
  experiment.default_parameters.emplace("nan", service::ParameterValue(std::in_place_index<1>, std::nan("")));
  auto text = spec_document(CardSpec(experiment));
  ASSERT_TRUE(text) << text.error().message;
  EXPECT_EQ(*text,
            "spec:\n"
            "  default_parameters:\n"
            "    hi:\n"
            "      type: float\n"
            "      value: .inf\n"
            "    lo:\n"
            "      type: float\n"
            "      value: -.inf\n"
            "    nan:\n"
            "      type: float\n"
            "      value: .nan\n");
  auto back = read_spec_document(K::Experiment, *text);
  ASSERT_TRUE(back) << back.error();
  const auto& params = std::get<service::ExperimentSpec>(*back).default_parameters;
  ASSERT_EQ(params.size(), 3u);
  EXPECT_EQ(std::get<1>(params.at("hi")), kInf);
  EXPECT_EQ(std::get<1>(params.at("lo")), -kInf);
  EXPECT_TRUE(std::isnan(std::get<1>(params.at("nan"))));
}


// The meta mapping of every data and model interface, in its table's key order.
TEST(CardYaml, InterfaceMetaKeys) {
  struct Case {
    K kind;
    const char* interface;
    const char* yaml;  // the interface block under "spec"
  };
  const Case cases[] = {
      {K::Data, R"({"kind": "Pandas", "meta": {"framework_version": "2.0", "compression": "Lz4"}})",
       "    kind: Pandas\n    meta:\n      framework_version: '2.0'\n      compression: Lz4\n"},
      {K::Data, R"({"kind": "Polars", "meta": {"framework_version": "1", "compression": "Gzip"}})",
       "    kind: Polars\n    meta:\n      framework_version: '1'\n      compression: Gzip\n"},
      {K::Data, R"({"kind": "Arrow", "meta": {"framework_version": "15.0.0", "format": "Ipc"}})",
       "    kind: Arrow\n    meta:\n      framework_version: 15.0.0\n      format: Ipc\n"},
      {K::Data, R"({"kind": "Parquet", "meta": {"compression": "Zstd", "row_group_size": 4294967295}})",
       "    kind: Parquet\n    meta:\n      compression: Zstd\n      row_group_size: 4294967295\n"},
      {K::Data, R"({"kind": "Numpy", "meta": {"dtype": "int8", "format": "Npz"}})",
       "    kind: Numpy\n    meta:\n      dtype: int8\n      format: Npz\n"},
      {K::Data, R"({"kind": "Torch", "meta": {"framework_version": "2.1", "save_format": "Pickle"}})",
       "    kind: Torch\n    meta:\n      framework_version: '2.1'\n      save_format: Pickle\n"},
      {K::Data, R"({"kind": "Sql", "meta": {"dialect": "postgres", "connection_hint": "warehouse"}})",
       "    kind: Sql\n    meta:\n      dialect: postgres\n      connection_hint: warehouse\n"},
      {K::Data, R"({"kind": "Jsonl", "meta": {"compression": "None", "lines_per_file": 0}})",
       "    kind: Jsonl\n    meta:\n      compression: None\n      lines_per_file: 0\n"},
      {K::Data, R"({"kind": "Image", "meta": {"format": "Mixed", "color_mode": "Grayscale"}})",
       "    kind: Image\n    meta:\n      format: Mixed\n      color_mode: Grayscale\n"},
      {K::Data, R"({"kind": "Text", "meta": {"encoding": "utf-8", "manifest_ref": {"kind": "Data", "name": "man", "version": "1.0.0"}}})",
       "    kind: Text\n    meta:\n      encoding: utf-8\n      manifest_ref:\n        kind: Data\n        name: man\n"
       "        version: 1.0.0\n"},
      {K::Data, R"({"kind": "Huggingface", "meta": {"dataset_id": "org/set", "revision": "main", "split": "train", "config": "c"}})",
       "    kind: Huggingface\n    meta:\n      dataset_id: org/set\n      revision: main\n      split: train\n"
       "      config: c\n"},
      {K::Data, R"({"kind": "Custom", "meta": {"loader_module": "m", "loader_class": "C"}})",
       "    kind: Custom\n    meta:\n      loader_module: m\n      loader_class: C\n"},
      {K::Model, R"({"kind": "Xgboost", "meta": {"framework_version": "2.0.3", "model_subtype": "booster"}})",
       "    kind: Xgboost\n    meta:\n      framework_version: 2.0.3\n      model_subtype: booster\n"},
      {K::Model, R"({"kind": "Tensorflow", "meta": {"framework_version": "2.15", "save_format": "SavedModel"}})",
       "    kind: Tensorflow\n    meta:\n      framework_version: '2.15'\n      save_format: SavedModel\n"},
      {K::Model, R"({"kind": "Huggingface", "meta": {"framework_version": "4", "hf_task": "Embedding", "revision": "r"}})",
       "    kind: Huggingface\n    meta:\n      framework_version: '4'\n      hf_task: Embedding\n      revision: r\n"},
      {K::Model, R"({"kind": "Custom", "meta": {"framework_version": "1", "model_subtype": "s", "loader_module": "m",
                                                "loader_class": "C", "extra": {"z": "1", "a": "x y"}}})",
       "    kind: Custom\n    meta:\n      framework_version: '1'\n      model_subtype: s\n      loader_module: m\n"
       "      loader_class: C\n      extra:\n        a: x y\n        z: '1'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interface);
    std::string json = c.kind == K::Data
                           ? std::string(R"({"interface": )") + c.interface +
                                 R"(, "schema": {}, "card_refs": [], "stats": {"byte_count": 1, "sha256": "x"}})"
                           : std::string(R"({"interface": )") + c.interface +
                                 R"(, "task_type": "Other", "signature": {"inputs": [], "outputs": []}, "card_refs": []})";
    CardSpec spec = read_json_spec(c.kind, json);
    auto text = spec_document(spec);
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_TRUE(text->starts_with(std::string("spec:\n  interface:\n") + c.yaml +
                                  (c.kind == K::Data ? "  schema:" : "  task_type:")))
        << *text;
    auto back = read_spec_document(c.kind, *text);
    ASSERT_TRUE(back) << back.error() << "\n" << *text;
    EXPECT_EQ(value_of(*back), value_of(spec)) << *text;
  }
  // Jsonl compression has no Snappy or Lz4.
  for (const char* compression : {"Snappy", "Lz4"}) {
    auto r = read_card_spec(
        K::Data, *codec::parse_json(std::string(R"({"interface": {"kind": "Jsonl", "meta": {"compression": ")") +
                                    compression + R"("}}, "stats": {"byte_count": 1, "sha256": "x"}})"));
    EXPECT_FALSE(r) << compression;
  }
}

// Column values are untagged: each alternative is told apart by its YAML scalar.
TEST(CardYaml, ColumnValues) {
  const char* json = R"({"interface": {"kind": "Parquet", "meta": {"compression": "None"}}, "schema": {}, "card_refs": [],
      "splits": {"s": {"label": "s", "strategy": {"kind": "Column", "value": {"name": "c", "op": "In",
          "value": [-3, 1.0, 2.5e-7, "0123", "yes", "", true, "2026-01-02T03:04:05.500Z", [[]]]}}}},
      "stats": {"byte_count": 1, "sha256": "x"}})";
  CardSpec spec = read_json_spec(K::Data, json);
  auto text = spec_document(spec);
  ASSERT_TRUE(text) << text.error().message;
  EXPECT_NE(text->find("          value:\n"
                       "          - -3\n"
                       "          - 1.0\n"
                       "          - 2.5e-7\n"
                       "          - '0123'\n"
                       "          - 'yes'\n"
                       "          - ''\n"
                       "          - true\n"
                       "          - '2026-01-02T03:04:05.500Z'\n"
                       "          - - []\n"),
            std::string::npos)
      << *text;
  auto back = read_spec_document(K::Data, *text);
  ASSERT_TRUE(back) << back.error() << "\n" << *text;
  EXPECT_EQ(value_of(*back), value_of(spec)) << *text;
}

// ---- the envelope ----

constexpr const char* kUid = "0190f3c4-5b6a-7c8d-9e0f-0123456789ab";

CardSpec data_spec() {
  return read_json_spec(K::Data, R"({"interface": {"kind": "Parquet", "meta": {"compression": "None"}},
                                     "schema": {}, "card_refs": [], "stats": {"byte_count": 1, "sha256": "x"}})");
}

spec::CardRef card_ref(K kind, std::string name) {
  return spec::CardRef{kind, std::move(name), "1.0.0", std::nullopt, std::nullopt};
}

card::CardHelper full_envelope() {
  card::CardHelper e;
  e.kind = K::Data;
  e.metadata.name = "dat";
  e.metadata.version = semver::RegisterPathVersion{semver::RegisterPathVersion::Form::Pin, "1.2.3"};
  e.metadata.bump = card::VersionBump(card::BumpPre{"rc.1"});
  e.metadata.space = "team";
  e.metadata.uid = kUid;
  e.metadata.labels = {{"mood", "yes"}, {"flag", "true"}, {"ratio", "1.5"}, {"zip", "0123"}, {"empty", ""}};
  e.metadata.annotations = {{"note", "first\nsecond"}, {"blank", ""}};
  e.metadata.spec_hash = "sha256:abc";
  e.metadata.artifact_hash = "def";
  e.metadata.origin = card::Origin{"https://git.test/r", "abcdef1", "cards/d.yaml", true};
  e.relationships.outbound = {"x", "y"};
  e.relationships.outbound_refs.push_back(card::CardRelationship{card_ref(K::Model, "mod"), "m"});
  e.relationships.inbound = {"z"};
  e.relationships.inbound_refs.push_back(card::CardRelationship{card_ref(K::Service, "svc"), std::nullopt});
  card::Status status;
  status.phase = "ready";
  status.message = "line one\nline two";
  codec::UtcDateTime at;
  at.seconds = std::chrono::sys_seconds(std::chrono::seconds(1714564800));
  at.nanos = 500'000'000;
  status.updated_at = at;
  card::VerificationStatus verification;
  verification.binding_ids.push_back(*spec::parse_uuid_text("0190F3C4-5B6A-7C8D-9E0F-0123456789AB"));
  verification.baseline = card::DriftBaselineStatus{card::DriftBaselineState::Failed, card_ref(K::Data, "dat"),
                                                    card::VerificationError{"E1", "boom"}};
  status.verification = verification;
  e.status = status;
  return e;
}

// The body of data_spec() under "spec".
#define CARD_YAML_TEST_DATA_SPEC \
    "spec:\n" \
    "  interface:\n" \
    "    kind: Parquet\n" \
    "    meta:\n" \
    "      compression: None\n" \
    "  schema: {}\n" \
    "  card_refs: []\n" \
    "  stats:\n" \
    "    byte_count: 1\n" \
    "    sha256: x\n"

constexpr const char* kFullEnvelope =
    "apiVersion: tolm/v1\n"
    "kind: Data\n"
    "metadata:\n"
    "  name: dat\n"
    "  version: 1.2.3\n"
    "  bump: !pre\n"
    "    identifier: rc.1\n"
    "  space: team\n"
    "  uid: 0190f3c4-5b6a-7c8d-9e0f-0123456789ab\n"
    "  labels:\n"
    "    empty: ''\n"
    "    flag: 'true'\n"
    "    mood: 'yes'\n"
    "    ratio: '1.5'\n"
    "    zip: '0123'\n"
    "  annotations:\n"
    "    blank: ''\n"
    "    note: |-\n"
    "      first\n"
    "      second\n"
    "  spec_hash: sha256:abc\n"
    "  artifact_hash: def\n"
    "  origin:\n"
    "    repo: https://git.test/r\n"
    "    commit: abcdef1\n"
    "    path: cards/d.yaml\n"
    "    dirty: true\n"
    CARD_YAML_TEST_DATA_SPEC
    "relationships:\n"
    "  outbound:\n"
    "  - x\n"
    "  - y\n"
    "  outbound_refs:\n"
    "  - ref:\n"
    "      kind: Model\n"
    "      name: mod\n"
    "      version: 1.0.0\n"
    "    alias: m\n"
    "  inbound:\n"
    "  - z\n"
    "  inbound_refs:\n"
    "  - ref:\n"
    "      kind: Service\n"
    "      name: svc\n"
    "      version: 1.0.0\n"
    "status:\n"
    "  phase: ready\n"
    "  message: |-\n"
    "    line one\n"
    "    line two\n"
    "  updated_at: 2024-05-01T12:00:00.500Z\n"
    "  verification:\n"
    "    binding_ids:\n"
    "    - 0190f3c4-5b6a-7c8d-9e0f-0123456789ab\n"
    "    baseline:\n"
    "      state: failed\n"
    "      data:\n"
    "        kind: Data\n"
    "        name: dat\n"
    "        version: 1.0.0\n"
    "      error:\n"
    "        code: E1\n"
    "        message: boom\n";

// The envelope read back from its YAML text, and its spec by the envelope's kind.
void expect_reads_back(const card::CardHelper& envelope, const CardSpec& spec, const std::string& text) {
  auto back = codec::decode_yaml<card::CardHelper>(text);
  ASSERT_TRUE(back) << back.error().to_string() << "\n" << text;
  EXPECT_EQ(back->api_version, envelope.api_version);
  EXPECT_EQ(back->kind, envelope.kind);
  EXPECT_EQ(back->metadata, envelope.metadata) << text;
  EXPECT_EQ(back->relationships, envelope.relationships) << text;
  EXPECT_EQ(back->status, envelope.status) << text;
  auto body = read_card_spec(back->kind, back->spec);
  ASSERT_TRUE(body) << body.error().message;
  EXPECT_EQ(value_of(*body), value_of(spec));
  auto again = write_card_envelope_yaml(*back, *body);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, text);
}

TEST(CardYamlEnvelope, EveryKeyInTableOrder) {
  card::CardHelper envelope = full_envelope();
  CardSpec spec = data_spec();
  auto text = write_card_envelope_yaml(envelope, spec);
  ASSERT_TRUE(text) << text.error().message;
  EXPECT_EQ(*text, kFullEnvelope);
  expect_reads_back(envelope, spec, *text);
}

TEST(CardYamlEnvelope, LeftOutAndEmptyForms) {
  struct Case {
    const char* what;
    void (*change)(card::CardHelper&);
    const char* yaml;  // the document without its spec
  };
  const Case cases[] = {
      {"only a name, no relationships, no status", [](card::CardHelper&) {},
       "apiVersion: tolm/v1\n"
       "kind: Data\n"
       "metadata:\n"
       "  name: dat\n"
       "relationships: {}\n"},
      {"origin not dirty and without a path",
       [](card::CardHelper& e) { e.metadata.origin = card::Origin{"r", "abcdef1", std::nullopt, false}; },
       "apiVersion: tolm/v1\n"
       "kind: Data\n"
       "metadata:\n"
       "  name: dat\n"
       "  origin:\n"
       "    repo: r\n"
       "    commit: abcdef1\n"
       "relationships: {}\n"},
      {"status with an empty verification",
       [](card::CardHelper& e) { e.status = card::Status{"pending", std::nullopt, std::nullopt, card::VerificationStatus{}}; },
       "apiVersion: tolm/v1\n"
       "kind: Data\n"
       "metadata:\n"
       "  name: dat\n"
       "relationships: {}\n"
       "status:\n"
       "  phase: pending\n"
       "  verification: {}\n"},
      {"baseline without an error, phase text as held",
       [](card::CardHelper& e) {
         card::VerificationStatus v;
         v.baseline = card::DriftBaselineStatus{card::DriftBaselineState::Building, card_ref(K::Data, "dat"), std::nullopt};
         e.status = card::Status{"null", std::nullopt, std::nullopt, v};
       },
       "apiVersion: tolm/v1\n"
       "kind: Data\n"
       "metadata:\n"
       "  name: dat\n"
       "relationships: {}\n"
       "status:\n"
       "  phase: 'null'\n"
       "  verification:\n"
       "    baseline:\n"
       "      state: building\n"
       "      data:\n"
       "        kind: Data\n"
       "        name: dat\n"
       "        version: 1.0.0\n"},
      {"one relationship list",
       [](card::CardHelper& e) { e.relationships.inbound = {"a"}; },
       "apiVersion: tolm/v1\n"
       "kind: Data\n"
       "metadata:\n"
       "  name: dat\n"
       "relationships:\n"
       "  inbound:\n"
       "  - a\n"},
      {"api version as held", [](card::CardHelper& e) { e.api_version = "tolm/v2"; },
       "apiVersion: tolm/v2\n"
       "kind: Data\n"
       "metadata:\n"
       "  name: dat\n"
       "relationships: {}\n"},
  };
  CardSpec spec = data_spec();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    card::CardHelper envelope;
    envelope.kind = K::Data;
    envelope.metadata.name = "dat";
    c.change(envelope);
    auto text = write_card_envelope_yaml(envelope, spec);
    ASSERT_TRUE(text) << text.error().message;
    std::string want = c.yaml;
    want.insert(want.find("relationships:"), CARD_YAML_TEST_DATA_SPEC);
    EXPECT_EQ(*text, want);
    expect_reads_back(envelope, spec, *text);
  }
}

TEST(CardYamlEnvelope, VersionBumps) {
  struct Case {
    card::VersionBump bump;
    const char* yaml;  // what follows "bump:"
  };
  const Case cases[] = {
      {card::BumpMajor{}, " major\n"},
      {card::BumpMinor{}, " minor\n"},
      {card::BumpPatch{}, " patch\n"},
      {card::BumpPre{"rc.1"}, " !pre\n    identifier: rc.1\n"},
      {card::BumpBuild{"001"}, " !build\n    metadata: '001'\n"},
      {card::BumpPreBuild{"alpha", "b.7"}, " !pre_build\n    pre: alpha\n    build: b.7\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaml);
    card::CardHelper envelope;
    envelope.kind = K::Data;
    envelope.metadata.name = "dat";
    envelope.metadata.bump = c.bump;
    auto text = write_card_envelope_yaml(envelope, data_spec());
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_NE(text->find(std::string("metadata:\n  name: dat\n  bump:") + c.yaml + "spec:\n"), std::string::npos)
        << *text;
    expect_reads_back(envelope, data_spec(), *text);
  }
}

TEST(CardYamlEnvelope, BumpReadsTaggedOrAsAMap) {
  struct Case {
    const char* bump;
    card::VersionBump want;
  };
  const Case cases[] = {
      {"!pre\n    identifier: rc.1\n", card::BumpPre{"rc.1"}},
      {"\n    pre:\n      identifier: rc.1\n", card::BumpPre{"rc.1"}},
      {" !pre {identifier: rc.1}\n", card::BumpPre{"rc.1"}},
      {" {pre: {identifier: rc.1}}\n", card::BumpPre{"rc.1"}},
      {" !build\n    metadata: b\n", card::BumpBuild{"b"}},
      {"\n    build:\n      metadata: b\n", card::BumpBuild{"b"}},
      {" !pre_build\n    pre: p\n    build: b\n", card::BumpPreBuild{"p", "b"}},
      {"\n    pre_build:\n      pre: p\n      build: b\n", card::BumpPreBuild{"p", "b"}},
      {" minor\n", card::BumpMinor{}},
  };
  for (const Case& c : cases) {
    std::string text = std::string("kind: Data\nmetadata:\n  name: dat\n  bump:") +
                       (c.bump[0] == '!' ? " " : "") + c.bump + "spec: {}\n";
    SCOPED_TRACE(text);
    auto back = codec::decode_yaml<card::CardHelper>(text);
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(back->metadata.bump, c.want);
  }
}

TEST(CardYamlEnvelope, AwkwardTextsReadBackAsTheSameText) {
  const std::string texts[] = {"yes", "1.0", "null", "~", "0x1F", "2024-01-01", " lead", "a: b", "true",
                               "-.inf", "0123", "", "x\n", "\n", "tab\tend", "line\n  indented\n\n",
                               "#hash", "- dash", "caf\xC3\xA9", "trailing "};
  card::CardHelper envelope;
  envelope.kind = K::Data;
  envelope.metadata.name = "dat";
  card::Status status;
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    envelope.metadata.annotations["k" + std::to_string(i)] = texts[i];
    envelope.relationships.outbound.push_back(texts[i]);
  }
  status.phase = texts[4];
  status.message = texts[7];
  envelope.status = status;
  auto text = write_card_envelope_yaml(envelope, data_spec());
  ASSERT_TRUE(text) << text.error().message;
  for (std::string_view quoted : {"'yes'", "'1.0'", "'null'", "'~'", "'0x1F'", "'2024-01-01'", "' lead'", "'a: b'"}) {
    EXPECT_NE(text->find(quoted), std::string::npos) << quoted << "\n" << *text;
  }
  expect_reads_back(envelope, data_spec(), *text);
}

TEST(CardYamlEnvelope, FailuresGiveNoText) {
  {
    card::CardHelper envelope;
    envelope.kind = K::Model;
    envelope.metadata.name = "dat";
    auto text = write_card_envelope_yaml(envelope, data_spec());
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().message, "card kind Model does not match its spec of kind Data");
  }
  {
    service::ExperimentSpec experiment;
    experiment.target_refs.push_back(spec::Ref(std::string("cards/\xff.yaml")));
    card::CardHelper envelope;
    envelope.kind = K::Experiment;
    envelope.metadata.name = "exp";
    auto text = write_card_envelope_yaml(envelope, CardSpec(experiment));
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().message, "path contains invalid UTF-8 characters");

    Emitter out;
    out.begin_mapping();
    out.text("spec");
    auto body = write_card_spec_yaml(out, CardSpec(experiment));
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error().message, "path contains invalid UTF-8 characters");
    EXPECT_EQ(out.end_mapping().error(), body.error());
    auto done = out.finish();
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), body.error());
  }
  {
    card::CardHelper envelope;
    envelope.kind = K::Data;
    envelope.metadata.name = "dat";
    envelope.metadata.annotations["bad"] = "\xC3";
    auto text = write_card_envelope_yaml(envelope, data_spec());
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().message, "text is not valid UTF-8");
  }
}

// ---- the shared pieces ----

std::string piece(const std::function<codec::yaml::EmitResult(Emitter&)>& write) {
  Emitter out;
  out.begin_mapping();
  out.text("k");
  auto ok = write(out);
  EXPECT_TRUE(ok) << ok.error().message;
  out.end_mapping();
  auto text = out.finish();
  return text ? *text : "error: " + text.error().message;
}

TEST(CardYamlPieces, CardReferences) {
  spec::CardRef plain = card_ref(K::Prompt, "prm");
  EXPECT_EQ(piece([&](Emitter& out) { return write_card_ref_yaml(out, plain); }),
            "k:\n  kind: Prompt\n  name: prm\n  version: 1.0.0\n");
  spec::CardRef full{K::External, "ext", "2.0.0-rc.1", "team", kUid};
  EXPECT_EQ(piece([&](Emitter& out) { return write_card_ref_yaml(out, full); }),
            std::string("k:\n  kind: External\n  name: ext\n  version: 2.0.0-rc.1\n  space: team\n  uid: ") + kUid +
                "\n");
}

TEST(CardYamlPieces, KindNamesInOrder) {
  const char* names[] = {"Data",   "Model",  "Experiment", "Prompt",  "Agent",   "Verifier", "Service", "Policy",
                         "Mcp",    "Audit",  "Artifact",   "Trigger", "Operator", "Source",  "External"};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    spec::CardRef ref = card_ref(static_cast<K>(i), "abc");
    EXPECT_EQ(piece([&](Emitter& out) { return write_card_ref_yaml(out, ref); }),
              std::string("k:\n  kind: ") + names[i] + "\n  name: abc\n  version: 1.0.0\n");
  }
}

TEST(CardYamlPieces, Relationships) {
  std::vector<card::CardRelationship> items{{card_ref(K::Data, "dat"), "train"}, {card_ref(K::Model, "mod"), std::nullopt}};
  Emitter out;
  out.begin_mapping();
  ASSERT_TRUE(write_card_relationships_yaml(out, "outbound_refs", items));
  ASSERT_TRUE(write_card_relationships_yaml(out, "inbound_refs", {}));
  out.end_mapping();
  auto text = out.finish();
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "outbound_refs:\n"
            "- ref:\n"
            "    kind: Data\n"
            "    name: dat\n"
            "    version: 1.0.0\n"
            "  alias: train\n"
            "- ref:\n"
            "    kind: Model\n"
            "    name: mod\n"
            "    version: 1.0.0\n"
            "inbound_refs: []\n");
}

TEST(CardYamlPieces, Timestamps) {
  using namespace std::chrono;
  struct Case {
    sys_seconds at;
    std::uint32_t nanos;
    const char* yaml;
  };
  const sys_seconds noon = sys_days{2026y / 1 / 2} + 12h;
  const Case cases[] = {
      {noon, 0, "2026-01-02T12:00:00Z"},
      {noon, 500'000'000, "2026-01-02T12:00:00.500Z"},
      {noon, 120'000'000, "2026-01-02T12:00:00.120Z"},
      {noon, 1'000, "2026-01-02T12:00:00.000001Z"},
      {noon, 123'456'000, "2026-01-02T12:00:00.123456Z"},
      {noon, 1, "2026-01-02T12:00:00.000000001Z"},
      {noon, 999'999'999, "2026-01-02T12:00:00.999999999Z"},
      // a leap second is second 60 of the minute
      {sys_days{2016y / 12 / 31} + 23h + 59min + 59s, 1'250'000'000, "2016-12-31T23:59:60.250Z"},
      {sys_days{2016y / 12 / 31} + 23h + 59min + 59s, 1'000'000'000, "2016-12-31T23:59:60Z"},
      {sys_days{year{0} / 1 / 1}, 0, "0000-01-01T00:00:00Z"},
      {sys_days{year{9999} / 12 / 31}, 0, "9999-12-31T00:00:00Z"},
      {sys_days{year{-1} / 1 / 1}, 0, "-0001-01-01T00:00:00Z"},
      {sys_days{year{10000} / 1 / 1}, 0, "+10000-01-01T00:00:00Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaml);
    codec::UtcDateTime at{c.at, c.nanos};
    EXPECT_EQ(piece([&](Emitter& out) { return write_timestamp_yaml(out, at); }), std::string("k: ") + c.yaml + "\n");
  }
}

}  // namespace card_yaml_test
}  // namespace tolm::cardspec

#undef CARD_YAML_TEST_DATA_SPEC
