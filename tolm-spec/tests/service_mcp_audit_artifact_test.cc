#include <gtest/gtest.h>

#include "card_spec_test_support.h"
#include "tolm/service/artifact_spec.h"
#include "tolm/service/mcp_audit_spec.h"

namespace tolm::service {
namespace service_mcp_audit_artifact_test {

using card::testing::expect_round_trip;
using card::testing::from_value;
using card::testing::value_error;

struct Case {
  const char* json;
  const char* result;  // the written form, or the error
};

template <class T>
void check(const Case& c) {
  auto spec = from_value<T>(c.json);
  std::string got = spec ? expect_round_trip(*spec) : spec.error().to_string();
  EXPECT_EQ(got, c.result) << c.json;
}

TEST(McpSpec, Forms) {
  const Case cases[] = {
      {R"({"server_name": ""})", R"({"server_name":""})"},
      {R"({"server_name": "s", "transport": null, "description": null, "url": "x",
           "Server_name": "ignored"})",
       R"({"server_name":"s"})"},
      {R"([null, "s"])", R"({"server_name":"s"})"},
      {R"({"details": {"b": {"type": "str", "value": "2"}, "a": {"type": "number", "value": 1}},
           "scopes": ["read", "read", ""], "transport": "stdio", "server_name": "s",
           "tool_refs": ["tools/a.yaml", {"kind": "Agent", "name": "searcher", "version": "1.0.0"},
                         {"sibling": {"kind": "Prompt", "name": "ask", "version": "0.1.0"}}],
           "description": "d"})",
       R"({"description":"d","server_name":"s","transport":"stdio","tool_refs":["tools/a.yaml",)"
       R"({"kind":"Agent","name":"searcher","version":"1.0.0"},)"
       R"({"sibling":{"kind":"Prompt","name":"ask","version":"0.1.0"}}],)"
       R"("scopes":["read","read",""],"details":{"a":{"type":"number","value":1.0},)"
       R"("b":{"type":"str","value":"2"}}})"},
      {"{}", "missing field `server_name`"},
      {R"({"Server_name": "s"})", "missing field `server_name`"},
      {"[]", "invalid length 1, expected struct McpSpec with 6 elements"},
      {"[null]", "invalid length 1, expected struct McpSpec with 6 elements"},
      {R"([null, "s", null, [], [], {}, 1])", "invalid length 7, expected fewer elements in array"},
      {R"({"server_name": null})", "invalid type: null, expected a string"},
      {R"({"server_name": "s", "scopes": ["a", 5]})", "invalid type: integer `5`, expected a string"},
      {R"({"server_name": "s", "scopes": null})", "invalid type: null, expected a sequence"},
      {R"({"server_name": "s", "tool_refs": ["a", 1]})",
       "data did not match any variant of untagged enum Ref"},
      {"7", "invalid type: integer `7`, expected struct McpSpec"},
  };
  for (const auto& c : cases) check<McpSpec>(c);
}

TEST(AuditSpec, Forms) {
  const Case cases[] = {
      {"{}", "{}"},
      {"[]", "{}"},
      {R"({"owner": "x", "description": null})", "{}"},
      {R"([null, ["subject.yaml"], [], [{"kind": "Data", "name": "sales", "version": "1.0.0"}]])",
       R"({"subject_refs":["subject.yaml"],)"
       R"("evidence_refs":[{"kind":"Data","name":"sales","version":"1.0.0"}]})"},
      {R"({"subject_refs": null})", "invalid type: null, expected a sequence"},
      {R"({"details": null})", "invalid type: null, expected a map"},
      {R"({"policy_refs": {"sibling": "x"}})", "invalid type: map, expected a sequence"},
      {R"({"evidence_refs": "e"})", "invalid type: string \"e\", expected a sequence"},
      {R"({"policy_refs": [{"kind": "Policy", "name": "ab", "version": "1.0.0"}]})",
       "data did not match any variant of untagged enum Ref"},
      {R"([null, [], [], [], {}, 1])", "invalid length 6, expected fewer elements in array"},
      {"true", "invalid type: boolean `true`, expected struct AuditSpec"},
  };
  for (const auto& c : cases) check<AuditSpec>(c);
}

