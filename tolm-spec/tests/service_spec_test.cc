#include "tolm/service/service_spec.h"

#include <gtest/gtest.h>

#include <string>

#include "card_spec_test_support.h"
#include "tolm/codec/yaml_codec.h"

namespace tolm::service {
namespace service_spec_test {

using card::testing::expect_round_trip;
using card::testing::from_value;
using card::testing::value_error;

struct Case {
  std::string json;
  std::string result;  // the written form, or the error
};

template <class T>
void check(const Case& c) {
  auto r = from_value<T>(c.json);
  std::string got = r ? expect_round_trip(*r) : r.error().to_string();
  EXPECT_EQ(got, c.result) << c.json;
}

constexpr const char* kAgent = R"({"kind": "Agent", "name": "answerer", "version": "1.0.0"})";

TEST(ServiceSpec, Empty) {
  for (const char* json : {"{}", "[]"}) {
    auto spec = from_value<ServiceSpec>(json);
    ASSERT_TRUE(spec) << spec.error().to_string();
    EXPECT_EQ(*spec, ServiceSpec{});
    EXPECT_EQ(expect_round_trip(*spec), "{}");
  }
}

TEST(ServiceSpec, WholeSpecInDeclarationOrder) {
  auto spec = from_value<ServiceSpec>(std::string(R"({
      "metadata": {"b": {"type": "str", "value": "2"}, "a": {"type": "str", "value": "1"}},
      "lock_hash": "l", "content_hash": "c",
      "credential_refs": [{"provider": "openai", "name": "default", "key": "dropped"}],
      "service_config": {"x": {"type": "number", "value": 1}},
      "runtime": {"kind": {"mcp": null}, "framework": "f", "mode": "in_process", "strict": false,
                  "config": {}, "policy": {}, "other": 1},
      "deployment": {"replicas": {"type": "number", "value": 2}},
      "entry_point": "main:app",
      "tables": [{"name": "t", "schema": null}, ["u", {"type": "object"}]],
      "verified_by": [{"verifier": "verifiers/tox.yaml"}],
      "components": [{"alias": "answerer", "ref": )") + kAgent + R"(, "entrypoint": "ignored",
                      "source": {"kind": "python", "path": "src/a"},
                      "verified_by": [["v.yaml", {"kind": "observations_ready"}]],
                      "config": {"k": {"type": "bool", "value": true}},
                      "credential_refs": [["anthropic", "main"]]},
                     {"alias": "helper", "ref": "agents/helper.yaml", "source": null}],
      "service_type": "agent-api", "description": "d"})");
  ASSERT_TRUE(spec) << spec.error().to_string();
  EXPECT_EQ(spec->components.size(), 2u);
  EXPECT_TRUE(spec->tables[0].schema.is_null());
  EXPECT_EQ(spec->runtime->kind, ServiceRuntimeKind::Mcp);
  EXPECT_EQ(expect_round_trip(*spec),
            R"({"description":"d","service_type":"agent-api","components":[{"alias":"answerer",)"
            R"("ref":{"kind":"Agent","name":"answerer","version":"1.0.0"},)"
            R"("verified_by":[{"verifier":"v.yaml","runs_on":{"kind":"observations_ready"}}],)"
            R"("source":{"path":"src/a","kind":"python"},)"
            R"("config":{"k":{"type":"bool","value":true}},)"
            R"("credential_refs":[{"provider":"anthropic","name":"main"}]},)"
            R"({"alias":"helper","ref":"agents/helper.yaml"}],)"
            R"("verified_by":[{"verifier":"verifiers/tox.yaml"}],)"
            R"("tables":[{"name":"t","schema":null},{"name":"u","schema":{"type":"object"}}],)"
            R"("entry_point":"main:app","deployment":{"replicas":{"type":"number","value":2.0}},)"
            R"("runtime":{"kind":"mcp","framework":"f","mode":"in_process","strict":false,)"
            R"("policy":{"runtime_hooks":false}},"service_config":{"x":{"type":"number",)"
            R"("value":1.0}},"credential_refs":[{"provider":"openai","name":"default"}],)"
            R"("content_hash":"c","lock_hash":"l","metadata":{"a":{"type":"str","value":"1"},)"
            R"("b":{"type":"str","value":"2"}}})");
}

TEST(ServiceSpec, Accepted) {
  const Case cases[] = {
      {R"(["d", "t"])", R"({"description":"d","service_type":"t"})"},
      {R"({"runtime": null, "description": null})", "{}"},
      {R"({"runtime": {"kind": "agent", "strict": null}})", R"({"runtime":{"kind":"agent"}})"},
      {R"({"runtime": ["api", null, null, true]})", R"({"runtime":{"kind":"api","strict":true}})"},
      {R"({"runtime": {"kind": "api", "policy": {"runtime_hooks": true}}})",
       R"({"runtime":{"kind":"api","policy":{"runtime_hooks":true}}})"},
  };
  for (const auto& c : cases) check<ServiceSpec>(c);
}

TEST(ServiceSpec, Refused) {
  const std::string names =
      "one of `description`, `service_type`, `components`, `verified_by`, `tables`, "
      "`entry_point`, `deployment`, `runtime`, `service_config`, `credential_refs`, "
      "`content_hash`, `lock_hash`, `metadata`";
  const Case cases[] = {
      {R"({"name": "x"})", "unknown field `name`, expected " + names},
      {R"({"entrypoint": "x"})", "unknown field `entrypoint`, expected " + names},
      {R"({"Description": "x"})", "unknown field `Description`, expected " + names},
      {R"({"entry-point": "x"})", "unknown field `entry-point`, expected " + names},
      {R"({"components": null})", "invalid type: null, expected a sequence"},
      {R"({"verified_by": null})", "invalid type: null, expected a sequence"},
      {R"({"verified_by": {"verifier": "v"}})", "invalid type: map, expected a sequence"},
      {R"({"metadata": null})", "invalid type: null, expected a map"},
      {R"({"content_hash": 42})", "invalid type: integer `42`, expected a string"},
      {R"([null, null, [], [], [], null, {}, null, {}, [], null, null, {}, 1])",
       "invalid length 14, expected fewer elements in array"},
      {R"("svc")", "invalid type: string \"svc\", expected struct ServiceSpec"},
      {R"({"components": [{"alias": "a"}]})", "missing field `ref`"},
      {R"({"components": [{"ref": "x"}]})", "missing field `alias`"},
      {R"({"components": [{"alias": "a", "ref": 5}]})",
       "data did not match any variant of untagged enum Ref"},
      {R"({"components": [{"alias": "a", "ref": "r", "config": null}]})",
       "invalid type: null, expected a map"},
      {R"({"components": [{"alias": "a", "ref": "r", "source": {"path": "p"}}]})",
       "missing field `kind`"},
      {R"({"components": [{"alias": "a", "ref": "r", "verified_by": [{"verifier": "v", "x": 1}]}]})",
       "unknown field `x`, expected one of `verifier`, `runs_on`, `on_failure`"},
      {R"({"components": ["a"]})", "invalid type: string \"a\", expected struct ServiceComponent"},
      {R"({"tables": [{"name": "t", "schema": {}, "rows": 1}]})",
       "unknown field `rows`, expected `name` or `schema`"},
      {R"({"tables": [{"name": "t"}]})", "missing field `schema`"},
      {R"({"tables": [1]})", "invalid type: integer `1`, expected struct ServiceTable"},
      {R"({"runtime": {}})", "missing field `kind`"},
      {R"({"runtime": {"kind": "grpc"}})", "unknown variant `grpc`, expected one of `api`, `mcp`, `agent`"},
      {R"({"runtime": {"kind": {}}})", "invalid value: map, expected map with a single key"},
      {R"({"runtime": {"kind": {"api": null, "mcp": null}}})",
       "invalid value: map, expected map with a single key"},
      {R"({"runtime": {"kind": 1}})", "invalid type: integer `1`, expected string or map"},
      {R"({"runtime": {"kind": "api", "mode": "remote"}})",
       "unknown variant `remote`, expected `in_process`"},
      {R"({"runtime": {"kind": "api", "strict": "yes"}})",
       "invalid type: string \"yes\", expected a boolean"},
      {R"({"runtime": {"kind": "api", "policy": {"runtime_hooks": null}}})",
       "invalid type: null, expected a boolean"},
      {R"({"runtime": "api"})", "invalid type: string \"api\", expected struct ServiceRuntime"},
      {R"({"credential_refs": [{"provider": "p"}]})", "missing field `name`"},
      {R"({"credential_refs": ["p"]})", "invalid type: string \"p\", expected struct CredentialRef"},
  };
  for (const auto& c : cases) check<ServiceSpec>(c);
}

TEST(ServiceSpec, PartReaders) {
  auto none = read_service_runtime(codec::Value());
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  EXPECT_EQ(read_service_runtime(codec::Value(1)).error().to_string(),
            "invalid type: integer `1`, expected struct ServiceRuntime");
  EXPECT_EQ(read_service_components(codec::Value()).error().to_string(),
            "invalid type: null, expected a sequence");
  // The outer array is built element by element: braces around one array may copy it
  // instead of nesting it, depending on the compiler.
  codec::Array tables;
  tables.push_back(codec::Value(codec::Array{"t", nullptr}));
  auto read = read_service_tables(codec::Value(std::move(tables)));
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(read->at(0).name, "t");
  EXPECT_EQ(read_credential_refs(codec::Array{})->size(), 0u);
  EXPECT_TRUE(read_service_spec(codec::Object{}));
}

TEST(ServiceSpec, ReadsAndWritesYaml) {
  const char* yaml =
      "components:\n"
      "- alias: answerer\n"
      "  ref: agents/answerer.yaml\n"
      "runtime:\n"
      "  kind: agent\n"
      "  mode: in_process\n";
  auto spec = codec::decode_yaml<ServiceSpec>(yaml);
  ASSERT_TRUE(spec) << spec.error().to_string();
  auto written = codec::encode_yaml(*spec);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, yaml);
}

}  // namespace service_spec_test
}  // namespace tolm::service
