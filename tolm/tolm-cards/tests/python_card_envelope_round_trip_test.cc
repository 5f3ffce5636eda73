// The card classes' envelope joins the round-trip test of every described record (which
// links only the libraries up to the client): generated values in every form read back equal.
#include <gtest/gtest.h>

#include "forms.h"
#include "tolm/cards/python_card_envelope.h"

namespace tolm::roundtrip {

// Made by the card group of the round-trip registry.
extern template card::Metadata Gen::make<card::Metadata>();

namespace {

TEST(PythonCardEnvelopeRoundTrip, EveryFormReadsBackEqual) {
  RoundTripType type = TOLM_ROUND_TRIP(cards::PythonCardEnvelope);
  all_types();  // installs the samples
  for (std::uint64_t seed = 1, n = iterations(24); seed <= n; ++seed) {
    auto r = type.check(seed);
    ASSERT_TRUE(r) << type.name << ", value " << seed << ":\n" << r.error();
  }
}

}  // namespace
}  // namespace tolm::roundtrip
