#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tolm/codec/record.h"
#include "tolm/codec/yaml_codec.h"

namespace tolm::codec::testing {

enum class Color { Red, Green, Blue };

struct Inner {
  std::string name;
  std::optional<std::uint32_t> count;
  friend bool operator==(const Inner&, const Inner&) = default;
};

std::expected<void, std::string> not_empty(const std::string& s) {
  if (s.empty()) return std::unexpected("name must not be empty");
  return {};
}

struct Outer {
  Inner inner;
  std::vector<std::string> tags;
  std::map<std::string, std::string> labels;
  bool flag = false;
  Color color = Color::Red;
  std::uint64_t size = 0;
  friend bool operator==(const Outer&, const Outer&) = default;
};

struct Loose {
  std::string id;
  Object extra;
};

struct Circle {
  double radius = 0;
  friend bool operator==(const Circle&, const Circle&) = default;
};
struct Square {
  std::uint32_t side = 0;
  friend bool operator==(const Square&, const Square&) = default;
};
struct Nothing {
  friend bool operator==(const Nothing&, const Nothing&) = default;
};

// The same alternatives under each tagging style.
struct ShapeInternal : std::variant<Circle, Square, Nothing> {
  using variant::variant;
};
struct ShapeAdjacent : std::variant<Circle, Square, Nothing> {
  using variant::variant;
};
struct ShapeInternalSeq : std::variant<Circle, Square, Nothing> {
  using variant::variant;
};
struct ShapeAdjacentStrict : std::variant<Circle, Square, Nothing> {
  using variant::variant;
};
enum class Level { Low, High };
struct Shape2 : std::variant<Level, Nothing> {
  using variant::variant;
};
enum class Rank { First, Second, Third };
struct ShapeExternal : std::variant<Circle, Square, Nothing> {
  using variant::variant;
};
using Scalar = std::variant<std::uint64_t, std::string, std::vector<std::string>>;

// A record that holds a free JSON value, and unions that buffer records before reading them.
struct Payload {
  std::string id;
  Value body;
  friend bool operator==(const Payload&, const Payload&) = default;
};
struct Boxed : std::variant<Outer, Payload, Circle> {
  using variant::variant;
};
struct Untagged : std::variant<Payload, Circle> {
  using variant::variant;
};

}  // namespace tolm::codec::testing

namespace tolm::codec {
using namespace testing;

template <>
struct Enum<Color> {
  static constexpr std::string_view name = "Color";
  static constexpr std::array<std::string_view, 3> names = {"Red", "Green", "Blue"};
};

template <>
struct Record<Inner> {
  static constexpr std::string_view name = "Inner";
  static constexpr auto fields = std::make_tuple(
      field("name", &Inner::name).also("title").check(not_empty),
      field("count", &Inner::count).skip_if_none());
};

template <>
struct Record<Outer> {
  static constexpr std::string_view name = "Outer";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("inner", &Outer::inner),
      field("tags", &Outer::tags).or_default().skip_if_empty(),
      field("labels", &Outer::labels).or_default().skip_if_empty(),
      field("flag", &Outer::flag).or_default().skip_if_false(),
      field("color", &Outer::color).or_default(),
      field("size", &Outer::size).or_default());
};

template <>
struct Record<Loose> {
  static constexpr std::string_view name = "Loose";
  static constexpr RecordOptions options{.unknown = Unknown::Collect, .extra = &Loose::extra};
  static constexpr auto fields = std::make_tuple(field("id", &Loose::id));
};

template <>
struct Record<Circle> {
  static constexpr std::string_view name = "Circle";
  static constexpr auto fields = std::make_tuple(field("radius", &Circle::radius));
};
template <>
struct Record<Square> {
  static constexpr std::string_view name = "Square";
  static constexpr auto fields = std::make_tuple(field("side", &Square::side));
};

