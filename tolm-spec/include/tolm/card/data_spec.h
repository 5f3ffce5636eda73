// The Data card's spec body and its parts: the data interface (kind and its metadata
// record), the schema, the splits, the target columns, the SQL logic and the statistics.
//
//   {"interface": {"kind": "Pandas", "meta": {"framework_version": "2.2.3"}},
//    "schema": {"columns": [{"name": "age", "dtype": "int64"}]},
//    "splits": {"train": {"label": "train",
//                         "strategy": {"kind": "IndexRange",
//                                      "value": {"start": 0, "stop": 800}}}},
//    "target_columns": ["age"],
//    "sql": null,
//    "stats": {"row_count": 1000, "byte_count": 52311, "sha256": "<64 hex digits>"}}
//
// Reading checks shapes, JSON types and name syntax only (split names, split labels,
// column names and query names follow the identifier rule with minimum length 1); the
// rules across fields are data_checks.h's. A `DataSpec` refuses keys it does not know;
// every other record here skips them. Records also read from an array holding their
// fields in declaration order. Enumerations read from their exact name or from a one-key
// object {"Name": null}; JSON null is never an enumeration member.
//
// `TorchMeta` and `HuggingfaceMeta` here are the data interface's records; the model
// interface has records of the same names in tolm::card::model.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tolm/card/field_spec.h"
#include "tolm/card/spec_common.h"
#include "tolm/codec/describe.h"
#include "tolm/codec/timestamp.h"
#include "tolm/spec/card_ref.h"

namespace tolm::card::data {

// ---------------------------------------------------------------------------------------
// Statistics and SQL logic.

struct DataStats {
  std::optional<std::uint64_t> row_count;  // none: unknown
  std::optional<std::uint32_t> col_count;  // none: unknown
  std::uint64_t byte_count = 0;
  std::string sha256;
  friend bool operator==(const DataStats&, const DataStats&) = default;
};

struct SqlLogic {
  std::map<std::string, std::string> queries;  // query name -> SQL text
  std::optional<std::string> default_query;
  friend bool operator==(const SqlLogic&, const SqlLogic&) = default;
};

// ---------------------------------------------------------------------------------------
// Splits.

// The comparison of a column rule: column against value ("In": member of a list value).
enum class ColOp : std::uint8_t { Eq, Ne, Gt, Ge, Lt, Le, In };

// The refusal of NaN and the infinities where a finite float is required.
struct NonFiniteFloat {
  // "float values must be finite"
  static std::string_view message() { return codec::kNonFiniteFloat; }
  bool operator==(const NonFiniteFloat&) const = default;
};

// A 64-bit float that is finite: a column rule never holds NaN or an infinity, which
// have no JSON form and would not read back.
class FiniteFloat {
 public:
  // Fails for NaN and the infinities.
  static std::expected<FiniteFloat, NonFiniteFloat> make(double value);
  double value() const { return value_; }
  friend bool operator==(const FiniteFloat&, const FiniteFloat&) = default;

