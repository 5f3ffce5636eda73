#include "tolm/codec/toml.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tolm/codec/record.h"
#include "tolm/codec/timestamp.h"

namespace tolm::codec::toml::testing {

enum class Mode { Fast, Safe };

struct Section {
  std::optional<std::string> name;
  std::optional<std::int32_t> count;
  std::optional<Mode> mode;
  std::vector<std::string> tags;
};

struct Item {
  std::string id;
  bool on = false;
};

struct Doc {
  std::optional<Section> section;
  std::vector<Item> items;
};

struct Stamp {
  UtcDateTime at;
};

}  // namespace tolm::codec::toml::testing

namespace tolm::codec {
using toml::testing::Doc;
using toml::testing::Item;
using toml::testing::Mode;
using toml::testing::Section;
using toml::testing::Stamp;

template <>
struct Enum<Mode> {
  static constexpr std::string_view name = "Mode";
  static constexpr std::array<std::string_view, 2> names = {"fast", "safe"};
};
template <>
struct Record<Section> {
  static constexpr std::string_view name = "Section";
  static constexpr auto fields =
      std::make_tuple(field("name", &Section::name), field("count", &Section::count),
                      field("mode", &Section::mode), field("tags", &Section::tags).or_default());
};
template <>
struct Record<Item> {
  static constexpr std::string_view name = "Item";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("id", &Item::id), field("on", &Item::on).or_default());
};
template <>
struct Record<Doc> {
  static constexpr std::string_view name = "Doc";
  static constexpr auto fields =
      std::make_tuple(field("section", &Doc::section), field("items", &Doc::items).or_default());
};
template <>
struct Record<Stamp> {
  static constexpr std::string_view name = "Stamp";
  static constexpr auto fields = std::make_tuple(field("at", &Stamp::at));
};
}  // namespace tolm::codec

