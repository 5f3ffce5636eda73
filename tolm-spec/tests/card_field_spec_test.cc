#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card_spec_test_support.h"
#include "tolm/card/field_spec.h"

namespace tolm::card {
namespace card_field_spec_test {

using testing::expect_round_trip;
using testing::from_value;
using testing::text_error;
using testing::value_error;
using Fields = std::vector<FieldSpec>;

constexpr std::string_view kIdentifierText = "identifier must match [a-z][a-z0-9_-]{2,63}";

TEST(FieldSpec, ReadsObjectAndArrayForms) {
  auto plain = from_value<FieldSpec>(R"({"name": "x", "dtype": "int64", "comment": 1})");
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, (FieldSpec{"x", "int64", {}, false, std::nullopt}));

  auto full = from_value<FieldSpec>(R"({"extra": {"b": "2", "a": "1"}, "nullable": true,
      "shape": [{"kind": "Dynamic", "value": "batch"}, {"kind": "Fixed", "value": 4}],
      "dtype": "string", "name": "x"})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->dtype, "string");  // not a valid data type, but reading does not judge it
  EXPECT_EQ(full->shape, (std::vector<Dim>{Dim::dynamic("batch"), Dim::fixed(4)}));
  EXPECT_TRUE(full->nullable);
  ASSERT_TRUE(full->extra);
  EXPECT_EQ(full->extra->begin()->first, "a");

  auto short_array = from_value<FieldSpec>(R"(["x", "int64"])");
  ASSERT_TRUE(short_array);
  EXPECT_EQ(*short_array, (FieldSpec{"x", "int64", {}, false, std::nullopt}));
  auto long_array = from_value<FieldSpec>(R"(["x", "int64", [], true, {"unit": "cm"}])");
  ASSERT_TRUE(long_array);
  EXPECT_EQ(long_array->extra, (std::map<std::string, std::string>{{"unit", "cm"}}));

  EXPECT_TRUE(from_value<FieldSpec>(R"({"name": ")" + std::string(64, 'a') + R"(", "dtype": "x"})"));
}

