#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "card_spec_test_support.h"
#include "tolm/card/data_spec.h"

namespace tolm::card::data {
namespace card_data_spec_test {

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

const std::string kIdentifierText = "identifier must match [a-z][a-z0-9_-]{2,63}";
const std::string kDigest = std::string(64, 'a');

ColValue float_value(double v) { return ColValue(*FiniteFloat::make(v)); }

// ---------------------------------------------------------------------------------------
// Statistics.

TEST(DataStats, ReadsAndRefuses) {
  EXPECT_EQ(*from_value<DataStats>(R"({"byte_count": 10, "sha256": "x", "extra": [1]})"),
            (DataStats{std::nullopt, std::nullopt, 10, "x"}));
  EXPECT_EQ(*from_value<DataStats>(R"({"row_count": null, "byte_count": 0, "sha256": ""})"),
            (DataStats{std::nullopt, std::nullopt, 0, ""}));
  EXPECT_EQ(*from_value<DataStats>(R"({"row_count": 4294967296, "byte_count": 1, "sha256": "x"})"),
            (DataStats{4294967296u, std::nullopt, 1, "x"}));
  EXPECT_EQ(*from_value<DataStats>(R"([null, 3, 10, "d"])"), (DataStats{std::nullopt, 3u, 10, "d"}));
  EXPECT_EQ(*from_value<DataStats>(R"({"byte_count": 18446744073709551615, "sha256": "x",
                                       "row_count": 18446744073709551615, "col_count": 4294967295})"),
            (DataStats{18446744073709551615u, 4294967295u, 18446744073709551615u, "x"}));
  const Case cases[] = {
      {R"({"byte_count": null, "sha256": "x"})", "invalid type: null, expected u64"},
      {R"({"col_count": 4294967296, "byte_count": 1, "sha256": "x"})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"byte_count": 1.5, "sha256": "x"})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"byte_count": 1e3, "sha256": "x"})", "invalid type: floating point `1000.0`, expected u64"},
      {R"({"byte_count": -1, "sha256": "x"})", "invalid value: integer `-1`, expected u64"},
      {R"({"row_count": -1, "byte_count": 1, "sha256": "x"})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"byte_count": 1, "sha256": 5})", "invalid type: integer `5`, expected a string"},
      {R"({})", "missing field `byte_count`"},
      {R"({"sha256": "x"})", "missing field `byte_count`"},
      {R"({"byte_count": 1})", "missing field `sha256`"},
      {R"([])", "invalid length 2, expected struct DataStats with 4 elements"},
      {R"([1])", "invalid length 2, expected struct DataStats with 4 elements"},
      {R"([null, null])", "invalid length 2, expected struct DataStats with 4 elements"},
      {R"([null, null, 10])", "invalid length 3, expected struct DataStats with 4 elements"},
      {R"([null, null, 10, "x", 5])", "invalid length 5, expected fewer elements in array"},
      {R"("x")", "invalid type: string \"x\", expected struct DataStats"},
  };
  expect_errors<DataStats>(cases);
}

// ---------------------------------------------------------------------------------------
// SQL logic.

TEST(SqlLogic, ReadsAndRefuses) {
  EXPECT_EQ(*from_value<SqlLogic>(R"({"queries": {"q": "select 1"}, "default_query": "q", "x": 1})"),
            (SqlLogic{{{"q", "select 1"}}, "q"}));
  EXPECT_EQ(*from_value<SqlLogic>(R"({"queries": {}})"), (SqlLogic{{}, std::nullopt}));
  EXPECT_EQ(*from_value<SqlLogic>(R"({"queries": {}, "default_query": null})"), (SqlLogic{{}, std::nullopt}));
  EXPECT_EQ(*from_value<SqlLogic>(R"([{"q": "select 1"}])"), (SqlLogic{{{"q", "select 1"}}, std::nullopt}));
  auto none = read_optional_sql_logic(codec::Value());
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  const std::string long_name(65, 'q');
  const Case cases[] = {
      {R"({"queries": {"Q1": "select 1"}})", kIdentifierText},
      {R"({"queries": {"1q": "select 1"}})", kIdentifierText},
      {R"({"queries": {")" + long_name + R"(": "select 1"}})", kIdentifierText},
      // A bad name is reported before its value is looked at.
      {R"({"queries": {"Q1": 5}})", kIdentifierText},
      {R"({"queries": {"q": 5}})", "invalid type: integer `5`, expected a string"},
      {R"({"queries": []})", "invalid type: sequence, expected a map"},
      {R"({"queries": null})", "invalid type: null, expected a map"},
      {R"({"default_query": "q"})", "missing field `queries`"},
      {R"({"queries": {}, "default_query": "Q"})", kIdentifierText},
      {R"({"queries": {}, "default_query": 5})", "invalid type: integer `5`, expected a string"},
      {R"([])", "invalid length 0, expected struct SqlLogic with 2 elements"},
      {R"([{}, null, 3])", "invalid length 3, expected fewer elements in array"},
      {R"(5)", "invalid type: integer `5`, expected struct SqlLogic"},
  };
  expect_errors<SqlLogic>(cases);
}

// ---------------------------------------------------------------------------------------
// Splits.

TEST(ColValue, FormsByJsonType) {
  struct ValueCase {
    std::string_view json;
    ColValue value;
  };
  const ValueCase cases[] = {
      {"30", ColValue(std::int64_t{30})},
      {"-9223372036854775808", ColValue(std::numeric_limits<std::int64_t>::min())},
      {"30.0", float_value(30.0)},
      {"18446744073709551615", float_value(18446744073709551615.0)},
      {"1e3", float_value(1000.0)},
      {R"("30")", ColValue(std::string("30"))},
      {R"("2024-05-01T10:00:00Z")", ColValue(std::string("2024-05-01T10:00:00Z"))},
      {"true", ColValue(true)},
      {R"([1, "a", false])",
       ColValue(std::vector<ColValue>{ColValue(std::int64_t{1}), ColValue(std::string("a")),
                                      ColValue(false)})},
      {"[]", ColValue(std::vector<ColValue>{})},
      {"[[2.5]]", ColValue(std::vector<ColValue>{ColValue(std::vector<ColValue>{float_value(2.5)})})},
  };
  for (const auto& c : cases) {
    auto r = from_value<ColValue>(c.json);
    ASSERT_TRUE(r) << c.json << ": " << r.error().to_string();
    EXPECT_EQ(*r, c.value) << c.json;
    EXPECT_EQ(codec::decode_json<ColValue>(c.json), c.value) << c.json;
  }
  for (std::string_view bad : {"null", "{}", "[null]", R"([1, {"a": 1}])"}) {
    EXPECT_EQ(value_error<ColValue>(bad), "data did not match any variant of untagged enum ColValue")
        << bad;
  }
}

TEST(ColValue, NonFiniteFloatsAreRefusedWhenBuiltOrRead) {
  for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    auto f = FiniteFloat::make(v);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().message(), "float values must be finite");
    // A value tree built in memory may hold one; it fits no form.
    auto r = read_col_value(codec::Value(v));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "data did not match any variant of untagged enum ColValue");
  }
  EXPECT_EQ(FiniteFloat::make(-0.5)->value(), -0.5);
}

