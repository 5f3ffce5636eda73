// The walk of a CardSpec: the walk of the body it holds.
#include "tolm/cardspec/card_spec.h"
#include "tolm/graph/walk.h"

namespace tolm::graph {

void visit_spec_references(const cardspec::CardSpec& spec, const SpecReferenceVisitor& visit) {
  std::visit([&](const auto& body) { visit_spec_references(body, visit); },
             static_cast<const cardspec::CardSpec::variant&>(spec));
}

}  // namespace tolm::graph
