#include "tolm/card/model_spec.h"

#include "tolm/codec/define.h"

namespace tolm::card::model {

std::string_view model_interface_kind_name(ModelInterfaceKind kind) {
  return kModelInterfaceKindNames[static_cast<std::size_t>(kind)];
}

codec::ReadResult<ModelSpec> read_model_spec(codec::Value value) {
  return codec::decode_value<ModelSpec>(std::move(value));
}

codec::ReadResult<ModelInterface> read_model_interface(codec::Value value) {
  return codec::decode_value<ModelInterface>(std::move(value));
}

codec::ReadResult<ModelInterface> read_model_interface_meta(ModelInterfaceKind kind,
                                                            codec::Value value) {
  codec::ValueSource src(value);
  return codec::detail::read_alternative<ModelInterface>(src, static_cast<std::size_t>(kind));
}

codec::ReadResult<ModelTaskType> read_model_task_type(codec::Value value) {
  return codec::decode_value<ModelTaskType>(std::move(value));
}

codec::ReadResult<ModelSignature> read_model_signature(codec::Value value) {
  return codec::decode_value<ModelSignature>(std::move(value));
}

codec::ReadResult<std::optional<SampleInput>> read_optional_sample_input(codec::Value value) {
  return codec::decode_value<std::optional<SampleInput>>(std::move(value));
}

}  // namespace tolm::card::model

namespace tolm::codec {

TOLM_DEFINE_CODEC(card::model::SklearnMeta)
TOLM_DEFINE_CODEC(card::model::XgboostMeta)
TOLM_DEFINE_CODEC(card::model::LightgbmMeta)
TOLM_DEFINE_CODEC(card::model::CatboostMeta)
TOLM_DEFINE_CODEC(card::model::LightningMeta)
TOLM_DEFINE_CODEC(card::model::TorchMeta)
TOLM_DEFINE_CODEC(card::model::TensorflowMeta)
TOLM_DEFINE_CODEC(card::model::HuggingfaceMeta)
TOLM_DEFINE_CODEC(card::model::CustomMeta)
TOLM_DEFINE_CODEC(card::model::ModelInterface)
TOLM_DEFINE_CODEC(card::model::ModelSignature)
TOLM_DEFINE_CODEC(card::model::SampleInput)
TOLM_DEFINE_CODEC(card::model::ModelSpec)

}  // namespace tolm::codec
