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

namespace tolm::graph {
namespace {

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

TEST(SpecWalks, BodiesWithoutReferences) {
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

}  // namespace
}  // namespace tolm::graph
