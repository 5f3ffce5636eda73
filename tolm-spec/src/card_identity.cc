#include "tolm/spec/card_identity.h"

#include <tuple>

namespace tolm::spec {

CardIdentity identity_of(const spec::CardRef& ref) {
  return CardIdentity{ref.kind, ref.space, ref.name, ref.version};
}

std::strong_ordering compare_identity(const spec::CardRef& a, const spec::CardRef& b) {
  // Same order as CardIdentity's, without copying the texts.
  return std::tie(a.kind, a.space, a.name, a.version) <=> std::tie(b.kind, b.space, b.name, b.version);
}

bool same_identity(const spec::CardRef& a, const spec::CardRef& b) {
  return compare_identity(a, b) == 0;
}

}  // namespace tolm::spec
