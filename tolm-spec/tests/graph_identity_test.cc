#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tolm/graph/error.h"
#include "tolm/spec/card_identity.h"

namespace tolm::graph {
namespace graph_identity_test {

using spec::CardIdentity;
using spec::CardKind;
using spec::CardRef;
using spec::compare_identity;
using spec::identity_of;
using spec::same_identity;

CardRef ref(CardKind kind, std::optional<std::string> space, std::string name, std::string version,
            std::optional<std::string> uid = std::nullopt) {
  return CardRef{kind, std::move(name), std::move(version), std::move(space), std::move(uid)};
}

const std::string kUid = "0190a6e4-7b1c-7cde-8f00-000000000001";
const std::string kUid2 = "0190a6e4-7b1c-7cde-8f00-000000000002";

TEST(CardIdentity, DropsTheUid) {
  CardRef a = ref(CardKind::Agent, "team", "agent", "1.0.0", kUid);
  CardRef b = ref(CardKind::Agent, "team", "agent", "1.0.0", kUid2);
  CardRef c = ref(CardKind::Agent, "team", "agent", "1.0.0");
  EXPECT_EQ(identity_of(a), identity_of(b));
  EXPECT_EQ(identity_of(a), identity_of(c));
  EXPECT_TRUE(same_identity(a, b));
  EXPECT_EQ(compare_identity(a, c), std::strong_ordering::equal);
  EXPECT_EQ(identity_of(a), (CardIdentity{CardKind::Agent, "team", "agent", "1.0.0"}));
  // An absent space equals only an absent space.
  EXPECT_FALSE(same_identity(a, ref(CardKind::Agent, std::nullopt, "agent", "1.0.0")));
}

// Each row: the first reference sorts strictly before the second.
struct Less {
  CardRef lo, hi;
  const char* why;
};

TEST(CardIdentity, TotalOrder) {
  const std::vector<Less> rows = {
      {ref(CardKind::Data, "zzz", "zzz", "9.9.9"), ref(CardKind::Model, "aaa", "aaa", "0.0.0"),
       "Data before Model whatever the texts"},
      {ref(CardKind::Source, "aaa", "aaa", "1.0.0"), ref(CardKind::External, "aaa", "aaa", "1.0.0"),
       "Source before External"},
      {ref(CardKind::Prompt, "aaa", "a", "1.0.0"), ref(CardKind::Agent, "aaa", "a", "1.0.0"),
       "declaration order, not alphabetical"},
      {ref(CardKind::Agent, std::nullopt, "zzz", "9.0.0"), ref(CardKind::Agent, "aaa", "aaa", "0.0.0"),
       "absent space first, whatever the names"},
      {ref(CardKind::Agent, "team", "n", "1.0.0"), ref(CardKind::Agent, "team-a", "a", "1.0.0"),
       "proper prefix of space first"},
      {ref(CardKind::Agent, "aaa", "zzz", "1.0.0"), ref(CardKind::Agent, "bbb", "aaa", "1.0.0"),
       "space before name"},
      {ref(CardKind::Agent, "aaa", "abc", "9.0.0"), ref(CardKind::Agent, "aaa", "abd", "1.0.0"),
       "name before version"},
      {ref(CardKind::Agent, "aaa", "abc", "1.10.0"), ref(CardKind::Agent, "aaa", "abc", "1.9.0"),
       "versions compare as text"},
      {ref(CardKind::Agent, "aaa", "abc", "10.0.0"), ref(CardKind::Agent, "aaa", "abc", "2.0.0"),
       "2.0.0 sorts after 10.0.0"},
      {ref(CardKind::Agent, "aaa", "abc", "1.0.0"), ref(CardKind::Agent, "aaa", "abc", "1.0.0-rc.1"),
       "release before its pre-release as text"},
      {ref(CardKind::Agent, "aaa", "abc", "1.0.0-\x7f"), ref(CardKind::Agent, "aaa", "abc", "1.0.0-\xc3"),
       "bytes compare unsigned"},
  };
  for (const auto& row : rows) {
    EXPECT_LT(identity_of(row.lo), identity_of(row.hi)) << row.why;
    EXPECT_GT(identity_of(row.hi), identity_of(row.lo)) << row.why;
    EXPECT_EQ(compare_identity(row.lo, row.hi), std::strong_ordering::less) << row.why;
    EXPECT_EQ(compare_identity(row.hi, row.lo), std::strong_ordering::greater) << row.why;
  }
}

TEST(CardIdentity, KindIndexDecides) {
  for (std::size_t i = 0; i + 1 < spec::kCardKindCount; ++i) {
    CardRef lo = ref(static_cast<CardKind>(i), "zzz", "zzz", "9.9.9");
    CardRef hi = ref(static_cast<CardKind>(i + 1), std::nullopt, "aaa", "0.0.0");
    EXPECT_LT(identity_of(lo), identity_of(hi)) << i;
  }
}

TEST(GraphError, Texts) {
  CardRef agent = ref(CardKind::Agent, "default", "agent", "0.1.0");
  CardRef verifier = ref(CardKind::Verifier, std::nullopt, "check", "1.0.0", kUid);
  CardRef service = ref(CardKind::Service, "default", "svc", "1.0.0");
  const std::string agent_entry =
      R"(CardRef { kind: Agent, name: CardName("agent"), version: VersionBlock("0.1.0"), )"
      R"(space: Some(SpaceName("default")), uid: None })";
  const std::string verifier_entry =
      R"(CardRef { kind: Verifier, name: CardName("check"), version: VersionBlock("1.0.0"), )"
      R"(space: None, uid: Some(CardUid(")" + kUid + R"(")) })";
  struct Row {
    GraphError error;
    std::string text;
  };
  const std::vector<Row> rows = {
      {DependencyCycle{{agent, verifier}},
       "dependency cycle among submissions: [" + agent_entry + ", " + verifier_entry + "]"},
      {MultipleRoots{{}}, "multiple roots detected: []"},
      {MultipleRoots{{agent}}, "multiple roots detected: [" + agent_entry + "]"},
      {EmptySubmissionSet{}, "empty submission set"},
      {MissingSpace{}, "submission metadata.space is required for graph operations"},
      {DuplicateIdentity{{agent, agent}},
       "duplicate submission identity: [" + agent_entry + ", " + agent_entry + "]"},
      {PeerOnlyComponent{"checks", "spec.components[0].ref", service, verifier},
       "Service default/Service/svc@1.0.0 component checks cannot reference peer-only card "
       "<missing-space>/Verifier/check@1.0.0#" +
           kUid + " at spec.components[0].ref"},
      {UnboundVerifierPeer{service, verifier},
       "Service-root bundle default/Service/svc@1.0.0 contains unbound Verifier peer "
       "<missing-space>/Verifier/check@1.0.0#" +
           kUid},
      {InvalidSpec{"spec decode failed for kind Data: boom"},
       "invalid submission spec: spec decode failed for kind Data: boom"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.error.text(), row.text);
    EXPECT_EQ(fmt::format("{}", row.error), row.text);
  }
}

TEST(GraphError, VariantIndexIsFixed) {
  EXPECT_EQ(GraphError(DependencyCycle{}).index(), 0u);
  EXPECT_EQ(GraphError(MultipleRoots{}).index(), 1u);
  EXPECT_EQ(GraphError(EmptySubmissionSet{}).index(), 2u);
  EXPECT_EQ(GraphError(MissingSpace{}).index(), 3u);
  EXPECT_EQ(GraphError(DuplicateIdentity{}).index(), 4u);
  EXPECT_EQ(GraphError(PeerOnlyComponent{}).index(), 5u);
  EXPECT_EQ(GraphError(UnboundVerifierPeer{}).index(), 6u);
  EXPECT_EQ(GraphError(InvalidSpec{}).index(), 7u);
}

}  // namespace graph_identity_test
}  // namespace tolm::graph
