#include "tolm/service/experiment_spec.h"

#include <gtest/gtest.h>

#include <string>

#include "card_spec_test_support.h"

namespace tolm::service {
namespace service_experiment_spec_test {

using card::testing::expect_round_trip;
using card::testing::from_value;
using card::testing::value_error;

struct Case {
  std::string json;
  std::string result;  // the written form, or the error
};

template <class T>
void check(const Case& c) {
  auto r = from_value<T>(c.json);
  std::string got = r ? expect_round_trip(*r) : r.error().to_string();
  EXPECT_EQ(got, c.result) << c.json;
}

TEST(ExperimentSpec, EmptyAndDefaults) {
  for (const char* json : {"{}", "[]", R"({"experiment_type": null, "best_run_ref": null,
                                         "owner": "x"})"}) {
    auto spec = from_value<ExperimentSpec>(json);
    ASSERT_TRUE(spec) << json << ": " << spec.error().to_string();
    EXPECT_EQ(*spec, ExperimentSpec{}) << json;
    EXPECT_EQ(expect_round_trip(*spec), "{}");
  }
}

TEST(ExperimentSpec, WholeSpecInDeclarationOrder) {
  auto spec = from_value<ExperimentSpec>(R"({
      "details": {"b": {"type": "str", "value": "x"}, "a": {"type": "bool", "value": true}},
      "card_refs": ["other.yaml"],
      "best_run_ref": ["r1", ["external", "mlflow"]],
      "summary_metrics": [["acc", 0.25], {"name": "loss", "value": 1, "step": -3,
                          "timestamp": "2024-05-01T12:00:00+02:00", "is_eval": true}],
      "run_refs": [{"uid": "r1", "kind": {"type": "training"}, "space": "team-a",
                    "labels": {"stage": "dev", "example.com/app": "v1.2-a"}}],
      "default_parameters": {"lr": {"value": 1, "type": "float"}, "b": ["int", 3],
                             "j": {"type": "json", "value": null}},
      "target_refs": [{"kind": "Model", "name": "churn", "version": "1.0.0"}],
      "description": "d", "experiment_type": "sweep"})");
  ASSERT_TRUE(spec) << spec.error().to_string();
  EXPECT_EQ(std::get<double>(spec->default_parameters.at("lr")), 1.0);
  EXPECT_EQ(std::get<std::int64_t>(spec->default_parameters.at("b")), 3);
  EXPECT_TRUE(std::get<codec::Value>(spec->default_parameters.at("j")).is_null());
  EXPECT_EQ(spec->summary_metrics[0].step, std::nullopt);
  EXPECT_FALSE(spec->summary_metrics[0].is_eval);
  EXPECT_EQ(expect_round_trip(*spec),
            R"({"experiment_type":"sweep","description":"d",)"
            R"("target_refs":[{"kind":"Model","name":"churn","version":"1.0.0"}],)"
            R"("default_parameters":{"b":{"type":"int","value":3},)"
            R"("j":{"type":"json","value":null},"lr":{"type":"float","value":1.0}},)"
            R"("run_refs":[{"uid":"r1","kind":{"type":"training"},"space":"team-a",)"
            R"("labels":{"example.com/app":"v1.2-a","stage":"dev"}}],)"
            R"("summary_metrics":[{"name":"acc","value":0.25,"is_eval":false},)"
            R"({"name":"loss","value":1.0,"step":-3,"timestamp":"2024-05-01T10:00:00Z",)"
            R"("is_eval":true}],)"
            R"("best_run_ref":{"uid":"r1","kind":{"type":"external","value":"mlflow"}},)"
            R"("card_refs":["other.yaml"],"details":{"a":{"type":"bool","value":true},)"
            R"("b":{"type":"str","value":"x"}}})");
}

TEST(ExperimentSpec, Refused) {
  const Case cases[] = {
      {R"([null, null, [], {}, [], [], null, [], {}, 1])",
       "invalid length 10, expected fewer elements in array"},
      {R"({"experiment_type": 1})", "invalid type: integer `1`, expected a string"},
      {R"({"run_refs": null})", "invalid type: null, expected a sequence"},
      {R"({"summary_metrics": null})", "invalid type: null, expected a sequence"},
      {R"({"default_parameters": null})", "invalid type: null, expected a map"},
      {R"({"details": null})", "invalid type: null, expected a map"},
      {R"({"target_refs": [5]})", "data did not match any variant of untagged enum Ref"},
      {R"({"best_run_ref": {}})", "missing field `uid`"},
      {R"("x")", "invalid type: string \"x\", expected struct ExperimentSpec"},
  };
  for (const auto& c : cases) check<ExperimentSpec>(c);
}

