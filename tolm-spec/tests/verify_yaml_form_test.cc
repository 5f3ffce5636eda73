// The YAML form of Verifier bodies: implementations, evaluation specs and tasks,
// comparison operators, conditions and drift specs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tolm/codec/yaml_codec.h"
#include "tolm/verify/verifier_spec.h"
#include "yaml_form_test_support.h"

namespace tolm::verify {
namespace verify_yaml_form_test {

using yaml_form_testing::expect_yaml_form;
using yaml_form_testing::expect_yaml_forms;
using yaml_form_testing::from_json;
using yaml_form_testing::yaml_of;

TEST(VerifierYaml, ImplementationsAreKindThenSpec) {
  expect_yaml_forms<VerifierSpec>({
      {R"({"implementation": {"spec": {"tasks": {}}, "kind": "eval"}})",
       "implementation:\n"
       "  kind: eval\n"
       "  spec:\n"
       "    tasks: {}\n"},
      {R"({"description": "answer check", "implementation": {"kind": "task", "spec":
           {"kind": "assertion", "id": "has_answer", "context_path": "$.answer",
            "operator": "is_non_empty", "expected": null}}})",
       "description: answer check\n"
       "implementation:\n"
       "  kind: task\n"
       "  spec:\n"
       "    kind: assertion\n"
       "    id: has_answer\n"
       "    context_path: $.answer\n"
       "    operator: is_non_empty\n"
       "    expected: null\n"},
      {R"({"implementation": {"kind": "task", "spec": {"kind": "llm_judge", "id": "tone",
           "judge_ref": "agents/judge.yaml", "expected": "polite", "operator": "equals",
           "max_retries": 0}}})",
       "implementation:\n"
       "  kind: task\n"
       "  spec:\n"
       "    kind: llm_judge\n"
       "    id: tone\n"
       "    judge_ref: agents/judge.yaml\n"
       "    expected: polite\n"
       "    operator: equals\n"
       "    max_retries: 0\n"},
      {R"({"implementation": {"kind": "drift", "spec": {"method": "Spc",
           "signal": {"kind": "Metric", "name": "latency"}, "condition": {"kind": "Statistical"},
           "profile": {"kind": "Spc", "sample_size": 50}}}})",
       "implementation:\n"
       "  kind: drift\n"
       "  spec:\n"
       "    method: Spc\n"
       "    signal:\n"
       "      kind: Metric\n"
       "      name: latency\n"
       "    condition:\n"
       "      kind: Statistical\n"
       "    profile:\n"
       "      kind: Spc\n"
       "      sample_size: 50\n"},
  });
}

TEST(VerifierYaml, EvalSpecKeysInOrderAndAbsentKeysLeftOut) {
  expect_yaml_forms<EvalSpec>({
      // Nothing but the tasks: no dataset, workflow, sampling, pass gate or capture.
      {R"({"tasks": {}})", "tasks: {}\n"},
      // Tasks keyed b and a come out as a then b.
      {R"({"tasks": {"b": {"kind": "assertion", "id": "b", "operator": "equals", "expected": 2},
                     "a": {"kind": "assertion", "id": "a", "operator": "equals", "expected": 1}}})",
       "tasks:\n"
       "  a:\n"
       "    kind: assertion\n"
       "    id: a\n"
       "    operator: equals\n"
       "    expected: 1\n"
       "  b:\n"
       "    kind: assertion\n"
       "    id: b\n"
       "    operator: equals\n"
       "    expected: 2\n"},
      // Keys that would read back as something else are quoted; a task's key and its id
      // are written as they are, even when they differ.
      {R"({"tasks": {"null": {"kind": "assertion", "id": "other", "operator": "is_null", "expected": null}}})",
       "tasks:\n"
       "  'null':\n"
       "    kind: assertion\n"
       "    id: other\n"
       "    operator: is_null\n"
       "    expected: null\n"},
      {R"({"context_capture": "redact", "pass_gate": {"kind": "per_judge_pass_rate", "threshold": 0.75},
           "sampling": {"kind": "deterministic_by_hash", "key_path": "$.user", "modulus": 10, "bucket": 3},
           "workflow": {"fields": {"score": "float", "answer": "string", "raw": "any"}},
           "tasks": {}, "dataset": {"kind": "Data", "name": "golden-set", "version": "1.0.0"}})",
       "dataset:\n"
       "  kind: Data\n"
       "  name: golden-set\n"
       "  version: 1.0.0\n"
       "tasks: {}\n"
       "workflow:\n"
       "  fields:\n"
       "    answer: string\n"
       "    raw: any\n"
       "    score: float\n"
       "sampling:\n"
       "  kind: deterministic_by_hash\n"
       "  key_path: $.user\n"
       "  modulus: 10\n"
       "  bucket: 3\n"
       "pass_gate:\n"
       "  kind: per_judge_pass_rate\n"
       "  threshold: 0.75\n"
       "context_capture: redact\n"},
      {R"({"dataset": {"sibling": {"kind": "Data", "name": "golden", "version": "1.0.0", "space": "team-a"}},
           "tasks": {}, "workflow": {"fields": {}}, "sampling": {"kind": "every_nth", "n": 10},
           "pass_gate": {"kind": "all_pass"}})",
       "dataset:\n"
       "  sibling:\n"
       "    kind: Data\n"
       "    name: golden\n"
       "    version: 1.0.0\n"
       "    space: team-a\n"
       "tasks: {}\n"
       "workflow:\n"
       "  fields: {}\n"
       "sampling:\n"
       "  kind: every_nth\n"
       "  n: 10\n"
       "pass_gate:\n"
       "  kind: all_pass\n"},
      {R"({"dataset": "data/golden.yaml", "tasks": {}, "sampling": {"kind": "ratio", "ratio": 1},
           "pass_gate": {"kind": "overall_pass_rate", "threshold": 0.9}, "context_capture": "full"})",
       "dataset: data/golden.yaml\n"
       "tasks: {}\n"
       "sampling:\n"
       "  kind: ratio\n"
       "  ratio: 1.0\n"
       "pass_gate:\n"
       "  kind: overall_pass_rate\n"
       "  threshold: 0.9\n"
       "context_capture: full\n"},
  });
}

