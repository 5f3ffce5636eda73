#include "tolm/graph/submission.h"

#include <map>
#include <set>
#include <utility>

#include "tolm/codec/try.h"
#include "tolm/spec/card_identity.h"

namespace tolm::graph {

namespace {

bool is_exact(const std::optional<card::VersionSelector>& version) {
  return version && version->form == semver::RegisterPathVersion::Form::Pin;
}

}  // namespace

std::optional<spec::CardRef> submission_identity(const GraphSubmission& submission) {
  if (!is_exact(submission.version) || !submission.space) return std::nullopt;
  return spec::CardRef{submission.kind, submission.name, submission.version->text,
                       submission.space, submission.uid};
}

std::expected<GraphSubmission, GraphError> prepare_graph_submission(
    const GraphSubmission& submission, std::string_view placeholder) {
  GraphSubmission copy = submission;
  if (!copy.space) return std::unexpected(GraphError(MissingSpace{}));
  if (!is_exact(copy.version)) {
    copy.version = card::VersionSelector{semver::RegisterPathVersion::Form::Pin,
                                         std::string(placeholder)};
  }
  return copy;
}

std::expected<std::vector<GraphSubmission>, GraphError> prepare_graph_submissions(
    const std::vector<GraphSubmission>& submissions) {
  if (submissions.empty()) return std::unexpected(GraphError(EmptySubmissionSet{}));
  std::vector<GraphSubmission> prepared;
  prepared.reserve(submissions.size());
  for (const GraphSubmission& submission : submissions) {
    TOLM_ASSIGN_OR_RETURN(auto one, prepare_graph_submission(submission, kPlaceholderVersion));
    prepared.push_back(std::move(one));
  }
  return prepared;
}

std::string SpecDecodeError::text() const {
  return "spec decode failed for kind " + kind + ": " + message;
}

std::expected<SubmissionGraph, GraphError> build_submission_graph(
    const std::vector<GraphSubmission>& submissions, const SiblingRefsOfSpec& sibling_refs_of_spec) {
  if (submissions.empty()) return std::unexpected(GraphError(EmptySubmissionSet{}));

  SubmissionGraph graph;
  graph.ordered.reserve(submissions.size());
  for (const GraphSubmission& submission : submissions) {
    auto identity = submission_identity(submission);
    if (!identity) {
      return std::unexpected(submission.space ? GraphError(EmptySubmissionSet{})
                                              : GraphError(MissingSpace{}));
    }
    graph.ordered.push_back(std::move(*identity));
  }

  std::map<spec::CardIdentity, std::size_t> index;
  for (std::size_t i = 0; i < graph.ordered.size(); ++i) {
    auto [at, inserted] = index.emplace(spec::identity_of(graph.ordered[i]), i);
    if (!inserted) {
      return std::unexpected(
          GraphError(DuplicateIdentity{{graph.ordered[at->second], graph.ordered[i]}}));
    }
  }

  std::set<std::pair<std::size_t, std::size_t>> seen;
  for (std::size_t i = 0; i < submissions.size(); ++i) {
    auto siblings = sibling_refs_of_spec(submissions[i].kind, submissions[i].spec);
    if (!siblings) return std::unexpected(GraphError(InvalidSpec{siblings.error().text()}));
    for (const spec::CardRef& sibling : *siblings) {
      auto match = index.find(spec::identity_of(sibling));
      if (match == index.end()) continue;
      if (!seen.emplace(i, match->second).second) continue;
      graph.edges.push_back(SubmissionEdge{graph.ordered[i], graph.ordered[match->second]});
    }
  }
  return graph;
}

}  // namespace tolm::graph
