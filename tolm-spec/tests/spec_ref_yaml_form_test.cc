// The YAML form of the shared pieces of spec bodies: references, verification bindings,
// credential references, service runtimes, framework adapters and typed plain values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tolm/codec/yaml_codec.h"
#include "tolm/service/artifact_spec.h"
#include "tolm/service/service_spec.h"
#include "tolm/spec/card_ref.h"
#include "tolm/spec/non_secret_value.h"
#include "tolm/verify/binding.h"
#include "yaml_form_test_support.h"

namespace tolm::spec {
namespace spec_ref_yaml_form_test {

using yaml_form_testing::expect_yaml_form;
using yaml_form_testing::expect_yaml_forms;
using yaml_form_testing::from_json;
using yaml_form_testing::yaml_of;

// The three forms tell themselves apart by shape alone.
TEST(RefYaml, FormsByShape) {
  expect_yaml_forms<Ref>({
      {R"({"kind": "Model", "name": "churn-model", "version": "1.2.0"})",
       "kind: Model\n"
       "name: churn-model\n"
       "version: 1.2.0\n"},
      {R"({"uid": "0190a6e4-7b5c-7def-8a12-3456789abcde", "space": "team-a", "version": "1.2.0-rc.1",
           "name": "churn-model", "kind": "External"})",
       "kind: External\n"
       "name: churn-model\n"
       "version: 1.2.0-rc.1\n"
       "space: team-a\n"
       "uid: 0190a6e4-7b5c-7def-8a12-3456789abcde\n"},
      {R"({"sibling": {"kind": "Verifier", "name": "toxicity", "version": "1.0.0"}})",
       "sibling:\n"
       "  kind: Verifier\n"
       "  name: toxicity\n"
       "  version: 1.0.0\n"},
      {R"("verifiers/toxicity.yaml")", "verifiers/toxicity.yaml\n"},
      // Paths are texts like any other: quoted where they would read back as something
      // else, written as UTF-8.
      {R"("true")", "'true'\n"},
      {R"("0123")", "'0123'\n"},
      {R"("")", "''\n"},
      {R"("cards/modèle.yaml")", "cards/modèle.yaml\n"},
      {R"("a: b")", "'a: b'\n"},
  });
}

TEST(RefYaml, PathThatIsNotUtf8FailsTheWrite) {
  for (const std::string path : {"\xff", "cards/\xc3(.yaml", "\xed\xa0\x80", "ok/\xe2\x82"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(yaml_of(Ref(path)), "error: path contains invalid UTF-8 characters");
    verify::VerificationBinding binding{.verifier = Ref(path), .runs_on = {}, .on_failure = {}};
    EXPECT_EQ(yaml_of(binding), "error: path contains invalid UTF-8 characters");
    binding.verifier = Ref(std::string("v.yaml"));
    binding.on_failure.emplace_back(path);
    EXPECT_EQ(yaml_of(binding), "error: path contains invalid UTF-8 characters");
    binding.on_failure.clear();
    binding.runs_on.emplace(path);
    EXPECT_EQ(yaml_of(binding), "error: path contains invalid UTF-8 characters");
  }
}

TEST(BindingYaml, KeysAndForms) {
  expect_yaml_forms<verify::VerificationBinding>({
      // Only a verifier: one key; an empty on_failure list leaves its key out.
      {R"({"verifier": "verifiers/tox.yaml", "on_failure": []})", "verifier: verifiers/tox.yaml\n"},
      // An inline trigger is the trigger body; a card reference the reference mapping.
      {R"({"verifier": {"kind": "Verifier", "name": "toxicity", "version": "1.0.0"},
           "runs_on": {"kind": "schedule", "cron": "0 3 * * *", "description": "nightly"}})",
       "verifier:\n"
       "  kind: Verifier\n"
       "  name: toxicity\n"
       "  version: 1.0.0\n"
       "runs_on:\n"
       "  description: nightly\n"
       "  kind: schedule\n"
       "  cron: 0 3 * * *\n"},
      {R"({"verifier": "v.yaml", "runs_on": {"kind": "Trigger", "name": "nightly", "version": "1.0.0"}})",
       "verifier: v.yaml\n"
       "runs_on:\n"
       "  kind: Trigger\n"
       "  name: nightly\n"
       "  version: 1.0.0\n"},
      // on_failure in list order, each item in its own form.
      {R"({"verifier": "v.yaml", "runs_on": "triggers/ready.yaml", "on_failure": [
           {"kind": "Operator", "name": "page-oncall", "version": "1.0.0"},
           {"sibling": {"kind": "Operator", "name": "notify-team", "version": "2.0.0"}},
           {"kind": "notify", "channel": {"kind": "slack", "connection": "slack-main",
                                          "channel_id": "C123", "text": "drift"}},
           "operators/http.yaml"]})",
       "verifier: v.yaml\n"
       "runs_on: triggers/ready.yaml\n"
       "on_failure:\n"
       "- kind: Operator\n"
       "  name: page-oncall\n"
       "  version: 1.0.0\n"
       "- sibling:\n"
       "    kind: Operator\n"
       "    name: notify-team\n"
       "    version: 2.0.0\n"
       "- kind: notify\n"
       "  channel:\n"
       "    kind: slack\n"
       "    connection: slack-main\n"
       "    channel_id: C123\n"
       "    text: drift\n"
       "- operators/http.yaml\n"},
      {R"({"verifier": {"sibling": {"kind": "Verifier", "name": "tox", "version": "1.0.0"}},
           "runs_on": {"kind": "observations_ready"}})",
       "verifier:\n"
       "  sibling:\n"
       "    kind: Verifier\n"
       "    name: tox\n"
       "    version: 1.0.0\n"
       "runs_on:\n"
       "  kind: observations_ready\n"},
  });
}

