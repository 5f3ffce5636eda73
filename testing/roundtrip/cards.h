// Cards of every kind through their files: an envelope with a generated spec body of one
// kind, written as a YAML card and as a JSON card by the card writers, read back through the card readers to
// the same card, and written again to the same bytes.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "roundtrip.h"
#include "tolm/spec/card_kind.h"

namespace tolm::roundtrip {

struct CardRoundTrip {
  // The nesting of the card's JSON value.
  int depth = 0;
  // Whether the body held a JSON or column value, which then reached the bound (kDepthBound).
  bool deep = false;
};

// Checks card `seed` of `kind` (not External); with `deep`, the body's first JSON or column
// value is a chain of containers down to the bound.
std::expected<CardRoundTrip, std::string> check_card(spec::CardKind kind, std::uint64_t seed, bool deep);

}  // namespace tolm::roundtrip
