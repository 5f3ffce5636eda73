// The Source card's spec body: which outside data store a source names (a trace, metrics
// or log store, a SQL warehouse, or files in an object store), how it is reached and
// authenticated to, and named default values.
//
//   {"description": "prod traces",
//    "source": {"kind": "traces", "connection": {"vendor": "jaeger", "endpoint": "http://j"}},
//    "defaults": {"window": {"type": "str", "value": "1h"}}}
//
//   {"source": {"kind": "object_store", "uri": "s3://bucket/data/", "format": "parquet",
//               "auth": {"scheme": "env", "env": "S3_TOKEN"}}}
//
// `SourceKind` is internally tagged by "kind", anywhere in the map; its tag must be a
// name (read straight from the body, a position is not accepted). It also reads from the
// sequence [kind, field, ...]. Unknown keys are skipped in the body and in every kind.
// The body also reads from the sequence [description, source, defaults].
//
// Written: "description" when present, "source" ("kind" first, then the fields; an object
// store's `auth` always), "defaults" when not empty, in key order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "tolm/codec/describe.h"
#include "tolm/source/connections.h"
#include "tolm/source/source_auth.h"
#include "tolm/spec/non_secret_value.h"

namespace tolm::source {

// How the files of an object store are encoded.
enum class ObjectStoreFormat : std::uint8_t { Parquet, Jsonl, ArrowIpc, Csv };

struct ObjectStoreSource {
  std::string uri;  // not validated
  ObjectStoreFormat format = ObjectStoreFormat::Parquet;
  SourceAuth auth;
  friend bool operator==(const ObjectStoreSource&, const ObjectStoreSource&) = default;
};
struct SqlWarehouseSource {
  SqlConnection connection;
  friend bool operator==(const SqlWarehouseSource&, const SqlWarehouseSource&) = default;
};
struct MetricsSource {
  MetricsConnection connection;
  friend bool operator==(const MetricsSource&, const MetricsSource&) = default;
};
struct LogsSource {
  LogConnection connection;
  friend bool operator==(const LogsSource&, const LogsSource&) = default;
};
struct TracesSource {
  TraceConnection connection;
  friend bool operator==(const TracesSource&, const TracesSource&) = default;
};

// Declaration order: object_store, sql_warehouse, metrics, logs, traces.
struct SourceKind : std::variant<ObjectStoreSource, SqlWarehouseSource, MetricsSource,
                                 LogsSource, TracesSource> {
  using variant::variant;
  friend bool operator==(const SourceKind&, const SourceKind&) = default;
};

struct SourceSpec {
  std::optional<std::string> description;
  SourceKind source;
  spec::NonSecretMap defaults;  // ascending key order
  friend bool operator==(const SourceSpec&, const SourceSpec&) = default;
};

// Readers over a JSON value (consumed). decode_json<SourceSpec>(text) reads the same from
// JSON text, with positions.
codec::ReadResult<SourceSpec> read_source_spec(codec::Value value);
codec::ReadResult<SourceKind> read_source_kind(codec::Value value);

}  // namespace tolm::source

namespace tolm::codec {

// A name, or a one-key map {"csv": null} (or {"csv": {}} inside a held copy).
template <>
struct Enum<source::ObjectStoreFormat> {
  static constexpr std::string_view name = "ObjectStoreFormat";
  static constexpr std::array<std::string_view, 4> names = {"parquet", "jsonl", "arrow_ipc",
                                                            "csv"};
};

template <>
struct Record<source::ObjectStoreSource> {
  static constexpr std::string_view name = "variant SourceKind::ObjectStore";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("uri", &source::ObjectStoreSource::uri),
                      field("format", &source::ObjectStoreSource::format),
                      detail::source_auth_field(&source::ObjectStoreSource::auth));
};
TOLM_DECLARE_CODEC(source::ObjectStoreSource);
template <>
struct Record<source::SqlWarehouseSource> {
  static constexpr std::string_view name = "variant SourceKind::SqlWarehouse";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("connection", &source::SqlWarehouseSource::connection));
};
TOLM_DECLARE_CODEC(source::SqlWarehouseSource);
template <>
struct Record<source::MetricsSource> {
  static constexpr std::string_view name = "variant SourceKind::Metrics";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("connection", &source::MetricsSource::connection));
};
TOLM_DECLARE_CODEC(source::MetricsSource);
template <>
struct Record<source::LogsSource> {
  static constexpr std::string_view name = "variant SourceKind::Logs";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("connection", &source::LogsSource::connection));
};
TOLM_DECLARE_CODEC(source::LogsSource);
template <>
struct Record<source::TracesSource> {
  static constexpr std::string_view name = "variant SourceKind::Traces";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("connection", &source::TracesSource::connection));
};
TOLM_DECLARE_CODEC(source::TracesSource);
template <>
struct Union<source::SourceKind> {
  static constexpr std::string_view name = "SourceKind";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "kind", .array_form = true};
  static constexpr std::array<std::string_view, 5> names = {"object_store", "sql_warehouse",
                                                            "metrics", "logs", "traces"};
};
TOLM_DECLARE_CODEC(source::SourceKind);

template <>
struct Record<source::SourceSpec> {
  static constexpr std::string_view name = "SourceSpec";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("description", &source::SourceSpec::description).skip_if_none(),
      field("source", &source::SourceSpec::source),
      field("defaults", &source::SourceSpec::defaults).or_default().skip_if_empty());
};
TOLM_DECLARE_CODEC(source::SourceSpec);

}  // namespace tolm::codec