TEST(ColValue, NestingIsBounded) {
  auto nested = [](int depth) {
    codec::Value v(std::int64_t{1});
    for (int i = 0; i < depth; ++i) v = codec::Value(codec::Array{std::move(v)});
    return v;
  };
  EXPECT_TRUE(read_col_value(nested(100)));
  auto deep = read_col_value(nested(5000));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().message, "recursion limit exceeded");
  EXPECT_EQ(text_error<ColValue>(std::string(200, '[') + std::string(200, ']')),
            "recursion limit exceeded at line 1 column 128");
}

TEST(ColValue, WrittenForms) {
  codec::UtcDateTime t{std::chrono::sys_seconds{std::chrono::seconds{1714557600}}, 500000000};
  const ColValue list(std::vector<ColValue>{ColValue(std::int64_t{-3}), float_value(30.0),
                                            float_value(1e300), ColValue(std::string("a\"b")),
                                            ColValue(true), ColValue(t)});
  auto text = codec::encode_json(list);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, R"([-3,30.0,1e300,"a\"b",true,"2024-05-01T10:00:00.500Z"])");
  // The timestamp reads back as its text; everything else as it was.
  auto back = codec::decode_json<ColValue>(*text);
  ASSERT_TRUE(back);
  const auto& items = std::get<std::vector<ColValue>>(*back);
  EXPECT_EQ(items[5], ColValue(std::string("2024-05-01T10:00:00.500Z")));
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(items[i], std::get<std::vector<ColValue>>(list)[i]);
}

