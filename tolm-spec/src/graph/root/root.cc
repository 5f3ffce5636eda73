#include "tolm/graph/root.h"

#include <algorithm>
#include <vector>

#include "tolm/codec/try.h"
#include "tolm/spec/card_identity.h"

namespace tolm::graph {

namespace {

bool identity_less(const spec::CardRef* a, const spec::CardRef* b) {
  return spec::compare_identity(*a, *b) < 0;
}

}  // namespace

std::expected<spec::CardRef, GraphError> find_graph_root(const SubmissionGraph& graph) {
  if (graph.ordered.empty()) return std::unexpected(GraphError(EmptySubmissionSet{}));

  // The referenced identities, sorted for lookup.
  std::vector<const spec::CardRef*> referenced;
  referenced.reserve(graph.edges.size());
  for (const SubmissionEdge& edge : graph.edges) referenced.push_back(&edge.dependency);
  std::sort(referenced.begin(), referenced.end(), identity_less);

  std::vector<const spec::CardRef*> candidates;
  for (const spec::CardRef& card : graph.ordered) {
    if (!std::binary_search(referenced.begin(), referenced.end(), &card, identity_less)) {
      candidates.push_back(&card);
    }
  }
  if (candidates.size() == 1) return *candidates.front();

  const spec::CardRef* service = nullptr;
  std::size_t services = 0;
  for (const spec::CardRef* card : candidates) {
    if (card->kind == spec::CardKind::Service) {
      service = card;
      ++services;
    }
  }
  if (services == 1) return *service;

  std::stable_sort(candidates.begin(), candidates.end(), identity_less);
  MultipleRoots error;
  error.candidates.reserve(candidates.size());
  for (const spec::CardRef* card : candidates) error.candidates.push_back(*card);
  return std::unexpected(GraphError(std::move(error)));
}

std::expected<SubmissionGraph, GraphError> place_root_last(SubmissionGraph graph) {
  TOLM_ASSIGN_OR_RETURN(auto root, find_graph_root(graph));
  auto it = std::find_if(graph.ordered.begin(), graph.ordered.end(),
                         [&](const spec::CardRef& card) { return spec::same_identity(card, root); });
  if (it == graph.ordered.end()) return std::unexpected(GraphError(EmptySubmissionSet{}));
  std::rotate(it, it + 1, graph.ordered.end());
  return graph;
}

}  // namespace tolm::graph
