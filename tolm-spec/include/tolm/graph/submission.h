// Submissions: the cards the card-file loader registers together, prepared and turned into
// the submission graph (submission_graph.h).
//
//   auto prepared = prepare_graph_submissions(loaded);       // exact versions, spaces required
//   auto graph = build_submission_graph(*prepared);          // reads every spec by its kind
//   auto ordered = order_submissions(graph->ordered, graph->edges);
//
// The loader keeps whatever else it knows of a card (its file path, its envelope) beside
// the submission, in the same order.
// Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolm/card/envelope.h"
#include "tolm/codec/value.h"
#include "tolm/graph/error.h"
#include "tolm/graph/submission_graph.h"
#include "tolm/spec/card_kind.h"
#include "tolm/spec/card_ref.h"

namespace tolm::graph {

// One card as the loader submits it for the submission graph.
struct GraphSubmission {
  spec::CardKind kind = spec::CardKind::Data;
  std::string name;
  // An exact version (a Pin), another version form (a Partial), or none.
  std::optional<card::VersionSelector> version;
  std::optional<std::string> space;
  std::optional<std::string> uid;
  codec::Value spec;  // the spec body as read from the card file
  friend bool operator==(const GraphSubmission&, const GraphSubmission&) = default;
};

// The version given to a submission without an exact version.
inline constexpr std::string_view kPlaceholderVersion = "0.0.0";

// The submission's card reference (name, exact version, space, uid, kind); none when its
// version is not exact or it has no space.
std::optional<spec::CardRef> submission_identity(const GraphSubmission& submission);

// A copy of the submission with an exact version: its own when exact, else `placeholder`
// (any other version text is dropped). Fails with MissingSpace when it has no space.
std::expected<GraphSubmission, GraphError> prepare_graph_submission(
    const GraphSubmission& submission, std::string_view placeholder);

// Every submission prepared with kPlaceholderVersion, in order. Fails with
// EmptySubmissionSet for an empty list, else with the first submission's failure.
std::expected<std::vector<GraphSubmission>, GraphError> prepare_graph_submissions(
    const std::vector<GraphSubmission>& submissions);

// Why a spec does not decode for its card kind: the kind's name and the spec reader's
// message. Its text is "spec decode failed for kind <kind>: <message>".
struct SpecDecodeError {
  std::string kind;
  std::string message;
  std::string text() const;
  friend bool operator==(const SpecDecodeError&, const SpecDecodeError&) = default;
};

// What building the graph needs of the card spec reader: the spec value decoded as the
// typed spec of the kind, and that spec's sibling references in walk order (duplicates
// kept), or why it does not decode.
using SiblingRefsOfSpec = std::function<std::expected<std::vector<spec::CardRef>, SpecDecodeError>(
    spec::CardKind kind, const codec::Value& spec)>;

// The submission graph of prepared submissions: `ordered` holds every submission's identity
// in submission order, `edges` one edge (dependent = the submission whose spec holds the
// sibling reference, dependency = the named submission's own identity, uid included) per
// distinct pair, in the order first found. A sibling reference matches a submission by
// identity (its uid is ignored); one matching no submission adds nothing. A submission
// naming itself gets an edge to itself.
//
// Fails with the first of: EmptySubmissionSet (no submissions); MissingSpace (a submission
// without a space) or EmptySubmissionSet (a version that is not exact), which prepared
// submissions never give; DuplicateIdentity (the earlier identity, then the later one);
// InvalidSpec with the SpecDecodeError text (a spec that does not decode; every spec is
// decoded, in submission order). `sibling_refs_of_spec` must not be empty; it is called
// once per submission, in submission order, after the identity checks have passed.
std::expected<SubmissionGraph, GraphError> build_submission_graph(
    const std::vector<GraphSubmission>& submissions, const SiblingRefsOfSpec& sibling_refs_of_spec);

// The card spec reader's answer: the value (copied) read with read_card_spec_for_kind, then
// its sibling references collected by the spec walk.
std::expected<std::vector<spec::CardRef>, SpecDecodeError> sibling_refs_of_spec(
    spec::CardKind kind, const codec::Value& spec);

// build_submission_graph with sibling_refs_of_spec.
std::expected<SubmissionGraph, GraphError> build_submission_graph(
    const std::vector<GraphSubmission>& submissions);

}  // namespace tolm::graph
