#include "tolm/verify/eval_checks.h"

#include <re2/re2.h>

#include <cmath>

#include "tolm/codec/number_text.h"
#include "tolm/codec/try.h"

namespace tolm::verify {
namespace {

error::TolmError validation(std::string message) {
  return error::TolmError::make(error::ErrorKind::Validation, std::move(message));
}

// A float in messages: the shortest plain decimal that reads back, without a fraction
// when integral; "NaN", "inf", "-inf".
std::string number_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  codec::ShortestDigits d = codec::shortest_digits(v);
  std::string out = v < 0 ? "-" : "";
  const std::string_view digits(d.digits, static_cast<std::size_t>(d.length));
  if (d.point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(d.point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(d.point) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(d.point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(d.point));
  }
  return out;
}

error::TolmError ref_kind_error(std::string prefix, std::string_view field,
                                std::string_view expected, spec::CardKind kind) {
  std::string_view got = spec::card_kind_name(kind);
  codec::Object details;
  details.push_back("field", codec::Value(field));
  details.push_back("expected", codec::Value(expected));
  details.push_back("got", codec::Value(got));
  return error::TolmError::make(error::ErrorKind::KespEvalRefKindMismatch,
                                std::move(prefix) + std::string(got),
                                codec::Value(std::move(details)));
}

bool in_unit_range(double v) { return v >= 0.0 && v <= 1.0; }  // false for NaN

std::expected<void, error::TolmError> check_task(const EvalTask& task) {
  if (const auto* judge = std::get_if<LlmJudgeTask>(&task)) {
    const spec::CardRef* ref = judge->judge_ref.card_ref();
    if (ref && ref->kind != spec::CardKind::Agent) {
      return std::unexpected(judge_ref_kind_error(ref->kind));
    }
  }
  if (const EvalCondition* c = task.condition()) {
    if (auto r = check_eval_condition_chain(*c); !r) return r;
  }
  if (const auto& params = task.op().parameters()) {
    if (const auto* m = std::get_if<op::MatchesRegex>(&*params)) return check_regex_pattern(m->pattern);
    if (const auto* m = std::get_if<op::NotMatchesRegex>(&*params)) {
      return check_regex_pattern(m->pattern);
    }
  }
  return {};
}

}  // namespace

error::TolmError dataset_ref_kind_error(spec::CardKind kind) {
  return ref_kind_error("dataset_ref must reference a Data card; got ", "dataset", "Data", kind);
}

error::TolmError judge_ref_kind_error(spec::CardKind kind) {
  return ref_kind_error("llm_judge_task.judge_ref must reference an Agent card; got ",
                        "llm_judge.judge_ref", "Agent", kind);
}

std::expected<void, error::TolmError> check_eval_condition_chain(const EvalCondition& first) {
  if (first.subsequent) {
    std::size_t depth = 1;
    for (const EvalCondition* c = &first; c->subsequent; c = &**c->subsequent) ++depth;
    if (depth > kMaxConditionDepth) {
      std::string m = "eval_condition depth ";
      codec::append_uint(m, depth);
      m += " exceeds max ";
      codec::append_uint(m, kMaxConditionDepth);
      return std::unexpected(validation(std::move(m)));
    }
  }
  for (const EvalCondition* c = &first;;) {
    if (!c->combinator) {
      if (c->subsequent) {
        return std::unexpected(validation("eval_condition has subsequent without combinator"));
      }
      return {};
    }
    if (!c->subsequent) {
      return std::unexpected(validation("eval_condition has combinator without subsequent"));
    }
    c = &**c->subsequent;
  }
}

std::expected<void, error::TolmError> check_regex_pattern(std::string_view pattern) {
  if (pattern.size() > kMaxRegexPatternLen) {
    std::string m = "regex pattern length ";
    codec::append_uint(m, pattern.size());
    m += " exceeds MAX_REGEX_PATTERN_LEN ";
    codec::append_uint(m, kMaxRegexPatternLen);
    return std::unexpected(validation(std::move(m)));
  }
  RE2::Options options;
  options.set_log_errors(false);
  RE2 compiled(re2::StringPiece(pattern.data(), pattern.size()), options);
  if (!compiled.ok()) {
    return std::unexpected(validation("regex pattern is invalid: " + compiled.error()));
  }
  return {};
}

std::expected<void, error::TolmError> check_eval_sampling(const EvalSampling& sampling) {
  if (const auto* r = std::get_if<RatioSampling>(&sampling)) {
    if (!in_unit_range(r->ratio)) {
      return std::unexpected(
          validation("eval_sampling.ratio must be in [0.0, 1.0]; got " + number_text(r->ratio)));
    }
  } else if (const auto* h = std::get_if<DeterministicByHashSampling>(&sampling)) {
    if (h->modulus == 0) return std::unexpected(validation("eval_sampling.modulus must be >= 1"));
    if (h->bucket >= h->modulus) {
      std::string m = "eval_sampling.bucket ";
      codec::append_uint(m, h->bucket);
      m += " must be < modulus ";
      codec::append_uint(m, h->modulus);
      return std::unexpected(validation(std::move(m)));
    }
  } else if (const auto* e = std::get_if<EveryNthSampling>(&sampling)) {
    if (e->n == 0) return std::unexpected(validation("eval_sampling.n must be >= 1"));
  }
  return {};
}

std::expected<void, EvalSpecCheckError> validate_eval_spec(const EvalSpec& spec) {
  if (spec.tasks.size() > kMaxEvalTasks) {
    std::string m = "eval_spec.tasks count ";
    codec::append_uint(m, spec.tasks.size());
    m += " exceeds MAX_EVAL_TASKS ";
    codec::append_uint(m, kMaxEvalTasks);
    return std::unexpected(validation(std::move(m)));
  }
  for (const auto& [key, task] : spec.tasks) {
    const std::string& id = task.id().text;
    if (key != id) {
      codec::Object details;
      details.push_back("field", codec::Value("tasks"));
      details.push_back("key", codec::Value(key));
      details.push_back("task_id", codec::Value(id));
      return std::unexpected(error::TolmError::make(
          error::ErrorKind::Validation,
          "eval_spec.tasks key " + key + " must match inner task id " + id,
          codec::Value(std::move(details))));
    }
  }
  TOLM_TRY(build_task_plan(spec.tasks));
  for (const auto& entry : spec.tasks) {
    TOLM_TRY(check_task(entry.second));
  }
  if (spec.dataset) {
    if (const spec::CardRef* ref = spec.dataset->named_card();
        ref && ref->kind != spec::CardKind::Data) {
      return std::unexpected(dataset_ref_kind_error(ref->kind));
    }
  }
  if (spec.pass_gate) {
    const double* threshold = nullptr;
    if (const auto* o = std::get_if<OverallPassRate>(&*spec.pass_gate)) threshold = &o->threshold;
    if (const auto* p = std::get_if<PerJudgePassRate>(&*spec.pass_gate)) threshold = &p->threshold;
    if (threshold && !in_unit_range(*threshold)) {
      return std::unexpected(validation("eval_pass_gate threshold must be in [0.0, 1.0]; got " +
                                        number_text(*threshold)));
    }
  }
  if (spec.sampling) {
    TOLM_TRY(check_eval_sampling(*spec.sampling));
  }
  return {};
}

}  // namespace tolm::verify
