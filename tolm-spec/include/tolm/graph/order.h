// Submission order: every card after the cards its spec refers to, so that each
// registration resolves its references against cards already registered.
//
//   auto graph = order_submissions(cards, edges);   // cards in the order they were read
//   if (!graph) return std::unexpected(graph.error());   // EmptySubmissionSet or DependencyCycle
//
// Kahn's algorithm; among the cards ready at one time the smallest CardIdentity goes
// first, so for distinct identities the result does not depend on the order in which the
// cards were read. Edges naming a card outside the set are skipped; a repeated edge counts
// twice; a card that names itself never becomes ready. When cards remain unplaced, the
// error lists every one of them (cycle members and everything depending on them), sorted
// stably by identity.
//
// Iterative and pure; the inputs are not changed, the result owns copies.
#pragma once

#include <expected>
#include <vector>

#include "tolm/graph/error.h"
#include "tolm/graph/submission_graph.h"

namespace tolm::graph {

std::expected<SubmissionGraph, GraphError> order_submissions(
    const std::vector<spec::CardRef>& cards, const std::vector<SubmissionEdge>& edges);

}  // namespace tolm::graph