namespace tolm::codec::toml::testing {
namespace codec_toml_test {

TEST(TomlDocument, KeepsFileOrderSpansAndLayouts) {
  auto root = parse_document(
      "zeta = 1\n"
      "alpha = \"h\xC3\xA9llo\" # note\n"
      "inline = { b = 2, a = 1 }\n"
      "dotted.x = true\n"
      "[table]\n"
      "k = 1.5\n"
      "[[list]]\n"
      "id = \"a\"\n"
      "[[list]]\n"
      "id = \"b\"\n");
  ASSERT_TRUE(root.has_value()) << root.error().to_string();
  std::vector<std::string> keys;
  for (const auto& e : root->entries) keys.push_back(e.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha", "inline", "dotted", "table", "list"}));

  const Entry* alpha = root->find("alpha");
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->value.text, "h\xC3\xA9llo");
  EXPECT_EQ(alpha->key_span, (Span{{2, 1}, {2, 6}}));
  // Columns count characters: the value is 7 characters wide though 8 bytes long.
  EXPECT_EQ(alpha->value.span, (Span{{2, 9}, {2, 16}}));

  const Entry* in = root->find("inline");
  EXPECT_EQ(in->value.layout, Layout::Inline);
  EXPECT_EQ(in->value.entries[0].key, "b");
  EXPECT_EQ(root->find("dotted")->value.layout, Layout::Implicit);
  EXPECT_EQ(root->find("table")->value.layout, Layout::Header);
  EXPECT_EQ(root->find("table")->value.span.begin, (Position{5, 1}));
  const Node& list = root->find("list")->value;
  EXPECT_EQ(list.layout, Layout::Header);
  ASSERT_EQ(list.items.size(), 2u);
  EXPECT_EQ(list.items[1].layout, Layout::Header);
  EXPECT_EQ(list.items[1].span.begin, (Position{9, 1}));
}

TEST(TomlDocument, ParseErrors) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const Case cases[] = {
      {"a = 1\na = 2\n", "duplicate key `a` at line 2 column 5"},
      {"[t]\nx = 1\n[t]\n", "duplicate key `t` at line 3 column 1"},
      {"a = \n", "Error while parsing key-value pair: expected value, saw '\\n' at line 1 column 5"},
  };
  for (const auto& c : cases) {
    auto r = parse_document(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error().to_string(), c.message);
  }
  EXPECT_FALSE(parse_document("a = \"\xFF\"\n").has_value());
}

TEST(TomlSource, ReadsRecords) {
  auto doc = decode_toml<Doc>(
      "[section]\n"
      "name = \"s\"\n"
      "count = -3\n"
      "mode = \"safe\"\n"
      "tags = [\"x\", \"y\"]\n"
      "[[items]]\n"
      "id = \"a\"\n"
      "extra = 1979-05-27\n"
      "[[items]]\n"
      "id = \"b\"\n"
      "on = true\n");
  ASSERT_TRUE(doc.has_value()) << doc.error().to_string();
  ASSERT_TRUE(doc->section.has_value());
  EXPECT_EQ(doc->section->name, "s");
  EXPECT_EQ(doc->section->count, -3);
  EXPECT_EQ(doc->section->mode, Mode::Safe);
  EXPECT_EQ(doc->section->tags, (std::vector<std::string>{"x", "y"}));
  ASSERT_EQ(doc->items.size(), 2u);
  EXPECT_EQ(doc->items[0].id, "a");
  EXPECT_FALSE(doc->items[0].on);
  EXPECT_TRUE(doc->items[1].on);

  auto empty = decode_toml<Doc>("");
  ASSERT_TRUE(empty.has_value());
  EXPECT_FALSE(empty->section.has_value());
  // The inline forms read the same.
  auto inl = decode_toml<Doc>("section = { mode = { fast = {} } }\nitems = [{ id = \"z\" }]\n");
  ASSERT_FALSE(inl.has_value());  // a unit variant's content must be null, which TOML cannot say
  auto inl2 = decode_toml<Doc>("section = { mode = \"fast\" }\nitems = [{ id = \"z\" }]\n");
  ASSERT_TRUE(inl2.has_value()) << inl2.error().to_string();
  EXPECT_EQ(inl2->items[0].id, "z");
}

TEST(TomlSource, ErrorsWithPositions) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const Case cases[] = {
      {"other = 1\n", "unknown field `other`, expected `section` or `items` at line 1 column 1"},
      {"[section]\nname = 7\n", "invalid type: integer `7`, expected a string at line 2 column 8"},
      {"[section]\nname = 1979-05-27T07:32:00Z\n",
       "invalid type: datetime `1979-05-27T07:32:00Z`, expected a string at line 2 column 8"},
      {"[section]\ncount = 3000000000\n",
       "invalid value: integer `3000000000`, expected i32 at line 2 column 9"},
      {"[section]\nmode = \"slow\"\n",
       "unknown variant `slow`, expected `fast` or `safe` at line 2 column 8"},
      {"section = \"x\"\n", "invalid type: string \"x\", expected struct Section at line 1 column 11"},
      {"[[items]]\non = true\n", "missing field `id` at line 1 column 1"},
      {"[[items]]\nid = \"a\"\non = 1979-05-27\n",
       "invalid type: datetime `1979-05-27`, expected a boolean at line 3 column 6"},
      {"items = 3\n", "invalid type: integer `3`, expected a sequence at line 1 column 9"},
  };
  for (const auto& c : cases) {
    auto r = decode_toml<Doc>(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error().to_string(), c.message) << c.text;
  }
}

TEST(TomlSource, DateTimeIsNotAStringOfATimestamp) {
  auto ok = decode_toml<Stamp>("at = \"2030-01-01T02:00:00+02:00\"\n");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(format_rfc3339(ok->at), "2030-01-01T00:00:00Z");
  auto bare = decode_toml<Stamp>("at = 2030-01-01T02:00:00+02:00\n");
  ASSERT_FALSE(bare.has_value());
  EXPECT_EQ(bare.error().message, "invalid type: datetime `2030-01-01T02:00:00+02:00`, expected a string");
}

TEST(TomlSource, HoldAndNesting) {
  auto root = parse_document("a = [1, 2.5, \"x\", { b = true }, 1979-05-27]\n");
  ASSERT_TRUE(root.has_value());
  TomlSource src(*root);
  auto v = src.hold();
  ASSERT_TRUE(v.has_value());
  auto json = encode_json(*v);
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(*json, R"({"a":[1,2.5,"x",{"b":true},"1979-05-27"]})");

}

