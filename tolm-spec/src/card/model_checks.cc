#include "tolm/card/model_checks.h"

#include <set>
#include <string_view>

#include "tolm/card/field/dtype.h"
#include "tolm/card/spec_common.h"
#include "tolm/codec/try.h"

namespace tolm::card {

namespace {

using ModelKind = ModelSpecError::Kind;

ModelSpecError make_error(ModelKind kind, std::string side = {}, std::string text = {},
                          std::int64_t value = 0) {
  return ModelSpecError{kind, std::move(side), std::move(text), value};
}

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

std::expected<void, ModelSpecError> check_unique_names(const std::vector<FieldSpec>& fields,
                                                       std::string_view side) {
  std::set<std::string_view> seen;
  for (const auto& f : fields) {
    if (!seen.insert(f.name).second) {
      return std::unexpected(make_error(ModelKind::DuplicateFieldName, std::string(side), f.name));
    }
  }
  return {};
}

std::expected<void, ModelSpecError> check_field(const FieldSpec& f) {
  const std::string_view dtype = f.dtype;
  if (dtype.empty() || trim_white_space(dtype).size() != dtype.size() || !is_valid_dtype(dtype)) {
    return std::unexpected(make_error(ModelKind::InvalidDtype, {}, f.dtype));
  }
  for (const auto& dim : f.shape) {
    if (dim.is_fixed() && dim.length() <= 0) {
      return std::unexpected(make_error(ModelKind::NonPositiveDim, {}, f.name, dim.length()));
    }
  }
  return {};
}

std::expected<void, ModelSpecError> check_interface(const model::ModelInterface& interface) {
  if (is_blank(interface.framework().framework_version)) {
    return std::unexpected(
        make_error(ModelKind::FrameworkVersionEmpty, {},
                   std::string(model::model_interface_kind_name(interface.kind()))));
  }
  if (const auto* hf = std::get_if<model::HuggingfaceMeta>(&interface)) {
    if (hf->repo_id && is_blank(*hf->repo_id))
      return std::unexpected(make_error(ModelKind::HfRepoIdEmpty));
    if (hf->revision && !is_hf_revision(*hf->revision)) {
      return std::unexpected(make_error(ModelKind::HfRevisionInvalid, {}, *hf->revision));
    }
  } else if (const auto* custom = std::get_if<model::CustomMeta>(&interface)) {
    if (is_blank(custom->loader_module)) {
      return std::unexpected(make_error(ModelKind::CustomLoaderEmpty, {}, "loader_module"));
    }
    if (is_blank(custom->loader_class)) {
      return std::unexpected(make_error(ModelKind::CustomLoaderEmpty, {}, "loader_class"));
    }
  }
  return {};
}

}  // namespace

std::string ModelSpecError::message() const {
  switch (kind) {
    case ModelKind::InputsEmpty:
      return "signature.inputs must be non-empty";
    case ModelKind::OutputsEmpty:
      return "signature.outputs must be non-empty";
    case ModelKind::DuplicateFieldName:
      return "duplicate " + side + " field name: " + text;
    case ModelKind::FrameworkVersionEmpty:
      return text + ".framework_version must be non-empty";
    case ModelKind::InvalidDtype:
      return "dtype string `" + text + "` is not a canonical Arrow logical dtype";
    case ModelKind::NonPositiveDim:
      return "shape dim Fixed must be > 0 (got " + std::to_string(value) + " in field `" + text +
             "`)";
    case ModelKind::HfRevisionInvalid:
      return "HuggingfaceMeta.revision must match " + std::string(kHfRevisionPattern) + ": " + text;
    case ModelKind::HfRepoIdEmpty:
      return "HuggingfaceMeta.repo_id must be non-empty when present";
    case ModelKind::HfTaskMissing:
      return "HuggingfaceMeta.hf_task must be set";
    case ModelKind::CustomLoaderEmpty:
      return "CustomMeta." + text + " must be non-empty";
  }
  return {};
}

std::expected<void, ModelSpecError> check_model_signature(const model::ModelSignature& signature) {
  if (signature.inputs.empty()) return std::unexpected(make_error(ModelKind::InputsEmpty));
  if (signature.outputs.empty()) return std::unexpected(make_error(ModelKind::OutputsEmpty));
  if (auto ok = check_unique_names(signature.inputs, "inputs"); !ok) return ok;
  if (auto ok = check_unique_names(signature.outputs, "outputs"); !ok) return ok;
  for (const auto* side : {&signature.inputs, &signature.outputs}) {
    for (const auto& f : *side) {
      if (auto ok = check_field(f); !ok) return ok;
    }
  }
  return {};
}

std::expected<void, ModelSpecError> check_model_spec(const model::ModelSpec& spec) {
  if (auto ok = check_model_signature(spec.signature); !ok) return ok;
  return check_interface(spec.interface);
}

std::expected<model::ModelSignature, ModelSpecError> make_model_signature(
    std::vector<FieldSpec> inputs, std::vector<FieldSpec> outputs) {
  model::ModelSignature signature{std::move(inputs), std::move(outputs)};
  TOLM_TRY(check_model_signature(signature));
  return signature;
}

error::TolmError model_spec_error_to_tolm_error(ModelSpecError e) {
  using error::ErrorKind;
  using error::TolmError;
  std::string message = e.message();
  switch (e.kind) {
    case ModelKind::InputsEmpty:
      return TolmError::make(ErrorKind::ModelMissingSignature, std::move(message),
                             codec::Object{{"side", "inputs"}});
    case ModelKind::OutputsEmpty:
      return TolmError::make(ErrorKind::ModelMissingSignature, std::move(message),
                             codec::Object{{"side", "outputs"}});
    case ModelKind::DuplicateFieldName:
      return TolmError::make(ErrorKind::ModelValidation, std::move(message),
                             codec::Object{{"side", std::move(e.side)},
                                           {"name", std::move(e.text)},
                                           {"rule", "signature.field_uniqueness"}});
    case ModelKind::FrameworkVersionEmpty:
      return TolmError::make(
          ErrorKind::ModelValidation, std::move(message),
          codec::Object{{"interface_kind", std::move(e.text)}, {"rule", "framework_version.non_empty"}});
    case ModelKind::InvalidDtype:
      return TolmError::make(ErrorKind::ModelDtypeNormalizeFailed, std::move(message),
                             codec::Object{{"dtype", std::move(e.text)}});
    case ModelKind::NonPositiveDim:
      return TolmError::make(
          ErrorKind::ModelShapeInvalid, std::move(message),
          codec::Object{{"field", std::move(e.text)}, {"value", static_cast<long long>(e.value)}});
    case ModelKind::HfRevisionInvalid:
      return TolmError::make(
          ErrorKind::ModelHfRevisionInvalid, std::move(message),
          codec::Object{{"revision", std::move(e.text)}, {"pattern", kHfRevisionPattern}});
    case ModelKind::HfRepoIdEmpty:
      return TolmError::make(ErrorKind::ModelValidation, std::move(message),
                             codec::Object{{"field", "repo_id"}, {"rule", "non_empty_when_some"}});
    case ModelKind::HfTaskMissing:
      return TolmError::make(ErrorKind::ModelHfTaskMissing, std::move(message),
                             codec::Object{{"field", "hf_task"}});
    case ModelKind::CustomLoaderEmpty:
      return TolmError::make(ErrorKind::ModelCustomLoaderInvalid, std::move(message),
                             codec::Object{{"field", std::move(e.text)}});
  }
  return TolmError::make(ErrorKind::ModelValidation, std::move(message));
}

}  // namespace tolm::card