 private:
  explicit FiniteFloat(double value) : value_(value) {}
  double value_ = 0;
};

// The value a column rule compares with. Untagged on the wire; read by trying, in order:
// Integer (a JSON integer within signed 64 bits), Float (any other JSON number), String,
// Boolean, Timestamp, List. Every string reads as String: a Timestamp is only ever built
// in memory, and is written as RFC 3339 text in UTC ending in "Z" (which reads back as a
// String). Null and objects fit no form.
struct ColValue : std::variant<std::int64_t, FiniteFloat, std::string, bool, codec::UtcDateTime,
                               std::vector<ColValue>> {
  using variant::variant;
  friend bool operator==(const ColValue&, const ColValue&) = default;
};

struct ColumnRule {
  std::string name;  // a column name
  ColOp op = ColOp::Eq;
  ColValue value;
  friend bool operator==(const ColumnRule&, const ColumnRule&) = default;
};

// The half-open range of row positions [start, stop).
struct IndexRange {
  std::int64_t start = 0;
  std::int64_t stop = 0;
  friend bool operator==(const IndexRange&, const IndexRange&) = default;
};

// How a split's rows are chosen: materialized in another card, a column rule, a range of
// positions, or a list of positions. Adjacently tagged by "kind" and "value".
struct SplitStrategy : std::variant<spec::Ref, ColumnRule, IndexRange, std::vector<std::int64_t>> {
  using variant::variant;
  friend bool operator==(const SplitStrategy&, const SplitStrategy&) = default;
};

struct DataSplit {
  std::string label;  // a split name; equal to the split's key in a valid spec
  SplitStrategy strategy;
  friend bool operator==(const DataSplit&, const DataSplit&) = default;
};

// ---------------------------------------------------------------------------------------
// Schema and data interface.

struct DataSchema {
  std::vector<FieldSpec> columns;  // in schema order
  friend bool operator==(const DataSchema&, const DataSchema&) = default;
};

enum class DataInterfaceKind : std::uint8_t {
  Pandas,
  Polars,
  Arrow,
  Parquet,
  Numpy,
  Torch,
  Sql,
  Jsonl,
  Image,
  Text,
  Huggingface,
  Custom,
};

inline constexpr std::array<std::string_view, 12> kDataInterfaceKindNames = {
    "Pandas", "Polars", "Arrow", "Parquet", "Numpy", "Torch",
    "Sql",    "Jsonl",  "Image", "Text",    "Huggingface", "Custom",
};

std::string_view data_interface_kind_name(DataInterfaceKind kind);

// The Parquet codec of the tabular kinds.
enum class TableCompression : std::uint8_t { None, Snappy, Gzip, Zstd, Lz4 };
enum class JsonlCompression : std::uint8_t { None, Gzip, Zstd };
enum class ArrowFormat : std::uint8_t { Ipc, Parquet };
enum class NumpyFormat : std::uint8_t { Npy, Npz };
enum class ImageFormat : std::uint8_t { Png, Jpeg, Webp, Mixed };
enum class ColorMode : std::uint8_t { Rgb, Rgba, Grayscale };

// The fields of the pandas and Polars records.
struct FrameMeta {
  std::string framework_version;
  TableCompression compression = TableCompression::Snappy;
  friend bool operator==(const FrameMeta&, const FrameMeta&) = default;
};
struct PandasMeta : FrameMeta {};
struct PolarsMeta : FrameMeta {};

struct ArrowMeta {
  std::string framework_version;
  ArrowFormat format = ArrowFormat::Ipc;
  friend bool operator==(const ArrowMeta&, const ArrowMeta&) = default;
};

struct ParquetMeta {
  TableCompression compression = TableCompression::Snappy;
  std::optional<std::uint32_t> row_group_size;
  friend bool operator==(const ParquetMeta&, const ParquetMeta&) = default;
};

struct NumpyMeta {
  std::string dtype;
  std::vector<std::int64_t> shape;  // entries may be negative
  NumpyFormat format = NumpyFormat::Npy;
  friend bool operator==(const NumpyMeta&, const NumpyMeta&) = default;
};

struct TorchMeta {
  std::string framework_version;
  TorchSaveFormat save_format = TorchSaveFormat::Safetensors;
  friend bool operator==(const TorchMeta&, const TorchMeta&) = default;
};

struct SqlMeta {
  std::string dialect;
  std::optional<std::string> connection_hint;
  friend bool operator==(const SqlMeta&, const SqlMeta&) = default;
};

struct JsonlMeta {
  JsonlCompression compression = JsonlCompression::None;
  std::optional<std::uint64_t> lines_per_file;
  friend bool operator==(const JsonlMeta&, const JsonlMeta&) = default;
};

struct ImageMeta {
  ImageFormat format = ImageFormat::Png;
  std::optional<spec::Ref> manifest_ref;
  ColorMode color_mode = ColorMode::Rgb;
  friend bool operator==(const ImageMeta&, const ImageMeta&) = default;
};

struct TextMeta {
  std::string encoding = "utf-8";
  std::optional<spec::Ref> manifest_ref;
  friend bool operator==(const TextMeta&, const TextMeta&) = default;
};

struct HuggingfaceMeta {
  std::string dataset_id;
  std::optional<std::string> revision;
  std::optional<std::string> split;
  std::optional<std::string> config;
  friend bool operator==(const HuggingfaceMeta&, const HuggingfaceMeta&) = default;
};

struct CustomDataMeta {
  std::string loader_module;
  std::string loader_class;
  std::map<std::string, std::string> extra;
  friend bool operator==(const CustomDataMeta&, const CustomDataMeta&) = default;
};

// How the data is stored: the alternative's index is its DataInterfaceKind. Adjacently
// tagged by "kind" and "meta", written with "kind" first.
struct DataInterface
    : std::variant<PandasMeta, PolarsMeta, ArrowMeta, ParquetMeta, NumpyMeta, TorchMeta, SqlMeta,
                   JsonlMeta, ImageMeta, TextMeta, HuggingfaceMeta, CustomDataMeta> {
  using variant::variant;
  DataInterfaceKind kind() const { return static_cast<DataInterfaceKind>(index()); }
  friend bool operator==(const DataInterface&, const DataInterface&) = default;
};

// ---------------------------------------------------------------------------------------
// The spec body.

struct DataSpec {
  DataInterface interface;
  DataSchema schema;
  std::vector<spec::Ref> card_refs;
  std::map<std::string, DataSplit> splits;  // split name -> split; the order carries no meaning
  std::vector<std::string> target_columns;
  std::optional<SqlLogic> sql;
  DataStats stats;
  friend bool operator==(const DataSpec&, const DataSpec&) = default;
};

// Readers over a JSON value (consumed), with the shared reading errors (no positions).
// decode_json<DataSpec>(text) reads the same from JSON text, with positions.
codec::ReadResult<DataSpec> read_data_spec(codec::Value value);
codec::ReadResult<DataInterface> read_data_interface(codec::Value value);
// The metadata record of `kind`, as found under the interface's "meta".
codec::ReadResult<DataInterface> read_data_interface_meta(DataInterfaceKind kind,
                                                          codec::Value value);
codec::ReadResult<DataInterfaceKind> read_data_interface_kind(codec::Value value);
codec::ReadResult<DataSchema> read_data_schema(codec::Value value);
// An object from split name to split; each name is checked before its split is read.
codec::ReadResult<std::map<std::string, DataSplit>> read_data_splits(codec::Value value);
codec::ReadResult<DataSplit> read_data_split(codec::Value value);
codec::ReadResult<SplitStrategy> read_split_strategy(codec::Value value);
codec::ReadResult<ColValue> read_col_value(codec::Value value);
// A list of signed 64-bit integers (split indices, array shapes).
codec::ReadResult<std::vector<std::int64_t>> read_i64_list(codec::Value value);
codec::ReadResult<std::vector<std::string>> read_target_columns(codec::Value value);
// Null gives none.
codec::ReadResult<std::optional<SqlLogic>> read_optional_sql_logic(codec::Value value);
codec::ReadResult<DataStats> read_data_stats(codec::Value value);

}  // namespace tolm::card::data

