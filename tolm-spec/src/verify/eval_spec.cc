#include "tolm/verify/eval_spec.h"

#include "tolm/codec/define.h"
#include "tolm/verify/eval_checks.h"

namespace tolm::verify {

std::expected<void, std::string> check_dataset_ref(const std::optional<spec::Ref>& dataset) {
  if (!dataset) return {};
  const spec::CardRef* ref = dataset->card();
  if (!ref && dataset->sibling()) ref = &dataset->sibling()->sibling;
  if (ref && ref->kind != spec::CardKind::Data) {
    return std::unexpected(dataset_ref_kind_error(ref->kind).to_text());
  }
  return {};
}

std::expected<void, std::string> check_task_key(const std::string& key) {
  if (auto ok = parse_task_id("task_id", key); !ok) return std::unexpected(ok.error().to_text());
  return {};
}

}  // namespace tolm::verify

namespace tolm::codec {

TOLM_DEFINE_CODEC(verify::Workflow)
TOLM_DEFINE_CODEC(verify::RatioSampling)
TOLM_DEFINE_CODEC(verify::DeterministicByHashSampling)
TOLM_DEFINE_CODEC(verify::EveryNthSampling)
TOLM_DEFINE_CODEC(verify::EvalSampling)
TOLM_DEFINE_CODEC(verify::OverallPassRate)
TOLM_DEFINE_CODEC(verify::PerJudgePassRate)
TOLM_DEFINE_CODEC(verify::EvalPassGate)
TOLM_DEFINE_CODEC(verify::EvalSpec)

}  // namespace tolm::codec
