// The reference sites of a card spec, visited in a fixed order with their field paths, for
// the loader's two passes: resolving (which may rewrite a path into a sibling reference
// or give a reference its holder's space) and checking.
#pragma once

#include <functional>
#include <string>
#include <variant>

#include "tolm/cardspec/card_spec.h"

namespace tolm::loader::detail {

enum class SiteForm : std::uint8_t { Plain, Prompt, Agent, Trigger, Operator };

// The reference value at a site, borrowed from the spec.
using SiteValue =
    std::variant<spec::Ref*, spec::InlineableRef<prompt::Prompt>*, spec::InlineableRef<agent::AgentSpec>*,
                 spec::InlineableRef<ops::TriggerSpec>*, spec::InlineableRef<ops::OperatorSpec>*>;

struct ReferenceSite {
  SiteForm form = SiteForm::Plain;
  SiteValue value;
  std::string field;

  // The card or sibling reference (mutable); null for inline and path forms.
  spec::CardRef* card_ref() const;
  bool is_sibling() const;
  bool is_inline() const;
  const std::string* path() const;
  // Replaces the reference by a sibling reference.
  void set_sibling(spec::CardRef ref) const;
};

using SiteAction = std::function<void(const ReferenceSite&)>;

// Every site of the spec, in walk order; an inline judge agent is walked right after its
// judge_ref site when the action leaves it inline.
void visit_reference_sites(cardspec::CardSpec& spec, const SiteAction& action);

}  // namespace tolm::loader::detail
