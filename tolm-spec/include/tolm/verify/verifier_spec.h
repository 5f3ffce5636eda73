// VerifierSpec: the spec body of a Verifier card.
//
//   {"description": "answer quality",
//    "implementation": {"kind": "eval", "spec": {"tasks": {...}}}}
//
// The implementation is adjacently tagged by "kind" ("drift", "eval", "task") and "spec"
// (the body: DriftSpec, EvalSpec or VerifierTask). The two keys may come in either order;
// when "spec" comes first its value is held and read once the kind is known. Any other key
// is refused with "invalid value: string \"k\", expected \"kind\" or \"spec\"". Also read
// from [kind, body]; the spec itself from [description, implementation].
//
// A task verifier runs exactly one check: its task (an assertion or an LLM-judge task,
// tagged by "kind") must have no dependencies and no condition, else "a task Verifier runs
// one check; depends_on and condition do not apply".
//
// Written: "description" when present, then "implementation" with "kind" before "spec".
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "tolm/codec/describe.h"
#include "tolm/verify/drift_spec.h"
#include "tolm/verify/eval_spec.h"
#include "tolm/verify/eval_task.h"

namespace tolm::verify {

// The single task of a task verifier.
struct VerifierTask : std::variant<AssertionTask, LlmJudgeTask> {
  using variant::variant;
};

struct VerifierImplementation : std::variant<DriftSpec, EvalSpec, VerifierTask> {
  using variant::variant;
  const DriftSpec* drift() const { return std::get_if<DriftSpec>(this); }
  const EvalSpec* eval() const { return std::get_if<EvalSpec>(this); }
  const VerifierTask* task() const { return std::get_if<VerifierTask>(this); }
};

struct VerifierSpec {
  std::optional<std::string> description;
  VerifierImplementation implementation;
  friend bool operator==(const VerifierSpec&, const VerifierSpec&) = default;
};

inline constexpr std::string_view kSingleCheckRule =
    "a task Verifier runs one check; depends_on and condition do not apply";

// Reads a Verifier card's spec body from a JSON value, which it consumes.
codec::ReadResult<VerifierSpec> read_verifier_spec(codec::Value value);
// Reads the value of "implementation" alone, likewise.
codec::ReadResult<VerifierImplementation> read_verifier_implementation(codec::Value value);

}  // namespace tolm::verify

namespace tolm::codec {

template <>
struct Union<verify::VerifierTask> {
  static constexpr std::string_view name = "VerifierTask";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "kind", .array_form = true};
  static constexpr std::array<std::string_view, 2> names = {"assertion", "llm_judge"};
};

// The tagged task, then the single-check rule.
template <>
struct Codec<verify::VerifierTask> {
  static ReadResult<verify::VerifierTask> read(Source& src);
  static void write(Sink& sink, const verify::VerifierTask& task);
};

template <>
struct Union<verify::VerifierImplementation> {
  static constexpr std::string_view name = "VerifierImplementation";
  static constexpr Tagging tagging = Tagging::Adjacent;
  static constexpr UnionOptions options{.tag = "kind",
                                        .content = "spec",
                                        .in_order = true,
                                        .unknown = Unknown::Refuse,
                                        .refuse_as_invalid_value = true};
  static constexpr std::array<std::string_view, 3> names = {"drift", "eval", "task"};
};
TOLM_DECLARE_CODEC(verify::VerifierImplementation);

template <>
struct Record<verify::VerifierSpec> {
  static constexpr std::string_view name = "VerifierSpec";
  static constexpr auto fields =
      std::make_tuple(field("description", &verify::VerifierSpec::description).skip_if_none(),
                      field("implementation", &verify::VerifierSpec::implementation));
};
TOLM_DECLARE_CODEC(verify::VerifierSpec);

}  // namespace tolm::codec
