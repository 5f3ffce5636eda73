#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card_spec_test_support.h"
#include "tolm/card/model_spec.h"

namespace tolm::card::model {
namespace card_model_spec_test {

using card::testing::expect_round_trip;
using card::testing::from_value;
using card::testing::text_error;
using card::testing::value_error;

struct Case {
  std::string json;
  std::string error;
};

template <class T>
void expect_errors(std::span<const Case> cases) {
  for (const auto& c : cases) EXPECT_EQ(value_error<T>(c.json), c.error) << c.json;
}

constexpr std::string_view kTaskTypes =
    "one of `BinaryClassification`, `MultiClassClassification`, `Regression`, `Clustering`, "
    "`AnomalyDetection`, `Forecasting`, `Generation`, `Other`";
constexpr std::string_view kKinds =
    "one of `Sklearn`, `Xgboost`, `Lightgbm`, `Catboost`, `Torch`, `Lightning`, `Tensorflow`, "
    "`Huggingface`, `Custom`";

// ---------------------------------------------------------------------------------------
// Enumerations.

TEST(ModelEnums, ReadFromNameOrSingleKeyMap) {
  EXPECT_EQ(from_value<ModelTaskType>(R"("Regression")"), ModelTaskType::Regression);
  EXPECT_EQ(from_value<ModelTaskType>(R"({"Regression": null})"), ModelTaskType::Regression);
  EXPECT_EQ(from_value<ModelTaskType>(R"("MultiClassClassification")"),
            ModelTaskType::MultiClassClassification);
  EXPECT_EQ(from_value<HuggingfaceTask>(R"("FillMask")"), HuggingfaceTask::FillMask);
  EXPECT_EQ(static_cast<int>(*from_value<HuggingfaceTask>(R"("FillMask")")), 6);
  EXPECT_EQ(static_cast<int>(*from_value<HuggingfaceTask>(R"("Other")")), 29);
  EXPECT_EQ(static_cast<int>(*from_value<ModelTaskType>(R"("Other")")), 7);
  EXPECT_EQ(from_value<TensorflowSaveFormat>(R"("SavedModel")"), TensorflowSaveFormat::SavedModel);
  EXPECT_EQ(from_value<TorchSaveFormat>(R"({"Pickle": null})"), TorchSaveFormat::Pickle);
  EXPECT_EQ(from_value<ModelInterfaceKind>(R"("Huggingface")"), ModelInterfaceKind::Huggingface);
}

TEST(ModelEnums, Refusals) {
  const std::string unknown = std::string(", expected ") + std::string(kTaskTypes);
  const Case task_cases[] = {
      {R"("regression")", "unknown variant `regression`" + unknown},
      {R"("Regression ")", "unknown variant `Regression `" + unknown},
      {R"("MultiClassclassification")", "unknown variant `MultiClassclassification`" + unknown},
      {R"({"regression": null})", "unknown variant `regression`" + unknown},
      {R"({"Regression": {}})", "invalid type: map, expected unit"},
      {R"({"Regression": 1})", "invalid type: integer `1`, expected unit"},
      {R"({"Regression": null, "Other": null})", "invalid value: map, expected map with a single key"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"(null)", "invalid type: null, expected string or map"},
      {R"(true)", "invalid type: boolean `true`, expected string or map"},
      {R"(2)", "invalid type: integer `2`, expected string or map"},
      {R"([])", "invalid type: sequence, expected string or map"},
  };
  expect_errors<ModelTaskType>(task_cases);
  EXPECT_EQ(value_error<TorchSaveFormat>(R"("pt")"),
            "unknown variant `pt`, expected `Safetensors` or `Pickle`");
  EXPECT_EQ(value_error<TensorflowSaveFormat>(R"("keras")"),
            "unknown variant `keras`, expected `Keras` or `SavedModel`");
  EXPECT_EQ(value_error<ModelInterfaceKind>(R"("sklearn")"),
            "unknown variant `sklearn`, expected " + std::string(kKinds));
  const std::string hf = value_error<HuggingfaceTask>(R"("fill-mask")");
  EXPECT_TRUE(hf.starts_with(
      "unknown variant `fill-mask`, expected one of `TextClassification`, `TokenClassification`"))
      << hf;
  EXPECT_TRUE(hf.ends_with("`Embedding`, `MultipleChoice`, `Other`")) << hf;
}

// ---------------------------------------------------------------------------------------
// Model interface.

TEST(ModelInterface, ReadsEitherKeyOrderAndTheArrayForm) {
  const ModelInterface sklearn = SklearnMeta{{"1.5.2", std::nullopt}};
  for (std::string_view json : {
           R"({"kind": "Sklearn", "meta": {"framework_version": "1.5.2"}})",
           R"({"meta": {"framework_version": "1.5.2"}, "kind": "Sklearn"})",
           R"({"version": 2, "meta": {"framework_version": "1.5.2", "foo": [1]}, "kind": "Sklearn"})",
           R"({"kind": {"Sklearn": null}, "meta": ["1.5.2"]})",
           R"(["Sklearn", {"framework_version": "1.5.2", "model_subtype": null}])",
       }) {
    auto r = from_value<ModelInterface>(json);
    ASSERT_TRUE(r) << json << ": " << r.error().to_string();
    EXPECT_EQ(*r, sklearn) << json;
    EXPECT_EQ(r->kind(), ModelInterfaceKind::Sklearn);
  }
  auto custom = from_value<ModelInterface>(
      R"({"kind": "Custom", "meta": ["0.1", null, "pkg.mod", "Loader"]})");
  ASSERT_TRUE(custom);
  EXPECT_EQ(*custom, ModelInterface(CustomMeta{{"0.1", std::nullopt}, "pkg.mod", "Loader", {}}));
  auto extra = from_value<ModelInterface>(
      R"({"kind": "Custom", "meta": {"framework_version": "1", "loader_module": "m",
          "loader_class": "C", "extra": {"b": "2", "a": "1"}}})");
  ASSERT_TRUE(extra);
  const auto& map = std::get<CustomMeta>(*extra).extra;
  EXPECT_EQ(map.begin()->first, "a");
  auto hf = from_value<ModelInterface>(
      R"({"kind": "Huggingface", "meta": {"framework_version": "4.40", "hf_task": "FillMask",
          "repo_id": null, "revision": null}})");
  ASSERT_TRUE(hf);
  EXPECT_EQ(*hf, ModelInterface(HuggingfaceMeta{{"4.40", std::nullopt},
                                                HuggingfaceTask::FillMask,
                                                std::nullopt,
                                                std::nullopt}));
}

