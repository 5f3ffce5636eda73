// The Experiment card's spec body: what kind of experiment, the cards it targets, its
// default parameters, its runs with summary metrics, the best run, related cards and open
// details.
//
//   {"experiment_type": "hyperparameter_sweep",
//    "target_refs": [{"kind": "Model", "name": "churn", "version": "1.0.0"}],
//    "default_parameters": {"lr": {"type": "float", "value": 0.01},
//                           "layers": {"type": "int", "value": 3}},
//    "run_refs": [{"uid": "r1", "kind": {"type": "training"}, "space": "team-a",
//                  "labels": {"example.com/stage": "dev"}}],
//    "summary_metrics": [{"name": "acc", "value": 0.93, "step": 10,
//                         "timestamp": "2024-05-01T10:00:00Z"}],
//    "best_run_ref": {"uid": "r1", "kind": {"type": "external", "value": "mlflow"}}}
//
// Every record skips unknown keys and also reads from the sequence of its fields in
// declaration order. `RunKind` and `ParameterValue` are adjacently tagged by "type" and
// "value" (either order, other keys skipped, or [type, value]). Only the `space` and
// `labels` of a run reference have rules; nothing relates one field to another. Written
// with absent values and empty lists and maps left out.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tolm/codec/describe.h"
#include "tolm/codec/timestamp.h"
#include "tolm/spec/card_ref.h"
#include "tolm/spec/non_secret_value.h"

namespace tolm::service {

// The kinds of run without payload.
namespace runs {
struct Training {
  friend bool operator==(const Training&, const Training&) = default;
};
struct Inference {
  friend bool operator==(const Inference&, const Inference&) = default;
};
struct OfflineEval {
  friend bool operator==(const OfflineEval&, const OfflineEval&) = default;
};
struct DriftCheck {
  friend bool operator==(const DriftCheck&, const DriftCheck&) = default;
};
struct Import {
  friend bool operator==(const Import&, const Import&) = default;
};
struct Workflow {
  friend bool operator==(const Workflow&, const Workflow&) = default;
};
struct Remediation {
  friend bool operator==(const Remediation&, const Remediation&) = default;
};
}  // namespace runs

// What a run was; "external" carries any text.
struct RunKind : std::variant<runs::Training, runs::Inference, runs::OfflineEval,
                              runs::DriftCheck, runs::Import, runs::Workflow,
                              runs::Remediation, std::string> {
  using variant::variant;
  friend bool operator==(const RunKind&, const RunKind&) = default;
};

// One typed parameter value: "int", "float", "str", "bool", or "json" (any JSON value,
// kept unchanged, null included).
struct ParameterValue
    : std::variant<std::int64_t, double, std::string, bool, codec::Value> {
  using variant::variant;
  friend bool operator==(const ParameterValue&, const ParameterValue&) = default;
};

// A label key passes the metadata key rule, a value the label value rule; ascending key
// order.
using RunLabels = std::map<std::string, std::string>;

struct RunRef {
  std::string uid;  // any text
  RunKind kind;
  std::optional<std::string> space;  // identifier rule, minimum 3
  RunLabels labels;
  friend bool operator==(const RunRef&, const RunRef&) = default;
};

struct MetricEntry {
  std::string name;
  double value = 0;
  std::optional<std::int64_t> step;
  std::optional<codec::UtcDateTime> timestamp;
  std::optional<codec::UtcDateTime> created_at;
  bool is_eval = false;
  friend bool operator==(const MetricEntry&, const MetricEntry&) = default;
};

struct ExperimentSpec {
  std::optional<std::string> experiment_type;
  std::optional<std::string> description;
  std::vector<spec::Ref> target_refs;
  std::map<std::string, ParameterValue> default_parameters;
  std::vector<RunRef> run_refs;
  std::vector<MetricEntry> summary_metrics;
  std::optional<RunRef> best_run_ref;
  std::vector<spec::Ref> card_refs;
  spec::NonSecretMap details;
  friend bool operator==(const ExperimentSpec&, const ExperimentSpec&) = default;
};

// An experiment's date-time text: RFC 3339, read leniently in two points (a blank may
// stand for the "T"; the offset may be "UTC" in any letter case) and with trailing white
// space allowed; converted to UTC. Failure texts are those of parse_rfc3339.
std::expected<codec::UtcDateTime, std::string> parse_experiment_instant(std::string_view text);

// Readers over a JSON value (consumed).
codec::ReadResult<ExperimentSpec> read_experiment_spec(codec::Value value);
codec::ReadResult<std::map<std::string, ParameterValue>> read_parameter_values(
    codec::Value value);
codec::ReadResult<std::vector<RunRef>> read_run_ref_list(codec::Value value);
codec::ReadResult<RunRef> read_run_ref(codec::Value value);
codec::ReadResult<RunKind> read_run_kind(codec::Value value);
codec::ReadResult<std::vector<MetricEntry>> read_metric_entries(codec::Value value);
// Null gives none.
codec::ReadResult<std::optional<std::string>> read_run_space(codec::Value value);
codec::ReadResult<RunLabels> read_run_labels(codec::Value value);

}  // namespace tolm::service