template <>
struct Union<ShapeInternal> {
  static constexpr std::string_view name = "Shape";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "kind"};
  static constexpr std::array<std::string_view, 3> names = {"circle", "square", "nothing"};
};
template <>
struct Union<ShapeInternalSeq> {
  static constexpr std::string_view name = "Shape";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "kind", .array_form = true};
  static constexpr std::array<std::string_view, 3> names = {"circle", "square", "nothing"};
};
template <>
struct Union<ShapeAdjacentStrict> {
  static constexpr std::string_view name = "Shape";
  static constexpr Tagging tagging = Tagging::Adjacent;
  static constexpr UnionOptions options{.tag = "kind",
                                        .content = "spec",
                                        .in_order = true,
                                        .unknown = Unknown::Refuse,
                                        .refuse_as_invalid_value = true};
  static constexpr std::array<std::string_view, 3> names = {"circle", "square", "nothing"};
};
template <>
struct Enum<Level> {
  static constexpr std::string_view name = "Level";
  static constexpr std::array<std::string_view, 2> names = {"low", "high"};
};
template <>
struct Union<Shape2> {
  static constexpr std::string_view name = "Shape2";
  static constexpr Tagging tagging = Tagging::Adjacent;
  static constexpr UnionOptions options{.tag = "kind", .content = "value"};
  static constexpr std::array<std::string_view, 2> names = {"level", "nothing"};
};
template <>
struct Enum<Rank> {
  static constexpr std::string_view name = "Rank";
  static constexpr EnumOptions options{.positions = true};
  static constexpr std::array<std::string_view, 3> names = {"first", "second", "third"};
};
template <>
struct Union<ShapeAdjacent> {
  static constexpr std::string_view name = "Shape";
  static constexpr Tagging tagging = Tagging::Adjacent;
  static constexpr UnionOptions options{
      .tag = "kind", .content = "value", .unknown = Unknown::Refuse};
  static constexpr std::array<std::string_view, 3> names = {"circle", "square", "nothing"};
};
template <>
struct Union<ShapeExternal> {
  static constexpr std::string_view name = "Shape";
  static constexpr Tagging tagging = Tagging::External;
  static constexpr std::array<std::string_view, 3> names = {"circle", "square", "nothing"};
};
template <>
struct Union<Scalar> {
  static constexpr std::string_view name = "Scalar";
  static constexpr Tagging tagging = Tagging::Untagged;
  static constexpr std::array<std::string_view, 3> names = {"Int", "Text", "List"};
};

template <>
struct Record<Payload> {
  static constexpr std::string_view name = "Payload";
  static constexpr auto fields =
      std::make_tuple(field("id", &Payload::id), field("body", &Payload::body));
};
template <>
struct Union<Boxed> {
  static constexpr std::string_view name = "Boxed";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "kind"};
  static constexpr std::array<std::string_view, 3> names = {"outer", "payload", "circle"};
};
template <>
struct Union<Untagged> {
  static constexpr std::string_view name = "Untagged";
  static constexpr Tagging tagging = Tagging::Untagged;
  static constexpr std::array<std::string_view, 2> names = {"Payload", "Circle"};
};

}  // namespace tolm::codec

