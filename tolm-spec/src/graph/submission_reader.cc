// The submission graph over the card spec reader.
#include "tolm/cardspec/card_spec.h"
#include "tolm/codec/try.h"
#include "tolm/graph/submission.h"
#include "tolm/graph/walk.h"

namespace tolm::graph {

std::expected<std::vector<spec::CardRef>, SpecDecodeError> sibling_refs_of_spec(
    spec::CardKind kind, const codec::Value& spec) {
  TOLM_ASSIGN_OR_RETURN(auto body, cardspec::read_card_spec_for_kind(kind, spec));
  return collect_spec_sibling_refs(body);
}

std::expected<SubmissionGraph, GraphError> build_submission_graph(
    const std::vector<GraphSubmission>& submissions) {
  return build_submission_graph(submissions, sibling_refs_of_spec);
}

}  // namespace tolm::graph