TEST(RunRef, Forms) {
  const std::string label_value_error =
      "label value must be empty or a qualified string with at most 63 characters";
  const std::string key_error =
      "metadata key must match [prefix/]name with DNS-style prefix and qualified name";
  const Case cases[] = {
      {R"({"uid": "r1", "kind": {"type": "training"}})", R"({"uid":"r1","kind":{"type":"training"}})"},
      {R"({"uid": "", "kind": ["drift_check", null], "space": null, "labels": {}})",
       R"({"uid":"","kind":{"type":"drift_check"}})"},
      {R"(["r", {"type": "workflow", "value": null}, "abc"])",
       R"({"uid":"r","kind":{"type":"workflow"},"space":"abc"})"},
      {R"({"uid": "r", "kind": {"type": "import"}, "labels": {"a": "", "b.c/d_e": "Ab-1.2"}})",
       R"({"uid":"r","kind":{"type":"import"},"labels":{"a":"","b.c/d_e":"Ab-1.2"}})"},
      {R"({"kind": {"type": "training"}})", "missing field `uid`"},
      {R"({"uid": "r"})", "missing field `kind`"},
      {R"({"uid": null, "kind": {"type": "training"}})", "invalid type: null, expected a string"},
      {R"({"uid": "r", "kind": "training"})",
       "invalid type: string \"training\", expected adjacently tagged enum RunKind"},
      {R"({"uid": "r", "kind": {"type": "training"}, "space": "ab"})",
       "identifier must match [a-z][a-z0-9_-]{2,63}"},
      {R"({"uid": "r", "kind": {"type": "training"}, "space": "Team"})",
       "identifier must match [a-z][a-z0-9_-]{2,63}"},
      {R"({"uid": "r", "kind": {"type": "training"}, "space": 1})",
       "invalid type: integer `1`, expected a string"},
      {R"({"uid": "r", "kind": {"type": "training"}, "labels": null})",
       "invalid type: null, expected a map"},
      {R"({"uid": "r", "kind": {"type": "training"}, "labels": {"a": ")" + std::string(64, 'x') +
           R"("}})",
       label_value_error},
      {R"({"uid": "r", "kind": {"type": "training"}, "labels": {"a": "-x"}})", label_value_error},
      {R"({"uid": "r", "kind": {"type": "training"}, "labels": {"a": "x-"}})", label_value_error},
      {R"({"uid": "r", "kind": {"type": "training"}, "labels": {"a b": "x"}})", key_error},
      // The key is checked before the value's type.
      {R"({"uid": "r", "kind": {"type": "training"}, "labels": {"a b": 1}})", key_error},
      {R"({"uid": "r", "kind": {"type": "training"}, "labels": {"a": 1}})",
       "invalid type: integer `1`, expected a string"},
      {R"(["r"])", "invalid length 1, expected struct RunRef with 4 elements"},
      {R"([])", "invalid length 0, expected struct RunRef with 4 elements"},
      {R"(["r", ["training", null], null, {}, 1])",
       "invalid length 5, expected fewer elements in array"},
      {R"("r1")", "invalid type: string \"r1\", expected struct RunRef"},
  };
  for (const auto& c : cases) check<RunRef>(c);
}