TEST(ModelInterface, Refusals) {
  const std::string unknown_kind = "unknown variant `sklearn`, expected " + std::string(kKinds);
  const Case cases[] = {
      {R"({"meta": {"framework_version": "1"}})", "missing field `kind`"},
      {R"({})", "missing field `kind`"},
      {R"({"kind": "Sklearn"})", "missing field `meta`"},
      {R"({"kind": "sklearn", "meta": 5})", unknown_kind},
      {R"({"meta": 5, "kind": "sklearn"})", unknown_kind},
      {R"(["Sklearn", {"framework_version": "1"}, 3])",
       "invalid length 3, expected fewer elements in array"},
      {R"([{"Sklearn": null}, {"framework_version": "1"}])",
       "invalid type: map, expected variant identifier"},
      {R"([])", "invalid length 0, expected adjacently tagged enum ModelInterface"},
      {R"(["Sklearn"])", "invalid length 1, expected adjacently tagged enum ModelInterface"},
      {R"(5)", "invalid type: integer `5`, expected adjacently tagged enum ModelInterface"},
      {R"({"kind": "Sklearn", "meta": {"model_subtype": null}})",
       "missing field `framework_version`"},
      {R"({"kind": "Sklearn", "meta": {"framework_version": null}})",
       "invalid type: null, expected a string"},
      {R"({"kind": "Huggingface", "meta": {"framework_version": "4"}})", "missing field `hf_task`"},
      {R"({"kind": "Huggingface", "meta": {"framework_version": "4", "hf_task": null}})",
       "invalid type: null, expected string or map"},
      {R"({"kind": "Huggingface", "meta": {}})", "missing field `framework_version`"},
      {R"({"kind": "Custom", "meta": {"framework_version": "1"}})", "missing field `loader_module`"},
      {R"({"kind": "Custom", "meta": {"framework_version": "1", "loader_module": "m"}})",
       "missing field `loader_class`"},
      {R"({"kind": "Custom", "meta": {"framework_version": "1", "loader_module": "m",
           "loader_class": "C", "extra": {"a": 1}}})",
       "invalid type: integer `1`, expected a string"},
      {R"({"kind": "Custom", "meta": {"framework_version": "1", "loader_module": "m",
           "loader_class": "C", "extra": null}})",
       "invalid type: null, expected a map"},
      {R"({"kind": "Custom", "meta": {"framework_version": "1", "loader_module": null}})",
       "invalid type: null, expected a string"},
      {R"({"kind": "Torch", "meta": ["2.3", null]})",
       "invalid length 2, expected struct TorchMeta with 3 elements"},
      {R"({"kind": "Torch", "meta": ["2.3"]})",
       "invalid length 2, expected struct TorchMeta with 3 elements"},
      {R"({"kind": "Torch", "meta": {"framework_version": "2"}})", "missing field `save_format`"},
      {R"({"kind": "Torch", "meta": {"framework_version": "2", "save_format": null}})",
       "invalid type: null, expected string or map"},
      // Reading stops at the first fault in the order of the entries.
      {R"({"kind": "Torch", "meta": {"save_format": "pt"}})",
       "unknown variant `pt`, expected `Safetensors` or `Pickle`"},
      {R"({"kind": "Tensorflow", "meta": {"framework_version": "2", "save_format": "h5"}})",
       "unknown variant `h5`, expected `Keras` or `SavedModel`"},
      {R"({"kind": "Sklearn", "meta": ["1", null, 3]})",
       "invalid length 3, expected fewer elements in array"},
      {R"({"kind": "Huggingface", "meta": ["4", null]})",
       "invalid length 2, expected struct HuggingfaceMeta with 5 elements"},
      {R"({"kind": "Custom", "meta": ["1", null, "m"]})",
       "invalid length 3, expected struct CustomMeta with 5 elements"},
  };
  expect_errors<ModelInterface>(cases);
}