TEST(SplitStrategy, ReadsEveryVariant) {
  EXPECT_EQ(*from_value<SplitStrategy>(R"({"kind": "IndexRange", "value": {"start": 0, "stop": 10}})"),
            SplitStrategy(IndexRange{0, 10}));
  EXPECT_EQ(*from_value<SplitStrategy>(R"({"value": {"stop": 10, "start": 0}, "kind": "IndexRange"})"),
            SplitStrategy(IndexRange{0, 10}));
  EXPECT_EQ(*from_value<SplitStrategy>(R"({"x": 1, "kind": "IndexRange", "value": {"start": 5,
                                          "stop": 5, "y": 2}, "z": null})"),
            SplitStrategy(IndexRange{5, 5}));
  EXPECT_EQ(*from_value<SplitStrategy>(R"(["IndexRange", {"start": 7, "stop": 5}])"),
            SplitStrategy(IndexRange{7, 5}));
  EXPECT_EQ(*from_value<SplitStrategy>(R"({"kind": "IndexRange", "value": {"start": -1, "stop": 2}})"),
            SplitStrategy(IndexRange{-1, 2}));
  EXPECT_EQ(*from_value<SplitStrategy>(R"({"kind": "Indices", "value": []})"),
            SplitStrategy(std::vector<std::int64_t>{}));
  EXPECT_EQ(*from_value<SplitStrategy>(R"({"kind": {"Indices": null}, "value": [-3, 1]})"),
            SplitStrategy(std::vector<std::int64_t>{-3, 1}));
  EXPECT_EQ(*from_value<SplitStrategy>(
                R"({"kind": "Column", "value": {"name": "a", "op": "In", "value": [1, "x"]}})"),
            SplitStrategy(ColumnRule{"a", ColOp::In,
                                     ColValue(std::vector<ColValue>{ColValue(std::int64_t{1}),
                                                                    ColValue(std::string("x"))})}));
  EXPECT_EQ(*from_value<SplitStrategy>(
                R"({"value": {"op": {"Ge": null}, "value": 30, "name": "age"}, "kind": "Column"})"),
            SplitStrategy(ColumnRule{"age", ColOp::Ge, ColValue(std::int64_t{30})}));
  auto materialized = from_value<SplitStrategy>(
      R"({"kind": "Materialized", "value": {"kind": "Artifact", "name": "train-set",
          "version": "1.0.0", "space": "team"}})");
  ASSERT_TRUE(materialized);
  const auto& ref = std::get<spec::Ref>(*materialized);
  ASSERT_NE(ref.card(), nullptr);
  EXPECT_EQ(ref.card()->name, "train-set");
}

