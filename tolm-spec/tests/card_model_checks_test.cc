#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tolm/card/model_checks.h"
#include "tolm/codec/sink.h"

namespace tolm::card {
namespace card_model_checks_test {

using model::ModelInterface;
using model::ModelSignature;
using model::ModelSpec;
using Kind = ModelSpecError::Kind;

FieldSpec field(std::string name, std::string dtype = "int64", std::vector<Dim> shape = {}) {
  return FieldSpec{std::move(name), std::move(dtype), std::move(shape), false, std::nullopt};
}

ModelSignature signature(std::vector<FieldSpec> in, std::vector<FieldSpec> out) {
  return ModelSignature{std::move(in), std::move(out)};
}

ModelSpecError err(Kind kind, std::string side = {}, std::string text = {}, std::int64_t value = 0) {
  return ModelSpecError{kind, std::move(side), std::move(text), value};
}

TEST(ModelSignatureCheck, RulesInOrder) {
  struct Case {
    std::string_view what;
    ModelSignature sig;
    std::optional<ModelSpecError> error;
  };
  const Case cases[] = {
      {"valid", signature({field("x", "float32", {Dim::dynamic(), Dim::fixed(8)})}, {field("y")}),
       std::nullopt},
      {"no inputs and no outputs", signature({}, {}), err(Kind::InputsEmpty)},
      {"no outputs", signature({field("x")}, {}), err(Kind::OutputsEmpty)},
      {"duplicate input", signature({field("a"), field("b"), field("a")}, {field("y")}),
       err(Kind::DuplicateFieldName, "inputs", "a")},
      {"same name on both sides", signature({field("x")}, {field("x")}), std::nullopt},
      {"duplicate output before a bad input dtype",
       signature({field("x", "bogus")}, {field("y"), field("y")}),
       err(Kind::DuplicateFieldName, "outputs", "y")},
      {"leading blank", signature({field("x", " int32")}, {field("y")}),
       err(Kind::InvalidDtype, {}, " int32")},
      {"trailing blank", signature({field("x", "int32 ")}, {field("y")}),
       err(Kind::InvalidDtype, {}, "int32 ")},
      {"trailing no-break space", signature({field("x", "int32\u00a0")}, {field("y")}),
       err(Kind::InvalidDtype, {}, "int32\u00a0")},
      {"empty dtype", signature({field("x", "")}, {field("y")}), err(Kind::InvalidDtype)},
      {"unknown dtype in outputs", signature({field("x")}, {field("y", "string")}),
       err(Kind::InvalidDtype, {}, "string")},
      {"zero dim", signature({field("x", "int64", {Dim::fixed(0)})}, {field("y")}),
       err(Kind::NonPositiveDim, {}, "x", 0)},
      {"negative dim", signature({field("x", "int64", {Dim::dynamic(), Dim::fixed(-3)})}, {field("y")}),
       err(Kind::NonPositiveDim, {}, "x", -3)},
      {"dtype before shape", signature({field("x", "nope", {Dim::fixed(0)})}, {field("y")}),
       err(Kind::InvalidDtype, {}, "nope")},
      {"inputs before outputs",
       signature({field("x", "int64", {Dim::fixed(0)})}, {field("y", "nope")}),
       err(Kind::NonPositiveDim, {}, "x", 0)},
  };
  for (const auto& c : cases) {
    auto r = check_model_signature(c.sig);
    if (!c.error) {
      EXPECT_TRUE(r) << c.what;
    } else {
      ASSERT_FALSE(r) << c.what;
      EXPECT_EQ(r.error(), *c.error) << c.what;
    }
  }
}

ModelSpec spec_with(ModelInterface interface) {
  ModelSpec spec;
  spec.interface = std::move(interface);
  spec.signature = signature({field("x")}, {field("y")});
  return spec;
}

TEST(ModelSpecCheck, InterfaceRules) {
  using namespace model;
  struct Case {
    std::string_view what;
    ModelInterface interface;
    std::optional<ModelSpecError> error;
  };
  const HuggingfaceTask task = HuggingfaceTask::TextGeneration;
  const Case cases[] = {
      {"torch", TorchMeta{{"2.3", std::nullopt}, TorchSaveFormat::Pickle}, std::nullopt},
      {"blank torch version", TorchMeta{{"   ", std::nullopt}, TorchSaveFormat::Pickle},
       err(Kind::FrameworkVersionEmpty, {}, "Torch")},
      {"empty sklearn version", SklearnMeta{{"", std::nullopt}},
       err(Kind::FrameworkVersionEmpty, {}, "Sklearn")},
      {"blank lightning version", LightningMeta{{"\t\n", std::nullopt}},
       err(Kind::FrameworkVersionEmpty, {}, "Lightning")},
      {"hf valid revision", HuggingfaceMeta{{"4", std::nullopt}, task, "org/m", "0123abc"},
       std::nullopt},
      {"hf 40-char revision", HuggingfaceMeta{{"4", std::nullopt}, task, std::nullopt,
                                              std::string(40, 'a')},
       std::nullopt},
      {"hf absent revision", HuggingfaceMeta{{"4", std::nullopt}, task, std::nullopt, std::nullopt},
       std::nullopt},
      {"hf upper-case revision", HuggingfaceMeta{{"4", std::nullopt}, task, std::nullopt, "0123ABC"},
       err(Kind::HfRevisionInvalid, {}, "0123ABC")},
      {"hf short revision", HuggingfaceMeta{{"4", std::nullopt}, task, std::nullopt, "0123ab"},
       err(Kind::HfRevisionInvalid, {}, "0123ab")},
      {"hf 41-char revision", HuggingfaceMeta{{"4", std::nullopt}, task, std::nullopt,
                                              std::string(41, 'a')},
       err(Kind::HfRevisionInvalid, {}, std::string(41, 'a'))},
      {"hf blank repo id before revision",
       HuggingfaceMeta{{"4", std::nullopt}, task, "  ", "bad"}, err(Kind::HfRepoIdEmpty)},
      {"hf version first", HuggingfaceMeta{{" ", std::nullopt}, task, "  ", "bad"},
       err(Kind::FrameworkVersionEmpty, {}, "Huggingface")},
      {"custom both loaders empty", CustomMeta{{"1", std::nullopt}, "", "", {}},
       err(Kind::CustomLoaderEmpty, {}, "loader_module")},
      {"custom blank class", CustomMeta{{"1", std::nullopt}, "pkg", " ", {}},
       err(Kind::CustomLoaderEmpty, {}, "loader_class")},
      {"custom version first", CustomMeta{{"", std::nullopt}, "", "", {}},
       err(Kind::FrameworkVersionEmpty, {}, "Custom")},
  };
  for (const auto& c : cases) {
    auto r = check_model_spec(spec_with(c.interface));
    if (!c.error) {
      EXPECT_TRUE(r) << c.what;
    } else {
      ASSERT_FALSE(r) << c.what;
      EXPECT_EQ(r.error(), *c.error) << c.what;
    }
  }
}

TEST(ModelSpecCheck, SignatureComesBeforeInterface) {
  ModelSpec spec = spec_with(model::SklearnMeta{{"", std::nullopt}});
  spec.signature.outputs.clear();
  auto r = check_model_spec(spec);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, Kind::OutputsEmpty);
}

TEST(ModelSignatureMake, KeepsTheListsOrReturnsTheViolation) {
  auto ok = make_model_signature({field("b"), field("a")}, {field("y", "utf8")});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->inputs.at(0).name, "b");
  EXPECT_EQ(ok->outputs.at(0).dtype, "utf8");
  auto bad = make_model_signature({}, {field("y")});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), err(Kind::InputsEmpty));
}

