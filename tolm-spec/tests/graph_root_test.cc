#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph_test_support.h"
#include "tolm/graph/order.h"
#include "tolm/graph/root.h"

namespace tolm::graph {
namespace {

using spec::CardKind;
using spec::CardRef;
using testing::card;
using testing::edge;

struct RootCase {
  const char* name;
  SubmissionGraph graph;
  std::expected<CardRef, GraphError> root;
};

TEST(FindGraphRoot, Cases) {
  CardRef s = card(CardKind::Service, "svc");
  CardRef s2 = card(CardKind::Service, "api");
  CardRef a = card(CardKind::Agent, "agent");
  CardRef a2 = card(CardKind::Agent, "agent", "alpha");
  CardRef a3 = card(CardKind::Agent, "agent", std::nullopt, "2.0.0");
  CardRef p = card(CardKind::Prompt, "prompt");
  CardRef v = card(CardKind::Verifier, "check");
  CardRef d = card(CardKind::Data, "zzz");
  CardRef a_uid = card(CardKind::Agent, "agent", "team", "1.0.0", testing::kUidA);
  CardRef p_uid = card(CardKind::Prompt, "prompt", "team", "1.0.0", testing::kUidB);
  const std::vector<RootCase> cases = {
      {"empty list", {{}, {}}, std::unexpected(GraphError(EmptySubmissionSet{}))},
      {"one card", {{a}, {}}, a},
      {"one unreferenced card", {{p, a}, {edge(a, p)}}, a},
      {"root keeps its uid", {{p, a_uid}, {edge(a_uid, p)}}, a_uid},
      {"two agents", {{a, a2, a3}, {}},
       std::unexpected(GraphError(MultipleRoots{{a3, a2, a}}))},
      {"service with an unbound verifier peer",
       {{p, a, v, s}, {edge(a, p), edge(s, a)}},
       s},
      {"two services and a data card",
       {{s, s2, d}, {}},
       std::unexpected(GraphError(MultipleRoots{{d, s2, s}}))},
      {"nothing unreferenced",
       {{a, p}, {edge(a, p), edge(p, a)}},
       std::unexpected(GraphError(MultipleRoots{{}}))},
      {"edge dependency differs only in its uid",
       {{p_uid, a}, {edge(a, card(CardKind::Prompt, "prompt"))}},
       a},
      {"edges to outside cards reference nothing inside",
       {{a}, {edge(card(CardKind::Service, "outer"), card(CardKind::Agent, "other"))}},
       a},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_graph_root(c.graph), c.root) << c.name;
  }
}

TEST(FindGraphRoot, NoUnreferencedCardReadsEmptyList) {
  CardRef a = card(CardKind::Agent, "agent");
  auto root = find_graph_root({{a}, {edge(a, a)}});
  ASSERT_FALSE(root);
  EXPECT_EQ(root.error().text(), "multiple roots detected: []");
}

TEST(PlaceRootLast, MovesTheRootAndKeepsTheRest) {
  CardRef s = card(CardKind::Service, "svc");
  CardRef a = card(CardKind::Agent, "agent");
  CardRef p = card(CardKind::Prompt, "prompt");
  CardRef v = card(CardKind::Verifier, "check");
  CardRef d = card(CardKind::Data, "data");
  CardRef policy = card(CardKind::Policy, "policy");
  const std::vector<SubmissionEdge> edges = {edge(s, a), edge(a, p), edge(a, d)};
  auto ordered = order_submissions({s, a, policy, p, v, d}, edges);
  ASSERT_TRUE(ordered);
  // Identity order puts the unreferenced Policy after the Service.
  ASSERT_EQ(ordered->ordered, (std::vector<CardRef>{d, p, a, v, s, policy}));
  auto placed = place_root_last(*ordered);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->ordered, (std::vector<CardRef>{d, p, a, v, policy, s}));
  EXPECT_EQ(placed->edges, edges);
}

TEST(PlaceRootLast, SingleCardStays) {
  CardRef a = card(CardKind::Agent, "agent");
  auto placed = place_root_last({{a}, {}});
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->ordered, std::vector<CardRef>{a});
}

TEST(PlaceRootLast, PassesRootErrorsOn) {
  CardRef a = card(CardKind::Agent, "agent");
  CardRef b = card(CardKind::Agent, "bbb");
  EXPECT_EQ(place_root_last({{}, {}}), std::unexpected(GraphError(EmptySubmissionSet{})));
  EXPECT_EQ(place_root_last({{b, a}, {}}), std::unexpected(GraphError(MultipleRoots{{a, b}})));
}

}  // namespace
}  // namespace tolm::graph