TEST(SplitStrategy, Refusals) {
  const std::string tags = ", expected one of `Materialized`, `Column`, `IndexRange`, `Indices`";
  const std::string ops = ", expected one of `Eq`, `Ne`, `Gt`, `Ge`, `Lt`, `Le`, `In`";
  const Case cases[] = {
      {R"({"kind": "column", "value": {}})", "unknown variant `column`" + tags},
      {R"({"value": 1, "kind": "column"})", "unknown variant `column`" + tags},
      {R"(["IndexRange", {"start": 0, "stop": 10}, 1])",
       "invalid length 3, expected fewer elements in array"},
      {R"(["IndexRange"])", "invalid length 1, expected adjacently tagged enum SplitStrategy"},
      {R"([])", "invalid length 0, expected adjacently tagged enum SplitStrategy"},
      {R"([5, {}])", "invalid type: integer `5`, expected variant identifier"},
      {R"("Indices")", "invalid type: string \"Indices\", expected adjacently tagged enum SplitStrategy"},
      {R"({"value": []})", "missing field `kind`"},
      {R"({"kind": "Indices"})", "missing field `value`"},
      {R"({"kind": "Materialized"})", "missing field `value`"},
      {R"({"kind": {"Column": 1}, "value": {}})", "invalid type: integer `1`, expected unit"},
      {R"({"kind": {"Column": null, "Indices": null}, "value": {}})",
       "invalid value: map, expected map with a single key"},
      {R"({"kind": null, "value": {}})", "invalid type: null, expected string or map"},
      {R"({"kind": "IndexRange", "value": {"start": 1.0, "stop": 2}})",
       "invalid type: floating point `1.0`, expected i64"},
      {R"({"kind": "IndexRange", "value": {"start": 9223372036854775808, "stop": 2}})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"kind": "IndexRange", "value": {"start": 1}})", "missing field `stop`"},
      {R"({"kind": "IndexRange", "value": "x"})",
       "invalid type: string \"x\", expected struct variant SplitStrategy::IndexRange"},
      {R"({"kind": "Column", "value": ["a", "Eq", 1]})",
       "invalid type: sequence, expected struct variant SplitStrategy::Column"},
      {R"({"kind": "Column", "value": null})",
       "invalid type: null, expected struct variant SplitStrategy::Column"},
      {R"({"kind": "Column", "value": {"name": "a", "value": 1}})", "missing field `op`"},
      {R"({"kind": "Column", "value": {"name": "Age", "op": "Eq", "value": 1}})", kIdentifierText},
      {R"({"kind": "Column", "value": {"name": "1a", "op": "Eq", "value": 1}})", kIdentifierText},
      {R"({"kind": "Column", "value": {"name": "a", "op": "eq", "value": 1}})",
       "unknown variant `eq`" + ops},
      {R"({"kind": "Column", "value": {"name": "a", "op": 0, "value": 1}})",
       "invalid type: integer `0`, expected string or map"},
      {R"({"kind": "Column", "value": {"name": "a", "op": "Eq", "value": null}})",
       "data did not match any variant of untagged enum ColValue"},
      {R"({"kind": "Column", "value": {"name": "a", "op": "In", "value": [1, null]}})",
       "data did not match any variant of untagged enum ColValue"},
      {R"({"kind": "Indices", "value": "x"})", "invalid type: string \"x\", expected a sequence"},
      {R"({"kind": "Indices", "value": [1.5]})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"kind": "Materialized", "value": 5})", "data did not match any variant of untagged enum Ref"},
  };
  expect_errors<SplitStrategy>(cases);
}

