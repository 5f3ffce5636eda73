// The Model card's spec body and its parts: the model interface (framework kind and its
// metadata record), the task type, the signature and the sample input descriptor.
//
//   {"interface": {"kind": "Torch", "meta": {"framework_version": "2.3.0",
//                                             "save_format": "Safetensors"}},
//    "task_type": "Regression",
//    "signature": {"inputs": [{"name": "x", "dtype": "float32"}],
//                  "outputs": [{"name": "y", "dtype": "int64"}]},
//    "sample_input": {"kind": "Numpy"},
//    "card_refs": []}
//
// Reading checks shapes, names and JSON types only; the value rules (non-empty signature,
// unique names, valid data types, positive fixed dimensions, framework and Hugging Face
// details) are model_checks.h's. A `ModelSpec` refuses keys it does not know; every
// other record here skips them. Every record also reads from an array holding its fields
// in declaration order. Enumerations read from their exact name or from a one-key object
// {"Name": null}.
//
// `TorchMeta` and `HuggingfaceMeta` here are the model interface's records; the data
// interface has records of the same names in tolm::card::data.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tolm/card/field_spec.h"
#include "tolm/card/spec_common.h"
#include "tolm/codec/describe.h"
#include "tolm/spec/card_ref.h"

namespace tolm::card::model {

enum class ModelTaskType : std::uint8_t {
  BinaryClassification,
  MultiClassClassification,
  Regression,
  Clustering,
  AnomalyDetection,
  Forecasting,
  Generation,
  Other,
};

// The framework that serves the model; selects the metadata record of the interface.
enum class ModelInterfaceKind : std::uint8_t {
  Sklearn,
  Xgboost,
  Lightgbm,
  Catboost,
  Torch,
  Lightning,
  Tensorflow,
  Huggingface,
  Custom,
};

inline constexpr std::array<std::string_view, 9> kModelInterfaceKindNames = {
    "Sklearn", "Xgboost",    "Lightgbm",    "Catboost", "Torch",
    "Lightning", "Tensorflow", "Huggingface", "Custom",
};

enum class HuggingfaceTask : std::uint8_t {
  TextClassification,
  TokenClassification,
  QuestionAnswering,
  Summarization,
  Translation,
  TextGeneration,
  FillMask,
  ZeroShotClassification,
  ImageClassification,
  ObjectDetection,
  ImageSegmentation,
  ImageToText,
  ImageToImage,
  TextToImage,
  DepthEstimation,
  AudioClassification,
  AutomaticSpeechRecognition,
  AudioToAudio,
  TextToSpeech,
  TabularClassification,
  TabularRegression,
  FeatureExtraction,
  SentenceSimilarity,
  Conversational,
  DocumentQuestionAnswering,
  VisualQuestionAnswering,
  TableQuestionAnswering,
  Embedding,
  MultipleChoice,
  Other,
};

enum class TensorflowSaveFormat : std::uint8_t { Keras, SavedModel };

// The two fields every framework metadata record begins with.
struct FrameworkMeta {
  std::string framework_version;
  std::optional<std::string> model_subtype;
  friend bool operator==(const FrameworkMeta&, const FrameworkMeta&) = default;
};

struct SklearnMeta : FrameworkMeta {};
struct XgboostMeta : FrameworkMeta {};
struct LightgbmMeta : FrameworkMeta {};
struct CatboostMeta : FrameworkMeta {};
struct LightningMeta : FrameworkMeta {};

struct TorchMeta : FrameworkMeta {
  TorchSaveFormat save_format = TorchSaveFormat::Safetensors;
  friend bool operator==(const TorchMeta&, const TorchMeta&) = default;
};

struct TensorflowMeta : FrameworkMeta {
  TensorflowSaveFormat save_format = TensorflowSaveFormat::Keras;
  friend bool operator==(const TensorflowMeta&, const TensorflowMeta&) = default;
};

struct HuggingfaceMeta : FrameworkMeta {
  HuggingfaceTask hf_task = HuggingfaceTask::Other;
  std::optional<std::string> repo_id;
  std::optional<std::string> revision;
  friend bool operator==(const HuggingfaceMeta&, const HuggingfaceMeta&) = default;
};

struct CustomMeta : FrameworkMeta {
  std::string loader_module;
  std::string loader_class;
  std::map<std::string, std::string> extra;
  friend bool operator==(const CustomMeta&, const CustomMeta&) = default;
};

// How the model is served: the alternative's index is its ModelInterfaceKind.
struct ModelInterface
    : std::variant<SklearnMeta, XgboostMeta, LightgbmMeta, CatboostMeta, TorchMeta,
                   LightningMeta, TensorflowMeta, HuggingfaceMeta, CustomMeta> {
  using variant::variant;
  ModelInterfaceKind kind() const { return static_cast<ModelInterfaceKind>(index()); }
  // The two fields every alternative has.
  const FrameworkMeta& framework() const {
    return std::visit([](const auto& m) -> const FrameworkMeta& { return m; }, *this);
  }
  friend bool operator==(const ModelInterface&, const ModelInterface&) = default;
};

std::string_view model_interface_kind_name(ModelInterfaceKind kind);

struct ModelSignature {
  std::vector<FieldSpec> inputs;
  std::vector<FieldSpec> outputs;
  friend bool operator==(const ModelSignature&, const ModelSignature&) = default;
};

// What kind of object a sample input is ("None": no sample object, which is a present
// sample input, not an absent one).
enum class SampleInputKind : std::uint8_t {
  Pandas,
  Polars,
  Arrow,
  Numpy,
  Torch,
  Tf,
  Dict,
  List,
  Tuple,
  Str,
  None,
};

struct SampleInput {
  SampleInputKind kind = SampleInputKind::None;
  friend bool operator==(const SampleInput&, const SampleInput&) = default;
};

struct ModelSpec {
  ModelInterface interface;
  ModelTaskType task_type = ModelTaskType::Other;
  ModelSignature signature;
  std::optional<SampleInput> sample_input;
  std::vector<spec::Ref> card_refs;  // in the order given
  friend bool operator==(const ModelSpec&, const ModelSpec&) = default;
};

// Readers over a JSON value (consumed), with the shared reading errors (no positions).
// decode_json<ModelSpec>(text) reads the same from JSON text, with positions.
codec::ReadResult<ModelSpec> read_model_spec(codec::Value value);
codec::ReadResult<ModelInterface> read_model_interface(codec::Value value);
// The metadata record of `kind`, as found under the interface's "meta".
codec::ReadResult<ModelInterface> read_model_interface_meta(ModelInterfaceKind kind,
                                                            codec::Value value);
codec::ReadResult<ModelTaskType> read_model_task_type(codec::Value value);
codec::ReadResult<ModelSignature> read_model_signature(codec::Value value);
// Null gives none.
codec::ReadResult<std::optional<SampleInput>> read_optional_sample_input(codec::Value value);

}  // namespace tolm::card::model