namespace tolm::codec {

template <>
struct Record<card::data::DataStats> {
  static constexpr std::string_view name = "DataStats";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("row_count", &card::data::DataStats::row_count).skip_if_none(),
      field("col_count", &card::data::DataStats::col_count).skip_if_none(),
      field("byte_count", &card::data::DataStats::byte_count),
      field("sha256", &card::data::DataStats::sha256));
};
TOLM_DECLARE_CODEC(card::data::DataStats);

template <>
struct Record<card::data::SqlLogic> {
  static constexpr std::string_view name = "SqlLogic";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field<CheckedKeyMap<std::string, card::check_field_name>>("queries",
                                                                &card::data::SqlLogic::queries),
      field("default_query", &card::data::SqlLogic::default_query)
          .check(card::check_optional_field_name)
          .skip_if_none());
};
TOLM_DECLARE_CODEC(card::data::SqlLogic);

template <>
struct Enum<card::data::ColOp> {
  static constexpr std::string_view name = "ColOp";
  static constexpr std::array<std::string_view, 7> names = {"Eq", "Ne", "Gt", "Ge",
                                                            "Lt", "Le", "In"};
};

// Column values: read in one pass over the held value (the forms are told apart by JSON
// type, so no attempt needs a copy), with list nesting bounded like every reader.
template <>
struct Codec<card::data::ColValue> {
  static ReadResult<card::data::ColValue> read(Source& src);
  static void write(Sink& sink, const card::data::ColValue& value);
};

template <>
struct Record<card::data::ColumnRule> {
  static constexpr std::string_view name = "SplitStrategy::Column";
  static constexpr RecordOptions options{.unknown = Unknown::Skip,
                                         .array_form = false,
                                         .expected = "struct variant SplitStrategy::Column"};
  static constexpr auto fields = std::make_tuple(
      field("name", &card::data::ColumnRule::name).check(card::check_field_name),
      field("op", &card::data::ColumnRule::op), field("value", &card::data::ColumnRule::value));
};
TOLM_DECLARE_CODEC(card::data::ColumnRule);