TEST(DataSplit, ReadsAndRefuses) {
  const DataSplit train{"train", SplitStrategy(IndexRange{0, 8})};
  EXPECT_EQ(*from_value<DataSplit>(
                R"({"label": "train", "x": 0, "strategy": ["IndexRange", {"start": 0, "stop": 8}]})"),
            train);
  EXPECT_EQ(*from_value<DataSplit>(R"(["train", {"kind": "IndexRange", "value": {"start": 0, "stop": 8}}])"),
            train);
  EXPECT_TRUE(from_value<DataSplit>(R"({"label": "a", "strategy": {"kind": "Indices", "value": []}})"));
  const Case cases[] = {
      {R"({"label": "Train", "strategy": {"kind": "Indices", "value": []}})", kIdentifierText},
      {R"({"label": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"strategy": {"kind": "Indices", "value": []}})", "missing field `label`"},
      {R"({"label": "t"})", "missing field `strategy`"},
      {R"([])", "invalid length 0, expected struct DataSplit with 2 elements"},
      {R"(["t"])", "invalid length 1, expected struct DataSplit with 2 elements"},
      {R"(["t", ["Indices", []], 3])", "invalid length 3, expected fewer elements in array"},
      {R"(5)", "invalid type: integer `5`, expected struct DataSplit"},
  };
  expect_errors<DataSplit>(cases);
}

// ---------------------------------------------------------------------------------------
// Schema.

TEST(DataSchema, ReadsAndRefuses) {
  for (std::string_view empty : {R"({})", R"([])", R"({"columns": []})", R"({"note": 1})"}) {
    auto r = from_value<DataSchema>(empty);
    ASSERT_TRUE(r) << empty;
    EXPECT_TRUE(r->columns.empty()) << empty;
  }
  auto repeated = from_value<DataSchema>(
      R"({"columns": [{"name": "id", "dtype": "int64"}, ["id", "utf8"]]})");
  ASSERT_TRUE(repeated);
  EXPECT_EQ(repeated->columns.size(), 2u);
  auto array = from_value<DataSchema>(R"([[{"name": "b", "dtype": "x"}, {"name": "a", "dtype": "y"}]])");
  ASSERT_TRUE(array);
  EXPECT_EQ(array->columns.at(0).name, "b");
  const Case cases[] = {
      {R"([[], 1])", "invalid length 2, expected fewer elements in array"},
      {R"("x")", "invalid type: string \"x\", expected struct DataSchema"},
      {R"({"columns": null})", "invalid type: null, expected a sequence"},
      {R"({"columns": [{"name": "Id", "dtype": "int64"}]})", kIdentifierText},
  };
  expect_errors<DataSchema>(cases);
}

// ---------------------------------------------------------------------------------------
// The spec body.

const std::string kInterface = R"({"kind": "Pandas", "meta": {"framework_version": "2.2.3"}})";
const std::string kSchema = R"({"columns": [{"name": "age", "dtype": "int64"}]})";
const std::string kStats = R"({"byte_count": 10, "sha256": "x"})";

std::string spec_json(std::string_view more = {}) {
  return R"({"interface": )" + kInterface + R"(, "schema": )" + kSchema + std::string(more) +
         R"(, "stats": )" + kStats + "}";
}

