#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card_spec_test_support.h"
#include "tolm/card/data_spec.h"

namespace tolm::card::data {
namespace card_data_interface_test {

using card::testing::expect_round_trip;
using card::testing::from_value;
using card::testing::text_error;
using card::testing::value_error;

struct Case {
  std::string json;
  std::string error;
};

// Reads the metadata record of `kind` from `meta`, as the value of "meta" after "kind".
codec::ReadResult<DataInterface> meta(std::string_view kind, std::string_view meta_json) {
  return from_value<DataInterface>(R"({"kind": ")" + std::string(kind) + R"(", "meta": )" +
                                   std::string(meta_json) + "}");
}

std::string meta_error(std::string_view kind, std::string_view meta_json) {
  auto r = meta(kind, meta_json);
  EXPECT_FALSE(r.has_value()) << kind << " " << meta_json;
  return r ? std::string() : r.error().to_string();
}

const std::string kKinds =
    "one of `Pandas`, `Polars`, `Arrow`, `Parquet`, `Numpy`, `Torch`, `Sql`, `Jsonl`, `Image`, "
    "`Text`, `Huggingface`, `Custom`";

TEST(DataInterfaceKind, ReadsExactNames) {
  EXPECT_EQ(read_data_interface_kind(codec::Value("Pandas")), DataInterfaceKind::Pandas);
  EXPECT_EQ(static_cast<int>(*read_data_interface_kind(codec::Value("Text"))), 9);
  EXPECT_EQ(static_cast<int>(*read_data_interface_kind(codec::Value("Custom"))), 11);
  for (std::string_view bad : {"pandas", "PANDAS"}) {
    auto r = read_data_interface_kind(codec::Value(bad));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "unknown variant `" + std::string(bad) + "`, expected " + kKinds);
  }
}

TEST(DataInterfaceMeta, DefaultsAndOptionalFields) {
  EXPECT_EQ(*meta("Pandas", R"({"framework_version": "2.2.3"})"),
            DataInterface(PandasMeta{{"2.2.3", TableCompression::Snappy}}));
  EXPECT_EQ(*meta("Polars", R"(["1.0"])"), DataInterface(PolarsMeta{{"1.0", TableCompression::Snappy}}));
  EXPECT_EQ(*meta("Pandas", R"(["2.2.3"])"), *meta("Pandas", R"({"framework_version": "2.2.3"})"));
  EXPECT_EQ(*meta("Parquet", R"({})"), DataInterface(ParquetMeta{TableCompression::Snappy, std::nullopt}));
  EXPECT_EQ(*meta("Parquet", R"([])"), DataInterface(ParquetMeta{TableCompression::Snappy, std::nullopt}));
  EXPECT_EQ(*meta("Parquet", R"({"compression": "None", "row_group_size": null})"),
            DataInterface(ParquetMeta{TableCompression::None, std::nullopt}));
  EXPECT_EQ(*meta("Parquet", R"({"compression": "Snappy", "row_group_size": 4294967295})"),
            DataInterface(ParquetMeta{TableCompression::Snappy, 4294967295u}));
  EXPECT_EQ(*meta("Parquet", R"({"row_group_size": 0})"),
            DataInterface(ParquetMeta{TableCompression::Snappy, 0u}));
  EXPECT_EQ(*meta("Jsonl", R"({"compression": "Gzip", "lines_per_file": 0})"),
            DataInterface(JsonlMeta{JsonlCompression::Gzip, 0u}));
  EXPECT_EQ(*meta("Numpy", R"({"dtype": "float32", "format": "Npz"})"),
            DataInterface(NumpyMeta{"float32", {}, NumpyFormat::Npz}));
  EXPECT_EQ(*meta("Numpy", R"({"dtype": "float32", "shape": [-1, 28, 28], "format": "Npy"})"),
            DataInterface(NumpyMeta{"float32", {-1, 28, 28}, NumpyFormat::Npy}));
  EXPECT_EQ(*meta("Numpy", R"(["float32", [], "Npy"])"),
            DataInterface(NumpyMeta{"float32", {}, NumpyFormat::Npy}));
  EXPECT_EQ(*meta("Image", R"(["Png", null, "Rgb"])"),
            DataInterface(ImageMeta{ImageFormat::Png, std::nullopt, ColorMode::Rgb}));
  EXPECT_EQ(*meta("Text", R"({})"), DataInterface(TextMeta{"utf-8", std::nullopt}));
  for (std::string_view enc : {"latin-1", "", "UTF8"}) {
    auto r = meta("Text", R"({"encoding": ")" + std::string(enc) + R"("})");
    ASSERT_TRUE(r);
    EXPECT_EQ(std::get<TextMeta>(*r).encoding, enc);
  }
  auto text_ref = meta("Text", R"({"manifest_ref": "files/manifest.yaml"})");
  ASSERT_TRUE(text_ref);
  EXPECT_EQ(*std::get<TextMeta>(*text_ref).manifest_ref->path(), "files/manifest.yaml");
  const DataInterface imdb = HuggingfaceMeta{"imdb", std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(*meta("Huggingface", R"({"dataset_id": "imdb"})"), imdb);
  EXPECT_EQ(*meta("Huggingface", R"({"dataset_id": "imdb", "revision": null, "split": null,
                                     "config": null})"),
            imdb);
  EXPECT_EQ(*meta("Huggingface", R"(["imdb"])"), imdb);
  EXPECT_EQ(*meta("Custom", R"(["pkg.mod", "Loader"])"),
            DataInterface(CustomDataMeta{"pkg.mod", "Loader", {}}));
  auto custom = meta("Custom", R"({"loader_module": "m", "loader_class": "C",
                                   "extra": {"b": "2", "a": "1"}})");
  ASSERT_TRUE(custom);
  EXPECT_EQ(std::get<CustomDataMeta>(*custom).extra.begin()->first, "a");
  EXPECT_EQ(*meta("Sql", R"({"dialect": "duckdb", "options": [1, {"x": null}]})"),
            DataInterface(SqlMeta{"duckdb", std::nullopt}));
  EXPECT_EQ(*meta("Torch", R"({"framework_version": "2.3", "save_format": {"Pickle": null}})"),
            DataInterface(TorchMeta{"2.3", TorchSaveFormat::Pickle}));
  EXPECT_EQ(*meta("Arrow", R"(["16.0", "Parquet"])"),
            DataInterface(ArrowMeta{"16.0", ArrowFormat::Parquet}));
}