TEST(ModelInterface, EveryKindNeedsItsMetaOfTheRightShape) {
  for (std::string_view kind : kModelInterfaceKindNames) {
    const std::string k(kind);
    EXPECT_EQ(value_error<ModelInterface>(R"({"kind": ")" + k + R"("})"), "missing field `meta`");
    EXPECT_EQ(value_error<ModelInterface>(R"({"kind": ")" + k + R"(", "meta": "x"})"),
              "invalid type: string \"x\", expected struct " + k + "Meta");
    const std::string two_element = kind == "Torch" || kind == "Tensorflow" ? "3"
                                    : kind == "Huggingface" || kind == "Custom" ? "5"
                                                                                : "2";
    EXPECT_EQ(value_error<ModelInterface>(R"({"kind": ")" + k + R"(", "meta": []})"),
              "invalid length 0, expected struct " + k + "Meta with " + two_element + " elements");
  }
}

TEST(ModelInterface, MetaReaderByKind) {
  auto torch = read_model_interface_meta(ModelInterfaceKind::Torch,
                                         *codec::parse_json(R"(["2.3", "vit", "Pickle"])"));
  ASSERT_TRUE(torch);
  EXPECT_EQ(*torch, ModelInterface(TorchMeta{{"2.3", "vit"}, TorchSaveFormat::Pickle}));
  auto bad = read_model_interface_meta(ModelInterfaceKind::Torch, *codec::parse_json("[]"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "invalid length 0, expected struct TorchMeta with 3 elements");
}

TEST(ModelInterface, FromTextWithPositionsAndDuplicates) {
  EXPECT_EQ(text_error<ModelInterface>("{\"kind\": \"Torch\",\n \"meta\": {\"save_format\": \"pt\"}}"),
            "unknown variant `pt`, expected `Safetensors` or `Pickle` at line 2 column 29");
  EXPECT_EQ(text_error<ModelInterface>(
                R"({"kind": "Sklearn", "meta": {"framework_version": "1"}, "kind": "Torch"})"),
            "duplicate field `kind` at line 1 column 62");
  auto r = codec::decode_json<ModelInterface>(R"({"meta": ["1"], "kind": "Lightning"})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kind(), ModelInterfaceKind::Lightning);
}

// ---------------------------------------------------------------------------------------
// Signature and sample input.

TEST(ModelSignature, ReadsAndRefuses) {
  auto empty = from_value<ModelSignature>(R"({"inputs": [], "outputs": [], "version": 2})");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->inputs.empty());
  auto array = from_value<ModelSignature>(
      R"([[{"name": "x", "dtype": "float32"}], [["y", "int64"]]])");
  ASSERT_TRUE(array);
  EXPECT_EQ(array->outputs.at(0).name, "y");
  const Case cases[] = {
      {R"({"inputs": []})", "missing field `outputs`"},
      {R"({})", "missing field `inputs`"},
      {R"({"outputs": []})", "missing field `inputs`"},
      {R"([])", "invalid length 0, expected struct ModelSignature with 2 elements"},
      {R"([[]])", "invalid length 1, expected struct ModelSignature with 2 elements"},
      {R"([[], [], []])", "invalid length 3, expected fewer elements in array"},
      {R"(5)", "invalid type: integer `5`, expected struct ModelSignature"},
      {R"({"inputs": null, "outputs": []})", "invalid type: null, expected a sequence"},
  };
  expect_errors<ModelSignature>(cases);
}

TEST(SampleInput, ReadsAndRefuses) {
  EXPECT_EQ(from_value<SampleInput>(R"({"kind": "Numpy"})")->kind, SampleInputKind::Numpy);
  EXPECT_EQ(from_value<SampleInput>(R"({"kind": {"Numpy": null}, "x": 1})")->kind,
            SampleInputKind::Numpy);
  EXPECT_EQ(from_value<SampleInput>(R"(["Tf"])")->kind, SampleInputKind::Tf);
  auto none = read_optional_sample_input(*codec::parse_json(R"({"kind": "None"})"));
  ASSERT_TRUE(none);
  ASSERT_TRUE(none->has_value());
  EXPECT_EQ((*none)->kind, SampleInputKind::None);
  auto absent = read_optional_sample_input(codec::Value());
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->has_value());
  const std::string kinds =
      ", expected one of `Pandas`, `Polars`, `Arrow`, `Numpy`, `Torch`, `Tf`, `Dict`, `List`, "
      "`Tuple`, `Str`, `None`";
  const Case cases[] = {
      {R"({"kind": "numpy"})", "unknown variant `numpy`" + kinds},
      {R"({"kind": "TF"})", "unknown variant `TF`" + kinds},
      {R"({"kind": {"Numpy": 1}})", "invalid type: integer `1`, expected unit"},
      {R"({"kind": {}})", "invalid value: map, expected map with a single key"},
      {R"({"kind": 3})", "invalid type: integer `3`, expected string or map"},
      {R"({})", "missing field `kind`"},
      {R"([])", "invalid length 0, expected struct SampleInput with 1 element"},
      {R"(["Numpy", "Tf"])", "invalid length 2, expected fewer elements in array"},
      {R"(5)", "invalid type: integer `5`, expected struct SampleInput"},
  };
  expect_errors<SampleInput>(cases);
}

