// Described records read from and written to YAML through the generic engine.
#include <gtest/gtest.h>

#include <cmath>

#include "tolm/codec/record.h"
#include "tolm/codec/yaml_codec.h"

namespace tolm::codec::yamltest {

struct Bump {
  std::string identifier;
  friend bool operator==(const Bump&, const Bump&) = default;
};
struct Major {
  friend bool operator==(const Major&, const Major&) = default;
};
struct Step : std::variant<Major, Bump> {
  using variant::variant;
};

struct Doc {
  std::string name;
  std::uint32_t count = 0;
  std::vector<std::string> tags;
  std::optional<Step> step;
  double ratio = 0;
  friend bool operator==(const Doc&, const Doc&) = default;
};

}  // namespace tolm::codec::yamltest

namespace tolm::codec {
template <>
struct Record<yamltest::Bump> {
  static constexpr std::string_view name = "Bump";
  static constexpr auto fields = std::make_tuple(field("identifier", &yamltest::Bump::identifier));
};
template <>
struct Union<yamltest::Step> {
  static constexpr std::string_view name = "Step";
  static constexpr Tagging tagging = Tagging::External;
  static constexpr std::array<std::string_view, 2> names = {"major", "pre"};
};
template <>
struct Record<yamltest::Doc> {
  static constexpr std::string_view name = "Doc";
  static constexpr auto fields = std::make_tuple(
      field("name", &yamltest::Doc::name), field("count", &yamltest::Doc::count).or_default(),
      field("tags", &yamltest::Doc::tags).or_default(),
      field("step", &yamltest::Doc::step).skip_if_none(),
      field("ratio", &yamltest::Doc::ratio).or_default());
};
}  // namespace tolm::codec

namespace tolm::codec::yamltest {
namespace codec_yaml_test {

TEST(YamlCodec, WritesAndReadsBack) {
  Doc d{"card: one", 3, {"true", "x"}, Step(Bump{"rc.1"}), 0.5};
  auto text = encode_yaml(d);
  ASSERT_TRUE(text) << text.error().message;
  EXPECT_EQ(*text,
            "name: 'card: one'\n"
            "count: 3\n"
            "tags:\n"
            "- 'true'\n"
            "- x\n"
            "step: !pre\n"
            "  identifier: rc.1\n"
            "ratio: 0.5\n");
  auto back = decode_yaml<Doc>(*text);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, d);

  Doc unit{"a", 0, {}, Step(Major{}), 1.0};
  auto unit_text = encode_yaml(unit);
  ASSERT_TRUE(unit_text);
  EXPECT_EQ(*unit_text, "name: a\ncount: 0\ntags: []\nstep: major\nratio: 1.0\n");
  auto unit_back = decode_yaml<Doc>(*unit_text);
  ASSERT_TRUE(unit_back);
  EXPECT_EQ(*unit_back, unit);
}

TEST(YamlCodec, ErrorsCarryThePositionOfTheNode) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"name: a\ncount: -1\n", "invalid value: integer `-1`, expected u32 at line 2 column 8"},
      {"name: a\ntags: x\n", "invalid type: string \"x\", expected a sequence at line 2 column 7"},
      {"count: 1\n", "missing field `name` at line 1 column 1"},
      {"7\n", "invalid type: integer `7`, expected struct Doc at line 1 column 1"},
      {"name: a\nstep: !pre\n  other: 1\n", "unknown field `other`, expected `identifier` at line 2 column 7"},
      {"name: a\nname: b\n", "duplicate field `name` at line 2 column 7"},
      {"name: [a\n", "did not find expected ',' or ']' at line 2 column 1"},
  };
  for (const auto& c : cases) {
    auto r = decode_yaml<Doc>(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().to_string().rfind(std::string(c.error).substr(0, 20), 0), 0u)
        << r.error().to_string();
    if (std::string_view(c.error).find("did not find") == std::string_view::npos) {
      EXPECT_EQ(r.error().to_string(), c.error) << c.text;
    }
  }
}

// Failures deep in large documents carry the position of the value concerned, in
// sequences and mappings large enough to grow every structure several times.
TEST(YamlCodec, ErrorsInLargeDocumentsCarryThePositionOfTheNode) {
  struct Case {
    const char* what;
    std::string text;
    std::string error;
  };
  auto items = [](int n, int bad) {
    std::string t = "name: a\ntags:\n";
    for (int i = 0; i < n; ++i) t += i == bad ? "- [x]\n" : "- t" + std::to_string(i) + "\n";
    return t;
  };
  auto keys = [](int n, int repeated) {
    std::string t = "name: a\nstep: !pre\n  identifier: x\nextra:\n";
    for (int i = 0; i < n; ++i) t += "  k" + std::to_string(i) + ": " + std::to_string(i) + "\n";
    t += "  k" + std::to_string(repeated) + ": again\n";
    return t;
  };
  const Case cases[] = {
      {"a sequence item", items(3000, 2500),
       "invalid type: sequence, expected a string at line 2503 column 3"},
      {"a repeated key of a large mapping", keys(3000, 1234), "duplicate field `k1234` at line 3005 column 10"},
      {"a repeated key of a small mapping", keys(5, 2), "duplicate field `k2` at line 10 column 7"},
      {"a tagged root", "!pre\nname: a\n",
       "unknown field `pre`, expected one of `name`, `count`, `tags`, `step`, `ratio` at line 1 column 1"},
  };
  for (const auto& c : cases) {
    auto r = decode_yaml<Doc>(c.text);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().to_string(), c.error) << c.what;
  }
}

