// Submission order through the card graph, with the graph's failures named by file.
#include <map>

#include <fmt/format.h>

#include "tolm/spec/card_identity.h"
#include "tolm/graph/order.h"
#include "tolm/graph/root.h"
#include "tolm/graph/service_composition.h"
#include "tolm/graph/submission.h"
#include "tolm/loader/loader.h"
#include "tolm/verify/binding_checks.h"

namespace tolm::loader {

namespace fs = std::filesystem;
using error::ErrorKind;

namespace {

// The spec as JSON. A Prompt body has no writer until a prompt engine is installed (and
// no Prompt card reads without one).
std::expected<codec::Value, std::string> spec_json_value(const cardspec::CardSpec& spec) {
  return std::visit(
      [](const auto& body) -> std::expected<codec::Value, std::string> {
        using B = std::decay_t<decltype(body)>;
        if constexpr (std::is_same_v<B, prompt::Prompt>) {
          return std::unexpected(std::string("no prompt engine is installed"));
        } else {
          return codec::encode_value(body);
        }
      },
      static_cast<const cardspec::CardSpec::variant&>(spec));
}

graph::GraphSubmission graph_input(const GraphSubmission& s) {
  graph::GraphSubmission g;
  g.kind = s.kind;
  g.name = s.metadata.name;
  g.version = s.metadata.version;
  g.space = s.metadata.space;
  g.uid = s.metadata.uid;
  g.spec = s.spec;
  return g;
}

// What the Service composition check reads of a spec: the decoded Service body and the
// verifiers bound at valid binding locations.
std::expected<graph::ComposedSpec, graph::SpecDecodeError> decode_composed(spec::CardKind kind,
                                                                           const codec::Value& value) {
  auto typed = cardspec::read_card_spec_for_kind(kind, value);
  if (!typed) return std::unexpected(std::move(typed.error()));
  graph::ComposedSpec out;
  std::vector<verify::BindingLocation> locations;
  if (auto* service = std::get_if<service::ServiceSpec>(&*typed)) {
    locations = verify::verification_binding_locations(*service);
    out.service = *service;
  } else if (auto* agent = std::get_if<agent::AgentSpec>(&*typed)) {
    locations = verify::verification_binding_locations(*agent);
  }
  for (const auto& location : locations) {
    if (!location.valid_location) continue;
    for (const auto& binding : location.bindings) out.bound_verifiers.push_back(binding.verifier);
  }
  return out;
}

// The position of the first identity of `kept` that names the same card (uid ignored).
std::optional<std::size_t> position_of(const spec::CardRef& ref, const std::vector<spec::CardRef>& kept) {
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (spec::same_identity(ref, kept[i])) return i;
  }
  return std::nullopt;
}

Diagnostic graph_error_diagnostic(const graph::GraphError& failure, const std::vector<LoadedCard>& cards,
                                  const std::vector<spec::CardRef>& identities) {
  ErrorKind kind = ErrorKind::LoaderInvalidEnvelope;
  codec::Object details;
  const spec::CardRef* subject = nullptr;
  if (const auto* cycle = std::get_if<graph::DependencyCycle>(&failure)) {
    kind = ErrorKind::RegistryDependencyCycle;
    codec::Array participants;
    for (const auto& p : cycle->participants) participants.push_back(cardspec::card_ref_json_value(p));
    details.push_back("participants", std::move(participants));
    if (!cycle->participants.empty()) subject = &cycle->participants.front();
  } else if (const auto* peer = std::get_if<graph::PeerOnlyComponent>(&failure)) {
    kind = ErrorKind::SpecInvalidServiceComponentKind;
    details.push_back("service", cardspec::card_ref_json_value(peer->service));
    details.push_back("alias", peer->alias);
    details.push_back("component_ref", cardspec::card_ref_json_value(peer->target));
    details.push_back("field", peer->field);
    subject = &peer->service;
  } else if (const auto* unbound = std::get_if<graph::UnboundVerifierPeer>(&failure)) {
    kind = ErrorKind::SpecUnboundVerifierPeer;
    details.push_back("root", cardspec::card_ref_json_value(unbound->root));
    details.push_back("peer", cardspec::card_ref_json_value(unbound->peer));
    details.push_back("binding_owner_kinds", codec::Array{"Service", "Agent"});
    subject = &unbound->peer;
  } else {
    details.push_back("graph_error", failure.text());
  }
  fs::path path{std::string(kLoaderPath)};
  if (subject) {
    if (auto at = position_of(*subject, identities)) path = cards[*at].path;
  }
  return make_diagnostic(kind, failure.text(), std::move(path), std::move(details));
}

}  // namespace

std::expected<GraphSubmission, Diagnostic> card_to_graph_submission(const LoadedCard& card) {
  auto json = spec_json_value(card.spec);
  if (!json) {
    return std::unexpected(make_diagnostic(
        ErrorKind::LoaderInvalidEnvelope,
        fmt::format("Unable to serialize {} spec: {}", spec::card_kind_name(card.kind), json.error()), card.path));
  }
  return GraphSubmission{card.api_version, card.kind, card.metadata, std::move(*json), card.artifacts};
}

std::expected<std::vector<std::size_t>, Diagnostic> order_loaded_cards(const std::vector<LoadedCard>& cards) {
  if (cards.empty()) {
    return std::unexpected(make_diagnostic(ErrorKind::LoaderInvalidEnvelope, "Cannot order an empty card tree",
                                           fs::path(std::string(kLoaderPath))));
  }
  std::vector<graph::GraphSubmission> inputs;
  inputs.reserve(cards.size());
  for (const LoadedCard& card : cards) {
    auto s = card_to_graph_submission(card);
    if (!s) return std::unexpected(std::move(s.error()));
    inputs.push_back(graph_input(*s));
  }
  const std::vector<spec::CardRef> none;
  auto nodes = graph::prepare_graph_submissions(inputs);
  if (!nodes) return std::unexpected(graph_error_diagnostic(nodes.error(), cards, none));
  auto composed = graph::build_submission_graph(*nodes);
  if (!composed) return std::unexpected(graph_error_diagnostic(composed.error(), cards, none));
  const std::vector<spec::CardRef> identities = composed->ordered;
  auto fail = [&](const graph::GraphError& e) { return std::unexpected(graph_error_diagnostic(e, cards, identities)); };

  auto ordered = graph::order_submissions(composed->ordered, composed->edges);
  if (!ordered) return fail(ordered.error());
  auto root = graph::find_graph_root(*ordered);
  if (!root) return fail(root.error());
  if (auto ok = graph::check_service_composition(*nodes, *root, decode_composed); !ok) return fail(ok.error());
  auto last = graph::place_root_last(std::move(*ordered));
  if (!last) return fail(last.error());

  // The first position of every identity (uids play no part).
  std::map<spec::CardIdentity, std::size_t> first;
  for (std::size_t i = 0; i < identities.size(); ++i) first.emplace(spec::identity_of(identities[i]), i);
  std::vector<std::size_t> positions;
  positions.reserve(last->ordered.size());
  for (const spec::CardRef& ref : last->ordered) {
    auto found = first.find(spec::identity_of(ref));
    std::optional<std::size_t> at;
    if (found != first.end()) at = found->second;
    if (!at) {
      return std::unexpected(make_diagnostic(ErrorKind::LoaderInvalidEnvelope,
                                             "Shared graph returned an unknown card: " + ref.name,
                                             fs::path(std::string(kLoaderPath))));
    }
    positions.push_back(*at);
  }
  return positions;
}

}  // namespace tolm::loader
