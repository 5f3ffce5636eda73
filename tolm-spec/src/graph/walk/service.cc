// The reference walks of the Service, Experiment, Mcp, Audit and Artifact spec bodies.
#include "graph/walk_sites.h"

#include "tolm/service/artifact_spec.h"
#include "tolm/service/experiment_spec.h"
#include "tolm/service/mcp_audit_spec.h"
#include "tolm/service/service_spec.h"

namespace tolm::graph {

using detail::visit_plain;

void visit_spec_references(const service::ServiceSpec& spec, const SpecReferenceVisitor& visit) {
  for (const service::ServiceComponent& component : spec.components) {
    visit_plain(component.ref, visit);
    detail::visit_bindings(component.verified_by, visit);
  }
  detail::visit_bindings(spec.verified_by, visit);
}

void visit_spec_references(const service::ExperimentSpec& spec, const SpecReferenceVisitor& visit) {
  for (const spec::Ref& ref : spec.target_refs) visit_plain(ref, visit);
  for (const spec::Ref& ref : spec.card_refs) visit_plain(ref, visit);
}

void visit_spec_references(const service::McpSpec& spec, const SpecReferenceVisitor& visit) {
  for (const spec::Ref& ref : spec.tool_refs) visit_plain(ref, visit);
}

void visit_spec_references(const service::AuditSpec& spec, const SpecReferenceVisitor& visit) {
  for (const spec::Ref& ref : spec.subject_refs) visit_plain(ref, visit);
  for (const spec::Ref& ref : spec.policy_refs) visit_plain(ref, visit);
  for (const spec::Ref& ref : spec.evidence_refs) visit_plain(ref, visit);
}

void visit_spec_references(const service::ArtifactSpec& spec, const SpecReferenceVisitor& visit) {
  if (spec.schema_ref) visit_plain(*spec.schema_ref, visit);
}

}  // namespace tolm::graph