// Every value of a converted tree has the position of its node; a tagged node's wrapper
// and the value inside it both have the node's.
TEST(YamlCodec, ConvertedTreesRecordEveryPosition) {
  auto doc = yaml::parse_document("a: !pre\n  b: [1, x]\nc: {}\n");
  ASSERT_TRUE(doc);
  PositionedValue tree;
  ASSERT_TRUE(yaml_to_positioned_value(*doc, tree));
  const Value& a = *tree.value.get("a");
  const Value& inner = *a.get("pre");
  const Array& b = inner.get("b")->as_array();
  using P = PositionTable::Position;
  const std::pair<const Value*, P> expected[] = {
      {&tree.value, P{1, 1}}, {&a, P{1, 4}},    {&inner, P{1, 4}},
      {inner.get("b"), P{2, 6}}, {&b[0], P{2, 7}}, {&b[1], P{2, 10}},
      {tree.value.get("c"), P{3, 4}},
  };
  for (const auto& [value, position] : expected) {
    auto at = tree.positions.find(value);
    ASSERT_TRUE(at);
    EXPECT_EQ(*at, position) << at->line << ":" << at->column;
  }
  EXPECT_EQ(tree.positions.size(), std::size(expected));
}

// Reading text straight into values gives what reading the node tree and converting it
// gives: the same value with the same positions, or the same failure.
void expect_same_positions(const Value& a, const PositionTable& pa, const Value& b,
                           const PositionTable& pb) {
  EXPECT_EQ(pa.find(&a), pb.find(&b));
  if (a.is_array() && b.is_array()) {
    for (std::size_t i = 0; i < a.as_array().size() && i < b.as_array().size(); ++i) {
      expect_same_positions(a.as_array()[i], pa, b.as_array()[i], pb);
    }
  } else if (a.is_object() && b.is_object()) {
    const auto& ma = a.as_object().members();
    const auto& mb = b.as_object().members();
    for (std::size_t i = 0; i < ma.size() && i < mb.size(); ++i) {
      expect_same_positions(ma[i].value, pa, mb[i].value, pb);
    }
  }
}

TEST(YamlCodec, TextReadsAsItsNodeTreeConverts) {
  const char* const texts[] = {
      // values, tags and styles
      "a: 1\nb: [x, 'y', \"z\", 0x1F, .inf, ~, true, '']\nc: {d: {e: []}}\n",
      "!pre {identifier: x}\n", "a: !pre\n  b: !!str 7\n  c: ! 8\n  d: !x [1]\n", "plain\n",
      "---\n", "- |\n  text\n- >-\n  folded\n  more\n", "\xEF\xBB\xBF" "a: 1\n",
      "{1: a, ~: b, !!int 2: c, 'x y': d}\n",
      // failures of conversion, in document order
      "a: !!int x\nb: [1, 2\n", "a: !!int x\nb: !!bool y\n", "a: 1\na: 2\n",
      "a: [1, !!float z]\n[k]: v\n", "? [k]\n: v\na: !!null x\n", "? {k: !!int q}\n: v\n",
      "a: 99999999999999999999999999\n", "a: {b: 1, b: !!int x}\n",
      // failures of reading win over those of conversion
      "a: !!int x\nb: [1\n", "a: 1\na: 2\n--- \nb: 3\n", "a: !!int x\n...\n---\n[\n",
      "", "# only a comment\n", "a: *nowhere\n",
      // aliases take the node tree
      "a: &x {b: 1}\nc: *x\n", "a: &x [1, 2]\nb: *x\nb: 3\n", "&a [*a]\n",
      "a: &x !!int q\nb: *x\n", "a: &x 1\n*x : 2\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    PositionedValue direct;
    auto r = yaml_text_to_positioned_value(text, direct);
    PositionedValue converted;
    ReadResult<void> expected;
    if (auto doc = yaml::parse_document(text); !doc) {
      expected = std::unexpected(doc.error().to_read_error());
    } else {
      expected = yaml_to_positioned_value(*doc, converted);
    }
    ASSERT_EQ(r.has_value(), expected.has_value()) << (r ? expected.error() : r.error()).to_string();
    if (!r) {
      EXPECT_EQ(r.error().to_string(), expected.error().to_string());
      continue;
    }
    EXPECT_EQ(direct.value, converted.value);
    EXPECT_EQ(direct.positions.size(), converted.positions.size());
    expect_same_positions(direct.value, direct.positions, converted.value, converted.positions);
  }
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "[";
  PositionedValue out;
  auto r = yaml_text_to_positioned_value(deep, out);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "recursion limit exceeded at line 1 column 129");
}

TEST(YamlCodec, NonFiniteFloatsAreRefusedInCards) {
  Doc d{"a", 0, {}, std::nullopt, std::nan("")};
  auto text = encode_yaml(d);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().message, kNonFiniteFloat);
  auto wire = encode_yaml(d, NonFinite::Null);
  ASSERT_TRUE(wire);
  EXPECT_NE(wire->find("ratio: .nan"), std::string::npos);
}

TEST(YamlCodec, DeepDocumentsFailInOrder) {
  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "[";
  auto r = decode_yaml<Doc>(deep);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "recursion limit exceeded");
}

}  // namespace codec_yaml_test
}  // namespace tolm::codec::yamltest