namespace tolm::codec::testing {
namespace {

template <class T>
std::string value_error(std::string_view json) {
  auto v = parse_json(json);
  EXPECT_TRUE(v) << json;
  auto r = decode_value<T>(std::move(*v));
  return r ? "ok" : r.error().to_string();
}

template <class T>
std::string text_error(std::string_view json) {
  auto r = decode_json<T>(json);
  return r ? "ok" : r.error().to_string();
}

template <class T>
std::string held_error(std::string_view json) {
  auto v = parse_json(json);
  EXPECT_TRUE(v) << json;
  ValueSource src(*v, /*held=*/true);
  auto r = read<T>(src);
  return r ? "ok" : r.error().to_string();
}

TEST(RecordRead, StandardErrorsFromValueAndText) {
  struct Case {
    const char* json;
    const char* from_value;
    const char* from_text;
  };
  const Case cases[] = {
      {"null", "invalid type: null, expected struct Outer",
       "invalid type: null, expected struct Outer at line 1 column 4"},
      {"7", "invalid type: integer `7`, expected struct Outer",
       "invalid type: integer `7`, expected struct Outer at line 1 column 1"},
      {"true", "invalid type: boolean `true`, expected struct Outer",
       "invalid type: boolean `true`, expected struct Outer at line 1 column 4"},
      {"\"a\\\"b\\n\"", "invalid type: string \"a\\\"b\\n\", expected struct Outer",
       "invalid type: string \"a\\\"b\\n\", expected struct Outer at line 1 column 8"},
      {"{}", "missing field `inner`", "missing field `inner` at line 1 column 2"},
      {R"({"inner": {"name": "x", "bogus": 1}})",
       "unknown field `bogus`, expected `name` or `count`",
       "unknown field `bogus`, expected `name` or `count` at line 1 column 31"},
      {R"({"inner": {"name": "x", "title": "y"}})", "duplicate field `name`",
       "duplicate field `name` at line 1 column 31"},
      {R"({"inner": {"name": ""}})", "name must not be empty",
       "name must not be empty at line 1 column 21"},
      {R"({"inner": {"name": "x", "count": 4294967296}})",
       "invalid value: integer `4294967296`, expected u32",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 43"},
      {R"({"inner": {"name": "x", "count": -1}})", "invalid value: integer `-1`, expected u32",
       "invalid value: integer `-1`, expected u32 at line 1 column 35"},
      {R"({"inner": {"name": 5}})", "invalid type: integer `5`, expected a string",
       "invalid type: integer `5`, expected a string at line 1 column 20"},
      {R"({"inner": ["x"], "size": 1.5})", "invalid type: floating point `1.5`, expected u64",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 28"},
      {R"({"inner": ["x"], "tags": null})", "invalid type: null, expected a sequence",
       "invalid type: null, expected a sequence at line 1 column 29"},
      {R"({"inner": ["x"], "labels": []})", "invalid type: sequence, expected a map",
       "invalid type: sequence, expected a map at line 1 column 27"},
      {R"({"inner": ["x"], "color": "Purple"})",
       "unknown variant `Purple`, expected one of `Red`, `Green`, `Blue`",
       "unknown variant `Purple`, expected one of `Red`, `Green`, `Blue` at line 1 column 34"},
      {R"({"inner": ["x"], "color": {}})", "invalid value: map, expected map with a single key",
       "invalid value: map, expected map with a single key at line 1 column 28"},
      {R"({"inner": ["x"], "color": {"Red": 1}})", "invalid type: integer `1`, expected unit",
       "invalid type: integer `1`, expected unit at line 1 column 36"},
      {R"({"inner": ["x"], "color": 7})", "invalid type: integer `7`, expected string or map",
       "expected value at line 1 column 27"},
      {R"({"inner": [], "color": "Red"})",
       "invalid length 0, expected struct Inner with 2 elements",
       "invalid length 0, expected struct Inner with 2 elements at line 1 column 12"},
      {R"({"inner": ["x", 1, 2]})", "invalid length 3, expected fewer elements in array",
       "trailing characters at line 1 column 20"},
      {R"({"inner": ["x"], "color": {"Blue": null}, "other": [1, {"deep": true}]})", "ok", "ok"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(value_error<Outer>(c.json), c.from_value) << c.json;
    EXPECT_EQ(text_error<Outer>(c.json), c.from_text) << c.json;
  }
}

TEST(RecordRead, HeldCopyWordsLeftoversItsOwnWay) {
  EXPECT_EQ(held_error<Inner>(R"(["x", 1, 2])"),
            "invalid length 3, expected 2 elements in sequence");
  EXPECT_EQ(held_error<Inner>(R"(["x", 1])"), "ok");
}

TEST(RecordRead, PositionKeysNameFieldsWhereTheSourceReadsThem) {
  struct Case {
    std::vector<std::pair<std::string, Value>> members;
    const char* inner;  // the Inner read, or the error
    const char* outer;  // Outer passes unknown keys over
  };
  const Case cases[] = {
      {{{position_key(0), Value("n")}, {position_key(1), Value(3)}}, "n/3", "ok"},
      {{{"name", Value("n")}, {position_key(0), Value("m")}}, "duplicate field `name`", "ok"},
      {{{"name", Value("n")}, {position_key(2), Value(1)}},
       "invalid value: integer `2`, expected field index 0 <= i < 2", "ok"},
  };
  auto inner_of = [](const std::vector<std::pair<std::string, Value>>& members, bool positions) {
    Object o;
    for (const auto& [k, v] : members) o.push_back(k, v);
    Value held(std::move(o));
    ValueSource src(held, /*held=*/true);
    if (positions) src.read_position_keys();
    auto r = read<Inner>(src);
    if (!r) return r.error().to_string();
    return r->name + "/" + (r->count ? std::to_string(*r->count) : "-");
  };
  for (const auto& c : cases) {
    EXPECT_EQ(inner_of(c.members, true), c.inner);
    // Sources that do not read positions see an unknown key.
    EXPECT_TRUE(inner_of(c.members, false).starts_with("unknown field `")) << inner_of(c.members, false);
  }
  // Sources made from a reading one read positions too.
  Object o;
  o.push_back("inner", Value(Object{{position_key(0), Value("deep")}}));
  Value held(std::move(o));
  ValueSource outer(held, true);
  outer.read_position_keys();
  Value copy = held;
  ValueSource from_outer(copy, true, outer);
  auto r = read<Outer>(from_outer);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->inner.name, "deep");
  // No UTF-8 key, from a document or escaped in JSON, is taken for a position.
  EXPECT_EQ(key_position(position_key(17)), 17u);
  for (std::string_view k : {"0", "", "x", "\xff" "1"}) EXPECT_EQ(key_position(k), std::nullopt) << k;
  EXPECT_EQ(key_position(std::string("\0", 1) + "1"), std::nullopt);
}

TEST(RecordRead, DefaultsAndOptionals) {
  auto r = decode_json<Outer>(R"({"inner": {"name": "n", "count": null}})");
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->inner, (Inner{"n", std::nullopt}));
  EXPECT_TRUE(r->tags.empty());
  EXPECT_EQ(r->color, Color::Red);
  auto a = decode_json<Inner>(R"(["n", 3])");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->count, 3u);
}

TEST(RecordWrite, RoundTripKeepsValuesAndOrder) {
  Outer o{Inner{"n", 7}, {"b", "a"}, {{"z", "1"}, {"a", "2"}}, true, Color::Blue, 42};
  auto text = encode_json(o);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            R"({"inner":{"name":"n","count":7},"tags":["b","a"],"labels":{"a":"2","z":"1"},)"
            R"("flag":true,"color":"Blue","size":42})");
  auto back = decode_json<Outer>(*text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, o);
  auto value = encode_value(o);
  auto again = decode_value<Outer>(value);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, o);
  // Skipped when empty, none or false.
  Outer bare;
  bare.inner = Inner{"n", std::nullopt};
  EXPECT_EQ(*encode_json(bare), R"({"inner":{"name":"n"},"color":"Red","size":0})");
}