// ---------------------------------------------------------------------------------------
// Model spec.

constexpr std::string_view kInterface =
    R"({"kind": "Torch", "meta": {"framework_version": "2.3.0", "save_format": "Safetensors"}})";
constexpr std::string_view kSignature =
    R"({"inputs": [{"name": "x", "dtype": "float32", "shape": [{"kind": "Dynamic", "value": "batch"},
        {"kind": "Fixed", "value": 4}]}], "outputs": [{"name": "y", "dtype": "int64"}]})";

std::string spec_json(std::string_view rest = {}) {
  return R"({"interface": )" + std::string(kInterface) + R"(, "task_type": "Regression", )" +
         R"("signature": )" + std::string(kSignature) + std::string(rest) + "}";
}

TEST(ModelSpec, ReadsTheRequiredFieldsAndDefaultsTheRest) {
  for (const std::string& json : {spec_json(), spec_json(R"(, "sample_input": null)"),
                                  spec_json(R"(, "card_refs": [])")}) {
    auto spec = from_value<ModelSpec>(json);
    ASSERT_TRUE(spec) << json << ": " << spec.error().to_string();
    EXPECT_EQ(spec->interface.kind(), ModelInterfaceKind::Torch);
    EXPECT_EQ(spec->task_type, ModelTaskType::Regression);
    EXPECT_EQ(spec->signature.inputs.at(0).shape.size(), 2u);
    EXPECT_FALSE(spec->sample_input.has_value());
    EXPECT_TRUE(spec->card_refs.empty());
  }
  auto array = from_value<ModelSpec>("[" + std::string(kInterface) + R"(, {"Regression": null}, )" +
                                     std::string(kSignature) + "]");
  ASSERT_TRUE(array);
  EXPECT_EQ(*array, *from_value<ModelSpec>(spec_json()));
  auto refs = from_value<ModelSpec>(spec_json(
      R"(, "sample_input": {"kind": "Numpy"}, "card_refs": [
          {"kind": "Data", "name": "churn-data", "version": "1.0.0", "space": "team"},
          {"sibling": {"kind": "Prompt", "name": "intro", "version": "2.0.0"}},
          "../data/card.yaml"])"));
  ASSERT_TRUE(refs) << refs.error().to_string();
  ASSERT_EQ(refs->card_refs.size(), 3u);
  EXPECT_NE(refs->card_refs[0].card(), nullptr);
  EXPECT_NE(refs->card_refs[1].sibling(), nullptr);
  EXPECT_EQ(*refs->card_refs[2].path(), "../data/card.yaml");
  EXPECT_EQ(refs->sample_input, SampleInput{SampleInputKind::Numpy});
}

