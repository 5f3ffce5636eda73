#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tolm/card/data_checks.h"
#include "tolm/codec/sink.h"

namespace tolm::card {
namespace card_data_checks_test {

using namespace data;
using Kind = DataSpecError::Kind;

const std::string kDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

FieldSpec column(std::string name) {
  return FieldSpec{std::move(name), "int64", {}, false, std::nullopt};
}

// A spec that passes every rule; each case changes one thing.
DataSpec valid_spec() {
  DataSpec spec;
  spec.interface = PandasMeta{{"2.2.3", TableCompression::Snappy}};
  spec.schema.columns = {column("id"), column("age")};
  spec.splits = {
      {"train", DataSplit{"train", SplitStrategy(IndexRange{0, 8})}},
      {"test", DataSplit{"test", SplitStrategy(std::vector<std::int64_t>{8, 9})}},
      {"adults", DataSplit{"adults", SplitStrategy(ColumnRule{"age", ColOp::Ge, ColValue(std::int64_t{18})})}},
  };
  spec.target_columns = {"age"};
  spec.stats = DataStats{10u, 2u, 512, kDigest};
  return spec;
}

DataSpecError err(Kind kind, std::string text = {}, std::string label = {}, std::int64_t start = 0,
                  std::int64_t stop = 0) {
  return DataSpecError{kind, std::move(text), std::move(label), start, stop};
}

void put_split(DataSpec& s, std::string key, std::string label, SplitStrategy strategy) {
  s.splits[std::move(key)] = DataSplit{std::move(label), std::move(strategy)};
}

TEST(DataSpecCheck, RulesInOrder) {
  struct Case {
    std::string_view what;
    std::function<void(DataSpec&)> change;
    std::optional<DataSpecError> error;
  };
  const Case cases[] = {
      {"valid", [](DataSpec&) {}, std::nullopt},
      {"empty pandas schema", [](DataSpec& s) { s.schema.columns.clear(); s.splits.clear(); },
       err(Kind::EmptySchema, "Pandas")},
      {"empty jsonl schema",
       [](DataSpec& s) {
         s.interface = JsonlMeta{JsonlCompression::Gzip, std::nullopt};
         s.schema.columns.clear();
       },
       err(Kind::EmptySchema, "Jsonl")},
      {"empty numpy schema with targets",
       [](DataSpec& s) {
         s.interface = NumpyMeta{"float32", {}, NumpyFormat::Npy};
         s.schema.columns.clear();
         s.splits.erase("adults");
         s.target_columns = {"x"};
       },
       std::nullopt},
      {"empty numpy schema with a column rule",
       [](DataSpec& s) {
         s.interface = NumpyMeta{"float32", {}, NumpyFormat::Npy};
         s.schema.columns.clear();
         put_split(s, "x", "x", ColumnRule{"x", ColOp::Eq, ColValue(true)});
       },
       err(Kind::SplitRuleUnknownColumn, "age")},
      {"duplicate column", [](DataSpec& s) { s.schema.columns = {column("a"), column("b"), column("a"),
                                                                  column("b"), column("age")}; },
       err(Kind::DuplicateColumn, "a")},
      {"unknown rule column",
       [](DataSpec& s) { put_split(s, "minors", "minors", ColumnRule{"ages", ColOp::Lt, ColValue(std::int64_t{18})}); },
       err(Kind::SplitRuleUnknownColumn, "ages")},
      {"unknown target", [](DataSpec& s) { s.target_columns = {"age", "label", "x"}; },
       err(Kind::TargetColumnUnknown, "label")},
      {"key and label differ", [](DataSpec& s) { put_split(s, "train", "training", IndexRange{0, 8}); },
       err(Kind::SplitKeyLabelMismatch, "train", "training")},
      {"empty range", [](DataSpec& s) { put_split(s, "train", "train", IndexRange{5, 5}); }, std::nullopt},
      {"reversed range", [](DataSpec& s) { put_split(s, "train", "train", IndexRange{5, 4}); },
       err(Kind::IndexRangeOrder, {}, {}, 5, 4)},
      {"negative range", [](DataSpec& s) { put_split(s, "train", "train", IndexRange{-3, -9}); },
       err(Kind::IndexRangeOrder, {}, {}, -3, -9)},
      {"repeated index",
       [](DataSpec& s) { put_split(s, "test", "test", std::vector<std::int64_t>{0, 2, 2}); },
       err(Kind::SplitIndicesInvalid)},
      {"negative index", [](DataSpec& s) { put_split(s, "test", "test", std::vector<std::int64_t>{-1}); },
       err(Kind::SplitIndicesInvalid)},
      {"no indices", [](DataSpec& s) { put_split(s, "test", "test", std::vector<std::int64_t>{}); },
       std::nullopt},
      {"upper-case digest", [](DataSpec& s) { s.stats.sha256 = std::string(64, 'A'); },
       err(Kind::Sha256Invalid)},
      {"short digest", [](DataSpec& s) { s.stats.sha256 = std::string(63, 'a'); },
       err(Kind::Sha256Invalid)},
      {"zero bytes", [](DataSpec& s) { s.stats.byte_count = 0; }, err(Kind::ByteCountZero)},
      {"digest before byte count",
       [](DataSpec& s) {
         s.stats.byte_count = 0;
         s.stats.sha256 = "x";
       },
       err(Kind::Sha256Invalid)},
      {"sql without logic", [](DataSpec& s) { s.interface = SqlMeta{"duckdb", std::nullopt}; },
       err(Kind::SqlQueriesEmpty)},
      {"sql with empty queries and a default",
       [](DataSpec& s) {
         s.interface = SqlMeta{"duckdb", std::nullopt};
         s.sql = SqlLogic{{}, "q1"};
       },
       err(Kind::SqlQueriesEmpty)},
      {"sql with queries", [](DataSpec& s) {
         s.interface = SqlMeta{"duckdb", std::nullopt};
         s.sql = SqlLogic{{{"q1", "select 1"}}, "q1"};
       },
       std::nullopt},
      {"pandas with a missing default query", [](DataSpec& s) { s.sql = SqlLogic{{{"q2", "select 1"}}, "q1"}; },
       err(Kind::SqlDefaultMissing, "q1")},
      {"hf short revision",
       [](DataSpec& s) { s.interface = HuggingfaceMeta{"imdb", "0123ab", std::nullopt, std::nullopt}; },
       err(Kind::HuggingfaceRevisionInvalid, "0123ab")},
      {"hf upper-case revision",
       [](DataSpec& s) { s.interface = HuggingfaceMeta{"imdb", "0123ABC", std::nullopt, std::nullopt}; },
       err(Kind::HuggingfaceRevisionInvalid, "0123ABC")},
      {"hf revisions that pass",
       [](DataSpec& s) { s.interface = HuggingfaceMeta{"imdb", "0123abc", std::nullopt, std::nullopt}; },
       std::nullopt},
      {"hf 40-char revision",
       [](DataSpec& s) { s.interface = HuggingfaceMeta{"imdb", std::string(40, 'f'), std::nullopt, std::nullopt}; },
       std::nullopt},
      {"hf no revision",
       [](DataSpec& s) { s.interface = HuggingfaceMeta{"imdb", std::nullopt, std::nullopt, std::nullopt}; },
       std::nullopt},
  };
  for (const auto& c : cases) {
    DataSpec spec = valid_spec();
    c.change(spec);
    auto r = validate_data_spec(spec);
    if (!c.error) {
      EXPECT_TRUE(r) << c.what << ": " << r.error().message();
    } else {
      ASSERT_FALSE(r) << c.what;
      EXPECT_EQ(r.error(), *c.error) << c.what << ": " << r.error().debug_string();
    }
  }
}

TEST(DataSpecCheck, SingleChecksAndTheConstructorPair) {
  DataSpec spec = valid_spec();
  spec.schema.columns.clear();
  spec.target_columns = {"x"};
  spec.splits.clear();
  put_split(spec, "p", "p", ColumnRule{"x", ColOp::Eq, ColValue(true)});
  // With no schema fields every column rule fails, while targets are not checked.
  EXPECT_EQ(check_split_rule_columns(spec).error(), err(Kind::SplitRuleUnknownColumn, "x"));
  EXPECT_TRUE(check_target_columns(spec));
  spec = valid_spec();
  spec.target_columns = {"x"};
  EXPECT_EQ(check_target_columns(spec).error(), err(Kind::TargetColumnUnknown, "x"));
  put_split(spec, "r", "r", IndexRange{3, 1});
  EXPECT_EQ(check_index_ranges(spec).error(), err(Kind::IndexRangeOrder, {}, {}, 3, 1));
  put_split(spec, "i", "i", std::vector<std::int64_t>{1, 1});
  EXPECT_EQ(check_split_indices(spec).error(), err(Kind::SplitIndicesInvalid));
  spec.stats.sha256 = "";
  EXPECT_EQ(check_stats_sha256(spec).error(), err(Kind::Sha256Invalid));
  spec.sql = SqlLogic{{}, "q"};
  EXPECT_EQ(check_sql_default_query(spec).error(), err(Kind::SqlDefaultMissing, "q"));
  spec.interface = HuggingfaceMeta{"d", "xyz", std::nullopt, std::nullopt};
  EXPECT_EQ(check_huggingface_revision(spec).error(), err(Kind::HuggingfaceRevisionInvalid, "xyz"));
  EXPECT_TRUE(check_huggingface_revision(valid_spec()));
}

TEST(DataSpecErrorConversion, CodesMessagesAndDetails) {
  struct Case {
    DataSpecError error;
    std::string_view code;
    std::string_view message;
    std::string_view details;
  };
  const Case cases[] = {
      {err(Kind::EmptySchema, "Pandas"), "TOLM_DATA_400_VALIDATION",
       "schema must be non-empty for interface kind Pandas",
       R"j({"reason":"EmptySchema { kind: \"Pandas\" }"})j"},
      {err(Kind::DuplicateColumn, "a"), "TOLM_DATA_400_VALIDATION", "duplicate column name: a",
       R"j({"reason":"DuplicateColumn(\"a\")"})j"},
      {err(Kind::SplitRuleUnknownColumn, "x"), "TOLM_DATA_400_INVALID_SPLIT_RULE",
       "rule-based split references unknown column: x", R"({"column":"x"})"},
      {err(Kind::TargetColumnUnknown, "x"), "TOLM_DATA_400_TARGET_COLUMN_UNKNOWN",
       "target column not present in schema: x", R"({"column":"x"})"},
      {err(Kind::SplitKeyLabelMismatch, "train", "training"), "TOLM_DATA_400_VALIDATION",
       "split key train does not match strategy label training",
       R"j({"reason":"SplitKeyLabelMismatch { key: \"train\", label: \"training\" }"})j"},
      {err(Kind::IndexRangeOrder, {}, {}, 5, 4), "TOLM_DATA_400_INVALID_SPLIT_RULE",
       "split index range invalid: start 5 > stop 4", R"({"start":5,"stop":4})"},
      {err(Kind::IndexRangeOrder, {}, {}, -1, -2), "TOLM_DATA_400_INVALID_SPLIT_RULE",
       "split index range invalid: start -1 > stop -2", R"({"start":-1,"stop":-2})"},
      {err(Kind::SplitIndicesInvalid), "TOLM_DATA_400_INVALID_SPLIT_RULE",
       "split indices must be non-negative and unique", R"({"rule":"indices"})"},
      {err(Kind::Sha256Invalid), "TOLM_DATA_400_VALIDATION", "stats.sha256 must be 64-char lowercase hex",
       R"j({"reason":"Sha256Invalid"})j"},
      {err(Kind::ByteCountZero), "TOLM_DATA_400_VALIDATION", "stats.byte_count must be > 0",
       R"j({"reason":"ByteCountZero"})j"},
      {err(Kind::SqlQueriesEmpty), "TOLM_DATA_400_VALIDATION", "SqlMeta requires non-empty sql.queries",
       R"j({"reason":"SqlQueriesEmpty"})j"},
      {err(Kind::SqlDefaultMissing, "q1"), "TOLM_DATA_400_VALIDATION",
       "sql.default_query q1 missing from sql.queries", R"j({"reason":"SqlDefaultMissing(\"q1\")"})j"},
      {err(Kind::HuggingfaceRevisionInvalid, "ab\"c"), "TOLM_DATA_400_VALIDATION",
       "HuggingfaceMeta.revision must match ^[a-f0-9]{7,40}$: ab\"c",
       R"j({"reason":"HuggingfaceRevisionInvalid(\"ab\\\"c\")"})j"},
  };
  for (const auto& c : cases) {
    auto e = data_spec_error_to_tolm_error(c.error);
    EXPECT_EQ(e.code(), c.code) << c.message;
    EXPECT_EQ(e.message(), c.message);
    EXPECT_EQ(codec::to_json(e.details()), c.details) << c.message;
  }
}

}  // namespace card_data_checks_test
}  // namespace tolm::card
