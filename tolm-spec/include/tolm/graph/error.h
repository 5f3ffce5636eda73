// GraphError: the one error of every card graph operation (building the submission graph,
// ordering it, finding its root, checking a Service bundle). A tagged union whose variant
// index is part of its identity; callers (the card-file loader) map variants to codes by
// that index, so the order below never changes:
//
//   0 DependencyCycle      "dependency cycle among submissions: [<entries>]"
//   1 MultipleRoots        "multiple roots detected: [<entries>]"
//   2 EmptySubmissionSet   "empty submission set"
//   3 MissingSpace         "submission metadata.space is required for graph operations"
//   4 DuplicateIdentity    "duplicate submission identity: [<entries>]"
//   5 PeerOnlyComponent    "Service <service> component <alias> cannot reference peer-only
//                           card <target> at <field>"
//   6 UnboundVerifierPeer  "Service-root bundle <root> contains unbound Verifier peer <peer>"
//   7 InvalidSpec          "invalid submission spec: <message>"
//
// A list of references prints as "[" entries joined by ", " "]" ("[]" when empty), each
// entry the debug form of a CardRef:
//   CardRef { kind: Agent, name: CardName("agent"), version: VersionBlock("0.1.0"),
//             space: Some(SpaceName("default")), uid: None }
// A single reference prints in its text form ("space/Kind/name@version[#uid]").
//
// Errors are values: an operation returns its first error and nothing else.
#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "tolm/spec/card_ref.h"

namespace tolm::graph {

struct DependencyCycle {
  std::vector<spec::CardRef> participants;  // the cards left unplaced, in identity order
  friend bool operator==(const DependencyCycle&, const DependencyCycle&) = default;
};
struct MultipleRoots {
  std::vector<spec::CardRef> candidates;  // every root candidate, in identity order
  friend bool operator==(const MultipleRoots&, const MultipleRoots&) = default;
};
struct EmptySubmissionSet {
  friend bool operator==(const EmptySubmissionSet&, const EmptySubmissionSet&) = default;
};
struct MissingSpace {
  friend bool operator==(const MissingSpace&, const MissingSpace&) = default;
};
struct DuplicateIdentity {
  std::vector<spec::CardRef> refs;  // the earlier submission, then the later one
  friend bool operator==(const DuplicateIdentity&, const DuplicateIdentity&) = default;
};
struct PeerOnlyComponent {
  std::string alias;
  std::string field;  // e.g. "spec.components[0].ref"
  spec::CardRef service;
  spec::CardRef target;
  friend bool operator==(const PeerOnlyComponent&, const PeerOnlyComponent&) = default;
};
struct UnboundVerifierPeer {
  spec::CardRef root;
  spec::CardRef peer;
  friend bool operator==(const UnboundVerifierPeer&, const UnboundVerifierPeer&) = default;
};
struct InvalidSpec {
  std::string message;
  friend bool operator==(const InvalidSpec&, const InvalidSpec&) = default;
};

struct GraphError : std::variant<DependencyCycle, MultipleRoots, EmptySubmissionSet, MissingSpace,
                                 DuplicateIdentity, PeerOnlyComponent, UnboundVerifierPeer,
                                 InvalidSpec> {
  using variant::variant;

  // The variant's text (table above).
  std::string text() const;

  friend bool operator==(const GraphError&, const GraphError&) = default;
};

// The submission graph error of the reference walks and submission preparation is this
// same type.
using SubmissionGraphError = GraphError;

// "[" + entries + "]", each entry the debug form of a CardRef, in the given order.
std::string card_ref_list_text(const std::vector<spec::CardRef>& refs);

}  // namespace tolm::graph

// Formats as the text: fmt::format("{}", e) == e.text().
template <>
struct fmt::formatter<tolm::graph::GraphError> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  auto format(const tolm::graph::GraphError& e, fmt::format_context& ctx) const {
    std::string text = e.text();
    return std::copy(text.begin(), text.end(), ctx.out());
  }
};
