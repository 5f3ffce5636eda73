// The walk of a CardSpec: the walk of the body it holds.
#include "tolm/card/card_spec.h"
#include "tolm/graph/walk.h"

namespace tolm::graph {

void visit_spec_references(const card::CardSpec& spec, const SpecReferenceVisitor& visit) {
  std::visit([&](const auto& body) { visit_spec_references(body, visit); },
             static_cast<const card::CardSpec::variant&>(spec));
}

}  // namespace tolm::graph