TEST(DataInterfaceMeta, Refusals) {
  struct MetaCase {
    std::string_view kind;
    std::string_view meta;
    std::string_view error;
  };
  const MetaCase cases[] = {
      {"Pandas", R"({"compression": "Zstd"})", "missing field `framework_version`"},
      {"Pandas", R"({"framework_version": "2", "compression": null})",
       "invalid type: null, expected string or map"},
      {"Pandas", R"({"framework_version": "2", "compression": "snappy"})",
       "unknown variant `snappy`, expected one of `None`, `Snappy`, `Gzip`, `Zstd`, `Lz4`"},
      {"Parquet", R"({"compression": null})", "invalid type: null, expected string or map"},
      {"Parquet", R"({"row_group_size": 4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"Parquet", R"({"row_group_size": -1})", "invalid value: integer `-1`, expected u32"},
      {"Parquet", R"({"row_group_size": 1.5})", "invalid type: floating point `1.5`, expected u32"},
      {"Parquet", R"({"row_group_size": "8"})", "invalid type: string \"8\", expected u32"},
      {"Jsonl", R"({})", "missing field `compression`"},
      {"Jsonl", R"({"compression": null})", "invalid type: null, expected string or map"},
      {"Jsonl", R"({"compression": "Snappy"})",
       "unknown variant `Snappy`, expected one of `None`, `Gzip`, `Zstd`"},
      {"Jsonl", R"({"compression": "Gzip", "lines_per_file": -5})",
       "invalid value: integer `-5`, expected u64"},
      {"Jsonl", R"({"compression": "Gzip", "lines_per_file": 2.5})",
       "invalid type: floating point `2.5`, expected u64"},
      {"Arrow", R"({})", "missing field `framework_version`"},
      {"Arrow", R"({"framework_version": "1"})", "missing field `format`"},
      {"Arrow", R"({"framework_version": "1", "format": "ipc"})",
       "unknown variant `ipc`, expected `Ipc` or `Parquet`"},
      {"Numpy", R"({})", "missing field `dtype`"},
      {"Numpy", R"({"dtype": "f4"})", "missing field `format`"},
      {"Numpy", R"({"dtype": "f4", "format": "npy"})", "unknown variant `npy`, expected `Npy` or `Npz`"},
      {"Numpy", R"({"dtype": "f4", "format": "Npy", "shape": null})",
       "invalid type: null, expected a sequence"},
      {"Numpy", R"({"dtype": "f4", "format": "Npy", "shape": [2.5]})",
       "invalid type: floating point `2.5`, expected i64"},
      {"Numpy", R"({"dtype": "f4", "format": "Npy", "shape": [9223372036854775808]})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"Numpy", R"({"dtype": "f4", "format": "Npy", "shape": ["2"]})",
       "invalid type: string \"2\", expected i64"},
      {"Numpy", R"(["float32"])", "invalid length 2, expected struct NumpyMeta with 3 elements"},
      {"Numpy", R"(["float32", null, "Npy"])", "invalid type: null, expected a sequence"},
      {"Torch", R"({"save_format": "pt"})", "unknown variant `pt`, expected `Safetensors` or `Pickle`"},
      {"Torch", R"({"framework_version": "2"})", "missing field `save_format`"},
      {"Sql", R"({"dialect": 5})", "invalid type: integer `5`, expected a string"},
      {"Sql", R"({})", "missing field `dialect`"},
      {"Sql", R"(["duckdb", null, 3])", "invalid length 3, expected fewer elements in array"},
      {"Image", R"({})", "missing field `format`"},
      {"Image", R"({"format": "Mixed"})", "missing field `color_mode`"},
      {"Image", R"({"format": "Png", "color_mode": "Greyscale"})",
       "unknown variant `Greyscale`, expected one of `Rgb`, `Rgba`, `Grayscale`"},
      {"Image", R"({"format": "Gif", "color_mode": "Rgb"})",
       "unknown variant `Gif`, expected one of `Png`, `Jpeg`, `Webp`, `Mixed`"},
      {"Image", R"(["Png", "Rgb"])", "invalid length 2, expected struct ImageMeta with 3 elements"},
      {"Image", R"(["Png"])", "invalid length 2, expected struct ImageMeta with 3 elements"},
      {"Image", R"({"format": "Png", "color_mode": "Rgb", "manifest_ref": 5})",
       "data did not match any variant of untagged enum Ref"},
      {"Text", R"({"encoding": null})", "invalid type: null, expected a string"},
      {"Text", R"(["utf-8", null, 3])", "invalid length 3, expected fewer elements in array"},
      {"Huggingface", R"([])", "invalid length 0, expected struct HuggingfaceMeta with 4 elements"},
      {"Huggingface", R"({"revision": "abc"})", "missing field `dataset_id`"},
      {"Custom", R"(["m"])", "invalid length 1, expected struct CustomDataMeta with 3 elements"},
      {"Custom", R"({})", "missing field `loader_module`"},
      {"Custom", R"({"loader_module": "m", "loader_class": "C", "extra": {"a": 1}})",
       "invalid type: integer `1`, expected a string"},
      {"Custom", R"({"loader_module": "m", "loader_class": "C", "extra": null})",
       "invalid type: null, expected a map"},
      {"Pandas", R"(["2", "Snappy", 3])", "invalid length 3, expected fewer elements in array"},
  };
  for (const auto& c : cases) EXPECT_EQ(meta_error(c.kind, c.meta), c.error) << c.kind << " " << c.meta;
}

TEST(DataInterfaceMeta, EveryRecordRefusesOtherJsonTypes) {
  const std::pair<std::string_view, std::string_view> arrays[] = {
      {"Pandas", "2"}, {"Polars", "2"}, {"Arrow", "2"}, {"Numpy", "3"},  {"Torch", "2"},
      {"Sql", "2"},    {"Jsonl", "2"},  {"Image", "3"}, {"Huggingface", "4"},
  };
  for (std::string_view kind : kDataInterfaceKindNames) {
    const std::string record =
        kind == "Custom" ? std::string("CustomDataMeta") : std::string(kind) + "Meta";
    EXPECT_EQ(meta_error(kind, "5"), "invalid type: integer `5`, expected struct " + record);
    EXPECT_EQ(meta_error(kind, "null"), "invalid type: null, expected struct " + record);
  }
  for (const auto& [kind, count] : arrays) {
    EXPECT_EQ(meta_error(kind, "[]"), "invalid length 0, expected struct " + std::string(kind) +
                                          "Meta with " + std::string(count) + " elements");
  }
}

TEST(DataInterface, ReadsEitherKeyOrderAndTheArrayForm) {
  const DataInterface numpy = NumpyMeta{"float32", {}, NumpyFormat::Npz};
  for (std::string_view json : {
           R"({"kind": "Numpy", "meta": {"dtype": "float32", "format": "Npz"}})",
           R"({"meta": {"dtype": "float32", "format": "Npz"}, "kind": "Numpy"})",
           R"({"note": 1, "meta": {"format": "Npz", "dtype": "float32", "x": 2}, "kind": "Numpy"})",
           R"({"kind": {"Numpy": null}, "meta": ["float32", [], "Npz"]})",
           R"(["Numpy", {"dtype": "float32", "format": {"Npz": null}}])",
       }) {
    auto r = from_value<DataInterface>(json);
    ASSERT_TRUE(r) << json << ": " << r.error().to_string();
    EXPECT_EQ(*r, numpy) << json;
    auto t = codec::decode_json<DataInterface>(json);
    ASSERT_TRUE(t) << json << ": " << t.error().to_string();
    EXPECT_EQ(*t, numpy) << json;
  }
  EXPECT_EQ(*from_value<DataInterface>(R"(["Jsonl", {"compression": "Gzip"}])"),
            *from_value<DataInterface>(R"({"kind": "Jsonl", "meta": {"compression": "Gzip"}})"));
  EXPECT_EQ(from_value<DataInterface>(R"({"kind": {"Sql": null}, "meta": {"dialect": "pg"}})")->kind(),
            DataInterfaceKind::Sql);
  // A meta held because it came before the kind reads as a held copy, where an
  // enumeration member may also be given as {"Name": {}}; read at once it may not.
  EXPECT_EQ(*from_value<DataInterface>(R"({"meta": {"compression": {"Gzip": {}}}, "kind": "Jsonl"})"),
            DataInterface(JsonlMeta{JsonlCompression::Gzip, std::nullopt}));
  EXPECT_EQ(value_error<DataInterface>(R"({"kind": "Jsonl", "meta": {"compression": {"Gzip": {}}}})"),
            "invalid type: map, expected unit");
  auto direct = read_data_interface_meta(DataInterfaceKind::Text, *codec::parse_json("[]"));
  ASSERT_TRUE(direct);
  EXPECT_EQ(*direct, DataInterface(TextMeta{"utf-8", std::nullopt}));
  auto read = read_data_interface(*codec::parse_json(R"({"kind": "Parquet", "meta": []})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->kind(), DataInterfaceKind::Parquet);
}

TEST(DataInterface, Refusals) {
  const Case cases[] = {
      {R"({"kind": "Text"})", "missing field `meta`"},
      {R"({"kind": "Parquet"})", "missing field `meta`"},
      {R"({"meta": {}})", "missing field `kind`"},
      {R"({})", "missing field `kind`"},
      {R"({"kind": "Text", "meta": null})", "invalid type: null, expected struct TextMeta"},
      {R"({"kind": "pandas", "meta": {}})", "unknown variant `pandas`, expected " + kKinds},
      {R"({"meta": 5, "kind": "pandas"})", "unknown variant `pandas`, expected " + kKinds},
      {R"({"kind": {"Sql": 1}, "meta": {}})", "invalid type: integer `1`, expected unit"},
      {R"({"kind": {}, "meta": {}})", "invalid value: map, expected map with a single key"},
      {R"({"kind": 3, "meta": {}})", "invalid type: integer `3`, expected string or map"},
      {R"([])", "invalid length 0, expected adjacently tagged enum DataInterface"},
      {R"(["Jsonl"])", "invalid length 1, expected adjacently tagged enum DataInterface"},
      {R"(["Text", {}, 3])", "invalid length 3, expected fewer elements in array"},
      // The meta is read before the array's length is looked at.
      {R"(["Jsonl", {}, 3])", "missing field `compression`"},
      {R"([{"Pandas": null}, {"framework_version": "2"}])",
       "invalid type: map, expected variant identifier"},
      {R"(5)", "invalid type: integer `5`, expected adjacently tagged enum DataInterface"},
      {R"("Pandas")", "invalid type: string \"Pandas\", expected adjacently tagged enum DataInterface"},
      // A meta held because it came first words leftover elements as a held copy.
      {R"({"meta": ["duckdb", null, 3], "kind": "Sql"})",
       "invalid length 3, expected 2 elements in sequence"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<DataInterface>(c.json), c.error) << c.json;
}

TEST(DataInterface, FromTextWithPositions) {
  EXPECT_EQ(text_error<DataInterface>("{\"kind\": \"Jsonl\",\n \"meta\": {\"compression\": \"Snappy\"}}"),
            "unknown variant `Snappy`, expected one of `None`, `Gzip`, `Zstd` at line 2 column 33");
  EXPECT_EQ(text_error<DataInterface>(R"({"kind": "Text", "meta": {}, "meta": {}})"),
            "duplicate field `meta` at line 1 column 35");
}

TEST(DataInterface, WrittenFormLeavesOutAbsentAndEmptyAndWritesDefaults) {
  struct WriteCase {
    DataInterface value;
    std::string_view json;
  };
  const WriteCase cases[] = {
      {PandasMeta{{"2.2.3", TableCompression::Snappy}},
       R"({"kind":"Pandas","meta":{"framework_version":"2.2.3","compression":"Snappy"}})"},
      {PolarsMeta{{"1.0", TableCompression::Lz4}},
       R"({"kind":"Polars","meta":{"framework_version":"1.0","compression":"Lz4"}})"},
      {ArrowMeta{"16", ArrowFormat::Ipc}, R"({"kind":"Arrow","meta":{"framework_version":"16","format":"Ipc"}})"},
      {ParquetMeta{TableCompression::Snappy, std::nullopt},
       R"({"kind":"Parquet","meta":{"compression":"Snappy"}})"},
      {ParquetMeta{TableCompression::Zstd, 1024u},
       R"({"kind":"Parquet","meta":{"compression":"Zstd","row_group_size":1024}})"},
      {NumpyMeta{"float32", {}, NumpyFormat::Npz},
       R"({"kind":"Numpy","meta":{"dtype":"float32","format":"Npz"}})"},
      {NumpyMeta{"int8", {-1, 3}, NumpyFormat::Npy},
       R"({"kind":"Numpy","meta":{"dtype":"int8","shape":[-1,3],"format":"Npy"}})"},
      {TorchMeta{"2.3", TorchSaveFormat::Safetensors},
       R"({"kind":"Torch","meta":{"framework_version":"2.3","save_format":"Safetensors"}})"},
      {SqlMeta{"duckdb", std::nullopt}, R"({"kind":"Sql","meta":{"dialect":"duckdb"}})"},
      {SqlMeta{"pg", "host=db"}, R"({"kind":"Sql","meta":{"dialect":"pg","connection_hint":"host=db"}})"},
      {JsonlMeta{JsonlCompression::None, 100u},
       R"({"kind":"Jsonl","meta":{"compression":"None","lines_per_file":100}})"},
      {ImageMeta{ImageFormat::Webp, spec::Ref(std::string("m.yaml")), ColorMode::Grayscale},
       R"({"kind":"Image","meta":{"format":"Webp","manifest_ref":"m.yaml","color_mode":"Grayscale"}})"},
      {TextMeta{"utf-8", std::nullopt}, R"({"kind":"Text","meta":{"encoding":"utf-8"}})"},
      {HuggingfaceMeta{"imdb", "0123abc", "train", std::nullopt},
       R"({"kind":"Huggingface","meta":{"dataset_id":"imdb","revision":"0123abc","split":"train"}})"},
      {CustomDataMeta{"m", "C", {}}, R"({"kind":"Custom","meta":{"loader_module":"m","loader_class":"C"}})"},
      {CustomDataMeta{"m", "C", {{"b", "2"}, {"a", "1"}}},
       R"({"kind":"Custom","meta":{"loader_module":"m","loader_class":"C","extra":{"a":"1","b":"2"}}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(expect_round_trip(c.value), c.json);
}

}  // namespace card_data_interface_test
}  // namespace tolm::card::data