TEST(ServiceRuntimeYaml, KeysInOrder) {
  expect_yaml_forms<service::ServiceRuntime>({
      // Nothing else set; an empty config map writes no key.
      {R"({"kind": "agent", "config": {}})", "kind: agent\n"},
      {R"({"policy": {"runtime_hooks": false}, "config": {"b": {"type": "bool", "value": false},
           "a": {"type": "number", "value": 1}}, "strict": true, "mode": "in_process",
           "framework": "fastapi", "kind": "api"})",
       "kind: api\n"
       "framework: fastapi\n"
       "mode: in_process\n"
       "strict: true\n"
       "config:\n"
       "  a:\n"
       "    type: number\n"
       "    value: 1.0\n"
       "  b:\n"
       "    type: bool\n"
       "    value: false\n"
       "policy:\n"
       "  runtime_hooks: false\n"},
      {R"({"kind": "mcp", "strict": false, "policy": {}})",
       "kind: mcp\n"
       "strict: false\n"
       "policy:\n"
       "  runtime_hooks: false\n"},
  });
}

TEST(ServicePiecesYaml, AdaptersAndCredentials) {
  expect_yaml_forms<service::FrameworkAdapterRef>({
      // The version is written even when empty.
      {R"({"name": "sklearn", "version": ""})", "name: sklearn\nversion: ''\n"},
      {R"({"name": "torch", "version": "2.1", "config": {"device": {"type": "str", "value": "cuda"}}})",
       "name: torch\n"
       "version: '2.1'\n"
       "config:\n"
       "  device:\n"
       "    type: str\n"
       "    value: cuda\n"},
  });
  expect_yaml_forms<service::ServiceComponent>({
      {R"({"alias": "answerer", "ref": "agents/answerer.yaml",
           "credential_refs": [{"provider": "openai", "name": "default"}, {"provider": "vault", "name": "null"}]})",
       "alias: answerer\n"
       "ref: agents/answerer.yaml\n"
       "credential_refs:\n"
       "- provider: openai\n"
       "  name: default\n"
       "- provider: vault\n"
       "  name: 'null'\n"},
  });
  expect_yaml_forms<service::ArtifactSpec>({
      {R"({"artifact_kind": "weights", "schema_ref": {"sibling": {"kind": "Data", "name": "schema", "version": "1.0.0"}},
           "framework_adapter": {"name": "onnx", "version": "1.16.0"}})",
       "artifact_kind: weights\n"
       "schema_ref:\n"
       "  sibling:\n"
       "    kind: Data\n"
       "    name: schema\n"
       "    version: 1.0.0\n"
       "framework_adapter:\n"
       "  name: onnx\n"
       "  version: 1.16.0\n"},
  });
}

TEST(NonSecretValueYaml, TypeThenValue) {
  expect_yaml_forms<NonSecretValue>({
      {R"({"value": 1, "type": "number"})", "type: number\nvalue: 1.0\n"},
      {R"({"type": "number", "value": -0.5})", "type: number\nvalue: -0.5\n"},
      {R"({"type": "number", "value": 1e100})", "type: number\nvalue: 1e100\n"},
      {R"({"type": "bool", "value": false})", "type: bool\nvalue: false\n"},
      {R"({"type": "str", "value": "yes"})", "type: str\nvalue: 'yes'\n"},
      {R"({"type": "str", "value": "1.0"})", "type: str\nvalue: '1.0'\n"},
      {R"({"type": "str", "value": "two\nlines"})", "type: str\nvalue: |-\n  two\n  lines\n"},
      {R"({"type": "list", "value": []})", "type: list\nvalue: []\n"},
      {R"({"type": "object", "value": {}})", "type: object\nvalue: {}\n"},
      {R"({"type": "list", "value": [{"type": "str", "value": "a"}, {"type": "list", "value": []}]})",
       "type: list\n"
       "value:\n"
       "- type: str\n"
       "  value: a\n"
       "- type: list\n"
       "  value: []\n"},
      // Object members in ascending byte order of their keys.
      {R"({"type": "object", "value": {"b": {"type": "bool", "value": true}, "B": {"type": "str", "value": "~"},
           "a": {"type": "object", "value": {}}}})",
       "type: object\n"
       "value:\n"
       "  B:\n"
       "    type: str\n"
       "    value: '~'\n"
       "  a:\n"
       "    type: object\n"
       "    value: {}\n"
       "  b:\n"
       "    type: bool\n"
       "    value: true\n"},
      // Byte order: a key beyond ASCII after every ASCII key.
      {R"({"type": "object", "value": {"é": {"type": "str", "value": "e"}, "z": {"type": "str", "value": "z"}}})",
       "type: object\n"
       "value:\n"
       "  z:\n"
       "    type: str\n"
       "    value: z\n"
       "  é:\n"
       "    type: str\n"
       "    value: e\n"},
  });
}

}  // namespace spec_ref_yaml_form_test
}  // namespace tolm::spec
