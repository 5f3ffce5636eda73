#include "tolm/verify/binding_checks.h"

#include <set>

#include "tolm/codec/number_text.h"
#include "tolm/spec/card_identity.h"
#include "tolm/spec/card_kind.h"

namespace tolm::verify {
namespace {

std::string indexed(std::string_view prefix, std::size_t i) {
  std::string out(prefix);
  out += '[';
  codec::append_uint(out, i);
  out += ']';
  return out;
}

error::TolmError wrong_kind(error::ErrorKind kind, std::string subject, std::string field,
                            const spec::CardRef& ref, std::string_view expected) {
  std::string message = std::move(subject) + " " + ref.name + " has kind ";
  message += spec::card_kind_name(ref.kind);
  codec::Object details;
  details.push_back("field", codec::Value(std::move(field)));
  details.push_back("target", codec::encode_value(ref));
  details.push_back("expected_kind", codec::Value(expected));
  return error::TolmError::make(kind, std::move(message), codec::Value(std::move(details)));
}

error::TolmError duplicate(error::ErrorKind kind, std::string message, std::string field,
                           std::string_view key, codec::Value value) {
  codec::Object details;
  details.push_back("field", codec::Value(std::move(field)));
  details.push_back(std::string(key), std::move(value));
  return error::TolmError::make(kind, std::move(message), codec::Value(std::move(details)));
}

void add_judge_location(std::vector<BindingLocation>& out, std::string path,
                        const spec::InlineableRef<agent::AgentSpec>& judge) {
  if (const agent::AgentSpec* inline_agent = judge.inline_value()) {
    out.push_back({std::move(path), inline_agent->verified_by, false});
  }
}

}  // namespace

std::vector<BindingLocation> verification_binding_locations(const agent::AgentSpec& spec) {
  return {{"spec.verified_by", spec.verified_by, true}};
}

std::vector<BindingLocation> verification_binding_locations(const service::ServiceSpec& spec) {
  std::vector<BindingLocation> out{{"spec.verified_by", spec.verified_by, true}};
  for (std::size_t k = 0; k < spec.components.size(); ++k) {
    out.push_back({indexed("spec.components", k) + ".verified_by", spec.components[k].verified_by,
                   true});
  }
  return out;
}

std::vector<BindingLocation> verification_binding_locations(const VerifierSpec& spec) {
  std::vector<BindingLocation> out;
  if (const EvalSpec* eval = spec.implementation.eval()) {
    for (const auto& [id, task] : eval->tasks) {
      if (const auto* judge = std::get_if<LlmJudgeTask>(&task)) {
        add_judge_location(out,
                           "spec.implementation.spec.tasks[" + id + "].LlmJudge.judge_ref.verified_by",
                           judge->judge_ref);
      }
    }
  } else if (const VerifierTask* task = spec.implementation.task()) {
    if (const auto* judge = std::get_if<LlmJudgeTask>(task)) {
      add_judge_location(out, "spec.implementation.spec.judge_ref.verified_by", judge->judge_ref);
    }
  }
  return out;
}

std::vector<error::TolmError> check_verification_bindings(
    std::string_view location_path, std::span<const VerificationBinding> bindings) {
  using error::ErrorKind;
  std::vector<error::TolmError> errors;
  std::set<spec::CardIdentity> verifiers;
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    const VerificationBinding& binding = bindings[i];
    const std::string b = indexed(location_path, i);
    if (const spec::CardRef* ref = binding.verifier.named_card()) {
      if (ref->kind != spec::CardKind::Verifier) {
        errors.push_back(wrong_kind(ErrorKind::SpecInvalidVerifierRefKind, b + ".verifier",
                                    b + ".verifier", *ref, "Verifier"));
      }
      if (!verifiers.insert(spec::identity_of(*ref)).second) {
        errors.push_back(duplicate(ErrorKind::SpecDuplicateVerificationBinding,
                                   "duplicate " + std::string(location_path) + " Verifier " +
                                       spec::card_ref_text(*ref),
                                   b, "verifier", codec::encode_value(*ref)));
      }
    }
    if (binding.runs_on) {
      if (const spec::CardRef* ref = binding.runs_on->card_ref();
          ref && ref->kind != spec::CardKind::Trigger) {
        errors.push_back(wrong_kind(ErrorKind::SpecInvalidBindingRefKind, b + ".runs_on",
                                    b + ".runs_on", *ref, "Trigger"));
      }
    }
    std::set<spec::CardIdentity> operators;
    std::vector<const ops::OperatorSpec*> inline_operators;
    for (std::size_t j = 0; j < binding.on_failure.size(); ++j) {
      const spec::InlineableRef<ops::OperatorSpec>& item = binding.on_failure[j];
      const std::string f = indexed(b + ".on_failure", j);
      if (const spec::CardRef* ref = item.card_ref()) {
        if (ref->kind != spec::CardKind::Operator) {
          errors.push_back(wrong_kind(ErrorKind::SpecInvalidBindingRefKind, f, f, *ref, "Operator"));
          continue;
        }
        if (!operators.insert(spec::identity_of(*ref)).second) {
          errors.push_back(duplicate(ErrorKind::SpecDuplicateBindingOperator,
                                     "duplicate " + b + ".on_failure Operator " +
                                         spec::card_ref_text(*ref),
                                     f, "operator", codec::encode_value(*ref)));
        }
      } else if (const ops::OperatorSpec* op = item.inline_value()) {
        bool seen = false;
        for (const ops::OperatorSpec* earlier : inline_operators) seen = seen || *earlier == *op;
        if (seen) {
          errors.push_back(duplicate(ErrorKind::SpecDuplicateBindingOperator,
                                     "duplicate " + b + ".on_failure inline Operator at " + f, f,
                                     "operator", codec::encode_value(*op)));
        } else {
          inline_operators.push_back(op);
        }
      }
    }
  }
  return errors;
}

std::vector<error::TolmError> collect_binding_site_errors(std::vector<BindingLocation> sites) {
  std::vector<error::TolmError> errors;
  for (const BindingLocation& site : sites) {
    if (!site.valid_location) {
      if (!site.bindings.empty()) {
        errors.push_back(error::TolmError::make(
            error::ErrorKind::RegistryInvalidCardSpec,
            site.path +
                " is not a verification binding location; bind on a Service, a Service "
                "component occurrence, or a standalone Agent",
            codec::Value(codec::Object{})));
      }
      continue;
    }
    std::vector<error::TolmError> found = check_verification_bindings(site.path, site.bindings);
    errors.insert(errors.end(), std::make_move_iterator(found.begin()),
                  std::make_move_iterator(found.end()));
  }
  return errors;
}

}  // namespace tolm::verify