TEST(RunKind, Forms) {
  const std::string names =
      "one of `training`, `inference`, `offline_eval`, `drift_check`, `import`, `workflow`, "
      "`remediation`, `external`";
  const Case cases[] = {
      {R"({"type": "training", "value": null})", R"({"type":"training"})"},
      {R"(["training", null])", R"({"type":"training"})"},
      {R"({"value": "x", "type": "external", "other": 1})", R"({"type":"external","value":"x"})"},
      {R"({"type": {"remediation": null}})", R"({"type":"remediation"})"},
      {R"({"type": "offline_eval"})", R"({"type":"offline_eval"})"},
      {R"({"type": "training", "value": 1})", "invalid type: integer `1`, expected unit variant"},
      {R"(["training"])", "invalid length 1, expected adjacently tagged enum RunKind"},
      {R"({"type": "external"})", "missing field `value`"},
      {R"({"type": "external", "value": 1})", "invalid type: integer `1`, expected a string"},
      {R"({"value": null})", "missing field `type`"},
      {R"({"type": "Training"})", "unknown variant `Training`, expected " + names},
      {R"([1, null])", "invalid type: integer `1`, expected variant identifier"},
      {R"("training")", "invalid type: string \"training\", expected adjacently tagged enum RunKind"},
  };
  for (const auto& c : cases) check<RunKind>(c);
}

TEST(ParameterValue, Forms) {
  const Case cases[] = {
      {R"({"type": "float", "value": 1})", R"({"type":"float","value":1.0})"},
      {R"({"type": "float", "value": 2})", R"({"type":"float","value":2.0})"},
      {R"({"value": 3, "type": "int"})", R"({"type":"int","value":3})"},
      {R"(["int", 3])", R"({"type":"int","value":3})"},
      {R"({"type": "int", "value": 3, "note": "x"})", R"({"type":"int","value":3})"},
      {R"({"type": "int", "value": 9223372036854775807})",
       R"({"type":"int","value":9223372036854775807})"},
      {R"({"type": "int", "value": -9223372036854775808})",
       R"({"type":"int","value":-9223372036854775808})"},
      {R"({"type": {"str": null}, "value": ""})", R"({"type":"str","value":""})"},
      {R"({"type": "bool", "value": false})", R"({"type":"bool","value":false})"},
      {R"({"type": "json", "value": null})", R"({"type":"json","value":null})"},
      {R"({"type": "json", "value": {"b": [1, {"a": "x"}]}})",
       R"({"type":"json","value":{"b":[1,{"a":"x"}]}})"},
      {R"({"type": "int"})", "missing field `value`"},
      {R"({"type": "json"})", "missing field `value`"},
      {R"({"value": 3})", "missing field `type`"},
      {"{}", "missing field `type`"},
      {R"({"type": "integer", "value": 3})",
       "unknown variant `integer`, expected one of `int`, `float`, `str`, `bool`, `json`"},
      {R"({"type": "int", "value": 1.5})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"type": "int", "value": 2.0})", "invalid type: floating point `2.0`, expected i64"},
      {R"({"value": 1.5, "type": "int"})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"type": "int", "value": 9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"type": "float", "value": "1"})", "invalid type: string \"1\", expected f64"},
      {R"({"type": "str", "value": 1})", "invalid type: integer `1`, expected a string"},
      {R"({"type": "bool", "value": null})", "invalid type: null, expected a boolean"},
      {R"({"type": {}, "value": 1})", "invalid value: map, expected map with a single key"},
      {R"({"type": 1, "value": 1})", "invalid type: integer `1`, expected string or map"},
      {R"([1, 1])", "invalid type: integer `1`, expected variant identifier"},
      {"[]", "invalid length 0, expected adjacently tagged enum ParameterValue"},
      {R"(["int"])", "invalid length 1, expected adjacently tagged enum ParameterValue"},
      {R"(["int", 1, 2])", "invalid length 3, expected fewer elements in array"},
      {"5", "invalid type: integer `5`, expected adjacently tagged enum ParameterValue"},
  };
  for (const auto& c : cases) check<ParameterValue>(c);
}