TEST(DataSpec, ReadsTheRequiredFieldsAndDefaultsTheRest) {
  for (const std::string& json : {spec_json(), spec_json(R"(, "sql": null)"),
                                  spec_json(R"(, "card_refs": [], "splits": {}, "target_columns": [])")}) {
    auto spec = from_value<DataSpec>(json);
    ASSERT_TRUE(spec) << json << ": " << spec.error().to_string();
    EXPECT_EQ(spec->interface.kind(), DataInterfaceKind::Pandas);
    EXPECT_EQ(spec->schema.columns.size(), 1u);
    EXPECT_TRUE(spec->card_refs.empty());
    EXPECT_TRUE(spec->splits.empty());
    EXPECT_TRUE(spec->target_columns.empty());
    EXPECT_FALSE(spec->sql.has_value());
    EXPECT_EQ(spec->stats.byte_count, 10u);
  }
  auto full = from_value<DataSpec>(spec_json(
      R"(, "card_refs": ["a.yaml"], "target_columns": ["a", "age"],
          "splits": {"z": {"label": "train", "strategy": ["Indices", [1]]},
                     "a": {"label": "a", "strategy": ["Indices", []]},
                     ")" + std::string(64, 's') + R"(": {"label": "s", "strategy": ["Indices", []]}},
          "sql": {"queries": {"q": "select 1"}})"));
  ASSERT_TRUE(full) << full.error().to_string();
  EXPECT_EQ(full->splits.size(), 3u);
  EXPECT_EQ(full->splits.begin()->first, "a");
  EXPECT_EQ(full->splits.at("z").label, "train");  // nothing ties the label to the key here
  EXPECT_EQ(full->target_columns, (std::vector<std::string>{"a", "age"}));
  auto array = from_value<DataSpec>("[" + kInterface + ", " + kSchema + ", [], {}, [], null, " +
                                    kStats + "]");
  ASSERT_TRUE(array) << array.error().to_string();
  EXPECT_EQ(*array, *from_value<DataSpec>(spec_json()));
}

TEST(DataSpec, Refusals) {
  const std::string fields =
      ", expected one of `interface`, `schema`, `card_refs`, `splits`, `target_columns`, `sql`, "
      "`stats`";
  const Case cases[] = {
      {R"({"interface": )" + kInterface + R"(, "schema": )" + kSchema + "}", "missing field `stats`"},
      {R"({"interface": )" + kInterface + R"(, "schema": {}, "card_refs": [], "splits": {},
          "target_columns": [], "sql": null})",
       "missing field `stats`"},
      {R"({"schema": {}, "stats": )" + kStats + "}", "missing field `interface`"},
      {R"({"interface": )" + kInterface + R"(, "stats": )" + kStats + "}", "missing field `schema`"},
      {spec_json(R"(, "splits": null)"), "invalid type: null, expected a map"},
      {spec_json(R"(, "target_columns": null)"), "invalid type: null, expected a sequence"},
      {spec_json(R"(, "card_refs": null)"), "invalid type: null, expected a sequence"},
      {spec_json(R"(, "splits": {"A1": {"label": "a", "strategy": ["Indices", []]}})"), kIdentifierText},
      {spec_json(R"(, "splits": {"1a": 5})"), kIdentifierText},
      {spec_json(R"(, "splits": {")" + std::string(65, 's') + R"(": 5})"), kIdentifierText},
      {spec_json(R"(, "splits": {"a": 5})"), "invalid type: integer `5`, expected struct DataSplit"},
      {spec_json(R"(, "target_columns": ["1a"])"), kIdentifierText},
      {spec_json(R"(, "target_columns": ["Age"])"), kIdentifierText},
      {spec_json(R"(, "target_columns": [3])"), "invalid type: integer `3`, expected a string"},
      {spec_json(R"(, "note": 1)"), "unknown field `note`" + fields},
      {spec_json(R"(, "type": "data")"), "unknown field `type`" + fields},
      {R"({"interface": {"kind": "Pandas"}, "note": 1})", "missing field `meta`"},
      {R"([])", "invalid length 0, expected struct DataSpec with 7 elements"},
      {"[" + kInterface + "]", "invalid length 1, expected struct DataSpec with 7 elements"},
      {"[" + kInterface + ", " + kSchema + "]",
       "invalid length 6, expected struct DataSpec with 7 elements"},
      {"[" + kInterface + ", " + kSchema + ", [], {}, [], null, " + kStats + ", 8]",
       "invalid length 8, expected fewer elements in array"},
      {R"("x")", "invalid type: string \"x\", expected struct DataSpec"},
      {spec_json(R"(, "sql": {"default_query": "q"})"), "missing field `queries`"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<DataSpec>(c.json), c.error) << c.json;
}

