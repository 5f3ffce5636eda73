// The root of a submission set: the card at the top of the composition, which no other
// card of the set refers to. It is registered last, after everything it composes.
//
//   auto root = find_graph_root(graph);               // graph from order_submissions
//   auto final_order = place_root_last(std::move(graph));
//
// The candidates are the cards of graph.ordered, in that order, whose identity is the
// dependency of no edge (uids play no part). One candidate is the root; otherwise a single
// Service among the candidates is the root and the other unreferenced cards are its peers.
// Anything else fails with MultipleRoots carrying every candidate sorted stably by
// identity ("[]" when no card is unreferenced). An empty list fails with
// EmptySubmissionSet.
//
// Pure; iterative.
#pragma once

#include <expected>

#include "tolm/graph/error.h"
#include "tolm/graph/submission_graph.h"

namespace tolm::graph {

// The root as it stands in graph.ordered, uid included.
std::expected<spec::CardRef, GraphError> find_graph_root(const SubmissionGraph& graph);

// The graph with the first card of the root's identity moved from its place to the end;
// the other cards keep their order, the edges are untouched. Fails with the error of
// find_graph_root, or with EmptySubmissionSet should no card carry the root's identity.
std::expected<SubmissionGraph, GraphError> place_root_last(SubmissionGraph graph);

}  // namespace tolm::graph