TEST(RecordRead, CollectsUnknownKeysInOrder) {
  auto r = decode_json<Loose>(R"({"z": 1, "id": "x", "a": [true]})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->id, "x");
  ASSERT_EQ(r->extra.size(), 2u);
  EXPECT_EQ(r->extra.members()[0].key, "z");
  EXPECT_EQ(*encode_json(*r), R"({"id":"x","z":1,"a":[true]})");
}

TEST(UnionRead, EachTaggingStyle) {
  auto internal = decode_json<ShapeInternal>(R"({"radius": 2.5, "kind": "circle"})");
  ASSERT_TRUE(internal) << internal.error().to_string();
  EXPECT_EQ(std::get<Circle>(*internal).radius, 2.5);
  EXPECT_EQ(*encode_json(*internal), R"({"kind":"circle","radius":2.5})");
  EXPECT_EQ(*encode_json(ShapeInternal(Nothing{})), R"({"kind":"nothing"})");
  EXPECT_TRUE(decode_json<ShapeInternal>(R"({"kind": "nothing"})"));

  auto adjacent = decode_json<ShapeAdjacent>(R"({"value": {"side": 3}, "kind": "square"})");
  ASSERT_TRUE(adjacent) << adjacent.error().to_string();
  EXPECT_EQ(std::get<Square>(*adjacent).side, 3u);
  EXPECT_EQ(*encode_json(*adjacent), R"({"kind":"square","value":{"side":3}})");

  auto seq = decode_json<ShapeAdjacent>(R"([{"square": null}, {"side": 5}])");
  ASSERT_TRUE(seq) << seq.error().to_string();
  EXPECT_EQ(std::get<Square>(*seq).side, 5u);

  auto external = decode_json<ShapeExternal>(R"({"square": {"side": 4}})");
  ASSERT_TRUE(external) << external.error().to_string();
  EXPECT_EQ(*encode_json(*external), R"({"square":{"side":4}})");
  EXPECT_EQ(*encode_json(ShapeExternal(Nothing{})), R"("nothing")");
  EXPECT_TRUE(decode_json<ShapeExternal>(R"("nothing")"));

  auto scalar = decode_json<Scalar>(R"(["a", "b"])");
  ASSERT_TRUE(scalar);
  EXPECT_EQ(scalar->index(), 2u);
  EXPECT_EQ(*encode_json(Scalar(std::string("t"))), R"("t")");
}

TEST(UnionRead, Errors) {
  struct Case {
    std::string (*read)(std::string_view);
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {value_error<ShapeInternal>, R"({"radius": 1})", "missing field `kind`"},
      {value_error<ShapeInternal>, R"({"kind": "hexagon"})",
       "unknown variant `hexagon`, expected one of `circle`, `square`, `nothing`"},
      {value_error<ShapeInternal>, R"({"kind": "square", "side": -1})",
       "invalid value: integer `-1`, expected u32"},
      {value_error<ShapeInternal>, R"({"kind": "circle", "radius": 1, "x": 0})",
       "unknown field `x`, expected `radius`"},
      {text_error<ShapeInternal>, R"({"kind": "square"})",
       "missing field `side` at line 1 column 18"},
      {value_error<ShapeInternal>, "[]",
       "invalid type: sequence, expected internally tagged enum Shape"},
      {value_error<ShapeAdjacent>, R"({"kind": "circle"})", "missing field `value`"},
      {value_error<ShapeAdjacent>, R"({"kind": "circle", "value": {}, "x": 1})",
       "unknown field `x`, expected `kind` or `value`"},
      {value_error<ShapeAdjacent>, R"(["square"])",
       "invalid length 1, expected adjacently tagged enum Shape"},
      {value_error<ShapeAdjacent>, R"(["square", {"side": 1}, 2])",
       "invalid length 3, expected fewer elements in array"},
      {held_error<ShapeAdjacent>, R"(["square", {"side": 1}, 2])",
       "invalid length 3, expected 2 elements in sequence"},
      {value_error<ShapeAdjacent>, R"({"kind": 7, "value": {}})",
       "invalid type: integer `7`, expected string or map"},
      {value_error<ShapeAdjacent>, R"("circle")",
       "invalid type: string \"circle\", expected adjacently tagged enum Shape"},
      {value_error<ShapeExternal>, R"({"circle": {}, "square": {}})",
       "invalid value: map, expected map with a single key"},
      {value_error<ShapeExternal>, R"("oval")",
       "unknown variant `oval`, expected one of `circle`, `square`, `nothing`"},
      {value_error<Scalar>, "true", "data did not match any variant of untagged enum Scalar"},
      {text_error<Scalar>, " {}", "data did not match any variant of untagged enum Scalar at "
                                  "line 1 column 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(c.json), c.error) << c.json;
}

TEST(UnionRead, InternalSequenceFormAndPositionTags) {
  auto square = decode_json<ShapeInternalSeq>(R"(["square", 3])");
  ASSERT_TRUE(square);
  EXPECT_EQ(std::get<Square>(*square).side, 3u);
  auto nothing = decode_json<ShapeInternalSeq>(R"(["nothing"])");
  ASSERT_TRUE(nothing);
  EXPECT_EQ(nothing->index(), 2u);
  // Position tags are taken from a held copy only.
  auto held = parse_json(R"({"side": 4, "kind": 1})");
  ValueSource src(*held, /*held=*/true);
  auto by_position = read<ShapeInternalSeq>(src);
  ASSERT_TRUE(by_position);
  EXPECT_EQ(std::get<Square>(*by_position).side, 4u);

  struct Case {
    std::string (*read)(std::string_view);
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {value_error<ShapeInternalSeq>, "[]", "missing field `kind`"},
      {value_error<ShapeInternalSeq>, R"(["square"])",
       "invalid length 0, expected struct Square with 1 element"},
      {value_error<ShapeInternalSeq>, R"(["square", 1, 2])",
       "invalid length 2, expected 1 element in sequence"},
      {value_error<ShapeInternalSeq>, R"(["nothing", 0])",
       "invalid length 1, expected 0 elements in sequence"},
      {value_error<ShapeInternalSeq>, R"([true, 1])",
       "invalid type: boolean `true`, expected variant identifier"},
      {value_error<ShapeInternalSeq>, R"({"kind": 1, "side": 1})",
       "invalid type: integer `1`, expected variant identifier"},
      {held_error<ShapeInternalSeq>, R"({"kind": 3, "side": 1})",
       "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {held_error<ShapeInternalSeq>, R"({"kind": "hexagon", "side": "x"})",
       "unknown variant `hexagon`, expected one of `circle`, `square`, `nothing`"},
      {value_error<ShapeInternalSeq>, "7",
       "invalid type: integer `7`, expected internally tagged enum Shape"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read(c.json), c.error) << c.json;
}

TEST(UnionRead, InternalTagGivenTwiceIsADuplicate) {
  // Only a map built by other means than parsing can hold a key twice.
  Object twice;
  twice.push_back("kind", "square");
  twice.push_back("side", 1);
  twice.push_back("kind", "circle");
  auto r = decode_value<ShapeInternal>(Value(twice));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "duplicate field `kind`");
}

TEST(UnionRead, AdjacentKeyClassifierWording) {
  EXPECT_EQ(value_error<ShapeAdjacentStrict>(R"({"kind": "square", "spec": {"side": 1}, "v": 1})"),
            "invalid value: string \"v\", expected \"kind\" or \"spec\"");
  // The first fault in document order wins.
  EXPECT_EQ(value_error<ShapeAdjacentStrict>(R"({"kind": "hexagon", "v": 1})"),
            "unknown variant `hexagon`, expected one of `circle`, `square`, `nothing`");
  EXPECT_EQ(value_error<ShapeAdjacentStrict>(R"({"spec": {"side": 1}, "kind": "square"})"), "ok");
}

TEST(UnionRead, AdjacentContentIsHeldWhenItCameFirst) {
  // A content before its tag is a held copy, where {"name": {}} names an enum member.
  EXPECT_EQ(value_error<Shape2>(R"({"value": {"high": {}}, "kind": "level"})"), "ok");
  EXPECT_EQ(value_error<Shape2>(R"({"kind": "level", "value": {"high": {}}})"),
            "invalid type: map, expected unit");
  EXPECT_EQ(value_error<Shape2>(R"(["level", {"high": {}}])"), "invalid type: map, expected unit");
  EXPECT_EQ(held_error<Shape2>(R"(["level", {"high": {}}])"), "ok");
}

TEST(EnumRead, EmptyMapFromHeldCopyAndOptInPositions) {
  EXPECT_EQ(held_error<Level>(R"({"high": {}})"), "ok");
  EXPECT_EQ(value_error<Level>(R"({"high": {}})"), "invalid type: map, expected unit");
  EXPECT_EQ(value_error<Level>("1"), "invalid type: integer `1`, expected string or map");
  auto third = decode_json<Rank>("2");
  ASSERT_TRUE(third);
  EXPECT_EQ(*third, Rank::Third);
  EXPECT_EQ(value_error<Rank>("3"), "invalid value: integer `3`, expected variant index 0 <= i < 3");
  EXPECT_EQ(value_error<Rank>("-1"), "invalid type: integer `-1`, expected string or map");
  EXPECT_EQ(value_error<Rank>("1.0"),
            "invalid type: floating point `1.0`, expected string or map");
}

TEST(ScalarRead, UsizeNamesItsType) {
  auto ok = decode_json<std::uint64_t>("18446744073709551615");
  ASSERT_TRUE(ok);
  JsonTextSource src("7");
  auto seven = Usize::read(src);
  ASSERT_TRUE(seven);
  EXPECT_EQ(*seven, 7u);
  const std::pair<const char*, const char*> cases[] = {
      {"-1", "invalid value: integer `-1`, expected usize"},
      {"3.0", "invalid type: floating point `3.0`, expected usize"},
      {"\"3\"", "invalid type: string \"3\", expected usize"},
  };
  for (const auto& [json, error] : cases) {
    auto v = parse_json(json);
    ASSERT_TRUE(v) << json;
    ValueSource vs(*v);
    auto r = Usize::read(vs);
    ASSERT_FALSE(r) << json;
    EXPECT_EQ(r.error().message, error);
  }
}

TEST(RecordRead, DeepNestingFailsInOrder) {
  std::string deep = R"({"inner": ["x"], "other": )";
  for (int i = 0; i < 10000; ++i) deep += "[";
  EXPECT_EQ(text_error<Outer>(deep).rfind("recursion limit exceeded", 0), 0u);
}

// `levels` nested arrays around 0, as text and as a tree built in code.
std::string nested_text(int levels) {
  return std::string(static_cast<std::size_t>(levels), '[') + "0" +
         std::string(static_cast<std::size_t>(levels), ']');
}
Value nested_value(int levels) {
  Value v(0);
  for (int i = 0; i < levels; ++i) {
    Array items;
    items.push_back(std::move(v));
    v = Value(std::move(items));
  }
  return v;
}

// A free JSON value held by a record has the readers' one depth bound whatever it is read
// from: text, a value tree (read directly or as a held copy), YAML, or a copy buffered by a
// union. The record is one level; its value may open 126 more, not 127.
TEST(FreeValueRead, NestingIsBoundedAlikeOnEverySource) {
  struct Source {
    const char* name;
    std::function<std::string(int)> read;  // the error text without position, or "ok"
  };
  auto message = [](const auto& r) { return r ? std::string("ok") : r.error().message; };
  auto payload_tree = [](int levels) {
    Object o;
    o.push_back("id", "a");
    o.push_back("body", nested_value(levels));
    return Value(std::move(o));
  };
  const Source sources[] = {
      {"text",
       [&](int levels) {
         return message(decode_json<Payload>(R"({"id": "a", "body": )" + nested_text(levels) + "}"));
       }},
      {"value tree", [&](int levels) { return message(decode_value<Payload>(payload_tree(levels))); }},
      {"held value tree",
       [&](int levels) {
         Value tree = payload_tree(levels);
         ValueSource src(tree, /*held=*/true);
         return message(read<Payload>(src));
       }},
      {"yaml",
       [&](int levels) {
         return message(decode_yaml<Payload>("{id: a, body: " + nested_text(levels) + "}"));
       }},
      {"text buffered by a union",
       [&](int levels) {
         return message(decode_json<Boxed>(R"({"kind": "payload", "id": "a", "body": )" +
                                           nested_text(levels) + "}"));
       }},
      {"value tree buffered by a union",
       [&](int levels) {
         Value tree = payload_tree(levels);
         tree.as_object().push_back("kind", "payload");
         return message(decode_value<Boxed>(std::move(tree)));
       }},
  };
  for (const Source& s : sources) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(s.read(126), "ok");
    EXPECT_EQ(s.read(127), "recursion limit exceeded");
    EXPECT_EQ(s.read(20000), "recursion limit exceeded");
  }
}

// Values passed over or collected as unknown keys have the bound too.
TEST(FreeValueRead, SkippedAndCollectedValuesAreBounded) {
  for (int levels : {125, 126, 127, 5000}) {
    SCOPED_TRACE(levels);
    const std::string expected = levels <= 126 ? "ok" : "recursion limit exceeded";
    Object outer;
    outer.push_back("inner", Value(Array{Value("x")}));
    outer.push_back("other", nested_value(levels));
    auto skipped = decode_value<Outer>(Value(std::move(outer)));
    EXPECT_EQ(skipped ? "ok" : skipped.error().message, expected);
    Object loose;
    loose.push_back("id", "a");
    loose.push_back("other", nested_value(levels));
    auto collected = decode_value<Loose>(Value(std::move(loose)));
    EXPECT_EQ(collected ? "ok" : collected.error().message, expected);
    if (levels < 1000) {
      EXPECT_EQ(text_error<Outer>(R"({"inner": ["x"], "other": )" + nested_text(levels) + "}")
                    .substr(0, expected.size()),
                expected);
    }
  }
}

// A key repeated in a map that a union buffers before reading it is refused as it is when
// the record is read straight from the text, at the same place: each buffered text below
// is the direct text with the tag added after the repeat.
TEST(UnionRead, RepeatedKeysInBufferedTextAreRefusedLikeDirectOnes) {
  struct Case {
    std::string direct;    // read as the record
    std::string buffered;  // read as a union buffering it
    std::string (*read_direct)(std::string_view);
    std::string (*read_buffered)(std::string_view);
  };
  const Case cases[] = {
      {R"({"radius": 1, "radius": 2})", R"({"radius": 1, "radius": 2, "kind": "circle"})",
       text_error<Circle>, text_error<ShapeInternal>},
      {R"({"radius": 1, "radius": 2})", R"({"radius": 1, "radius": 2, "kind": "circle"})",
       text_error<Circle>, text_error<Boxed>},
      {"{\"inner\": {\"name\": \"x\",\n \"count\": 1, \"name\": \"y\"}}",
       "{\"inner\": {\"name\": \"x\",\n \"count\": 1, \"name\": \"y\"}, \"kind\": \"outer\"}",
       text_error<Outer>, text_error<Boxed>},
      {R"({"inner": ["x"], "size": 1, "other": {"a": 1, "a": 2}, "size": 2})",
       R"({"inner": ["x"], "size": 1, "other": {"a": 1, "a": 2}, "size": 2, "kind": "outer"})",
       text_error<Outer>, text_error<Boxed>},
      {R"({"id": "a", "body": {"b": 1, "b": 2}, "id": "c"})",
       R"({"id": "a", "body": {"b": 1, "b": 2}, "id": "c", "kind": "payload"})",
       text_error<Payload>, text_error<Boxed>},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buffered);
    const std::string direct = c.read_direct(c.direct);
    EXPECT_EQ(direct.rfind("duplicate field `", 0), 0u) << direct;
    EXPECT_EQ(c.read_buffered(c.buffered), direct);
  }
}

// Where the union itself meets the repeat (a tag given twice) or buffers the record whole
// (externally and adjacently tagged content, untagged alternatives).
TEST(UnionRead, RepeatedKeysInBufferedTextAtTheirPlace) {
  const std::pair<std::string, std::string> cases[] = {
      {text_error<ShapeInternal>(R"({"kind": "circle", "radius": 1, "kind": "square"})"),
       "duplicate field `kind` at line 1 column 38"},
      {text_error<ShapeAdjacent>(R"({"kind": "circle", "value": {"radius": 1}, "kind": "circle"})"),
       "duplicate field `kind` at line 1 column 49"},
      {text_error<ShapeAdjacent>(R"({"kind": "circle", "value": {"radius": 1}, "value": {}})"),
       "duplicate field `value` at line 1 column 50"},
      {text_error<ShapeAdjacent>(R"({"kind": "circle", "value": {"radius": 1, "radius": 2}})"),
       "duplicate field `radius` at line 1 column 50"},
      {text_error<ShapeAdjacentStrict>(R"({"spec": {"radius": 1, "radius": 2}, "kind": "circle"})"),
       "duplicate field `radius` at line 1 column 31"},
      {text_error<ShapeExternal>(R"({"circle": {"radius": 1, "radius": 2}})"),
       "duplicate field `radius` at line 1 column 33"},
      {text_error<Untagged>(R"({"radius": 1, "radius": 2})"),
       "data did not match any variant of untagged enum Untagged at line 1 column 26"},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

// JSON values keep the later value of a repeated key wherever they stand, buffered or not,
// and so do unknown keys passed over or collected.
TEST(UnionRead, JsonValuesInBufferedTextKeepTheLaterValue) {
  Object later;
  later.push_back("b", 2);
  later.push_back("c", Value(Array{Value(Object{{"d", 4}})}));
  const Payload expected{"a", Value(later)};
  const std::string body = R"({"b": 1, "c": [{"d": 3, "d": 4}], "b": 2})";
  auto direct = decode_json<Payload>(R"({"id": "a", "body": )" + body + "}");
  ASSERT_TRUE(direct) << direct.error().to_string();
  EXPECT_EQ(*direct, expected);
  for (const std::string& text : {R"({"kind": "payload", "id": "a", "body": )" + body + "}",
                                  R"({"id": "a", "body": )" + body + R"(, "kind": "payload"})"}) {
    auto boxed = decode_json<Boxed>(text);
    ASSERT_TRUE(boxed) << boxed.error().to_string();
    EXPECT_EQ(std::get<Payload>(*boxed), expected);
  }
  auto untagged = decode_json<Untagged>(R"({"id": "a", "body": )" + body + "}");
  ASSERT_TRUE(untagged) << untagged.error().to_string();
  EXPECT_EQ(std::get<Payload>(*untagged), expected);
  EXPECT_EQ(*parse_json(body), Value(later));
  // Unknown keys: passed over by Outer, whatever their number.
  EXPECT_EQ(text_error<Boxed>(R"({"kind": "outer", "inner": ["x"], "z": 1, "z": 2})"), "ok");
}

}  // namespace
}  // namespace tolm::codec::testing
