// The outbound half of a card's relationships, projected from its spec alone. Hydration
// compares it with the relationships the registry delivered for the card.
//
//   card::Relationships r = project_relationships(model_spec);
//
// The spec's card references (exact and sibling forms, from its walk) are sorted stably by
// their text form ("space/Kind/name@version[#uid]", bytewise, a proper prefix first; an
// absent space sorts by its "<missing-space>" placeholder), and a reference equal to the
// one before it (all five fields, uid included) is dropped. `outbound` lists the text
// forms; `outbound_refs` one entry per reference without alias, except that a reference
// named by Service components gets one entry per component alias, in component order.
// `inbound` and `inbound_refs` stay empty. Never fails.
#pragma once

#include <string>
#include <vector>

#include "tolm/card/envelope.h"
#include "tolm/graph/walk.h"

namespace tolm::graph {

// A Service component's reference and alias, as the projection reads them.
struct ComponentAlias {
  const spec::CardRef* ref = nullptr;
  const std::string* alias = nullptr;
};

// The projection of a list of references (in walk order) and the aliases of the components
// that carry a card reference (in component order; empty outside a Service).
card::Relationships project_references(std::vector<spec::CardRef> refs,
                                       const std::vector<ComponentAlias>& aliases);

// The projection of any spec body with a walk.
template <WalkableSpec Spec>
card::Relationships project_relationships(const Spec& spec) {
  return project_references(collect_spec_card_refs(spec), {});
}

// A Service's projection, with the aliases of its components.
card::Relationships project_relationships(const service::ServiceSpec& spec);

// The projection of the body a CardSpec holds (a Service's with its component aliases).
card::Relationships project_relationships(const cardspec::CardSpec& spec);

}  // namespace tolm::graph
