#include "tolm/verify/drift_spec.h"

namespace tolm::verify {

std::uint32_t PsiBinningStrategy::n_bins() const {
  return std::visit([](const auto& b) { return b.n_bins; }, *this);
}

}  // namespace tolm::verify