TEST(ArtifactSpec, Forms) {
  const Case cases[] = {
      {R"({"artifact_kind": "model"})", R"({"artifact_kind":"model"})"},
      {R"(["model"])", R"({"artifact_kind":"model"})"},
      {R"({"artifact_kind": "m", "owner": "x", "content_type": null, "integrity": null,
           "external_uri": null, "schema_ref": null, "framework_adapter": null,
           "size_bytes": null})",
       R"({"artifact_kind":"m"})"},
      {R"({"metadata": {"k": {"type": "list", "value": []}}, "external_uri": "https://x",
           "framework_adapter": ["torch", "latest"], "schema_ref": "schemas/s.yaml",
           "integrity": "sha256:ab", "size_bytes": 18446744073709551615,
           "content_type": "application/octet-stream", "artifact_uris": ["s3://a", "s3://a"],
           "artifact_kind": "weights"})",
       R"({"artifact_kind":"weights","artifact_uris":["s3://a","s3://a"],)"
       R"("content_type":"application/octet-stream","size_bytes":18446744073709551615,)"
       R"("integrity":"sha256:ab","schema_ref":"schemas/s.yaml",)"
       R"("framework_adapter":{"name":"torch","version":"latest"},"external_uri":"https://x",)"
       R"("metadata":{"k":{"type":"list","value":[]}}})"},
      {R"({"artifact_kind": "m", "size_bytes": 0, "framework_adapter": {"name": "n",
           "version": "v", "config": {"a": {"type": "bool", "value": true}}, "x": 1}})",
       R"({"artifact_kind":"m","size_bytes":0,"framework_adapter":{"name":"n","version":"v",)"
       R"("config":{"a":{"type":"bool","value":true}}}})"},
      {"{}", "missing field `artifact_kind`"},
      {R"({"artifact_uris": [], "size_bytes": 1})", "missing field `artifact_kind`"},
      {"[]", "invalid length 0, expected struct ArtifactSpec with 9 elements"},
      {R"(["m", [], null, null, null, null, null, null, {}, 1])",
       "invalid length 10, expected fewer elements in array"},
      {R"({"artifact_kind": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"artifact_kind": "m", "size_bytes": -1})", "invalid value: integer `-1`, expected u64"},
      {R"({"artifact_kind": "m", "size_bytes": 1.5})",
       "invalid type: floating point `1.5`, expected u64"},
      {R"({"artifact_kind": "m", "size_bytes": 1.0})",
       "invalid type: floating point `1.0`, expected u64"},
      {R"({"artifact_kind": "m", "size_bytes": "1"})", "invalid type: string \"1\", expected u64"},
      {R"({"artifact_kind": "m", "artifact_uris": null})", "invalid type: null, expected a sequence"},
      {R"({"artifact_kind": "m", "artifact_uris": ["a", 2]})",
       "invalid type: integer `2`, expected a string"},
      {R"({"artifact_kind": "m", "metadata": null})", "invalid type: null, expected a map"},
      {R"({"artifact_kind": "m", "schema_ref": 5})",
       "data did not match any variant of untagged enum Ref"},
      {R"({"artifact_kind": "m", "framework_adapter": {}})", "missing field `name`"},
      {R"({"artifact_kind": "m", "framework_adapter": {"version": "1"}})", "missing field `name`"},
      {R"({"artifact_kind": "m", "framework_adapter": {"name": "n"}})", "missing field `version`"},
      {R"({"artifact_kind": "m", "framework_adapter": []})",
       "invalid length 0, expected struct FrameworkAdapterRef with 3 elements"},
      {R"({"artifact_kind": "m", "framework_adapter": ["n"]})",
       "invalid length 1, expected struct FrameworkAdapterRef with 3 elements"},
      {R"({"artifact_kind": "m", "framework_adapter": ["n", "v", {}, 1]})",
       "invalid length 4, expected fewer elements in array"},
      {R"({"artifact_kind": "m", "framework_adapter": "torch"})",
       "invalid type: string \"torch\", expected struct FrameworkAdapterRef"},
      {R"("m")", "invalid type: string \"m\", expected struct ArtifactSpec"},
      {"null", "invalid type: null, expected struct ArtifactSpec"},
  };
  for (const auto& c : cases) check<ArtifactSpec>(c);
}

TEST(ArtifactSpec, LargeSizeInTextIsAFloatAndRefused) {
  auto r = codec::decode_json<ArtifactSpec>(
      R"({"artifact_kind": "m", "size_bytes": 1e3})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "invalid type: floating point `1000.0`, expected u64");
  auto none = read_framework_adapter_ref(codec::Value());
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

}  // namespace service_mcp_audit_artifact_test
}  // namespace tolm::service
