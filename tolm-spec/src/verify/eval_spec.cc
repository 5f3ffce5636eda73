#include "tolm/verify/eval_spec.h"

#include "tolm/verify/eval_checks.h"

namespace tolm::verify {

std::expected<void, std::string> check_dataset_ref(const std::optional<spec::Ref>& dataset) {
  if (!dataset) return {};
  const spec::CardRef* ref = dataset->card();
  if (!ref && dataset->sibling()) ref = &dataset->sibling()->sibling;
  if (ref && ref->kind != spec::CardKind::Data) {
    return std::unexpected(dataset_ref_kind_error(ref->kind).to_text());
  }
  return {};
}

std::expected<void, std::string> check_task_key(const std::string& key) {
  if (auto ok = parse_task_id("task_id", key); !ok) return std::unexpected(ok.error().to_text());
  return {};
}

}  // namespace tolm::verify
