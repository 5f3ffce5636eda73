// The sites of reference values, and the binding step shared by the spec walks.
#pragma once

#include <vector>

#include "tolm/graph/walk.h"
#include "tolm/spec/inlineable_ref.h"
#include "tolm/verify/binding.h"

namespace tolm::graph::detail {

inline SpecReferenceSite plain_site(const spec::Ref& ref) {
  if (const spec::CardRef* card = ref.card()) return {SlotKind::Plain, RefForm::Card, card, nullptr};
  if (const spec::SiblingRef* sibling = ref.sibling()) {
    return {SlotKind::Plain, RefForm::Sibling, &sibling->sibling, nullptr};
  }
  return {SlotKind::Plain, RefForm::Path, nullptr, ref.path()};
}

template <class T>
SpecReferenceSite inlineable_site(const spec::InlineableRef<T>& ref) {
  if (const spec::CardRef* card = ref.card()) {
    return {SlotKind::Inlineable, RefForm::Card, card, nullptr};
  }
  if (const spec::SiblingRef* sibling = ref.sibling()) {
    return {SlotKind::Inlineable, RefForm::Sibling, &sibling->sibling, nullptr};
  }
  if (ref.inline_value()) return {SlotKind::Inlineable, RefForm::Inline, nullptr, nullptr};
  return {SlotKind::Inlineable, RefForm::Path, nullptr, ref.path()};
}

inline void visit_plain(const spec::Ref& ref, const SpecReferenceVisitor& visit) {
  visit(plain_site(ref));
}

template <class T>
void visit_inlineable(const spec::InlineableRef<T>& ref, const SpecReferenceVisitor& visit) {
  visit(inlineable_site(ref));
}

// Per binding: its verifier, its runs_on when present, each on_failure entry. Inline
// triggers and operators are not entered.
inline void visit_bindings(const std::vector<verify::VerificationBinding>& bindings,
                           const SpecReferenceVisitor& visit) {
  for (const verify::VerificationBinding& binding : bindings) {
    visit_plain(binding.verifier, visit);
    if (binding.runs_on) visit_inlineable(*binding.runs_on, visit);
    for (const auto& item : binding.on_failure) visit_inlineable(item, visit);
  }
}

}  // namespace tolm::graph::detail
