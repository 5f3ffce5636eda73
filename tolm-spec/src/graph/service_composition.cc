#include "tolm/graph/service_composition.h"

#include <set>
#include <string>

#include "tolm/codec/try.h"
#include "tolm/spec/card_identity.h"

namespace tolm::graph {

namespace {

// The reference of a submission, or the error of a set holding a submission without one.
std::expected<spec::CardRef, GraphError> reference_of(const GraphSubmission& submission) {
  if (auto ref = submission_identity(submission)) return *ref;
  if (!submission.space) return std::unexpected(GraphError(MissingSpace{}));
  return std::unexpected(GraphError(EmptySubmissionSet{}));
}

// The CardRef a reference carries: its own (card form) or the inner one (sibling form).
const spec::CardRef* carried_card(const spec::Ref& ref) {
  if (const auto* card = ref.card()) return card;
  if (const auto* sibling = ref.sibling()) return &sibling->sibling;
  return nullptr;
}

std::string component_field(std::size_t k, std::string_view rest) {
  return "spec.components[" + std::to_string(k) + "]." + std::string(rest);
}

std::expected<void, GraphError> check_components(const spec::CardRef& service_ref,
                                                 const service::ServiceSpec& service) {
  std::set<std::string> aliases;
  for (std::size_t k = 0; k < service.components.size(); ++k) {
    const auto& component = service.components[k];
    if (component.alias == kOwnerAlias) {
      return std::unexpected(GraphError(InvalidSpec{
          component_field(k, "alias") + " " + std::string(kOwnerAlias) +
          " is reserved for the Service's own bindings"}));
    }
    if (!aliases.insert(component.alias).second) {
      return std::unexpected(GraphError(InvalidSpec{component_field(k, "alias") + " " +
                                                    component.alias +
                                                    " repeats an earlier component alias"}));
    }
    const spec::CardRef* target = carried_card(component.ref);
    if (target && is_peer_only_kind(target->kind)) {
      return std::unexpected(GraphError(
          PeerOnlyComponent{component.alias, component_field(k, "ref"), service_ref, *target}));
    }
  }
  return {};
}

}  // namespace

bool is_peer_only_kind(spec::CardKind kind) {
  switch (kind) {
    case spec::CardKind::Verifier:
    case spec::CardKind::Audit:
    case spec::CardKind::Trigger:
    case spec::CardKind::Operator:
    case spec::CardKind::Source:
      return true;
    default:
      return false;
  }
}

std::expected<void, GraphError> check_service_composition(
    const std::vector<GraphSubmission>& submissions, const spec::CardRef& root,
    const DecodeComposedSpec& decode) {
  std::vector<ComposedSpec> decoded;
  decoded.reserve(submissions.size());
  for (const auto& submission : submissions) {
    auto spec = decode(submission.kind, submission.spec);
    if (!spec) return std::unexpected(GraphError(InvalidSpec{spec.error().text()}));
    decoded.push_back(std::move(*spec));
  }

  for (std::size_t i = 0; i < submissions.size(); ++i) {
    if (!decoded[i].service) continue;
    TOLM_ASSIGN_OR_RETURN(auto service_ref, reference_of(submissions[i]));
    if (auto ok = check_components(service_ref, *decoded[i].service); !ok) return ok;
  }

  if (root.kind != spec::CardKind::Service) return {};

  std::set<spec::CardIdentity> bound;
  for (const auto& spec : decoded) {
    for (const auto& verifier : spec.bound_verifiers) {
      if (const spec::CardRef* card = carried_card(verifier)) bound.insert(spec::identity_of(*card));
    }
  }
  for (const auto& submission : submissions) {
    if (submission.kind != spec::CardKind::Verifier) continue;
    TOLM_ASSIGN_OR_RETURN(auto peer, reference_of(submission));
    if (!bound.contains(spec::identity_of(peer))) {
      return std::unexpected(GraphError(UnboundVerifierPeer{root, peer}));
    }
  }
  return {};
}

}  // namespace tolm::graph