TEST(VerifierYaml, TaskKindsAndTheirFieldOrder) {
  expect_yaml_forms<EvalTask>({
      // "operator" before "expected"; paths, dependencies and condition as given.
      {R"({"kind": "assertion", "id": "a", "context_path": "$.ctx", "item_context_path": "$.item",
           "operator": "contains", "expected": ["x", 1, true], "depends_on": ["b", "c"],
           "condition": {"path": "$.lang", "operator": "equals", "expected": "en"}})",
       "kind: assertion\n"
       "id: a\n"
       "context_path: $.ctx\n"
       "item_context_path: $.item\n"
       "operator: contains\n"
       "expected:\n"
       "- x\n"
       "- 1\n"
       "- true\n"
       "depends_on:\n"
       "- b\n"
       "- c\n"
       "condition:\n"
       "  path: $.lang\n"
       "  operator: equals\n"
       "  expected: en\n"},
      // An empty dependency list writes no key.
      {R"({"kind": "assertion", "id": "a", "operator": "is_null", "expected": null, "depends_on": []})",
       "kind: assertion\n"
       "id: a\n"
       "operator: is_null\n"
       "expected: null\n"},
      // The judge writes "expected" before "operator", and max_retries always.
      {R"({"kind": "llm_judge", "id": "tone", "context_path": "$.answer", "operator": "equals",
           "expected": {"verdict": "pass", "score": 1.5},
           "judge_ref": {"kind": "Agent", "name": "judge", "version": "2.0.0"},
           "depends_on": ["a"], "max_retries": 3,
           "condition": {"path": "$.x", "operator": "is_truthy", "expected": null}})",
       "kind: llm_judge\n"
       "id: tone\n"
       "judge_ref:\n"
       "  kind: Agent\n"
       "  name: judge\n"
       "  version: 2.0.0\n"
       "context_path: $.answer\n"
       "expected:\n"
       "  verdict: pass\n"
       "  score: 1.5\n"
       "operator: equals\n"
       "depends_on:\n"
       "- a\n"
       "max_retries: 3\n"
       "condition:\n"
       "  path: $.x\n"
       "  operator: is_truthy\n"
       "  expected: null\n"},
      {R"({"kind": "llm_judge", "id": "tone", "judge_ref": {"sibling": {"kind": "Agent", "name": "judge", "version": "2.0.0"}},
           "expected": true, "operator": "equals", "max_retries": 0})",
       "kind: llm_judge\n"
       "id: tone\n"
       "judge_ref:\n"
       "  sibling:\n"
       "    kind: Agent\n"
       "    name: judge\n"
       "    version: 2.0.0\n"
       "expected: true\n"
       "operator: equals\n"
       "max_retries: 0\n"},
      {R"({"kind": "trace_assertion", "id": "t", "span_selector": "$.spans[0]", "operator": "is_non_empty",
           "expected": null, "depends_on": ["a"]})",
       "kind: trace_assertion\n"
       "id: t\n"
       "span_selector: $.spans[0]\n"
       "operator: is_non_empty\n"
       "expected: null\n"
       "depends_on:\n"
       "- a\n"},
      {R"({"kind": "agent_assertion", "id": "g", "workflow_field_path": "$.score",
           "operator": {"kind": "in_range", "min": 0, "max": 1, "inclusive": true}, "expected": null,
           "condition": {"path": "$.ok", "operator": "is_truthy", "expected": null}})",
       "kind: agent_assertion\n"
       "id: g\n"
       "workflow_field_path: $.score\n"
       "operator:\n"
       "  kind: in_range\n"
       "  min: 0.0\n"
       "  max: 1.0\n"
       "  inclusive: true\n"
       "expected: null\n"
       "condition:\n"
       "  path: $.ok\n"
       "  operator: is_truthy\n"
       "  expected: null\n"},
  });
}

