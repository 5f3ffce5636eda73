#include "tolm/verify/drift_spec.h"

#include "tolm/codec/define.h"

namespace tolm::verify {

std::uint32_t PsiBinningStrategy::n_bins() const {
  return std::visit([](const auto& b) { return b.n_bins; }, *this);
}

}  // namespace tolm::verify

namespace tolm::codec {

TOLM_DEFINE_CODEC(verify::DistributionSignal)
TOLM_DEFINE_CODEC(verify::MetricSignal)
TOLM_DEFINE_CODEC(verify::DriftSignal)
TOLM_DEFINE_CODEC(verify::AboveCondition)
TOLM_DEFINE_CODEC(verify::BelowCondition)
TOLM_DEFINE_CODEC(verify::OutsideCondition)
TOLM_DEFINE_CODEC(verify::DriftCondition)
TOLM_DEFINE_CODEC(verify::EqualWidthBinning)
TOLM_DEFINE_CODEC(verify::QuantileBinning)
TOLM_DEFINE_CODEC(verify::PsiBinningStrategy)
TOLM_DEFINE_CODEC(verify::ChiSquareThreshold)
TOLM_DEFINE_CODEC(verify::NormalThreshold)
TOLM_DEFINE_CODEC(verify::FixedThreshold)
TOLM_DEFINE_CODEC(verify::PsiThreshold)
TOLM_DEFINE_CODEC(verify::PsiProfile)
TOLM_DEFINE_CODEC(verify::SpcProfile)
TOLM_DEFINE_CODEC(verify::CustomProfile)
TOLM_DEFINE_CODEC(verify::DriftProfile)
TOLM_DEFINE_CODEC(verify::DriftSpec)

}  // namespace tolm::codec
