#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graph_test_support.h"
#include "tolm/spec/card_identity.h"
#include "tolm/graph/order.h"

namespace tolm::graph {
namespace {

using spec::CardKind;
using spec::CardRef;
using testing::card;
using testing::edge;

std::vector<CardRef> ordered_or_fail(const std::vector<CardRef>& cards,
                                     const std::vector<SubmissionEdge>& edges) {
  auto graph = order_submissions(cards, edges);
  EXPECT_TRUE(graph.has_value()) << (graph ? "" : graph.error().text());
  return graph ? graph->ordered : std::vector<CardRef>{};
}

TEST(OrderSubmissions, EmptySetFails) {
  auto graph = order_submissions({}, {});
  ASSERT_FALSE(graph);
  EXPECT_EQ(graph.error(), GraphError(EmptySubmissionSet{}));
}

TEST(OrderSubmissions, OneCard) {
  CardRef a = card(CardKind::Agent, "agent");
  EXPECT_EQ(ordered_or_fail({a}, {}), std::vector<CardRef>{a});
}

TEST(OrderSubmissions, SmallestReadyIdentityFirst) {
  // Agent A depends on Prompt P; Data D is free. Ready: P, D; D goes first.
  CardRef a = card(CardKind::Agent, "aaa");
  CardRef p = card(CardKind::Prompt, "ppp");
  CardRef d = card(CardKind::Data, "ddd");
  EXPECT_EQ(ordered_or_fail({a, p, d}, {edge(a, p)}), (std::vector<CardRef>{d, p, a}));
}

TEST(OrderSubmissions, IndependentCardsInIdentityOrder) {
  const std::vector<CardRef> expected = {
      card(CardKind::Data, "zzz", std::nullopt),
      card(CardKind::Data, "aaa", "alpha", "2.0.0"),
      card(CardKind::Data, "aaa", "alpha", "2.0.0-rc.1"),
      card(CardKind::Data, "aaa", "beta"),
      card(CardKind::Model, "aaa", std::nullopt, "10.0.0"),
      card(CardKind::Model, "aaa", std::nullopt, "9.0.0"),
      card(CardKind::Agent, "aaa"),
      card(CardKind::Service, "aaa"),
      card(CardKind::External, "aaa"),
  };
  std::vector<CardRef> input = expected;
  std::reverse(input.begin(), input.end());
  std::rotate(input.begin(), input.begin() + 4, input.end());
  EXPECT_EQ(ordered_or_fail(input, {}), expected);
}

TEST(OrderSubmissions, SameResultForEverySubmissionOrder) {
  // Service -> Agent -> Prompt, Service -> Verifier, Agent -> Model.
  CardRef s = card(CardKind::Service, "svc");
  CardRef a = card(CardKind::Agent, "agent");
  CardRef p = card(CardKind::Prompt, "prompt");
  CardRef v = card(CardKind::Verifier, "check");
  CardRef m = card(CardKind::Model, "model");
  const std::vector<SubmissionEdge> edges = {edge(s, a), edge(a, p), edge(s, v), edge(a, m)};
  const std::vector<CardRef> expected = {m, p, a, v, s};
  std::vector<CardRef> cards = {a, m, p, s, v};
  std::sort(cards.begin(), cards.end());
  do {
    EXPECT_EQ(ordered_or_fail(cards, edges), expected);
  } while (std::next_permutation(cards.begin(), cards.end()));
}

TEST(OrderSubmissions, EdgesAreCopiedWholeIncludingIgnoredOnes) {
  CardRef a = card(CardKind::Agent, "agent");
  CardRef p = card(CardKind::Prompt, "prompt");
  CardRef outside = card(CardKind::Model, "registered");
  const std::vector<SubmissionEdge> edges = {edge(a, outside), edge(a, p), edge(outside, a),
                                             edge(a, p)};
  auto graph = order_submissions({a, p}, edges);
  ASSERT_TRUE(graph);
  EXPECT_EQ(graph->ordered, (std::vector<CardRef>{p, a}));
  EXPECT_EQ(graph->edges, edges);  // a repeated edge is released twice: still ordered
}

TEST(OrderSubmissions, UidsPlayNoPartInMatching) {
  CardRef a = card(CardKind::Agent, "agent", "team", "1.0.0", testing::kUidA);
  CardRef p = card(CardKind::Prompt, "prompt", "team", "1.0.0", testing::kUidA);
  CardRef p_other_uid = card(CardKind::Prompt, "prompt", "team", "1.0.0", testing::kUidB);
  CardRef a_no_uid = card(CardKind::Agent, "agent");
  // The edge names both ends by other uids; the result keeps the cards as submitted.
  EXPECT_EQ(ordered_or_fail({a, p}, {edge(a_no_uid, p_other_uid)}), (std::vector<CardRef>{p, a}));
}

struct CycleCase {
  const char* name;
  std::vector<CardRef> cards;
  std::vector<SubmissionEdge> edges;
  std::vector<CardRef> participants;
};

TEST(OrderSubmissions, CyclesListEveryUnplacedCardInIdentityOrder) {
  CardRef s = card(CardKind::Service, "svc");
  CardRef a = card(CardKind::Agent, "agent");
  CardRef p = card(CardKind::Prompt, "prompt");
  CardRef d = card(CardKind::Data, "data");
  CardRef m = card(CardKind::Model, "model");
  const std::vector<CycleCase> cases = {
      {"service and agent, service first", {s, a}, {edge(s, a), edge(a, s)}, {a, s}},
      {"service and agent, agent first", {a, s}, {edge(a, s), edge(s, a)}, {a, s}},
      {"self reference and its dependents; unrelated cards placed",
       {s, a, p, d},
       {edge(s, a), edge(a, a), edge(p, d)},
       {a, s}},
      {"dependents of a cycle, but not its dependencies",
       {m, a, p, s},
       {edge(a, p), edge(p, a), edge(s, a), edge(a, m)},
       {p, a, s}},
  };
  for (const auto& c : cases) {
    auto graph = order_submissions(c.cards, c.edges);
    ASSERT_FALSE(graph) << c.name;
    EXPECT_EQ(graph.error(), GraphError(DependencyCycle{c.participants})) << c.name;
  }
}

TEST(OrderSubmissions, CycleReportKeepsSubmittedUids) {
  CardRef a = card(CardKind::Agent, "agent", "team", "1.0.0", testing::kUidA);
  auto graph = order_submissions({a}, {edge(card(CardKind::Agent, "agent"), a)});
  ASSERT_FALSE(graph);
  EXPECT_EQ(graph.error(), GraphError(DependencyCycle{{a}}));
}

TEST(OrderSubmissions, RepeatedIdentityIndexesTheLastSubmission) {
  // Input that skipped the graph builder: the edge's dependency resolves to the later
  // twin, and the earlier twin is free from the start.
  CardRef x1 = card(CardKind::Data, "ddd", "team", "1.0.0", testing::kUidA);
  CardRef y = card(CardKind::Agent, "aaa");
  CardRef x2 = card(CardKind::Data, "ddd", "team", "1.0.0", testing::kUidB);
  EXPECT_EQ(ordered_or_fail({x1, y, x2}, {edge(y, x1)}), (std::vector<CardRef>{x1, x2, y}));
}

TEST(OrderSubmissions, LongChainIsOrderedWithoutRecursion) {
  // Card i depends on card i+1; the deepest dependency comes first.
  constexpr int kCount = 50000;
  std::vector<CardRef> cards;
  std::vector<SubmissionEdge> edges;
  for (int i = 0; i < kCount; ++i) cards.push_back(card(CardKind::Agent, "a" + std::to_string(i)));
  for (int i = 0; i + 1 < kCount; ++i) edges.push_back(edge(cards[i], cards[i + 1]));
  auto graph = order_submissions(cards, edges);
  ASSERT_TRUE(graph);
  std::vector<CardRef> reversed(cards.rbegin(), cards.rend());
  EXPECT_EQ(graph->ordered, reversed);

  edges.push_back(edge(cards.back(), cards.front()));
  auto cycle = order_submissions(cards, edges);
  ASSERT_FALSE(cycle);
  ASSERT_EQ(cycle.error().index(), 0u);
  EXPECT_EQ(std::get<DependencyCycle>(cycle.error()).participants.size(),
            static_cast<std::size_t>(kCount));
}

}  // namespace
}  // namespace tolm::graph