TEST(ModelSpecErrorConversion, CodesMessagesAndDetails) {
  struct Case {
    ModelSpecError error;
    std::string_view code;
    std::string_view message;
    std::string_view details;
  };
  const Case cases[] = {
      {err(Kind::InputsEmpty), "TOLM_MODEL_400_MISSING_SIGNATURE",
       "signature.inputs must be non-empty", R"({"side":"inputs"})"},
      {err(Kind::OutputsEmpty), "TOLM_MODEL_400_MISSING_SIGNATURE",
       "signature.outputs must be non-empty", R"({"side":"outputs"})"},
      {err(Kind::DuplicateFieldName, "inputs", "a"), "TOLM_MODEL_400_VALIDATION",
       "duplicate inputs field name: a",
       R"({"side":"inputs","name":"a","rule":"signature.field_uniqueness"})"},
      {err(Kind::FrameworkVersionEmpty, {}, "Sklearn"), "TOLM_MODEL_400_VALIDATION",
       "Sklearn.framework_version must be non-empty",
       R"({"interface_kind":"Sklearn","rule":"framework_version.non_empty"})"},
      {err(Kind::InvalidDtype, {}, " int32"), "TOLM_MODEL_400_DTYPE_NORMALIZE_FAILED",
       "dtype string ` int32` is not a canonical Arrow logical dtype", R"({"dtype":" int32"})"},
      {err(Kind::InvalidDtype), "TOLM_MODEL_400_DTYPE_NORMALIZE_FAILED",
       "dtype string `` is not a canonical Arrow logical dtype", R"({"dtype":""})"},
      {err(Kind::NonPositiveDim, {}, "x", 0), "TOLM_MODEL_400_SHAPE_INVALID",
       "shape dim Fixed must be > 0 (got 0 in field `x`)", R"({"field":"x","value":0})"},
      {err(Kind::NonPositiveDim, {}, "x", -3), "TOLM_MODEL_400_SHAPE_INVALID",
       "shape dim Fixed must be > 0 (got -3 in field `x`)", R"({"field":"x","value":-3})"},
      {err(Kind::HfRevisionInvalid, {}, "0123AB"), "TOLM_MODEL_400_HF_REVISION_INVALID",
       "HuggingfaceMeta.revision must match ^[a-f0-9]{7,40}$: 0123AB",
       R"({"revision":"0123AB","pattern":"^[a-f0-9]{7,40}$"})"},
      {err(Kind::HfRepoIdEmpty), "TOLM_MODEL_400_VALIDATION",
       "HuggingfaceMeta.repo_id must be non-empty when present",
       R"({"field":"repo_id","rule":"non_empty_when_some"})"},
      {err(Kind::HfTaskMissing), "TOLM_MODEL_400_HF_TASK_MISSING",
       "HuggingfaceMeta.hf_task must be set", R"({"field":"hf_task"})"},
      {err(Kind::CustomLoaderEmpty, {}, "loader_class"), "TOLM_MODEL_400_CUSTOM_LOADER_INVALID",
       "CustomMeta.loader_class must be non-empty", R"({"field":"loader_class"})"},
  };
  for (const auto& c : cases) {
    auto e = model_spec_error_to_tolm_error(c.error);
    EXPECT_EQ(e.code(), c.code) << c.message;
    EXPECT_EQ(e.message(), c.message);
    EXPECT_EQ(codec::to_json(e.details()), c.details) << c.message;
    std::string text(1, '[');
    text.append(c.code).append("] ").append(c.message);
    EXPECT_EQ(e.to_text(), text);
  }
  EXPECT_EQ(model_spec_error_to_tolm_error(err(Kind::InputsEmpty)).status(), 400);
}

}  // namespace card_model_checks_test
}  // namespace tolm::card
