// Spec bodies that refer to no other card: their walks visit nothing.
#include "tolm/graph/walk.h"

namespace tolm::graph {

void visit_spec_references(const prompt::Prompt&, const SpecReferenceVisitor&) {}
void visit_spec_references(const service::PolicySpec&, const SpecReferenceVisitor&) {}
void visit_spec_references(const ops::TriggerSpec&, const SpecReferenceVisitor&) {}
void visit_spec_references(const ops::OperatorSpec&, const SpecReferenceVisitor&) {}
void visit_spec_references(const source::SourceSpec&, const SpecReferenceVisitor&) {}

}  // namespace tolm::graph
