// Spec reference walks: every place where a card spec refers to another card, visited in a
// fixed order, and the collectors built on them.
//
//   visit_spec_references(data_spec, [&](const SpecReferenceSite& site) { ... });
//   std::vector<spec::CardRef> refs = collect_spec_card_refs(model_spec);
//
// One overload of visit_spec_references per spec body type, and one for a CardSpec that
// walks the body it holds; each visits its sites in the body's order, lists from first to
// last:
//   DataSpec        each card_refs entry; then each split whose strategy is Materialized,
//                   in ascending byte order of split name; then the manifest_ref of a Text
//                   or Image interface, when present
//   ModelSpec       each card_refs entry
//   ExperimentSpec  each target_refs entry, then each card_refs entry
//   AgentSpec       the agent step: its prompt*, then the binding step over verified_by
//   VerifierSpec    drift with a Distribution signal: its baseline_ref; eval: its dataset
//                   when present, then in ascending byte order of task id each LLM-judge
//                   task's judge_ref*; task: an LLM-judge task's judge_ref*. An inline
//                   judge agent is walked by the agent step right after its judge_ref site
//   ServiceSpec     per component its ref, then the binding step over its verified_by;
//                   then the binding step over the Service's own verified_by
//   McpSpec         each tool_refs entry
//   AuditSpec       each subject_refs, then policy_refs, then evidence_refs entry
//   ArtifactSpec    its schema_ref, when present
//   Prompt, PolicySpec, TriggerSpec, OperatorSpec, SourceSpec   no site
// The binding step visits per binding its verifier, its runs_on* when present and each
// on_failure* entry. Sites marked * are inlineable slots; every other site is plain. No
// other inline value is entered, so the walk goes at most one inline agent deep.
// The collectors keep walk order and duplicates.
//
// The walks never fail, never change the spec and do not recurse into untrusted depth.
// The visitor is called synchronously and must not be null.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tolm/spec/card_ref.h"

// The spec bodies with a walk; include a body's own header to walk it.
namespace tolm::cardspec {
struct CardSpec;
}
namespace tolm::card::data {
struct DataSpec;
}
namespace tolm::card::model {
struct ModelSpec;
}
namespace tolm::ops {
struct TriggerSpec;
struct OperatorSpec;
}  // namespace tolm::ops
namespace tolm::source {
struct SourceSpec;
}
namespace tolm::agent {
struct AgentSpec;
}
namespace tolm::verify {
struct VerifierSpec;
}
namespace tolm::prompt {
class Prompt;
}
namespace tolm::service {
struct ServiceSpec;
struct ExperimentSpec;
struct PolicySpec;
struct McpSpec;
struct AuditSpec;
struct ArtifactSpec;
}  // namespace tolm::service

namespace tolm::graph {

// Plain slots hold a Ref; inlineable slots (an agent's prompt, a judge reference, a
// binding's runs_on and on_failure entries) may hold the referenced thing in place.
enum class SlotKind : std::uint8_t { Plain, Inlineable };

// The form of the value at a site.
enum class RefForm : std::uint8_t { Card, Sibling, Inline, Path };

// One reference site, borrowed from the spec for the duration of the visit.
struct SpecReferenceSite {
  SlotKind slot = SlotKind::Plain;
  RefForm form = RefForm::Card;
  const spec::CardRef* card = nullptr;  // Card: the reference; Sibling: the inner reference
  const std::string* path = nullptr;    // Path: the text
};

using SpecReferenceVisitor = std::function<void(const SpecReferenceSite&)>;

void visit_spec_references(const cardspec::CardSpec& spec, const SpecReferenceVisitor& visit);
void visit_spec_references(const card::data::DataSpec& spec, const SpecReferenceVisitor& visit);
void visit_spec_references(const card::model::ModelSpec& spec, const SpecReferenceVisitor& visit);
void visit_spec_references(const service::ExperimentSpec& spec, const SpecReferenceVisitor& visit);
void visit_spec_references(const prompt::Prompt& spec, const SpecReferenceVisitor& visit);
void visit_spec_references(const agent::AgentSpec& spec, const SpecReferenceVisitor& visit);
void visit_spec_references(const verify::VerifierSpec& spec, const SpecReferenceVisitor& visit);
void visit_spec_references(const service::ServiceSpec& spec, const SpecReferenceVisitor& visit);
void visit_spec_references(const service::PolicySpec& spec, const SpecReferenceVisitor& visit);
void visit_spec_references(const service::McpSpec& spec, const SpecReferenceVisitor& visit);
void visit_spec_references(const service::AuditSpec& spec, const SpecReferenceVisitor& visit);
void visit_spec_references(const service::ArtifactSpec& spec, const SpecReferenceVisitor& visit);
void visit_spec_references(const ops::TriggerSpec& spec, const SpecReferenceVisitor& visit);
void visit_spec_references(const ops::OperatorSpec& spec, const SpecReferenceVisitor& visit);
void visit_spec_references(const source::SourceSpec& spec, const SpecReferenceVisitor& visit);

// A spec body with a walk.
template <class Spec>
concept WalkableSpec = requires(const Spec& spec, const SpecReferenceVisitor& visit) {
  visit_spec_references(spec, visit);
};

// The CardRef of every exact and sibling reference.
template <WalkableSpec Spec>
std::vector<spec::CardRef> collect_spec_card_refs(const Spec& spec) {
  std::vector<spec::CardRef> out;
  visit_spec_references(spec, [&](const SpecReferenceSite& site) {
    if (site.form == RefForm::Card || site.form == RefForm::Sibling) out.push_back(*site.card);
  });
  return out;
}

// The text of every path reference.
template <WalkableSpec Spec>
std::vector<std::string> collect_spec_path_refs(const Spec& spec) {
  std::vector<std::string> out;
  visit_spec_references(spec, [&](const SpecReferenceSite& site) {
    if (site.form == RefForm::Path) out.push_back(*site.path);
  });
  return out;
}

// The inner CardRef of every sibling reference.
template <WalkableSpec Spec>
std::vector<spec::CardRef> collect_spec_sibling_refs(const Spec& spec) {
  std::vector<spec::CardRef> out;
  visit_spec_references(spec, [&](const SpecReferenceSite& site) {
    if (site.form == RefForm::Sibling) out.push_back(*site.card);
  });
  return out;
}

}  // namespace tolm::graph
