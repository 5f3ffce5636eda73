// The reference walks of the Data and Model spec bodies.
#include "graph/walk_sites.h"

#include "tolm/card/data_spec.h"
#include "tolm/card/model_spec.h"

namespace tolm::graph {

using detail::visit_plain;

void visit_spec_references(const card::data::DataSpec& spec, const SpecReferenceVisitor& visit) {
  for (const spec::Ref& ref : spec.card_refs) visit_plain(ref, visit);
  // The splits map is ordered by name, which fixes the order of their sites.
  for (const auto& [name, split] : spec.splits) {
    if (const auto* materialized = std::get_if<spec::Ref>(&split.strategy)) {
      visit_plain(*materialized, visit);
    }
  }
  if (const auto* text = std::get_if<card::data::TextMeta>(&spec.interface)) {
    if (text->manifest_ref) visit_plain(*text->manifest_ref, visit);
  } else if (const auto* image = std::get_if<card::data::ImageMeta>(&spec.interface)) {
    if (image->manifest_ref) visit_plain(*image->manifest_ref, visit);
  }
}

void visit_spec_references(const card::model::ModelSpec& spec, const SpecReferenceVisitor& visit) {
  for (const spec::Ref& ref : spec.card_refs) visit_plain(ref, visit);
}

}  // namespace tolm::graph
