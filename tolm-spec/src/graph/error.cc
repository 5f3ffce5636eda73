#include "tolm/graph/error.h"

#include <type_traits>

namespace tolm::graph {

std::string card_ref_list_text(const std::vector<spec::CardRef>& refs) {
  std::string out = "[";
  for (std::size_t i = 0; i < refs.size(); ++i) {
    if (i > 0) out += ", ";
    out += spec::card_ref_debug(refs[i]);
  }
  out += ']';
  return out;
}

std::string GraphError::text() const {
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, DependencyCycle>) {
          return "dependency cycle among submissions: " + card_ref_list_text(e.participants);
        } else if constexpr (std::is_same_v<T, MultipleRoots>) {
          return "multiple roots detected: " + card_ref_list_text(e.candidates);
        } else if constexpr (std::is_same_v<T, EmptySubmissionSet>) {
          return "empty submission set";
        } else if constexpr (std::is_same_v<T, MissingSpace>) {
          return "submission metadata.space is required for graph operations";
        } else if constexpr (std::is_same_v<T, DuplicateIdentity>) {
          return "duplicate submission identity: " + card_ref_list_text(e.refs);
        } else if constexpr (std::is_same_v<T, PeerOnlyComponent>) {
          return "Service " + spec::card_ref_text(e.service) + " component " + e.alias +
                 " cannot reference peer-only card " + spec::card_ref_text(e.target) + " at " +
                 e.field;
        } else if constexpr (std::is_same_v<T, UnboundVerifierPeer>) {
          return "Service-root bundle " + spec::card_ref_text(e.root) +
                 " contains unbound Verifier peer " + spec::card_ref_text(e.peer);
        } else {
          static_assert(std::is_same_v<T, InvalidSpec>);
          return "invalid submission spec: " + e.message;
        }
      },
      static_cast<const variant&>(*this));
}

}  // namespace tolm::graph
