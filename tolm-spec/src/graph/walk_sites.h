// The site of one reference value, for the spec walks.
#pragma once

#include "tolm/graph/walk.h"

namespace tolm::graph::detail {

inline SpecReferenceSite plain_site(const spec::Ref& ref) {
  if (const spec::CardRef* card = ref.card()) return {SlotKind::Plain, RefForm::Card, card, nullptr};
  if (const spec::SiblingRef* sibling = ref.sibling()) {
    return {SlotKind::Plain, RefForm::Sibling, &sibling->sibling, nullptr};
  }
  return {SlotKind::Plain, RefForm::Path, nullptr, ref.path()};
}

inline void visit_plain(const spec::Ref& ref, const SpecReferenceVisitor& visit) {
  visit(plain_site(ref));
}

}  // namespace tolm::graph::detail