TEST(DataSpec, ReadsFromTextWithPositions) {
  auto spec = codec::decode_json<DataSpec>(spec_json(R"(, "splits": {"t": {"label": "t",
      "strategy": {"value": {"name": "age", "op": "Lt", "value": 30.5}, "kind": "Column"}}})"));
  ASSERT_TRUE(spec) << spec.error().to_string();
  EXPECT_EQ(std::get<ColumnRule>(spec->splits.at("t").strategy).value, float_value(30.5));
  EXPECT_EQ(text_error<DataSpec>("{\"interface\": " + kInterface + ",\n \"splits\": {\"Bad\": 1}}"),
            kIdentifierText + " at line 2 column 17");
  EXPECT_EQ(text_error<DataSpec>("{\n\"stats\": {\"byte_count\": -1, \"sha256\": \"x\"}}"),
            "invalid value: integer `-1`, expected u64 at line 2 column 26");
}

TEST(DataSpec, WrittenFormReadsBack) {
  DataSpec spec;
  spec.interface = SqlMeta{"duckdb", std::nullopt};
  spec.schema.columns = {FieldSpec{"age", "int64", {}, true, std::nullopt},
                         FieldSpec{"name", "utf8", {}, false, std::nullopt}};
  spec.card_refs = {spec::Ref(std::string("raw.yaml"))};
  spec.splits = {
      {"test", DataSplit{"test", SplitStrategy(std::vector<std::int64_t>{5, 6})}},
      {"train", DataSplit{"train", SplitStrategy(IndexRange{0, 5})}},
      {"adults", DataSplit{"adults", SplitStrategy(ColumnRule{"age", ColOp::Ge, float_value(18.0)})}},
      {"named", DataSplit{"named", SplitStrategy(ColumnRule{"name", ColOp::In,
                                                            ColValue(std::vector<ColValue>{
                                                                ColValue(std::string("a")),
                                                                ColValue(std::int64_t{1})})})}},
      {"gold", DataSplit{"gold", SplitStrategy(spec::Ref(spec::SiblingRef{
                                     spec::CardRef{spec::CardKind::Artifact, "gold-set", "1.0.0",
                                                   std::nullopt, std::nullopt}}))}},
  };
  spec.target_columns = {"age"};
  spec.sql = SqlLogic{{{"q", "select * from t"}, {"all", "select 1"}}, "q"};
  spec.stats = DataStats{100u, std::nullopt, 2048, kDigest};
  const std::string text = expect_round_trip(spec);
  EXPECT_EQ(text,
            R"({"interface":{"kind":"Sql","meta":{"dialect":"duckdb"}},"schema":{"columns":[)"
            R"({"name":"age","dtype":"int64","nullable":true},{"name":"name","dtype":"utf8",)"
            R"("nullable":false}]},"card_refs":["raw.yaml"],"splits":{"adults":{"label":"adults",)"
            R"("strategy":{"kind":"Column","value":{"name":"age","op":"Ge","value":18.0}}},)"
            R"("gold":{"label":"gold","strategy":{"kind":"Materialized","value":{"sibling":)"
            R"({"kind":"Artifact","name":"gold-set","version":"1.0.0"}}}},"named":{"label":"named",)"
            R"("strategy":{"kind":"Column","value":{"name":"name","op":"In","value":["a",1]}}},)"
            R"("test":{"label":"test","strategy":{"kind":"Indices","value":[5,6]}},)"
            R"("train":{"label":"train","strategy":{"kind":"IndexRange","value":{"start":0,"stop":5}}}},)"
            R"("target_columns":["age"],"sql":{"queries":{"all":"select 1","q":"select * from t"},)"
            R"("default_query":"q"},"stats":{"row_count":100,"byte_count":2048,"sha256":")" +
                kDigest + R"("}})");

  DataSpec minimal;
  minimal.interface = TextMeta{"utf-8", std::nullopt};
  minimal.stats = DataStats{std::nullopt, 2u, 1, "d"};
  EXPECT_EQ(expect_round_trip(minimal),
            R"({"interface":{"kind":"Text","meta":{"encoding":"utf-8"}},"schema":{},"card_refs":[],)"
            R"("stats":{"col_count":2,"byte_count":1,"sha256":"d"}})");
}

}  // namespace card_data_spec_test
}  // namespace tolm::card::data