TEST(TomlSource, DateTimesHaveATokenOfTheirOwn) {
  auto root = parse_document("a = 1979-05-27T07:32:00Z\nb = 1979-05-27\nc = 07:32:00\nd = true\n");
  ASSERT_TRUE(root.has_value());
  TomlSource src(*root);
  ASSERT_TRUE(src.begin_object().has_value());
  for (std::string_view text : {"1979-05-27T07:32:00Z", "1979-05-27", "07:32:00"}) {
    ASSERT_TRUE(src.next_key().value().has_value());
    EXPECT_EQ(src.peek().value(), Token::DateTime) << text;
    EXPECT_EQ(src.read_string().value(), text);
  }
  ASSERT_TRUE(src.next_key().value().has_value());
  EXPECT_EQ(src.peek().value(), Token::Bool);

  // The generic walk holds a date-time as its text.
  auto again = parse_document("a = 1979-05-27\n");
  ASSERT_TRUE(again.has_value());
  TomlSource walk(*again);
  auto v = read_value(walk);
  ASSERT_TRUE(v.has_value()) << v.error().to_string();
  EXPECT_EQ(*encode_json(*v), R"({"a":"1979-05-27"})");
}

// A tree built in code (parsing bounds its own) is held only as deep as the bound allows.
TEST(TomlSource, HoldingSpendsTheSameDepthBound) {
  auto nested_tables = [](int levels) {
    Node v;
    v.kind = NodeKind::Integer;
    v.integer = 1;
    for (int i = 0; i < levels; ++i) {
      Node t;
      t.kind = NodeKind::Table;
      t.entries.push_back(Entry{"x", {}, std::move(v)});
      v = std::move(t);
    }
    return v;
  };
  struct Case {
    int levels;  // under the root's key "spec"
    bool reads;
  };
  const Case cases[] = {{126, true}, {127, false}, {300, false}};
  for (const auto& c : cases) {
    Node root;
    root.kind = NodeKind::Table;
    root.entries.push_back(Entry{"spec", {}, nested_tables(c.levels)});
    TomlSource src(root);
    ASSERT_TRUE(src.begin_object().has_value());
    ASSERT_TRUE(src.next_key().value().has_value());
    auto held = src.hold();
    EXPECT_EQ(held.has_value(), c.reads) << c.levels;
    if (!held) {
      EXPECT_EQ(held.error().message, "recursion limit exceeded") << c.levels;
    }
  }
}

// Nesting is bounded like every reader's: 127 levels of tables and arrays, the root
// included, read; one more fails where it begins, and no depth exhausts the stack.
TEST(TomlSource, NestingIsBounded) {
  auto dotted = [](int levels) {
    std::string text = "a";
    for (int i = 1; i < levels; ++i) text += ".a";
    return text + " = 1\n";
  };
  auto arrays = [](int levels) {
    return "a = " + std::string(levels, '[') + std::string(levels, ']') + "\n";
  };
  struct Case {
    std::string text;
    std::string error;  // empty: reads
  };
  const Case cases[] = {
      {dotted(127), ""},
      {dotted(128), "recursion limit exceeded at line 1 column 253"},
      {dotted(10000), "recursion limit exceeded at line 1 column 253"},
      {arrays(126), ""},
      {arrays(127), "recursion limit exceeded at line 1 column 131"},
      {arrays(200), "recursion limit exceeded at line 1 column 131"},
  };
  for (const auto& c : cases) {
    auto root = parse_document(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(root.has_value()) << root.error().to_string();
      TomlSource src(*root);
      auto v = read_value(src);
      EXPECT_TRUE(v.has_value()) << v.error().to_string();
    } else {
      ASSERT_FALSE(root.has_value()) << c.text.size();
      EXPECT_EQ(root.error().to_string(), c.error) << c.text.size();
    }
  }
}

}  // namespace codec_toml_test
}  // namespace tolm::codec::toml::testing
