#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph_test_support.h"
#include "tolm/graph/projection.h"
#include "tolm/graph/walk.h"

#include "tolm/card/data_spec.h"
#include "tolm/card/model_spec.h"
#include "tolm/ops/operator_spec.h"
#include "tolm/ops/trigger_spec.h"
#include "tolm/source/source_spec.h"
#include "tolm/agent/agent_spec.h"
#include "tolm/service/artifact_spec.h"
#include "tolm/service/experiment_spec.h"
#include "tolm/service/mcp_audit_spec.h"
#include "tolm/service/policy_spec.h"
#include "tolm/service/service_spec.h"
#include "tolm/verify/verifier_spec.h"

namespace tolm::graph {
namespace graph_walk_test {

using spec::CardKind;
using spec::CardRef;
using spec::Ref;
using spec::SiblingRef;
using testing::card;
namespace data = card::data;

// Every site as "<slot>:<form>:<text>", in walk order.
template <class Spec>
std::vector<std::string> sites(const Spec& spec) {
  std::vector<std::string> out;
  visit_spec_references(spec, [&](const SpecReferenceSite& site) {
    std::string s = site.slot == SlotKind::Plain ? "plain:" : "inline:";
    switch (site.form) {
      case RefForm::Card: s += "card:" + spec::card_ref_text(*site.card); break;
      case RefForm::Sibling: s += "sibling:" + spec::card_ref_text(*site.card); break;
      case RefForm::Inline: s += "inline"; break;
      case RefForm::Path: s += "path:" + *site.path; break;
    }
    out.push_back(s);
  });
  return out;
}

data::DataSplit split(std::string label, data::SplitStrategy strategy) {
  return data::DataSplit{std::move(label), std::move(strategy)};
}

TEST(DataSpecWalk, SitesInOrder) {
  CardRef a = card(CardKind::Data, "aaa");
  CardRef b = card(CardKind::Data, "bbb");
  CardRef m = card(CardKind::Data, "manifest");
  data::DataSpec spec;
  spec.card_refs = {Ref(a), Ref(SiblingRef{b}), Ref(std::string("data/other.yaml")), Ref(a)};
  spec.splits = {
      {"test", split("test", Ref(SiblingRef{b}))},
      {"col", split("col", data::ColumnRule{"x", data::ColOp::Eq, data::ColValue(std::int64_t{1})})},
      {"range", split("range", data::IndexRange{0, 10})},
      {"rows", split("rows", std::vector<std::int64_t>{1, 2})},
      {"train", split("train", Ref(a))},
  };
  spec.interface = data::TextMeta{"utf-8", Ref(m)};
  EXPECT_EQ(sites(spec), (std::vector<std::string>{
                             "plain:card:team/Data/aaa@1.0.0",
                             "plain:sibling:team/Data/bbb@1.0.0",
                             "plain:path:data/other.yaml",
                             "plain:card:team/Data/aaa@1.0.0",
                             "plain:sibling:team/Data/bbb@1.0.0",  // split "test"
                             "plain:card:team/Data/aaa@1.0.0",     // split "train"
                             "plain:card:team/Data/manifest@1.0.0",
                         }));
  EXPECT_EQ(collect_spec_card_refs(spec), (std::vector<CardRef>{a, b, a, b, a, m}));
  EXPECT_EQ(collect_spec_sibling_refs(spec), (std::vector<CardRef>{b, b}));
  EXPECT_EQ(collect_spec_path_refs(spec), std::vector<std::string>{"data/other.yaml"});
}

TEST(DataSpecWalk, InterfaceManifests) {
  CardRef m = card(CardKind::Artifact, "manifest");
  struct Row {
    data::DataInterface interface;
    std::vector<CardRef> refs;
  };
  const std::vector<Row> rows = {
      {data::TextMeta{"utf-8", std::nullopt}, {}},
      {data::ImageMeta{data::ImageFormat::Png, Ref(m), data::ColorMode::Rgb}, {m}},
      {data::ImageMeta{}, {}},
      {data::PandasMeta{}, {}},
  };
  for (const auto& row : rows) {
    data::DataSpec spec;
    spec.interface = row.interface;
    EXPECT_EQ(collect_spec_card_refs(spec), row.refs) << row.interface.index();
  }
}

TEST(ModelSpecWalk, CardRefsOnly) {
  card::model::ModelSpec spec;
  EXPECT_TRUE(sites(spec).empty());
  CardRef d = card(CardKind::Data, "train");
  spec.card_refs = {Ref(SiblingRef{d}), Ref(std::string("x.yaml")), Ref(d)};
  EXPECT_EQ(sites(spec), (std::vector<std::string>{"plain:sibling:team/Data/train@1.0.0",
                                                   "plain:path:x.yaml",
                                                   "plain:card:team/Data/train@1.0.0"}));
}

const std::string kPath = "cards/x.yaml";

// A binding with every slot filled: verifier card, runs_on sibling, on_failure card, inline
// operator and path.
verify::VerificationBinding full_binding(const CardRef& verifier, const CardRef& trigger,
                                         const CardRef& op) {
  verify::VerificationBinding b;
  b.verifier = Ref(verifier);
  b.runs_on = spec::InlineableRef<ops::TriggerSpec>(SiblingRef{trigger});
  b.on_failure = {spec::InlineableRef<ops::OperatorSpec>(op),
                  spec::InlineableRef<ops::OperatorSpec>(ops::OperatorSpec{}),
                  spec::InlineableRef<ops::OperatorSpec>(kPath)};
  return b;
}

const std::vector<std::string> kFullBindingSites = {
    "plain:card:team/Verifier/check@1.0.0",
    "inline:sibling:team/Trigger/nightly@1.0.0",
    "inline:card:team/Operator/page@1.0.0",
    "inline:inline",
    "inline:path:cards/x.yaml",
};

TEST(AgentSpecWalk, PromptThenBindings) {
  CardRef prompt = card(CardKind::Prompt, "prompt");
  CardRef verifier = card(CardKind::Verifier, "check");
  CardRef trigger = card(CardKind::Trigger, "nightly");
  CardRef op = card(CardKind::Operator, "page");
  agent::AgentSpec spec;
  spec.prompt = spec::InlineableRef<prompt::Prompt>(SiblingRef{prompt});
  spec.verified_by = {full_binding(verifier, trigger, op),
                      verify::VerificationBinding{Ref(kPath), std::nullopt, {}}};
  std::vector<std::string> expected = {"inline:sibling:team/Prompt/prompt@1.0.0"};
  expected.insert(expected.end(), kFullBindingSites.begin(), kFullBindingSites.end());
  expected.push_back("plain:path:cards/x.yaml");
  EXPECT_EQ(sites(spec), expected);

  // A path prompt and a sibling verifier.
  agent::AgentSpec other;
  other.prompt = spec::InlineableRef<prompt::Prompt>(kPath);
  other.verified_by = {verify::VerificationBinding{Ref(SiblingRef{verifier}), std::nullopt, {}}};
  EXPECT_EQ(collect_spec_path_refs(other), std::vector<std::string>{kPath});
  EXPECT_EQ(collect_spec_sibling_refs(other), std::vector<CardRef>{verifier});
  EXPECT_EQ(collect_spec_card_refs(other), std::vector<CardRef>{verifier});
}

verify::LlmJudgeTask judge_task(std::string id, spec::InlineableRef<agent::AgentSpec> judge) {
  verify::LlmJudgeTask task;
  task.id = verify::TaskId{std::move(id)};
  task.judge_ref = std::move(judge);
  return task;
}

TEST(VerifierSpecWalk, Implementations) {
  CardRef baseline = card(CardKind::Data, "baseline");
  CardRef dataset = card(CardKind::Data, "golden");
  CardRef judge_a = card(CardKind::Agent, "judge-a");
  CardRef judge_b = card(CardKind::Agent, "judge-b");
  CardRef prompt = card(CardKind::Prompt, "judge-prompt");
  CardRef verifier = card(CardKind::Verifier, "check");

  verify::DriftSpec distribution;
  verify::DistributionSignal signal;
  signal.baseline_ref = Ref(SiblingRef{baseline});
  distribution.signal = signal;
  verify::DriftSpec metric;
  metric.signal = verify::MetricSignal{"latency"};

  agent::AgentSpec inline_judge;
  inline_judge.prompt = spec::InlineableRef<prompt::Prompt>(prompt);
  inline_judge.verified_by = {verify::VerificationBinding{Ref(verifier), std::nullopt, {}}};

  verify::EvalSpec eval;
  eval.dataset = Ref(dataset);
  // Inserted b before a; visited a before b. The assertion task has no site.
  eval.tasks.emplace("b", verify::EvalTask(judge_task("b", spec::InlineableRef<agent::AgentSpec>(judge_b))));
  eval.tasks.emplace("a", verify::EvalTask(judge_task("a", spec::InlineableRef<agent::AgentSpec>(judge_a))));
  eval.tasks.emplace("c", verify::EvalTask(verify::AssertionTask{}));
  eval.tasks.emplace("d", verify::EvalTask(judge_task("d", spec::InlineableRef<agent::AgentSpec>(inline_judge))));

  struct Row {
    const char* name;
    verify::VerifierImplementation impl;
    std::vector<std::string> sites;
  };
  const std::vector<Row> rows = {
      {"drift distribution", distribution, {"plain:sibling:team/Data/baseline@1.0.0"}},
      {"drift metric", metric, {}},
      {"eval",
       eval,
       {"plain:card:team/Data/golden@1.0.0", "inline:card:team/Agent/judge-a@1.0.0",
        "inline:card:team/Agent/judge-b@1.0.0", "inline:inline",
        "inline:card:team/Prompt/judge-prompt@1.0.0", "plain:card:team/Verifier/check@1.0.0"}},
      {"eval without dataset or tasks", verify::EvalSpec{}, {}},
      {"single judge task, inline",
       verify::VerifierTask(judge_task("t", spec::InlineableRef<agent::AgentSpec>(inline_judge))),
       {"inline:inline", "inline:card:team/Prompt/judge-prompt@1.0.0",
        "plain:card:team/Verifier/check@1.0.0"}},
      {"single assertion task", verify::VerifierTask(verify::AssertionTask{}), {}},
  };
  for (const auto& row : rows) {
    verify::VerifierSpec spec;
    spec.implementation = row.impl;
    EXPECT_EQ(sites(spec), row.sites) << row.name;
  }
}

service::ServiceComponent component(std::string alias, Ref ref,
                                    std::vector<verify::VerificationBinding> bindings = {}) {
  service::ServiceComponent c;
  c.alias = std::move(alias);
  c.ref = std::move(ref);
  c.verified_by = std::move(bindings);
  return c;
}

TEST(ServiceSpecWalk, ComponentsThenOwnBindings) {
  CardRef agent = card(CardKind::Agent, "agent");
  CardRef verifier = card(CardKind::Verifier, "check");
  CardRef trigger = card(CardKind::Trigger, "nightly");
  CardRef op = card(CardKind::Operator, "page");
  CardRef own = card(CardKind::Verifier, "own");
  service::ServiceSpec spec;
  spec.components = {component("api", Ref(agent), {full_binding(verifier, trigger, op)}),
                     component("files", Ref(kPath))};
  spec.verified_by = {verify::VerificationBinding{Ref(SiblingRef{own}), std::nullopt, {}}};
  std::vector<std::string> expected = {"plain:card:team/Agent/agent@1.0.0"};
  expected.insert(expected.end(), kFullBindingSites.begin(), kFullBindingSites.end());
  expected.push_back("plain:path:cards/x.yaml");
  expected.push_back("plain:sibling:team/Verifier/own@1.0.0");
  EXPECT_EQ(sites(spec), expected);
}

TEST(SpecWalks, ListBodies) {
  CardRef a = card(CardKind::Model, "aaa");
  CardRef b = card(CardKind::Policy, "bbb");
  CardRef c = card(CardKind::Data, "ccc");

  service::ExperimentSpec experiment;
  experiment.card_refs = {Ref(a)};
  experiment.target_refs = {Ref(SiblingRef{b}), Ref(kPath)};
  EXPECT_EQ(sites(experiment), (std::vector<std::string>{"plain:sibling:team/Policy/bbb@1.0.0",
                                                         "plain:path:cards/x.yaml",
                                                         "plain:card:team/Model/aaa@1.0.0"}));
  service::McpSpec mcp;
  mcp.tool_refs = {Ref(a), Ref(a)};
  EXPECT_EQ(collect_spec_card_refs(mcp), (std::vector<CardRef>{a, a}));

  service::AuditSpec audit;
  audit.evidence_refs = {Ref(c)};
  audit.policy_refs = {Ref(b)};
  audit.subject_refs = {Ref(a)};
  EXPECT_EQ(collect_spec_card_refs(audit), (std::vector<CardRef>{a, b, c}));

  service::ArtifactSpec artifact;
  EXPECT_TRUE(sites(artifact).empty());
  artifact.schema_ref = Ref(SiblingRef{c});
  EXPECT_EQ(collect_spec_sibling_refs(artifact), std::vector<CardRef>{c});
}

TEST(SpecWalks, BodiesWithoutReferences) {
  EXPECT_TRUE(sites(service::PolicySpec{}).empty());
  EXPECT_TRUE(sites(ops::TriggerSpec{}).empty());
  EXPECT_TRUE(sites(ops::OperatorSpec{}).empty());
  EXPECT_TRUE(sites(source::SourceSpec{}).empty());
  EXPECT_TRUE(collect_spec_card_refs(source::SourceSpec{}).empty());
  EXPECT_EQ(project_relationships(ops::TriggerSpec{}), card::Relationships{});
}

TEST(ProjectRelationships, SpecWithoutReferences) {
  EXPECT_EQ(project_relationships(card::model::ModelSpec{}), card::Relationships{});
}

TEST(ProjectRelationships, SortedByTextDuplicatesDropped) {
  CardRef data_b = card(CardKind::Data, "bbb", "alpha");
  CardRef model_a = card(CardKind::Model, "aaa", "alpha");
  CardRef data_z = card(CardKind::Data, "zzz", "beta");
  CardRef no_space = card(CardKind::Agent, "agent", std::nullopt);
  CardRef uid_a = card(CardKind::Data, "bbb", "alpha", "1.0.0", testing::kUidA);
  card::model::ModelSpec spec;
  spec.card_refs = {Ref(data_z), Ref(model_a), Ref(SiblingRef{data_b}), Ref(data_b), Ref(uid_a),
                    Ref(no_space), Ref(data_b)};
  card::Relationships r = project_relationships(spec);
  EXPECT_EQ(r.outbound, (std::vector<std::string>{
                            "<missing-space>/Agent/agent@1.0.0",
                            "alpha/Data/bbb@1.0.0",
                            "alpha/Data/bbb@1.0.0#" + testing::kUidA,
                            "alpha/Model/aaa@1.0.0",
                            "beta/Data/zzz@1.0.0",
                        }));
  EXPECT_EQ(r.outbound_refs, (std::vector<card::CardRelationship>{
                                 {no_space, std::nullopt},
                                 {data_b, std::nullopt},
                                 {uid_a, std::nullopt},
                                 {model_a, std::nullopt},
                                 {data_z, std::nullopt},
                             }));
  EXPECT_TRUE(r.inbound.empty());
  EXPECT_TRUE(r.inbound_refs.empty());
}

TEST(ProjectRelationships, ServiceComponentAliases) {
  CardRef agent = card(CardKind::Agent, "agent");
  CardRef agent_uid = card(CardKind::Agent, "agent", "team", "1.0.0", testing::kUidA);
  CardRef prompt = card(CardKind::Prompt, "prompt");
  CardRef verifier = card(CardKind::Verifier, "check");
  service::ServiceSpec spec;
  // Two components share the agent (one by sibling form); the agent is also a binding's
  // verifier elsewhere; a path component and a component naming another uid.
  spec.components = {
      component("api", Ref(agent)),
      component("files", Ref(kPath)),
      component("mcp", Ref(SiblingRef{agent})),
      component("pinned", Ref(agent_uid),
                {verify::VerificationBinding{Ref(verifier), std::nullopt, {}}}),
  };
  spec.verified_by = {verify::VerificationBinding{Ref(agent), std::nullopt, {}},
                      verify::VerificationBinding{Ref(prompt), std::nullopt, {}}};
  card::Relationships r = project_relationships(spec);
  EXPECT_EQ(r.outbound, (std::vector<std::string>{
                            "team/Agent/agent@1.0.0",
                            "team/Agent/agent@1.0.0#" + testing::kUidA,
                            "team/Prompt/prompt@1.0.0",
                            "team/Verifier/check@1.0.0",
                        }));
  EXPECT_EQ(r.outbound_refs, (std::vector<card::CardRelationship>{
                                 {agent, "api"},
                                 {agent, "mcp"},
                                 {agent_uid, "pinned"},
                                 {prompt, std::nullopt},
                                 {verifier, std::nullopt},
                             }));
}

TEST(ProjectReferences, ComponentAliases) {
  CardRef agent = card(CardKind::Agent, "agent");
  CardRef prompt = card(CardKind::Prompt, "prompt");
  const std::string api = "api", mcp = "mcp";
  // Two components point at the agent; the agent is also referenced elsewhere.
  card::Relationships r = project_references({agent, prompt, agent, agent},
                                             {{&agent, &api}, {&agent, &mcp}});
  EXPECT_EQ(r.outbound, (std::vector<std::string>{"team/Agent/agent@1.0.0",
                                                  "team/Prompt/prompt@1.0.0"}));
  EXPECT_EQ(r.outbound_refs, (std::vector<card::CardRelationship>{
                                 {agent, "api"}, {agent, "mcp"}, {prompt, std::nullopt}}));
}

}  // namespace graph_walk_test
}  // namespace tolm::graph