TEST(MetricEntry, Forms) {
  const Case cases[] = {
      {R"(["acc", 0.25])", R"({"name":"acc","value":0.25,"is_eval":false})"},
      {R"({"name": "acc", "value": 1})", R"({"name":"acc","value":1.0,"is_eval":false})"},
      {R"({"name": "acc", "value": 18446744073709551615})",
       R"({"name":"acc","value":1.8446744073709552e19,"is_eval":false})"},
      {R"({"name": "a", "value": 0, "step": -3, "created_at": null, "x": 1})",
       R"({"name":"a","value":0.0,"step":-3,"is_eval":false})"},
      {R"({"name": "a", "value": 0, "timestamp": "2024-05-01 12:00:00.5Z"})",
       R"({"name":"a","value":0.0,"timestamp":"2024-05-01T12:00:00.500Z","is_eval":false})"},
      {R"({"name": "a", "value": 0, "timestamp": "2024-05-01t12:00:00z"})",
       R"({"name":"a","value":0.0,"timestamp":"2024-05-01T12:00:00Z","is_eval":false})"},
      {R"({"name": "a", "value": 0, "created_at": "2024-05-01T12:00:00.000001utc  "})",
       R"({"name":"a","value":0.0,"created_at":"2024-05-01T12:00:00.000001Z","is_eval":false})"},
      {R"({"name": "a", "value": 0, "timestamp": "2024-01-01T00:30:00+23:59"})",
       R"({"name":"a","value":0.0,"timestamp":"2023-12-31T00:31:00Z","is_eval":false})"},
      {R"({"value": 1})", "missing field `name`"},
      {R"({"name": "a"})", "missing field `value`"},
      {R"({"name": "a", "value": null})", "invalid type: null, expected f64"},
      {R"({"name": "a", "value": 1, "is_eval": null})", "invalid type: null, expected a boolean"},
      {R"({"name": "a", "value": 1, "step": 2.0})", "invalid type: floating point `2.0`, expected i64"},
      {R"({"name": "a", "value": 1, "step": 9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"name": "a", "value": 1, "timestamp": 1714557600})",
       "invalid type: integer `1714557600`, expected an RFC 3339 formatted date and time string"},
      {R"({"name": "a", "value": 1, "timestamp": "2024-05-01"})", "premature end of input"},
      {R"({"name": "a", "value": 1, "timestamp": "2024-05-01T12:00:00Z later"})", "trailing input"},
      {R"({"name": "a", "value": 1, "timestamp": "2024-13-01T12:00:00Z"})",
       "input is out of range"},
      {R"({"name": "a", "value": 1, "timestamp": "2024-05-01T12:00:00+24:00"})",
       "input is out of range"},
      {R"({"name": "a", "value": 1, "timestamp": "2024-05-01X12:00:00Z"})",
       "input contains invalid characters"},
      {R"(["acc"])", "invalid length 1, expected struct MetricEntry with 6 elements"},
      {"[]", "invalid length 0, expected struct MetricEntry with 6 elements"},
      {R"(["a", 1, null, null, null, false, 7])", "invalid length 7, expected fewer elements in array"},
      {"1", "invalid type: integer `1`, expected struct MetricEntry"},
  };
  for (const auto& c : cases) check<MetricEntry>(c);
}

TEST(ExperimentSpec, PartReaders) {
  auto none = read_run_space(codec::Value());
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  auto space = read_run_space(codec::Value("team-a"));
  ASSERT_TRUE(space);
  EXPECT_EQ(*space, std::optional<std::string>("team-a"));
  EXPECT_EQ(read_run_space(codec::Value("ab")).error().to_string(),
            "identifier must match [a-z][a-z0-9_-]{2,63}");
  EXPECT_EQ(read_run_space(codec::Value(true)).error().to_string(),
            "invalid type: boolean `true`, expected a string");
  EXPECT_EQ(read_run_labels(codec::Value()).error().to_string(), "invalid type: null, expected a map");
  auto labels = read_run_labels(codec::Object{{"b", "1"}, {"a", "2"}});
  ASSERT_TRUE(labels);
  EXPECT_EQ(labels->begin()->first, "a");
  auto params = read_parameter_values(codec::Object{{"z", codec::Array{"str", "x"}}});
  ASSERT_TRUE(params) << params.error().to_string();
  EXPECT_EQ(std::get<std::string>(params->at("z")), "x");
  EXPECT_EQ(read_metric_entries(codec::Value()).error().to_string(),
            "invalid type: null, expected a sequence");
  EXPECT_EQ(read_run_ref_list(codec::Object{}).error().to_string(),
            "invalid type: map, expected a sequence");
  auto kind = read_run_kind(codec::Object{{"type", "external"}, {"value", "x"}});
  ASSERT_TRUE(kind);
  EXPECT_EQ(*kind, RunKind(std::string("x")));
  EXPECT_TRUE(read_run_ref(codec::Array{"r", codec::Array{"inference", nullptr}}));
  EXPECT_TRUE(read_experiment_spec(codec::Object{}));
}

}  // namespace service_experiment_spec_test
}  // namespace tolm::service
