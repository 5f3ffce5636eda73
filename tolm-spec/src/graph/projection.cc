#include "tolm/graph/projection.h"

#include <algorithm>
#include <map>
#include <utility>

#include "tolm/cardspec/card_spec.h"
#include "tolm/service/service_spec.h"

namespace tolm::graph {

card::Relationships project_references(std::vector<spec::CardRef> refs,
                                       const std::vector<ComponentAlias>& aliases) {
  struct Entry {
    std::string text;
    spec::CardRef ref;
  };
  std::vector<Entry> entries;
  entries.reserve(refs.size());
  for (spec::CardRef& ref : refs) {
    std::string text = spec::card_ref_text(ref);
    entries.push_back({std::move(text), std::move(ref)});
  }
  // std::string compares bytes as unsigned char.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.text < b.text; });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const Entry& a, const Entry& b) { return a.ref == b.ref; }),
                entries.end());

  std::map<std::string, std::vector<const std::string*>> alias_map;
  for (const ComponentAlias& component : aliases) {
    alias_map[spec::card_ref_text(*component.ref)].push_back(component.alias);
  }

  card::Relationships out;
  out.outbound.reserve(entries.size());
  for (const Entry& entry : entries) out.outbound.push_back(entry.text);
  for (Entry& entry : entries) {
    auto it = alias_map.find(entry.text);
    if (it == alias_map.end()) {
      out.outbound_refs.push_back({std::move(entry.ref), std::nullopt});
      continue;
    }
    for (const std::string* alias : it->second) out.outbound_refs.push_back({entry.ref, *alias});
  }
  return out;
}

card::Relationships project_relationships(const service::ServiceSpec& spec) {
  std::vector<ComponentAlias> aliases;
  for (const service::ServiceComponent& component : spec.components) {
    const spec::CardRef* ref = component.ref.card();
    if (!ref && component.ref.sibling()) ref = &component.ref.sibling()->sibling;
    if (ref) aliases.push_back({ref, &component.alias});
  }
  return project_references(collect_spec_card_refs(spec), aliases);
}

card::Relationships project_relationships(const cardspec::CardSpec& spec) {
  return std::visit([](const auto& body) { return project_relationships(body); },
                    static_cast<const cardspec::CardSpec::variant&>(spec));
}

}  // namespace tolm::graph