template <>
struct Record<card::data::IndexRange> {
  static constexpr std::string_view name = "SplitStrategy::IndexRange";
  static constexpr RecordOptions options{.unknown = Unknown::Skip,
                                         .array_form = false,
                                         .expected = "struct variant SplitStrategy::IndexRange"};
  static constexpr auto fields = std::make_tuple(field("start", &card::data::IndexRange::start),
                                                 field("stop", &card::data::IndexRange::stop));
};
TOLM_DECLARE_CODEC(card::data::IndexRange);

template <>
struct Union<card::data::SplitStrategy> {
  static constexpr std::string_view name = "SplitStrategy";
  static constexpr Tagging tagging = Tagging::Adjacent;
  static constexpr UnionOptions options{.tag = "kind", .content = "value", .in_order = true};
  static constexpr std::array<std::string_view, 4> names = {"Materialized", "Column",
                                                            "IndexRange", "Indices"};
};
TOLM_DECLARE_CODEC(card::data::SplitStrategy);

template <>
struct Record<card::data::DataSplit> {
  static constexpr std::string_view name = "DataSplit";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("label", &card::data::DataSplit::label).check(card::check_field_name),
      field("strategy", &card::data::DataSplit::strategy));
};
TOLM_DECLARE_CODEC(card::data::DataSplit);

template <>
struct Record<card::data::DataSchema> {
  static constexpr std::string_view name = "DataSchema";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("columns", &card::data::DataSchema::columns).or_default().skip_if_empty());
};
TOLM_DECLARE_CODEC(card::data::DataSchema);

template <>
struct Enum<card::data::DataInterfaceKind> {
  static constexpr std::string_view name = "DataInterfaceKind";
  static constexpr auto names = card::data::kDataInterfaceKindNames;
};

template <>
struct Enum<card::data::TableCompression> {
  static constexpr std::string_view name = "TableCompression";
  static constexpr std::array<std::string_view, 5> names = {"None", "Snappy", "Gzip", "Zstd",
                                                            "Lz4"};
};
template <>
struct Enum<card::data::JsonlCompression> {
  static constexpr std::string_view name = "JsonlCompression";
  static constexpr std::array<std::string_view, 3> names = {"None", "Gzip", "Zstd"};
};
template <>
struct Enum<card::data::ArrowFormat> {
  static constexpr std::string_view name = "ArrowFormat";
  static constexpr std::array<std::string_view, 2> names = {"Ipc", "Parquet"};
};
template <>
struct Enum<card::data::NumpyFormat> {
  static constexpr std::string_view name = "NumpyFormat";
  static constexpr std::array<std::string_view, 2> names = {"Npy", "Npz"};
};
template <>
struct Enum<card::data::ImageFormat> {
  static constexpr std::string_view name = "ImageFormat";
  static constexpr std::array<std::string_view, 4> names = {"Png", "Jpeg", "Webp", "Mixed"};
};
template <>
struct Enum<card::data::ColorMode> {
  static constexpr std::string_view name = "ColorMode";
  static constexpr std::array<std::string_view, 3> names = {"Rgb", "Rgba", "Grayscale"};
};

namespace detail::data_meta {
constexpr card::data::TableCompression snappy() { return card::data::TableCompression::Snappy; }
inline std::string utf8() { return "utf-8"; }

// The description of the pandas and Polars records.
struct Frame {
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("framework_version", &card::data::FrameMeta::framework_version),
      field("compression", &card::data::FrameMeta::compression).or_default(snappy));
};
}  // namespace detail::data_meta

template <>
struct Record<card::data::PandasMeta> : detail::data_meta::Frame {
  static constexpr std::string_view name = "PandasMeta";
};
TOLM_DECLARE_CODEC(card::data::PandasMeta);
template <>
struct Record<card::data::PolarsMeta> : detail::data_meta::Frame {
  static constexpr std::string_view name = "PolarsMeta";
};
TOLM_DECLARE_CODEC(card::data::PolarsMeta);

template <>
struct Record<card::data::ArrowMeta> {
  static constexpr std::string_view name = "ArrowMeta";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("framework_version", &card::data::ArrowMeta::framework_version),
                      field("format", &card::data::ArrowMeta::format));
};
TOLM_DECLARE_CODEC(card::data::ArrowMeta);

template <>
struct Record<card::data::ParquetMeta> {
  static constexpr std::string_view name = "ParquetMeta";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("compression", &card::data::ParquetMeta::compression)
          .or_default(detail::data_meta::snappy),
      field("row_group_size", &card::data::ParquetMeta::row_group_size).skip_if_none());
};
TOLM_DECLARE_CODEC(card::data::ParquetMeta);