// Each parameterised operator as a mapping, "kind" first and every parameter written;
// scalar operators as their bare name.
TEST(VerifierYaml, ComparisonOperators) {
  struct Case {
    std::string_view op;
    std::string_view yaml;
  };
  const Case cases[] = {
      {R"("equals")", "equals"},
      {R"("not_equals")", "not_equals"},
      {R"("is_email")", "is_email"},
      {R"({"kind": "in_range", "min": 0, "max": 1, "inclusive": true})",
       "\n  kind: in_range\n  min: 0.0\n  max: 1.0\n  inclusive: true"},
      {R"({"kind": "not_in_range", "min": -2.5, "max": 1e100, "inclusive": false})",
       "\n  kind: not_in_range\n  min: -2.5\n  max: 1e100\n  inclusive: false"},
      {R"({"kind": "approximately_equals", "tolerance": 0.001})",
       "\n  kind: approximately_equals\n  tolerance: 0.001"},
      {R"({"kind": "matches_regex", "pattern": "^[a-z]+$"})",
       "\n  kind: matches_regex\n  pattern: ^[a-z]+$"},
      {R"({"kind": "not_matches_regex", "pattern": "a\nb"})",
       "\n  kind: not_matches_regex\n  pattern: |-\n    a\n    b"},
      {R"({"kind": "has_min_length", "min": 0})", "\n  kind: has_min_length\n  min: 0"},
      {R"({"kind": "has_max_length", "max": 18446744073709551615})",
       "\n  kind: has_max_length\n  max: 18446744073709551615"},
      {R"({"kind": "length", "expected": 3})", "\n  kind: length\n  expected: 3"},
      {R"({"kind": "length_greater_than", "min": 1})", "\n  kind: length_greater_than\n  min: 1"},
      {R"({"kind": "length_less_than", "max": 9})", "\n  kind: length_less_than\n  max: 9"},
      {R"({"kind": "is_type", "expected": "bool"})", "\n  kind: is_type\n  expected: bool"},
      {R"({"kind": "is_type", "expected": "null"})", "\n  kind: is_type\n  expected: 'null'"},
      {R"({"kind": "within_abs_tolerance", "tolerance": 3})",
       "\n  kind: within_abs_tolerance\n  tolerance: 3.0"},
      {R"({"kind": "within_pct_tolerance", "pct": 5})", "\n  kind: within_pct_tolerance\n  pct: 5.0"},
      {R"({"kind": "within_std_dev", "sigma": 2, "mean": 0.5, "std_dev": 0.1})",
       "\n  kind: within_std_dev\n  sigma: 2.0\n  mean: 0.5\n  std_dev: 0.1"},
      {R"({"kind": "between_percentiles", "lower_pct": 5, "upper_pct": 95})",
       "\n  kind: between_percentiles\n  lower_pct: 5.0\n  upper_pct: 95.0"},
      {R"({"kind": "divergence_less_than", "metric": "wasserstein", "threshold": 0.2})",
       "\n  kind: divergence_less_than\n  metric: wasserstein\n  threshold: 0.2"},
      {R"({"kind": "cosine_similarity_at_least", "threshold": 0.8})",
       "\n  kind: cosine_similarity_at_least\n  threshold: 0.8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    auto cond = from_json<EvalCondition>(
        std::string(R"({"path": "$", "operator": )") + std::string(c.op) + R"(, "expected": null})");
    const std::string sep = c.yaml.front() == '\n' ? "" : " ";
    expect_yaml_form(cond, "path: $\noperator:" + sep + std::string(c.yaml) + "\nexpected: null\n");
  }
}