TEST(ModelSpec, Refusals) {
  const std::string fields =
      ", expected one of `interface`, `task_type`, `signature`, `sample_input`, `card_refs`";
  const std::string interface(kInterface);
  const Case cases[] = {
      {R"({})", "missing field `interface`"},
      {R"({"interface": )" + interface + "}", "missing field `task_type`"},
      {R"({"interface": )" + interface + R"(, "task_type": "Other"})", "missing field `signature`"},
      {spec_json(R"(, "card_refs": null)"), "invalid type: null, expected a sequence"},
      {spec_json(R"(, "card_refs": [5])"), "data did not match any variant of untagged enum Ref"},
      {spec_json(R"(, "metrics": {})"), "unknown field `metrics`" + fields},
      {spec_json(R"(, "task-type": "Other")"), "unknown field `task-type`" + fields},
      {spec_json(R"(, "type": "model")"), "unknown field `type`" + fields},
      {R"({"interface": {"kind": "Torch"}, "framework": 1})", "missing field `meta`"},
      {R"({"task_type": null})", "invalid type: null, expected string or map"},
      {R"({"task_type": "regression"})",
       "unknown variant `regression`, expected " + std::string(kTaskTypes)},
      {"[" + interface + R"(, "Other"])",
       "invalid length 2, expected struct ModelSpec with 5 elements"},
      {R"([])", "invalid length 0, expected struct ModelSpec with 5 elements"},
      {"[" + interface + R"(, "Other", )" + std::string(kSignature) + ", null, [], 6]",
       "invalid length 6, expected fewer elements in array"},
      {R"("spec")", "invalid type: string \"spec\", expected struct ModelSpec"},
      {R"(1)", "invalid type: integer `1`, expected struct ModelSpec"},
  };
  expect_errors<ModelSpec>(cases);
}