template <>
struct Record<card::data::NumpyMeta> {
  static constexpr std::string_view name = "NumpyMeta";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("dtype", &card::data::NumpyMeta::dtype),
                      field("shape", &card::data::NumpyMeta::shape).or_default().skip_if_empty(),
                      field("format", &card::data::NumpyMeta::format));
};
TOLM_DECLARE_CODEC(card::data::NumpyMeta);

template <>
struct Record<card::data::TorchMeta> {
  static constexpr std::string_view name = "TorchMeta";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("framework_version", &card::data::TorchMeta::framework_version),
                      field("save_format", &card::data::TorchMeta::save_format));
};
TOLM_DECLARE_CODEC(card::data::TorchMeta);

template <>
struct Record<card::data::SqlMeta> {
  static constexpr std::string_view name = "SqlMeta";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("dialect", &card::data::SqlMeta::dialect),
      field("connection_hint", &card::data::SqlMeta::connection_hint).skip_if_none());
};
TOLM_DECLARE_CODEC(card::data::SqlMeta);

template <>
struct Record<card::data::JsonlMeta> {
  static constexpr std::string_view name = "JsonlMeta";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("compression", &card::data::JsonlMeta::compression),
      field("lines_per_file", &card::data::JsonlMeta::lines_per_file).skip_if_none());
};
TOLM_DECLARE_CODEC(card::data::JsonlMeta);

template <>
struct Record<card::data::ImageMeta> {
  static constexpr std::string_view name = "ImageMeta";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("format", &card::data::ImageMeta::format),
                      field("manifest_ref", &card::data::ImageMeta::manifest_ref).skip_if_none(),
                      field("color_mode", &card::data::ImageMeta::color_mode));
};
TOLM_DECLARE_CODEC(card::data::ImageMeta);

template <>
struct Record<card::data::TextMeta> {
  static constexpr std::string_view name = "TextMeta";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("encoding", &card::data::TextMeta::encoding).or_default(detail::data_meta::utf8),
      field("manifest_ref", &card::data::TextMeta::manifest_ref).skip_if_none());
};
TOLM_DECLARE_CODEC(card::data::TextMeta);

template <>
struct Record<card::data::HuggingfaceMeta> {
  static constexpr std::string_view name = "HuggingfaceMeta";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("dataset_id", &card::data::HuggingfaceMeta::dataset_id),
                      field("revision", &card::data::HuggingfaceMeta::revision).skip_if_none(),
                      field("split", &card::data::HuggingfaceMeta::split).skip_if_none(),
                      field("config", &card::data::HuggingfaceMeta::config).skip_if_none());
};
TOLM_DECLARE_CODEC(card::data::HuggingfaceMeta);

template <>
struct Record<card::data::CustomDataMeta> {
  static constexpr std::string_view name = "CustomDataMeta";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("loader_module", &card::data::CustomDataMeta::loader_module),
      field("loader_class", &card::data::CustomDataMeta::loader_class),
      field("extra", &card::data::CustomDataMeta::extra).or_default().skip_if_empty());
};
TOLM_DECLARE_CODEC(card::data::CustomDataMeta);

template <>
struct Union<card::data::DataInterface> {
  static constexpr std::string_view name = "DataInterface";
  static constexpr Tagging tagging = Tagging::Adjacent;
  static constexpr UnionOptions options{.tag = "kind", .content = "meta", .in_order = true};
  static constexpr auto names = card::data::kDataInterfaceKindNames;
};
TOLM_DECLARE_CODEC(card::data::DataInterface);

template <>
struct Record<card::data::DataSpec> {
  static constexpr std::string_view name = "DataSpec";
  static constexpr RecordOptions options{.unknown = Unknown::Refuse};
  static constexpr auto fields = std::make_tuple(
      field("interface", &card::data::DataSpec::interface),
      field("schema", &card::data::DataSpec::schema),
      field("card_refs", &card::data::DataSpec::card_refs).or_default(),
      field<CheckedKeyMap<card::data::DataSplit, card::check_field_name>>(
          "splits", &card::data::DataSpec::splits)
          .or_default()
          .skip_if_empty(),
      field<ListOf<CheckedText<card::check_field_name>>>("target_columns",
                                                         &card::data::DataSpec::target_columns)
          .or_default()
          .skip_if_empty(),
      field("sql", &card::data::DataSpec::sql).skip_if_none(),
      field("stats", &card::data::DataSpec::stats));
};
TOLM_DECLARE_CODEC(card::data::DataSpec);

}  // namespace tolm::codec