TEST(VerifierYaml, ConditionChainsNest) {
  expect_yaml_forms<EvalCondition>({
      {R"({"path": "$.a", "operator": "equals", "expected": 1, "combinator": "and",
           "subsequent": {"path": "$.b", "operator": "not_equals", "expected": "x", "combinator": "or",
                          "subsequent": {"path": "$.c", "operator": "is_null", "expected": null}}})",
       "path: $.a\n"
       "operator: equals\n"
       "expected: 1\n"
       "combinator: and\n"
       "subsequent:\n"
       "  path: $.b\n"
       "  operator: not_equals\n"
       "  expected: x\n"
       "  combinator: or\n"
       "  subsequent:\n"
       "    path: $.c\n"
       "    operator: is_null\n"
       "    expected: null\n"},
      // JSON values keep their stored order, and texts that would read back as something
      // else are quoted.
      {R"({"path": "$", "operator": "equals", "expected": {"z": "yes", "a": "true", "m": "", "n": [], "o": {}}})",
       "path: $\n"
       "operator: equals\n"
       "expected:\n"
       "  z: 'yes'\n"
       "  a: 'true'\n"
       "  m: ''\n"
       "  n: []\n"
       "  o: {}\n"},
      {R"({"path": "$", "operator": "in", "expected": [18446744073709551615, -9223372036854775808, 1e300, -0.0, "0x1F", "1"]})",
       "path: $\n"
       "operator: in\n"
       "expected:\n"
       "- 18446744073709551615\n"
       "- -9223372036854775808\n"
       "- 1e300\n"
       "- -0.0\n"
       "- '0x1F'\n"
       "- '1'\n"},
  });
}

TEST(VerifierYaml, DriftSpecs) {
  expect_yaml_forms<DriftSpec>({
      {R"({"description": "score drift", "method": "Psi",
           "signal": {"kind": "Distribution", "baseline_ref": {"kind": "Data", "name": "base", "version": "1.0.0"},
                      "features": ["age", "income"]},
           "condition": {"kind": "Outside", "lower": -1, "upper": 1},
           "profile": {"kind": "Psi", "binning_strategy": {"kind": "Quantile", "n_bins": 10},
                       "categorical_features": ["region"], "threshold": {"kind": "Fixed", "value": 0.2}}})",
       "description: score drift\n"
       "method: Psi\n"
       "signal:\n"
       "  kind: Distribution\n"
       "  baseline_ref:\n"
       "    kind: Data\n"
       "    name: base\n"
       "    version: 1.0.0\n"
       "  features:\n"
       "  - age\n"
       "  - income\n"
       "condition:\n"
       "  kind: Outside\n"
       "  lower: -1.0\n"
       "  upper: 1.0\n"
       "profile:\n"
       "  kind: Psi\n"
       "  binning_strategy:\n"
       "    kind: Quantile\n"
       "    n_bins: 10\n"
       "  categorical_features:\n"
       "  - region\n"
       "  threshold:\n"
       "    kind: Fixed\n"
       "    value: 0.2\n"},
      // No features: an empty sequence; no categorical features: no key.
      {R"({"method": "Psi", "signal": {"kind": "Distribution", "baseline_ref": "data/base.yaml", "features": []},
           "condition": {"kind": "Above", "limit": 0.5},
           "profile": {"kind": "Psi", "binning_strategy": {"kind": "EqualWidth", "n_bins": 4},
                       "threshold": {"kind": "ChiSquare", "alpha": 0.05}}})",
       "method: Psi\n"
       "signal:\n"
       "  kind: Distribution\n"
       "  baseline_ref: data/base.yaml\n"
       "  features: []\n"
       "condition:\n"
       "  kind: Above\n"
       "  limit: 0.5\n"
       "profile:\n"
       "  kind: Psi\n"
       "  binning_strategy:\n"
       "    kind: EqualWidth\n"
       "    n_bins: 4\n"
       "  threshold:\n"
       "    kind: ChiSquare\n"
       "    alpha: 0.05\n"},
      {R"({"method": "Custom", "signal": {"kind": "Metric", "name": "ctr"},
           "condition": {"kind": "Below", "limit": 3},
           "profile": {"kind": "Custom", "metric_name": "ctr", "baseline_value": 0.1, "alert_threshold": 1e-7}})",
       "method: Custom\n"
       "signal:\n"
       "  kind: Metric\n"
       "  name: ctr\n"
       "condition:\n"
       "  kind: Below\n"
       "  limit: 3.0\n"
       "profile:\n"
       "  kind: Custom\n"
       "  metric_name: ctr\n"
       "  baseline_value: 0.1\n"
       "  alert_threshold: 1e-7\n"},
      {R"({"method": "Spc", "signal": {"kind": "Metric", "name": "ctr"}, "condition": {"kind": "Statistical"},
           "profile": {"kind": "Psi", "binning_strategy": {"kind": "Quantile", "n_bins": 0},
                       "threshold": {"kind": "Normal", "alpha": 0.01}}})",
       "method: Spc\n"
       "signal:\n"
       "  kind: Metric\n"
       "  name: ctr\n"
       "condition:\n"
       "  kind: Statistical\n"
       "profile:\n"
       "  kind: Psi\n"
       "  binning_strategy:\n"
       "    kind: Quantile\n"
       "    n_bins: 0\n"
       "  threshold:\n"
       "    kind: Normal\n"
       "    alpha: 0.01\n"},
  });
}