TEST(ModelSpec, ReadsFromTextWithPositions) {
  auto spec = codec::decode_json<ModelSpec>(spec_json());
  ASSERT_TRUE(spec) << spec.error().to_string();
  EXPECT_EQ(*spec, *from_value<ModelSpec>(spec_json()));
  EXPECT_EQ(text_error<ModelSpec>("{\n  \"metrics\": 1}"),
            "unknown field `metrics`, expected one of `interface`, `task_type`, `signature`, "
            "`sample_input`, `card_refs` at line 2 column 11");
  EXPECT_EQ(text_error<ModelSpec>("{\"task_type\": \"Other\"}"),
            "missing field `interface` at line 1 column 22");
}

TEST(ModelSpec, WrittenFormReadsBack) {
  ModelSpec spec;
  spec.interface = HuggingfaceMeta{{"4.40.0", "bert"}, HuggingfaceTask::FillMask, "org/model",
                                   "0123abc"};
  spec.task_type = ModelTaskType::Other;
  spec.signature.inputs = {FieldSpec{"text", "utf8", {}, false, std::nullopt}};
  spec.signature.outputs = {FieldSpec{"logits", "list<float32>", {Dim::fixed(2)}, true, std::nullopt}};
  spec.sample_input = SampleInput{SampleInputKind::Str};
  spec.card_refs = {spec::Ref(std::string("prompt.yaml"))};
  EXPECT_EQ(expect_round_trip(spec),
            R"({"interface":{"kind":"Huggingface","meta":{"framework_version":"4.40.0",)"
            R"("model_subtype":"bert","hf_task":"FillMask","repo_id":"org/model",)"
            R"("revision":"0123abc"}},"task_type":"Other","signature":{"inputs":[{"name":"text",)"
            R"("dtype":"utf8","nullable":false}],"outputs":[{"name":"logits",)"
            R"("dtype":"list<float32>","shape":[{"kind":"Fixed","value":2}],"nullable":true}]},)"
            R"("sample_input":{"kind":"Str"},"card_refs":["prompt.yaml"]})");

  ModelSpec minimal;
  minimal.interface = CustomMeta{{"1.0", std::nullopt}, "pkg.loader", "Loader", {{"k", "v"}}};
  minimal.task_type = ModelTaskType::MultiClassClassification;
  EXPECT_EQ(expect_round_trip(minimal),
            R"({"interface":{"kind":"Custom","meta":{"framework_version":"1.0",)"
            R"("loader_module":"pkg.loader","loader_class":"Loader","extra":{"k":"v"}}},)"
            R"("task_type":"MultiClassClassification","signature":{"inputs":[],"outputs":[]},"card_refs":[]})");

  for (const ModelInterface& i :
       {ModelInterface(SklearnMeta{{"1", std::nullopt}}), ModelInterface(XgboostMeta{{"2", "x"}}),
        ModelInterface(LightgbmMeta{{"3", std::nullopt}}), ModelInterface(CatboostMeta{{"4", "c"}}),
        ModelInterface(TorchMeta{{"5", std::nullopt}, TorchSaveFormat::Pickle}),
        ModelInterface(LightningMeta{{"6", std::nullopt}}),
        ModelInterface(TensorflowMeta{{"7", std::nullopt}, TensorflowSaveFormat::SavedModel})}) {
    expect_round_trip(i);
  }
}

}  // namespace card_model_spec_test
}  // namespace tolm::card::model
