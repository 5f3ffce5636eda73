#include "sites.h"

#include <fmt/format.h>

namespace tolm::loader::detail {

spec::CardRef* ReferenceSite::card_ref() const {
  return std::visit(
      [](auto* r) -> spec::CardRef* {
        if (auto* c = std::get_if<spec::CardRef>(r)) return c;
        if (auto* s = std::get_if<spec::SiblingRef>(r)) return &s->sibling;
        return nullptr;
      },
      value);
}

bool ReferenceSite::is_sibling() const {
  return std::visit([](auto* r) { return std::holds_alternative<spec::SiblingRef>(*r); }, value);
}

bool ReferenceSite::is_inline() const {
  return std::visit(
      [](auto* r) {
        using R = std::remove_pointer_t<decltype(r)>;
        if constexpr (std::is_same_v<R, spec::Ref>) {
          return false;
        } else {
          return r->inline_value() != nullptr;
        }
      },
      value);
}

const std::string* ReferenceSite::path() const {
  return std::visit([](auto* r) { return std::get_if<std::string>(r); }, value);
}

void ReferenceSite::set_sibling(spec::CardRef ref) const {
  std::visit([&](auto* r) { *r = spec::SiblingRef{std::move(ref)}; }, value);
}

namespace {

class Walker {
 public:
  explicit Walker(const SiteAction& action) : action_(action) {}

  void plain(spec::Ref& ref, std::string field) { action_({SiteForm::Plain, &ref, std::move(field)}); }

  template <class T>
  void inlineable(spec::InlineableRef<T>& ref, SiteForm form, std::string field) {
    action_({form, &ref, std::move(field)});
  }

  void bindings(std::vector<verify::VerificationBinding>& list, const std::string& prefix) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      verify::VerificationBinding& b = list[i];
      plain(b.verifier, fmt::format("{}[{}].verifier", prefix, i));
      if (b.runs_on) inlineable(*b.runs_on, SiteForm::Trigger, fmt::format("{}[{}].runs_on", prefix, i));
      for (std::size_t j = 0; j < b.on_failure.size(); ++j)
        inlineable(b.on_failure[j], SiteForm::Operator, fmt::format("{}[{}].on_failure[{}]", prefix, i, j));
    }
  }

  void agent(agent::AgentSpec& a, const std::string& prefix) {
    inlineable(a.prompt, SiteForm::Prompt, prefix + ".prompt");
    bindings(a.verified_by, prefix + ".verified_by");
  }

  void judge(spec::InlineableRef<agent::AgentSpec>& ref, const std::string& field) {
    inlineable(ref, SiteForm::Agent, field);
    if (auto* b = std::get_if<spec::Box<agent::AgentSpec>>(&ref)) agent(**b, field);
  }

  void list(std::vector<spec::Ref>& refs, std::string_view prefix) {
    for (std::size_t i = 0; i < refs.size(); ++i) plain(refs[i], fmt::format("{}[{}]", prefix, i));
  }

  void operator()(card::data::DataSpec& s) {
    list(s.card_refs, "spec.card_refs");
    for (auto& [name, split] : s.splits) {
      if (auto* m = std::get_if<spec::Ref>(&split.strategy))
        plain(*m, fmt::format("spec.splits[{}].strategy.Materialized", name));
    }
    if (auto* text = std::get_if<card::data::TextMeta>(&s.interface)) {
      if (text->manifest_ref) plain(*text->manifest_ref, "spec.interface.Text.manifest_ref");
    } else if (auto* image = std::get_if<card::data::ImageMeta>(&s.interface)) {
      if (image->manifest_ref) plain(*image->manifest_ref, "spec.interface.Image.manifest_ref");
    }
  }
  void operator()(card::model::ModelSpec& s) { list(s.card_refs, "spec.card_refs"); }
  void operator()(service::ExperimentSpec& s) {
    list(s.target_refs, "spec.target_refs");
    list(s.card_refs, "spec.card_refs");
  }
  void operator()(agent::AgentSpec& s) { agent(s, "spec"); }
  void operator()(verify::VerifierSpec& s) {
    constexpr std::string_view prefix = "spec.implementation.spec";
    auto& impl = s.implementation;
    if (auto* drift = std::get_if<verify::DriftSpec>(&impl)) {
      if (auto* d = std::get_if<verify::DistributionSignal>(&drift->signal))
        plain(d->baseline_ref, fmt::format("{}.signal.Distribution.baseline_ref", prefix));
    } else if (auto* eval = std::get_if<verify::EvalSpec>(&impl)) {
      if (eval->dataset) plain(*eval->dataset, fmt::format("{}.dataset", prefix));
      for (auto& [id, task] : eval->tasks) {
        if (auto* j = std::get_if<verify::LlmJudgeTask>(&task))
          judge(j->judge_ref, fmt::format("{}.tasks[{}].LlmJudge.judge_ref", prefix, id));
      }
    } else if (auto* task = std::get_if<verify::VerifierTask>(&impl)) {
      if (auto* j = std::get_if<verify::LlmJudgeTask>(task)) judge(j->judge_ref, fmt::format("{}.judge_ref", prefix));
    }
  }
  void operator()(service::ServiceSpec& s) {
    for (std::size_t i = 0; i < s.components.size(); ++i) {
      plain(s.components[i].ref, fmt::format("spec.components[{}].ref", i));
      bindings(s.components[i].verified_by, fmt::format("spec.components[{}].verified_by", i));
    }
    bindings(s.verified_by, "spec.verified_by");
  }
  void operator()(service::McpSpec& s) { list(s.tool_refs, "spec.tool_refs"); }
  void operator()(service::AuditSpec& s) {
    list(s.subject_refs, "spec.subject_refs");
    list(s.policy_refs, "spec.policy_refs");
    list(s.evidence_refs, "spec.evidence_refs");
  }
  void operator()(service::ArtifactSpec& s) {
    if (s.schema_ref) plain(*s.schema_ref, "spec.schema_ref");
  }
  template <class Other>
  void operator()(Other&) {}  // Prompt, Policy, Trigger, Operator, Source: no sites

 private:
  const SiteAction& action_;
};

}  // namespace

void visit_reference_sites(cardspec::CardSpec& spec, const SiteAction& action) {
  Walker walker(action);
  std::visit(walker, static_cast<cardspec::CardSpec::variant&>(spec));
}

}  // namespace tolm::loader::detail
