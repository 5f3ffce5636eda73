#include "tolm/graph/order.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <optional>

#include "tolm/spec/card_identity.h"

namespace tolm::graph {

namespace {

// The cards' positions sorted stably by identity, for binary-search lookup of an identity
// and for integer ranks that stand in for identity comparisons.
struct IdentityIndex {
  const std::vector<spec::CardRef>& cards;
  std::vector<std::size_t> sorted;  // card positions, stable by identity
  std::vector<std::size_t> rank;    // per card: equal ranks for equal identities

  explicit IdentityIndex(const std::vector<spec::CardRef>& c)
      : cards(c), sorted(c.size()), rank(c.size()) {
    std::iota(sorted.begin(), sorted.end(), std::size_t{0});
    std::stable_sort(sorted.begin(), sorted.end(), [&](std::size_t a, std::size_t b) {
      return spec::compare_identity(cards[a], cards[b]) < 0;
    });
    std::size_t r = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      if (i > 0 && spec::compare_identity(cards[sorted[i - 1]], cards[sorted[i]]) != 0) ++r;
      rank[sorted[i]] = r;
    }
  }

  // The card with the identity of `ref`; of several such cards the last in submission
  // order, which is the last of its run in the stable order.
  std::optional<std::size_t> find(const spec::CardRef& ref) const {
    auto it = std::upper_bound(sorted.begin(), sorted.end(), ref,
                               [&](const spec::CardRef& r, std::size_t i) {
                                 return spec::compare_identity(r, cards[i]) < 0;
                               });
    if (it == sorted.begin()) return std::nullopt;
    --it;
    if (spec::compare_identity(cards[*it], ref) != 0) return std::nullopt;
    return *it;
  }
};

}  // namespace

std::expected<SubmissionGraph, GraphError> order_submissions(
    const std::vector<spec::CardRef>& cards, const std::vector<SubmissionEdge>& edges) {
  if (cards.empty()) return std::unexpected(GraphError(EmptySubmissionSet{}));

  const IdentityIndex index(cards);
  std::vector<std::size_t> remaining(cards.size(), 0);
  std::vector<std::vector<std::size_t>> dependents(cards.size());
  for (const SubmissionEdge& edge : edges) {
    auto dependent = index.find(edge.dependent);
    auto dependency = index.find(edge.dependency);
    if (!dependent || !dependency) continue;
    ++remaining[*dependent];
    dependents[*dependency].push_back(*dependent);
  }

  std::vector<std::size_t> ready;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    if (remaining[i] == 0) ready.push_back(i);
  }

  SubmissionGraph graph;
  graph.ordered.reserve(cards.size());
  while (!ready.empty()) {
    // The smallest identity; among equal identities the entry standing first.
    std::size_t best = 0;
    for (std::size_t j = 1; j < ready.size(); ++j) {
      if (index.rank[ready[j]] < index.rank[ready[best]]) best = j;
    }
    const std::size_t chosen = ready[best];
    ready[best] = ready.back();
    ready.pop_back();
    graph.ordered.push_back(cards[chosen]);
    for (std::size_t dependent : dependents[chosen]) {
      if (--remaining[dependent] == 0) ready.push_back(dependent);
    }
  }

  if (graph.ordered.size() != cards.size()) {
    DependencyCycle cycle;
    for (std::size_t i = 0; i < cards.size(); ++i) {
      if (remaining[i] != 0) cycle.participants.push_back(cards[i]);
    }
    std::stable_sort(cycle.participants.begin(), cycle.participants.end(),
                     [](const spec::CardRef& a, const spec::CardRef& b) {
                       return spec::compare_identity(a, b) < 0;
                     });
    return std::unexpected(GraphError(std::move(cycle)));
  }
  graph.edges = edges;
  return graph;
}

}  // namespace tolm::graph