namespace tolm::codec {

template <>
struct Enum<card::model::ModelTaskType> {
  static constexpr std::string_view name = "ModelTaskType";
  static constexpr std::array<std::string_view, 8> names = {
      "BinaryClassification", "MultiClassClassification", "Regression", "Clustering",
      "AnomalyDetection",     "Forecasting",              "Generation", "Other",
  };
};

template <>
struct Enum<card::model::ModelInterfaceKind> {
  static constexpr std::string_view name = "ModelInterfaceKind";
  static constexpr auto names = card::model::kModelInterfaceKindNames;
};

template <>
struct Enum<card::model::HuggingfaceTask> {
  static constexpr std::string_view name = "HuggingfaceTask";
  static constexpr std::array<std::string_view, 30> names = {
      "TextClassification",
      "TokenClassification",
      "QuestionAnswering",
      "Summarization",
      "Translation",
      "TextGeneration",
      "FillMask",
      "ZeroShotClassification",
      "ImageClassification",
      "ObjectDetection",
      "ImageSegmentation",
      "ImageToText",
      "ImageToImage",
      "TextToImage",
      "DepthEstimation",
      "AudioClassification",
      "AutomaticSpeechRecognition",
      "AudioToAudio",
      "TextToSpeech",
      "TabularClassification",
      "TabularRegression",
      "FeatureExtraction",
      "SentenceSimilarity",
      "Conversational",
      "DocumentQuestionAnswering",
      "VisualQuestionAnswering",
      "TableQuestionAnswering",
      "Embedding",
      "MultipleChoice",
      "Other",
  };
};

template <>
struct Enum<card::model::TensorflowSaveFormat> {
  static constexpr std::string_view name = "TensorflowSaveFormat";
  static constexpr std::array<std::string_view, 2> names = {"Keras", "SavedModel"};
};

template <>
struct Enum<card::model::SampleInputKind> {
  static constexpr std::string_view name = "SampleInputKind";
  static constexpr std::array<std::string_view, 11> names = {
      "Pandas", "Polars", "Arrow", "Numpy", "Torch", "Tf", "Dict", "List", "Tuple", "Str", "None",
  };
};

namespace detail::model_meta {
// The leading fields shared by the nine metadata records.
inline constexpr auto framework_version =
    field("framework_version", &card::model::FrameworkMeta::framework_version);
inline constexpr auto model_subtype =
    field("model_subtype", &card::model::FrameworkMeta::model_subtype).skip_if_none();

// The description of the records that hold only the two leading fields.
struct Basic {
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(framework_version, model_subtype);
};
}  // namespace detail::model_meta

template <>
struct Record<card::model::SklearnMeta> : detail::model_meta::Basic {
  static constexpr std::string_view name = "SklearnMeta";
};
TOLM_DECLARE_CODEC(card::model::SklearnMeta);
template <>
struct Record<card::model::XgboostMeta> : detail::model_meta::Basic {
  static constexpr std::string_view name = "XgboostMeta";
};
TOLM_DECLARE_CODEC(card::model::XgboostMeta);
template <>
struct Record<card::model::LightgbmMeta> : detail::model_meta::Basic {
  static constexpr std::string_view name = "LightgbmMeta";
};
TOLM_DECLARE_CODEC(card::model::LightgbmMeta);
template <>
struct Record<card::model::CatboostMeta> : detail::model_meta::Basic {
  static constexpr std::string_view name = "CatboostMeta";
};
TOLM_DECLARE_CODEC(card::model::CatboostMeta);
template <>
struct Record<card::model::LightningMeta> : detail::model_meta::Basic {
  static constexpr std::string_view name = "LightningMeta";
};
TOLM_DECLARE_CODEC(card::model::LightningMeta);

template <>
struct Record<card::model::TorchMeta> {
  static constexpr std::string_view name = "TorchMeta";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(detail::model_meta::framework_version, detail::model_meta::model_subtype,
                      field("save_format", &card::model::TorchMeta::save_format));
};
TOLM_DECLARE_CODEC(card::model::TorchMeta);

template <>
struct Record<card::model::TensorflowMeta> {
  static constexpr std::string_view name = "TensorflowMeta";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(detail::model_meta::framework_version, detail::model_meta::model_subtype,
                      field("save_format", &card::model::TensorflowMeta::save_format));
};
TOLM_DECLARE_CODEC(card::model::TensorflowMeta);

template <>
struct Record<card::model::HuggingfaceMeta> {
  static constexpr std::string_view name = "HuggingfaceMeta";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(detail::model_meta::framework_version, detail::model_meta::model_subtype,
                      field("hf_task", &card::model::HuggingfaceMeta::hf_task),
                      field("repo_id", &card::model::HuggingfaceMeta::repo_id).skip_if_none(),
                      field("revision", &card::model::HuggingfaceMeta::revision).skip_if_none());
};
TOLM_DECLARE_CODEC(card::model::HuggingfaceMeta);

template <>
struct Record<card::model::CustomMeta> {
  static constexpr std::string_view name = "CustomMeta";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(detail::model_meta::framework_version, detail::model_meta::model_subtype,
                      field("loader_module", &card::model::CustomMeta::loader_module),
                      field("loader_class", &card::model::CustomMeta::loader_class),
                      field("extra", &card::model::CustomMeta::extra).or_default().skip_if_empty());
};
TOLM_DECLARE_CODEC(card::model::CustomMeta);

template <>
struct Union<card::model::ModelInterface> {
  static constexpr std::string_view name = "ModelInterface";
  static constexpr Tagging tagging = Tagging::Adjacent;
  static constexpr UnionOptions options{.tag = "kind", .content = "meta", .in_order = true};
  static constexpr auto names = card::model::kModelInterfaceKindNames;
};
TOLM_DECLARE_CODEC(card::model::ModelInterface);

template <>
struct Record<card::model::ModelSignature> {
  static constexpr std::string_view name = "ModelSignature";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("inputs", &card::model::ModelSignature::inputs),
                      field("outputs", &card::model::ModelSignature::outputs));
};
TOLM_DECLARE_CODEC(card::model::ModelSignature);

template <>
struct Record<card::model::SampleInput> {
  static constexpr std::string_view name = "SampleInput";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("kind", &card::model::SampleInput::kind));
};
TOLM_DECLARE_CODEC(card::model::SampleInput);

template <>
struct Record<card::model::ModelSpec> {
  static constexpr std::string_view name = "ModelSpec";
  static constexpr RecordOptions options{.unknown = Unknown::Refuse};
  static constexpr auto fields = std::make_tuple(
      field("interface", &card::model::ModelSpec::interface),
      field("task_type", &card::model::ModelSpec::task_type),
      field("signature", &card::model::ModelSpec::signature),
      field("sample_input", &card::model::ModelSpec::sample_input).skip_if_none(),
      field("card_refs", &card::model::ModelSpec::card_refs).or_default());
};
TOLM_DECLARE_CODEC(card::model::ModelSpec);

}  // namespace tolm::codec
