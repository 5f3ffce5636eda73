// The composition check of a submission set: a Service composes other cards through its
// components, while the peer-only kinds (Verifier, Audit, Trigger, Operator, Source) stand
// beside it; verifiers attach through verification bindings instead. Runs in the card-file
// loader after the set is ordered and its root found, before the root is moved last; it
// also proves that every submitted spec decodes for its card kind.
//
//   auto ok = check_service_composition(submissions, root, decode);
//   if (!ok) report(ok.error());   // a GraphError; nothing is changed either way
//
// The checks, in order, stop at the first failure:
//   1. every spec decodes for its kind, in submission order; else InvalidSpec
//      "spec decode failed for kind <Kind>: <message>";
//   2. for every Service, in submission order, each component in list order: the alias
//      "$owner" is reserved ("spec.components[<k>].alias $owner is reserved for the
//      Service's own bindings"), an alias given before is refused ("spec.components[<k>]
//      .alias <alias> repeats an earlier component alias"), and a card or sibling reference
//      to a peer-only kind is PeerOnlyComponent at "spec.components[<k>].ref" (a path
//      reference is exempt);
//   3. when the root is a Service, every submitted Verifier must be named (by identity,
//      uid ignored) by a binding at a valid binding location of some spec in the set; else
//      UnboundVerifierPeer.
// A submission whose card reference cannot be formed where one is needed fails with
// MissingSpace (no space) or EmptySubmissionSet (no exact version), as when the
// submission graph is built.
//
// Pure; safe from any thread.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "tolm/codec/value.h"
#include "tolm/graph/error.h"
#include "tolm/graph/submission.h"
#include "tolm/service/service_spec.h"
#include "tolm/spec/card_kind.h"
#include "tolm/spec/card_ref.h"

namespace tolm::graph {

// The alias that names a Service's own bindings; no component may take it.
inline constexpr std::string_view kOwnerAlias = "$owner";

// Whether a Service component may not reference a card of this kind.
bool is_peer_only_kind(spec::CardKind kind);

// What the check reads of a spec decoded for its card kind.
struct ComposedSpec {
  // The body, when the spec decoded as a Service's.
  std::optional<service::ServiceSpec> service;
  // The verifier of every binding that stands at a valid binding location of the spec (the
  // bindings of an Agent, of a Service and of its components; not those inside a
  // Verifier's implementation), in location order.
  std::vector<spec::Ref> bound_verifiers;
};

// The card spec reader for the check: decodes a spec value as the typed spec of the kind
// (the kind External is always refused) and gives what the check reads of it, or why it
// does not decode.
using DecodeComposedSpec = std::function<std::expected<ComposedSpec, SpecDecodeError>(
    spec::CardKind kind, const codec::Value& spec)>;

// Checks the set; `submissions` in submission order, `root` as found for the set.
std::expected<void, GraphError> check_service_composition(
    const std::vector<GraphSubmission>& submissions, const spec::CardRef& root,
    const DecodeComposedSpec& decode);

}  // namespace tolm::graph
