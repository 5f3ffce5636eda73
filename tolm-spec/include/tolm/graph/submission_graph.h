// The card graph of a submission set: its cards and its dependency edges.
//
// One model serves every stage of a submission:
//   - build_submission_graph (walk.h) fills `ordered` with every submission's identity in
//     submission order (the set's nodes) and `edges` with one edge per distinct pair of
//     submissions of which the dependent names the dependency by a sibling reference;
//   - order_submissions (order.h) takes those two lists and returns the graph with
//     `ordered` in dependency order and `edges` unchanged;
//   - find_graph_root and place_root_last (root.h) read and reorder that result.
// An edge's dependent is the card whose spec holds the reference (the owner); its
// dependency is the card referred to (the target).
//
// Edges are matched to cards by CardIdentity (spec/card_identity.h); an edge may name a card outside
// the set (one registered already), and is carried along but plays no part in the order.
// Plain values; safe from any thread.
#pragma once

#include <vector>

#include "tolm/spec/card_ref.h"

namespace tolm::graph {

// The dependent card's spec refers to the dependency card, so the dependency is
// registered first.
struct SubmissionEdge {
  spec::CardRef dependent;
  spec::CardRef dependency;
  friend bool operator==(const SubmissionEdge&, const SubmissionEdge&) = default;
};

struct SubmissionGraph {
  // Every submitted card exactly once, as submitted (uid included): in submission order as
  // built, in dependency order once ordered.
  std::vector<spec::CardRef> ordered;
  // Every edge of the set in the order built, including those whose ends lie outside it.
  std::vector<SubmissionEdge> edges;
  friend bool operator==(const SubmissionGraph&, const SubmissionGraph&) = default;
};

}  // namespace tolm::graph
