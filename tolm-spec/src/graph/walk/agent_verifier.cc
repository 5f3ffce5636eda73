// The reference walks of the Agent and Verifier spec bodies.
#include "graph/walk_sites.h"

#include "tolm/agent/agent_spec.h"
#include "tolm/verify/verifier_spec.h"

namespace tolm::graph {

namespace {

// A judge reference site, then the inline judge agent's own sites. An inline agent's
// prompt and bindings hold no agent in place, so this goes one level deep only.
void visit_judge(const spec::InlineableRef<agent::AgentSpec>& judge,
                 const SpecReferenceVisitor& visit) {
  detail::visit_inlineable(judge, visit);
  if (const agent::AgentSpec* inline_agent = judge.inline_value()) {
    visit_spec_references(*inline_agent, visit);
  }
}

}  // namespace

void visit_spec_references(const agent::AgentSpec& spec, const SpecReferenceVisitor& visit) {
  detail::visit_inlineable(spec.prompt, visit);
  detail::visit_bindings(spec.verified_by, visit);
}

void visit_spec_references(const verify::VerifierSpec& spec, const SpecReferenceVisitor& visit) {
  const verify::VerifierImplementation& impl = spec.implementation;
  if (const verify::DriftSpec* drift = impl.drift()) {
    if (const auto* distribution = std::get_if<verify::DistributionSignal>(&drift->signal)) {
      detail::visit_plain(distribution->baseline_ref, visit);
    }
  } else if (const verify::EvalSpec* eval = impl.eval()) {
    if (eval->dataset) detail::visit_plain(*eval->dataset, visit);
    // The task map is ordered by id as bytes.
    for (const auto& [id, task] : eval->tasks) {
      if (const auto* judge = std::get_if<verify::LlmJudgeTask>(&task)) {
        visit_judge(judge->judge_ref, visit);
      }
    }
  } else if (const verify::VerifierTask* task = impl.task()) {
    if (const auto* judge = std::get_if<verify::LlmJudgeTask>(task)) {
      visit_judge(judge->judge_ref, visit);
    }
  }
}

}  // namespace tolm::graph
