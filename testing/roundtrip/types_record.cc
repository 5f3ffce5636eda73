// Round-trip registry: the records of prompts, agents and verification.
#include "forms.h"
#include "tolm/agent/agent_spec.h"
#include "tolm/prompt/authored.h"
#include "tolm/prompt/portable.h"
#include "tolm/verify/binding.h"
#include "tolm/verify/comparison_operator.h"
#include "tolm/verify/drift_spec.h"
#include "tolm/verify/eval_spec.h"
#include "tolm/verify/eval_task.h"
#include "tolm/verify/verifier_spec.h"

namespace tolm::roundtrip {

void add_record_types(std::vector<RoundTripType>& out) {
  out.insert(out.end(), {
      TOLM_ROUND_TRIP(agent::NativeRoute),
      TOLM_ROUND_TRIP(agent::TolmGatewayRoute),
      TOLM_ROUND_TRIP(agent::ExecutionRoute),
      TOLM_ROUND_TRIP(agent::AgentRunConfigSpec),
      TOLM_ROUND_TRIP(agent::AgentSpec),
      TOLM_ROUND_TRIP(spec::InlineableRef<prompt::Prompt>),
      TOLM_ROUND_TRIP(spec::InlineableRef<agent::AgentSpec>),
      TOLM_ROUND_TRIP(prompt::PortableSettings),
      TOLM_ROUND_TRIP(prompt::AuthoredPrompt),
      TOLM_ROUND_TRIP(prompt::UrlSource),
      TOLM_ROUND_TRIP(prompt::Base64Source),
      TOLM_ROUND_TRIP(prompt::FileSource),
      TOLM_ROUND_TRIP(prompt::MediaSource),
      TOLM_ROUND_TRIP(prompt::BlockSource),
      TOLM_ROUND_TRIP(prompt::TextBlock),
      TOLM_ROUND_TRIP(prompt::ImageBlock),
      TOLM_ROUND_TRIP(prompt::DocumentBlock),
      TOLM_ROUND_TRIP(prompt::ContentBlock),
      TOLM_ROUND_TRIP(prompt::PortableContent),
      TOLM_ROUND_TRIP(prompt::PortableMessage),
      TOLM_ROUND_TRIP(verify::VerificationBinding),
      TOLM_ROUND_TRIP(spec::InlineableRef<ops::TriggerSpec>),
      TOLM_ROUND_TRIP(spec::InlineableRef<ops::OperatorSpec>),
      TOLM_ROUND_TRIP(verify::ParameterizedComparisonOperator),
      TOLM_ROUND_TRIP(verify::DistributionSignal),
      TOLM_ROUND_TRIP(verify::MetricSignal),
      TOLM_ROUND_TRIP(verify::DriftSignal),
      TOLM_ROUND_TRIP(verify::AboveCondition),
      TOLM_ROUND_TRIP(verify::BelowCondition),
      TOLM_ROUND_TRIP(verify::OutsideCondition),
      TOLM_ROUND_TRIP(verify::DriftCondition),
      TOLM_ROUND_TRIP(verify::EqualWidthBinning),
      TOLM_ROUND_TRIP(verify::QuantileBinning),
      TOLM_ROUND_TRIP(verify::PsiBinningStrategy),
      TOLM_ROUND_TRIP(verify::ChiSquareThreshold),
      TOLM_ROUND_TRIP(verify::NormalThreshold),
      TOLM_ROUND_TRIP(verify::FixedThreshold),
      TOLM_ROUND_TRIP(verify::PsiThreshold),
      TOLM_ROUND_TRIP(verify::PsiProfile),
      TOLM_ROUND_TRIP(verify::SpcProfile),
      TOLM_ROUND_TRIP(verify::CustomProfile),
      TOLM_ROUND_TRIP(verify::DriftProfile),
      TOLM_ROUND_TRIP(verify::DriftSpec),
      TOLM_ROUND_TRIP(verify::Workflow),
      TOLM_ROUND_TRIP(verify::RatioSampling),
      TOLM_ROUND_TRIP(verify::DeterministicByHashSampling),
      TOLM_ROUND_TRIP(verify::EveryNthSampling),
      TOLM_ROUND_TRIP(verify::EvalSampling),
      TOLM_ROUND_TRIP(verify::OverallPassRate),
      TOLM_ROUND_TRIP(verify::PerJudgePassRate),
      TOLM_ROUND_TRIP(verify::EvalPassGate),
      TOLM_ROUND_TRIP(verify::EvalSpec),
      TOLM_ROUND_TRIP(verify::EvalCondition),
      TOLM_ROUND_TRIP(verify::AssertionTask),
      TOLM_ROUND_TRIP(verify::LlmJudgeTask),
      TOLM_ROUND_TRIP(verify::TraceAssertionTask),
      TOLM_ROUND_TRIP(verify::AgentAssertionTask),
      TOLM_ROUND_TRIP(verify::EvalTask),
      TOLM_ROUND_TRIP(verify::VerifierImplementation),
      TOLM_ROUND_TRIP(verify::VerifierSpec),
  });
}

// The card bodies and the envelope, also made by the card round trip (cards.cc).
template agent::AgentSpec Gen::make<agent::AgentSpec>();
template verify::VerifierSpec Gen::make<verify::VerifierSpec>();

}  // namespace tolm::roundtrip