TEST(FieldSpec, Refusals) {
  struct Case {
    std::string json;
    std::string error;
  };
  const Case cases[] = {
      {R"({"name": "Age", "dtype": "int64"})", std::string(kIdentifierText)},
      {R"({"name": "", "dtype": "int64"})", std::string(kIdentifierText)},
      {R"({"name": ")" + std::string(65, 'a') + R"(", "dtype": "int64"})",
       std::string(kIdentifierText)},
      {R"({"name": 1, "dtype": "int64"})", "invalid type: integer `1`, expected a string"},
      {R"({})", "missing field `name`"},
      {R"({"name": "x"})", "missing field `dtype`"},
      {R"(["x"])", "invalid length 1, expected struct FieldSpec with 5 elements"},
      {R"(["x", "int64", [], true, {}, 6])", "invalid length 6, expected fewer elements in array"},
      {R"("x")", "invalid type: string \"x\", expected struct FieldSpec"},
      {R"({"name": "x", "dtype": "int64", "extra": {"unit": 3}})",
       "invalid type: integer `3`, expected a string"},
      {R"({"name": "x", "dtype": "int64", "extra": null})", "invalid type: null, expected a map"},
      {R"({"name": "x", "dtype": "int64", "nullable": null})",
       "invalid type: null, expected a boolean"},
      {R"({"name": "x", "dtype": "int64", "shape": null})", "invalid type: null, expected a sequence"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<FieldSpec>(c.json), c.error) << c.json;
}

TEST(Dim, ReadsAndRefuses) {
  auto dims = from_value<std::vector<Dim>>(
      R"([{"kind": "Fixed", "value": 0}, {"value": "batch", "kind": "Dynamic"},
          {"kind": "Dynamic"}, {"kind": "Dynamic", "value": null}, ["Fixed", 4],
          {"kind": {"Fixed": null}, "value": -3, "note": true}, ["Dynamic", "t"]])");
  ASSERT_TRUE(dims) << dims.error().to_string();
  EXPECT_EQ(*dims, (std::vector<Dim>{Dim::fixed(0), Dim::dynamic("batch"), Dim::dynamic(),
                                     Dim::dynamic(), Dim::fixed(4), Dim::fixed(-3),
                                     Dim::dynamic("t")}));

  struct Case {
    std::string_view json;
    std::string_view error;
  };
  const Case cases[] = {
      {R"({"kind": "Fixed"})", "missing field `value`"},
      {R"({"value": 2})", "missing field `kind`"},
      {R"({"kind": "fixed", "value": 2})", "unknown variant `fixed`, expected `Fixed` or `Dynamic`"},
      {R"(["Dynamic"])", "invalid length 1, expected adjacently tagged enum Dim"},
      {R"([])", "invalid length 0, expected adjacently tagged enum Dim"},
      {R"(["Fixed", 1, 2])", "invalid length 3, expected fewer elements in array"},
      {R"(3)", "invalid type: integer `3`, expected adjacently tagged enum Dim"},
      {R"({"kind": "Fixed", "value": 1.5})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"kind": "Fixed", "value": 9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"kind": "Dynamic", "value": 3})", "invalid type: integer `3`, expected a string"},
      {R"(["Dynamic", 3])", "invalid type: integer `3`, expected a string"},
      {R"({"kind": {"Fixed": 1}, "value": 3})", "invalid type: integer `1`, expected unit"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<Dim>(c.json), c.error) << c.json;
}

TEST(FieldSpec, ListReaderKeepsOrderAndStopsAtTheFirstFault) {
  auto list = read_field_spec_list(*codec::parse_json(
      R"([{"name": "b", "dtype": "utf8"}, {"name": "a", "dtype": "int8"}])"));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].name, "b");
  auto bad = read_field_spec_list(*codec::parse_json(
      R"([{"name": "a", "dtype": "int8"}, {"name": "B", "dtype": 5}])"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, kIdentifierText);
  auto not_list = read_field_spec_list(codec::Value("x"));
  ASSERT_FALSE(not_list);
  EXPECT_EQ(not_list.error().message, "invalid type: string \"x\", expected a sequence");
  auto shape = read_dim_list(*codec::parse_json(R"([["Fixed", 2]])"));
  ASSERT_TRUE(shape);
  EXPECT_EQ(*shape, std::vector<Dim>{Dim::fixed(2)});
}

TEST(FieldSpec, ErrorsFromTextCarryPositions) {
  EXPECT_EQ(text_error<Fields>("[\n  {\"name\": \"Age\", \"dtype\": \"int64\"}]"),
            std::string(kIdentifierText) + " at line 2 column 16");
  EXPECT_EQ(text_error<Fields>(R"([{"name": "x", "dtype": "int64", "shape": [{"kind": "Fixed"}]}])"),
            "missing field `value` at line 1 column 60");
}

TEST(FieldSpec, WrittenFormReadsBack) {
  FieldSpec bare{"x", "int64", {}, false, std::nullopt};
  EXPECT_EQ(expect_round_trip(bare), R"({"name":"x","dtype":"int64","nullable":false})");
  FieldSpec full{"img",
                 "list<float32>",
                 {Dim::dynamic(), Dim::dynamic("batch"), Dim::fixed(3)},
                 true,
                 std::map<std::string, std::string>{{"unit", "px"}, {"b", "2"}}};
  EXPECT_EQ(expect_round_trip(full),
            R"({"name":"img","dtype":"list<float32>","shape":[{"kind":"Dynamic","value":null},)"
            R"({"kind":"Dynamic","value":"batch"},{"kind":"Fixed","value":3}],"nullable":true,)"
            R"("extra":{"b":"2","unit":"px"}})");
  // An empty extra map is present, and stays present.
  FieldSpec empty_extra{"x", "int64", {}, false, std::map<std::string, std::string>{}};
  EXPECT_EQ(expect_round_trip(empty_extra),
            R"({"name":"x","dtype":"int64","nullable":false,"extra":{}})");
}

}  // namespace card_field_spec_test
}  // namespace tolm::card
