#include "tolm/spec/card_kind.h"

namespace tolm::spec {

std::optional<CardKind> parse_card_kind_name(std::string_view text) {
  for (std::size_t i = 0; i < kCardKindCount; ++i) {
    if (kCardKindNames[i] == text) return static_cast<CardKind>(i);
  }
  return std::nullopt;
}

}  // namespace tolm::spec