// Floats that are not finite are written as YAML spells them and read back.
TEST(VerifierYaml, NonFiniteFloats) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    std::string_view text;
  };
  for (const Case& c : {Case{std::nan(""), ".nan"}, Case{inf, ".inf"}, Case{-inf, "-.inf"}}) {
    SCOPED_TRACE(c.text);
    EvalSpec spec;
    spec.pass_gate = OverallPassRate{c.value};
    const std::string want = "tasks: {}\npass_gate:\n  kind: overall_pass_rate\n  threshold: " +
                             std::string(c.text) + "\n";
    EXPECT_EQ(yaml_of(spec), want);
    auto back = codec::decode_yaml<EvalSpec>(want);
    ASSERT_TRUE(back) << back.error().to_string();
    const double read = std::get<OverallPassRate>(*back->pass_gate).threshold;
    EXPECT_TRUE(std::isnan(c.value) ? std::isnan(read) : read == c.value);
    EXPECT_EQ(yaml_of(*back), want);

    DriftSpec drift;
    drift.method = DriftMethod::Custom;
    drift.signal = MetricSignal{"ctr"};
    drift.condition = OutsideCondition{-c.value, c.value};
    auto drift_back = codec::decode_yaml<DriftSpec>(yaml_of(drift));
    ASSERT_TRUE(drift_back) << drift_back.error().to_string();
    EXPECT_EQ(yaml_of(*drift_back), yaml_of(drift));
  }
}

// A judge written inline is the Agent body at that place.
TEST(VerifierYaml, InlineJudgeIsTheAgentBody) {
  expect_yaml_forms<VerifierTask>({
      {R"({"kind": "llm_judge", "id": "j", "judge_ref": {"prompt": "prompts/judge.yaml",
           "execution_route": {"kind": "tolm_gateway", "deployment": "eu-main"}, "tool_names": ["search"]},
           "expected": "pass", "operator": "equals", "max_retries": 2})",
       "kind: llm_judge\n"
       "id: j\n"
       "judge_ref:\n"
       "  prompt: prompts/judge.yaml\n"
       "  execution_route:\n"
       "    kind: tolm_gateway\n"
       "    deployment: eu-main\n"
       "  tool_names:\n"
       "  - search\n"
       "expected: pass\n"
       "operator: equals\n"
       "max_retries: 2\n"},
  });
}

TEST(VerifierYaml, PathsThatAreNotUtf8FailTheWrite) {
  EvalSpec spec;
  spec.dataset = spec::Ref(std::string("data/\xff.yaml"));
  EXPECT_EQ(yaml_of(spec), "error: path contains invalid UTF-8 characters");

  auto judge = from_json<LlmJudgeTask>(
      R"({"id": "j", "judge_ref": "j.yaml", "expected": null, "operator": "equals"})");
  judge.judge_ref = std::string("agents/\xc3.yaml");
  EXPECT_EQ(yaml_of(VerifierTask(judge)), "error: path contains invalid UTF-8 characters");

  DriftSpec drift;
  drift.signal = DistributionSignal{std::string("\xe2\x82"), {}};
  EXPECT_EQ(yaml_of(drift), "error: path contains invalid UTF-8 characters");
}

}  // namespace verify_yaml_form_test
}  // namespace tolm::verify
