// The value rules of Model specs, applied after reading: a signature must be complete,
// with unique names, valid data types and positive fixed dimensions; the interface's
// framework details must have their forms. Each check returns the first broken rule as a
// ModelSpecError, which model_spec_error_to_tolm_error turns into the structured error.
//
//   if (auto ok = check_model_spec(spec); !ok)
//     return std::unexpected(model_spec_error_to_tolm_error(ok.error()));
//
// Pure functions; they never change their input and may run on any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "tolm/card/field_spec.h"
#include "tolm/card/model_spec.h"
#include "tolm/error/tolm_error.h"

namespace tolm::card {

// One broken rule of a Model spec. `text` and `value` hold the payload of the kind:
//   InputsEmpty, OutputsEmpty, HfRepoIdEmpty, HfTaskMissing   nothing
//   DuplicateFieldName     side "inputs" or "outputs"; text: the repeated name
//   FrameworkVersionEmpty  text: the interface kind name ("Torch", ...)
//   InvalidDtype           text: the data type as written
//   NonPositiveDim         text: the field name; value: the length
//   HfRevisionInvalid      text: the revision as written
//   CustomLoaderEmpty      text: "loader_module" or "loader_class"
struct ModelSpecError {
  enum class Kind : std::uint8_t {
    InputsEmpty,
    OutputsEmpty,
    DuplicateFieldName,
    FrameworkVersionEmpty,
    InvalidDtype,
    NonPositiveDim,
    HfRevisionInvalid,
    HfRepoIdEmpty,
    HfTaskMissing,  // raised by no check here; kept for its conversion
    CustomLoaderEmpty,
  };
  Kind kind = Kind::InputsEmpty;
  std::string side;
  std::string text;
  std::int64_t value = 0;

  // The message of the structured error, e.g. "duplicate inputs field name: a".
  std::string message() const;
  friend bool operator==(const ModelSpecError&, const ModelSpecError&) = default;
};

// The signature rules, in this order: inputs non-empty, outputs non-empty, unique input
// names, unique output names, then per field (inputs, then outputs, each in order) a
// valid data type (non-empty, no surrounding white space, is_valid_dtype) and then
// every Fixed dimension > 0.
std::expected<void, ModelSpecError> check_model_signature(const model::ModelSignature& signature);

// The signature rules, then by interface kind: a non-blank framework_version (every
// kind); for Huggingface a repo_id that is not blank when present, then a revision that
// matches ^[a-f0-9]{7,40}$ when present; for Custom a non-blank loader_module, then a
// non-blank loader_class. Blank means empty after trimming Unicode white space.
std::expected<void, ModelSpecError> check_model_spec(const model::ModelSpec& spec);

// A signature of the two lists (moved in) when it passes check_model_signature; else the
// violation, and nothing of the lists survives.
std::expected<model::ModelSignature, ModelSpecError> make_model_signature(
    std::vector<FieldSpec> inputs, std::vector<FieldSpec> outputs);

// The structured error of a violation: its kind (and code), message and details.
//   InputsEmpty/OutputsEmpty   model_missing_signature   {"side": ...}
//   DuplicateFieldName         model_validation          {"side", "name", "rule"}
//   FrameworkVersionEmpty      model_validation          {"interface_kind", "rule"}
//   InvalidDtype               model_dtype_normalize_failed  {"dtype"}
//   NonPositiveDim             model_shape_invalid       {"field", "value"}
//   HfRevisionInvalid          model_hf_revision_invalid {"revision", "pattern"}
//   HfRepoIdEmpty              model_validation          {"field", "rule"}
//   HfTaskMissing              model_hf_task_missing     {"field"}
//   CustomLoaderEmpty          model_custom_loader_invalid  {"field"}
error::TolmError model_spec_error_to_tolm_error(ModelSpecError error);

}  // namespace tolm::card