namespace tolm::codec {

template <>
struct Union<service::RunKind> {
  static constexpr std::string_view name = "RunKind";
  static constexpr Tagging tagging = Tagging::Adjacent;
  static constexpr UnionOptions options{.tag = "type", .content = "value", .in_order = true};
  static constexpr std::array<std::string_view, 8> names = {
      "training", "inference", "offline_eval", "drift_check",
      "import",   "workflow",  "remediation",  "external"};
};
TOLM_DECLARE_CODEC(service::RunKind);

template <>
struct Union<service::ParameterValue> {
  static constexpr std::string_view name = "ParameterValue";
  static constexpr Tagging tagging = Tagging::Adjacent;
  static constexpr UnionOptions options{.tag = "type", .content = "value", .in_order = true};
  static constexpr std::array<std::string_view, 5> names = {"int", "float", "str", "bool",
                                                            "json"};
};
TOLM_DECLARE_CODEC(service::ParameterValue);

// The labels of a run: a map whose keys pass the metadata key rule and whose values are
// strings passing the label value rule, each entry checked key first.
struct RunLabelsCodec {
  static ReadResult<service::RunLabels> read(Source& src);
  static void write(Sink& sink, const service::RunLabels& labels) {
    Codec<service::RunLabels>::write(sink, labels);
  }
};

// An optional instant: null gives none, a string is read by parse_experiment_instant.
struct ExperimentInstantCodec {
  static ReadResult<std::optional<UtcDateTime>> read(Source& src);
  static void write(Sink& sink, const std::optional<UtcDateTime>& t) {
    Codec<std::optional<UtcDateTime>>::write(sink, t);
  }
};

template <>
struct Record<service::RunRef> {
  static constexpr std::string_view name = "RunRef";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("uid", &service::RunRef::uid), field("kind", &service::RunRef::kind),
      field("space", &service::RunRef::space).check(spec::check_optional_identifier).skip_if_none(),
      field<RunLabelsCodec>("labels", &service::RunRef::labels).or_default().skip_if_empty());
};
TOLM_DECLARE_CODEC(service::RunRef);

template <>
struct Record<service::MetricEntry> {
  static constexpr std::string_view name = "MetricEntry";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("name", &service::MetricEntry::name), field("value", &service::MetricEntry::value),
      field("step", &service::MetricEntry::step).skip_if_none(),
      field<ExperimentInstantCodec>("timestamp", &service::MetricEntry::timestamp).skip_if_none(),
      field<ExperimentInstantCodec>("created_at", &service::MetricEntry::created_at)
          .skip_if_none(),
      field("is_eval", &service::MetricEntry::is_eval).or_default());
};
TOLM_DECLARE_CODEC(service::MetricEntry);

template <>
struct Record<service::ExperimentSpec> {
  static constexpr std::string_view name = "ExperimentSpec";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("experiment_type", &service::ExperimentSpec::experiment_type).skip_if_none(),
      field("description", &service::ExperimentSpec::description).skip_if_none(),
      field("target_refs", &service::ExperimentSpec::target_refs).or_default().skip_if_empty(),
      field("default_parameters", &service::ExperimentSpec::default_parameters)
          .or_default()
          .skip_if_empty(),
      field("run_refs", &service::ExperimentSpec::run_refs).or_default().skip_if_empty(),
      field("summary_metrics", &service::ExperimentSpec::summary_metrics)
          .or_default()
          .skip_if_empty(),
      field("best_run_ref", &service::ExperimentSpec::best_run_ref).skip_if_none(),
      field("card_refs", &service::ExperimentSpec::card_refs).or_default().skip_if_empty(),
      field("details", &service::ExperimentSpec::details).or_default().skip_if_empty());
};
TOLM_DECLARE_CODEC(service::ExperimentSpec);

}  // namespace tolm::codec
