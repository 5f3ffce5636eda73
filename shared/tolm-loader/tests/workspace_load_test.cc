// A workspace with cards of every kind the loader can read, path references, a !file body
// and workspace defaults: it loads in submission order with the root last, and prepares
// the same submission every time.
#include <gtest/gtest.h>

#include "loader_test_support.h"
#include "tolm/loader/loader.h"

namespace tolm::loader {
namespace {

namespace fs = std::filesystem;
using namespace testing;

struct KindsWorkspace : TempTree {
  KindsWorkspace() {
    mkdir(".git");
    write("tolm.toml",
          "[defaults]\nspace = \"team\"\nlabels = { owner = \"ml\" }\n[kind.Source]\nlabels = { tier = \"raw\" }\n");
    write("prompts/system.txt", "You check things.\n");
    write("data/train.yaml",
          card_yaml("Data", "train-data",
                    R"({interface: {kind: Pandas, meta: {framework_version: "2.2.3"}}, )"
                    R"(schema: {columns: [{name: age, dtype: int64}]}, stats: {byte_count: 10, sha256: x}})"));
    write("models/churn.yaml",
          card_yaml("Model", "churn",
                    R"({interface: {kind: Sklearn, meta: {framework_version: "1.5.0"}}, task_type: Regression, )"
                    R"(signature: {inputs: [], outputs: []}, card_refs: [../data/train.yaml]})"));
    write("ops/trigger.yaml", card_yaml("Trigger", "nightly", R"({kind: schedule, cron: "0 3 * * *"})"));
    write("ops/page.yaml",
          card_yaml("Operator", "page-team",
                    "{kind: notify, channel: {kind: slack, connection: conn-a, channel_id: c1, text: hi}}"));
    write("ops/source.yaml", card_yaml("Source", "metrics-in", "{source: {kind: metrics, connection: {vendor: prometheus, endpoint: \"https://prom.example.com\"}}}"));
    write("checks/drift.yaml",
          card_yaml("Verifier", "age-drift",
                    "{implementation: {kind: drift, spec: {method: Psi, condition: {kind: Statistical}, "
                    "signal: {kind: Distribution, baseline_ref: ../data/train.yaml, features: [age]}, "
                    "profile: {kind: Psi, threshold: {kind: Fixed, value: 0.2}, "
                    "binning_strategy: {kind: Quantile, n_bins: 10}}}}}"));
    write("agents/helper.yaml",
          card_yaml("Agent", "helper",
                    "{prompt: {kind: Prompt, name: helper-prompt, version: 1.0.0}, execution_route: {kind: native}, "
                    "verified_by: [{verifier: ../checks/drift.yaml, runs_on: ../ops/trigger.yaml, "
                    "on_failure: [../ops/page.yaml]}]}"));
    write("tools.yaml",
          card_yaml("Mcp", "tools", "{server_name: tools, details: {inline: {type: str, value: !file prompts/system.txt}}}"));
    write("policy.yaml", card_yaml("Policy", "guard", "{}"));
    write("audit.yaml",
          card_yaml("Audit", "review", "{subject_refs: [models/churn.yaml], policy_refs: [policy.yaml], "
                                       "evidence_refs: [ops/source.yaml]}"));
    write("experiment.yaml", card_yaml("Experiment", "trial", "{target_refs: [models/churn.yaml]}"));
    write("artifact.yaml", card_yaml("Artifact", "weights", "{artifact_kind: model}"));
    write("service.yaml",
          card_yaml("Service", "app",
                    "{components: [{alias: helper, ref: agents/helper.yaml}, {alias: model, ref: models/churn.yaml}, "
                    "{alias: tools, ref: tools.yaml}]}"));
  }
};

TEST(WorkspaceLoad, EveryKindInSubmissionOrderWithTheRootLast) {
  KindsWorkspace w;
  auto first = load_cards(w.root());
  ASSERT_TRUE(first) << diagnostics_text(first.error(), w);
  std::vector<std::string> order;
  std::map<std::string, std::size_t> at;
  for (const auto& s : first->submissions) {
    at[s.submission.metadata.name] = order.size();
    order.push_back(s.submission.metadata.name);
  }
  ASSERT_EQ(order.size(), 13u);  // every kind but Prompt (no engine yet) and External (no body)
  EXPECT_EQ(order.back(), "app");
  for (auto [before, after] : std::initializer_list<std::pair<const char*, const char*>>{
           {"train-data", "churn"}, {"churn", "app"}, {"helper", "app"}, {"age-drift", "helper"},
           {"nightly", "helper"}, {"page-team", "helper"}, {"train-data", "age-drift"}, {"churn", "review"},
           {"guard", "review"}, {"metrics-in", "review"}, {"churn", "trial"}, {"tools", "app"}}) {
    EXPECT_LT(at.at(before), at.at(after)) << before << " before " << after;
  }
  const auto& tools = first->submissions[at["tools"]].submission;
  EXPECT_EQ(*tools.spec.get("details")->get("inline")->get("value"), codec::Value("You check things.\n"));
  EXPECT_EQ(tools.metadata.space, "team");
  EXPECT_EQ(tools.metadata.labels, (card::TextMap{{"owner", "ml"}}));
  EXPECT_EQ(first->submissions[at["metrics-in"]].submission.metadata.labels,
            (card::TextMap{{"owner", "ml"}, {"tier", "raw"}}));
  const codec::Value* refs = first->submissions[at["churn"]].submission.spec.get("card_refs");
  ASSERT_TRUE(refs);
  EXPECT_EQ(*codec::encode_json(*refs),
            R"([{"sibling":{"kind":"Data","name":"train-data","version":"1.0.0","space":"team"}}])");

  auto prepared = prepare_submission(std::move(*first));
  ASSERT_TRUE(prepared) << diagnostics_text(prepared.error(), w);
  for (int i = 0; i < 3; ++i) {
    auto again = load_cards(w.root());
    ASSERT_TRUE(again);
    auto p = prepare_submission(std::move(*again));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->submissions, prepared->submissions);
    EXPECT_EQ(p->artifacts, prepared->artifacts);
  }
}

TEST(WorkspaceLoad, GraphFailuresNameTheirFiles) {
  KindsWorkspace w;
  // A Verifier that no binding names is an unbound peer of the Service root.
  w.write("checks/spare.yaml",
          card_yaml("Verifier", "spare-check",
                    "{implementation: {kind: drift, spec: {method: Custom, condition: {kind: Statistical}, "
                    "signal: {kind: Metric, name: latency}, profile: {kind: Custom, metric_name: latency, "
                    "baseline_value: 1, alert_threshold: 2}}}}"));
  auto r = load_cards(w.root());
  ASSERT_FALSE(r);
  std::string text = diagnostics_text(r.error(), w);
  EXPECT_TRUE(text.starts_with(
      R"({"code":"TOLM_SPEC_400_UNBOUND_VERIFIER_PEER","status":400,"severity":"error","path":"/ws/checks/spare.yaml",)"
      R"("message":"[TOLM_SPEC_400_UNBOUND_VERIFIER_PEER] Service-root bundle team/Service/app@1.0.0 contains unbound )"
      R"(Verifier peer team/Verifier/spare-check@1.0.0",)"))
      << text;
  EXPECT_NE(text.find(R"("context":{"root":{"kind":"Service","name":"app","version":"1.0.0","space":"team"},)"
                      R"("peer":{"kind":"Verifier","name":"spare-check","version":"1.0.0","space":"team"},)"
                      R"("binding_owner_kinds":["Service","Agent"]}})"),
            std::string::npos)
      << text;
  fs::remove(w / "checks/spare.yaml");

  // A Service component may not be a peer-only card.
  w.write("service.yaml", card_yaml("Service", "app",
                                    "{components: [{alias: helper, ref: agents/helper.yaml}, "
                                    "{alias: feed, ref: ops/source.yaml}, {alias: model, ref: models/churn.yaml}, "
                                    "{alias: tools, ref: tools.yaml}]}"));
  r = load_cards(w.root());
  ASSERT_FALSE(r);
  text = diagnostics_text(r.error(), w);
  EXPECT_TRUE(text.starts_with(
      R"({"code":"TOLM_SPEC_400_INVALID_SERVICE_COMPONENT_KIND","status":400,"severity":"error","path":"/ws/service.yaml",)"))
      << text;
  EXPECT_NE(text.find(R"("alias":"feed","component_ref":{"kind":"Source","name":"metrics-in","version":"1.0.0","space":"team"},)"
                      R"("field":"spec.components[1].ref"})"),
            std::string::npos)
      << text;
}

TEST(WorkspaceLoad, DriftRulesAndBindingLocations) {
  KindsWorkspace w;
  w.write("checks/drift.yaml",
          card_yaml("Verifier", "age-drift",
                    "{implementation: {kind: drift, spec: {method: Custom, condition: {kind: Statistical}, "
                    "signal: {kind: Distribution, baseline_ref: ../data/train.yaml, features: [age]}}}}"));
  auto r = load_cards(w.root());
  ASSERT_FALSE(r);
  std::string text = diagnostics_text(r.error(), w);
  EXPECT_TRUE(text.starts_with(
      R"({"code":"TOLM_DRIFT_400_SIGNAL_METHOD_MISMATCH","status":400,"severity":"error","path":"/ws/checks/drift.yaml",)"
      R"("message":"[TOLM_DRIFT_400_SIGNAL_METHOD_MISMATCH] signal Distribution is not compatible with method Custom",)"))
      << text;
}

}  // namespace
}  // namespace tolm::loader
