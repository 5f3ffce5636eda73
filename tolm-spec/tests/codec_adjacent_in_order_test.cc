// Adjacently tagged unions read in document order (the union option `in_order`).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "tolm/codec/record.h"

namespace tolm::codec::testing {

struct Pair {
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  friend bool operator==(const Pair&, const Pair&) = default;
};
struct Empty {
  friend bool operator==(const Empty&, const Empty&) = default;
};
struct Slot : std::variant<Pair, std::optional<std::string>, Empty> {
  using variant::variant;
};

}  // namespace tolm::codec::testing

namespace tolm::codec {

template <>
struct Record<testing::Pair> {
  static constexpr std::string_view name = "Pair";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("a", &testing::Pair::a), field("b", &testing::Pair::b));
};

template <>
struct Union<testing::Slot> {
  static constexpr std::string_view name = "Slot";
  static constexpr Tagging tagging = Tagging::Adjacent;
  static constexpr UnionOptions options{.tag = "kind", .content = "value", .in_order = true};
  static constexpr std::array<std::string_view, 3> names = {"pair", "name", "empty"};
};

namespace testing {
namespace {

std::string read_error(std::string_view json) {
  auto v = parse_json(json);
  EXPECT_TRUE(v.has_value()) << json;
  auto r = decode_value<Slot>(std::move(*v));
  EXPECT_FALSE(r.has_value()) << json;
  return r ? std::string() : r.error().to_string();
}

TEST(AdjacentInOrder, ReadsBothKeyOrdersAndTheSequenceForm) {
  const Slot pair = Pair{1, 2};
  for (std::string_view json : {R"({"kind": "pair", "value": {"a": 1, "b": 2}})",
                                R"({"value": {"a": 1, "b": 2}, "kind": "pair"})",
                                R"({"x": [1], "kind": {"pair": null}, "y": 0, "value": [1, 2]})",
                                R"(["pair", {"a": 1, "b": 2}])"}) {
    auto v = parse_json(json);
    ASSERT_TRUE(v) << json;
    auto r = decode_value<Slot>(std::move(*v));
    ASSERT_TRUE(r) << json << ": " << r.error().to_string();
    EXPECT_EQ(*r, pair) << json;
    auto t = decode_json<Slot>(json);
    ASSERT_TRUE(t) << json << ": " << t.error().to_string();
    EXPECT_EQ(*t, pair) << json;
  }
}

TEST(AdjacentInOrder, OptionalAndUnitContentMayBeLeftOut) {
  auto name = decode_json<Slot>(R"({"kind": "name"})");
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, Slot(std::optional<std::string>()));
  auto named = decode_json<Slot>(R"({"value": "batch", "kind": "name"})");
  ASSERT_TRUE(named);
  EXPECT_EQ(*named, Slot(std::optional<std::string>("batch")));
  auto empty = decode_json<Slot>(R"({"kind": "empty"})");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->index(), 2u);
}

TEST(AdjacentInOrder, RefusalsFromAValue) {
  struct Case {
    std::string_view json;
    std::string_view error;
  };
  const Case cases[] = {
      {R"({})", "missing field `kind`"},
      {R"({"value": {"a": 1}})", "missing field `kind`"},
      {R"({"kind": "pair"})", "missing field `value`"},
      {R"({"kind": "Pair", "value": 5})",
       "unknown variant `Pair`, expected one of `pair`, `name`, `empty`"},
      // A bad tag is reported before a fault of content that came first.
      {R"({"value": "junk", "kind": "nope"})",
       "unknown variant `nope`, expected one of `pair`, `name`, `empty`"},
      {R"({"kind": "pair", "value": {"a": 1}})", "missing field `b`"},
      // Content read straight from the value and content read as a held copy word
      // leftover elements differently.
      {R"({"kind": "pair", "value": [1, 2, 3]})", "invalid length 3, expected fewer elements in array"},
      {R"({"value": [1, 2, 3], "kind": "pair"})", "invalid length 3, expected 2 elements in sequence"},
      {R"([])", "invalid length 0, expected adjacently tagged enum Slot"},
      {R"(["pair"])", "invalid length 1, expected adjacently tagged enum Slot"},
      {R"([{"pair": null}, [1, 2]])", "invalid type: map, expected variant identifier"},
      {R"(["pair", [1, 2], 3])", "invalid length 3, expected fewer elements in array"},
      // The content is read before leftover elements are looked for.
      {R"(["pair", [1], 3])", "invalid length 1, expected struct Pair with 2 elements"},
      {R"("pair")", "invalid type: string \"pair\", expected adjacently tagged enum Slot"},
      {R"({"kind": "name", "value": 5})", "invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(c.json), c.error) << c.json;
}

TEST(AdjacentInOrder, RepeatedKeysInTextAreDuplicates) {
  auto kind = decode_json<Slot>(R"({"kind": "empty", "kind": "empty"})");
  ASSERT_FALSE(kind);
  EXPECT_EQ(kind.error().message, "duplicate field `kind`");
  auto value = decode_json<Slot>(R"({"value": "a", "value": "b", "kind": "name"})");
  ASSERT_FALSE(value);
  EXPECT_EQ(value.error().message, "duplicate field `value`");
}

TEST(AdjacentInOrder, ErrorsFromTextCarryPositions) {
  auto r = decode_json<Slot>("{\"kind\": \"pair\",\n \"value\": {\"a\": 1, \"b\": -1}}");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "invalid value: integer `-1`, expected u32 at line 2 column 26");
}

TEST(AdjacentInOrder, WritesTagThenContent) {
  auto text = encode_json(Slot(Pair{3, 4}));
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, R"({"kind":"pair","value":{"a":3,"b":4}})");
  auto none = encode_json(Slot(std::optional<std::string>()));
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, R"({"kind":"name","value":null})");
  auto back = decode_json<Slot>(*none);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, Slot(std::optional<std::string>()));
}

}  // namespace
}  // namespace testing
}  // namespace tolm::codec
