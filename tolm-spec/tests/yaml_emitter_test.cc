#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tolm/codec/yaml.h"
#include "tolm/codec/yaml_emitter.h"

namespace tolm::codec::yaml {
namespace {

// The whole text of a document that is the mapping {k: <text>}.
std::string text_under_key(std::string_view text) {
  Emitter out;
  out.begin_mapping();
  out.text("k");
  out.text(text);
  out.end_mapping();
  auto done = out.finish();
  EXPECT_TRUE(done.has_value()) << done.error().message;
  return done.value_or("");
}

// The JSON value a written document reads back as; none (with the failure recorded)
// when it does not read back.
std::optional<Value> read_back(const std::string& written) {
  auto back = parse_document(written);
  EXPECT_TRUE(back.has_value()) << (back ? "" : back.error().to_string()) << "\n" << written;
  if (!back) return std::nullopt;
  auto value = to_json_value(*back);
  EXPECT_TRUE(value.has_value()) << written;
  if (!value) return std::nullopt;
  return std::move(*value);
}

std::string yaml_of(const Value& value) {
  Emitter out;
  EXPECT_TRUE(write_json_value_yaml(out, value).has_value());
  auto done = out.finish();
  EXPECT_TRUE(done.has_value()) << done.error().message;
  return done.value_or("");
}

TEST(YamlEmitter, CardLayout) {
  Emitter out;
  out.begin_mapping();
  out.text("apiVersion");
  out.text("tolm/v1");
  out.text("metadata");
  out.begin_mapping();
  out.text("name");
  out.text("demo");
  out.text("labels");
  out.begin_mapping();
  out.text("flag");
  out.text("true");
  out.text("mood");
  out.text("yes");
  out.end_mapping();
  out.text("bump");
  out.begin_mapping("!pre");
  out.text("identifier");
  out.text("rc.1");
  out.end_mapping();
  out.end_mapping();
  out.text("tags");
  write_string_list_yaml(out, std::vector<std::string>{"a", "b c"});
  out.text("none");
  write_string_list_yaml(out, {});
  out.text("empty");
  out.begin_mapping();
  out.end_mapping();
  out.text("refs");
  out.begin_sequence();
  out.begin_mapping();
  out.text("kind");
  out.text("Data");
  out.text("name");
  out.text("x");
  out.end_mapping();
  out.begin_sequence();
  out.text("nested");
  out.end_sequence();
  out.end_sequence();
  out.text("message");
  out.text("first line\nsecond line");
  out.text("numbers");
  out.begin_sequence();
  out.floating(1e100);
  out.floating(0.1);
  out.floating(3.0);
  out.floating(-0.5);
  out.integer(-7);
  out.unsigned_integer(18446744073709551615u);
  out.boolean(true);
  out.null();
  out.end_sequence();
  out.end_mapping();
  auto text = out.finish();
  ASSERT_TRUE(text.has_value()) << text.error().message;
  EXPECT_EQ(*text,
            "apiVersion: tolm/v1\n"
            "metadata:\n"
            "  name: demo\n"
            "  labels:\n"
            "    flag: 'true'\n"
            "    mood: 'yes'\n"
            "  bump: !pre\n"
            "    identifier: rc.1\n"
            "tags:\n"
            "- a\n"
            "- b c\n"
            "none: []\n"
            "empty: {}\n"
            "refs:\n"
            "- kind: Data\n"
            "  name: x\n"
            "- - nested\n"
            "message: |-\n"
            "  first line\n"
            "  second line\n"
            "numbers:\n"
            "- 1e100\n"
            "- 0.1\n"
            "- 3.0\n"
            "- -0.5\n"
            "- -7\n"
            "- 18446744073709551615\n"
            "- true\n"
            "- null\n");
}

TEST(YamlEmitter, TaggedMappings) {
  Emitter out;
  out.begin_mapping();
  out.text("bump");
  out.begin_mapping("!pre_build");
  out.text("pre");
  out.text("alpha");
  out.text("build");
  out.text("001");
  out.end_mapping();
  out.text("other");
  out.begin_mapping("!build");
  out.end_mapping();
  out.text("minor");
  out.text("minor");
  out.end_mapping();
  auto text = out.finish();
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text,
            "bump: !pre_build\n"
            "  pre: alpha\n"
            "  build: '001'\n"
            "other: !build {}\n"
            "minor: minor\n");
}

TEST(YamlEmitter, TextStyles) {
  struct Case {
    std::string_view text;
    std::string_view written;
  };
  const Case cases[] = {
      // texts that would read as something else
      {"", "''"},
      {"~", "'~'"},
      {"null", "'null'"},
      {"Null", "'Null'"},
      {"NULL", "'NULL'"},
      {"true", "'true'"},
      {"False", "'False'"},
      {"TRUE", "'TRUE'"},
      {"42", "'42'"},
      {"-7", "'-7'"},
      {"+7", "'+7'"},
      {"0x1F", "'0x1F'"},
      {"-0o17", "'-0o17'"},
      {"+0b101", "'+0b101'"},
      {"1.5", "'1.5'"},
      {"1.", "'1.'"},
      {".5", "'.5'"},
      {"1e5", "'1e5'"},
      {"-2.5E-3", "'-2.5E-3'"},
      {".inf", "'.inf'"},
      {"+.Inf", "'+.Inf'"},
      {"-.INF", "'-.INF'"},
      {".nan", "'.nan'"},
      {".NaN", "'.NaN'"},
      {"0123", "'0123'"},
      {"-0123", "'-0123'"},
      {"12345678901234567890123456789012345678901234567890",
       "'12345678901234567890123456789012345678901234567890'"},
      // texts that readers of the older YAML rules take for something else
      {"yes", "'yes'"},
      {"No", "'No'"},
      {"ON", "'ON'"},
      {"off", "'off'"},
      {"=", "'='"},
      {"<<", "'<<'"},
      {"1_000", "'1_000'"},
      {"-0b1_0", "'-0b1_0'"},
      {"0x_F", "'0x_F'"},
      {"1_0.5", "'1_0.5'"},
      {".5_0", "'.5_0'"},
      {"12:30", "'12:30'"},
      {"-1:30:00.5", "'-1:30:00.5'"},
      {"2024-01-01", "'2024-01-01'"},
      {"2024-1-2T3:04:05.5Z", "'2024-1-2T3:04:05.5Z'"},
      {"2024-01-02 03:04:05 +1", "'2024-01-02 03:04:05 +1'"},
      {"2024-01-02T03:04:05.500Z", "'2024-01-02T03:04:05.500Z'"},
      // words and shapes that no YAML reader takes for anything but text
      {"y", "y"},
      {"n", "n"},
      {"yEs", "yEs"},
      {"tRUE", "tRUE"},
      {"nan", "nan"},
      {"-.nan", "-.nan"},
      {"0x", "0x"},
      {"12:60", "12:60"},
      {"1:2:3x", "1:2:3x"},
      {"2024-1-1", "2024-1-1"},
      {"2024-01-01 release", "2024-01-01 release"},
      {"1.2.3", "1.2.3"},
      {"1e5x", "1e5x"},
      // plain where YAML allows it, else quoted
      {"hello world", "hello world"},
      {"h\xC3\xA9llo \xE2\x9C\x93", "h\xC3\xA9llo \xE2\x9C\x93"},
      {"it's", "it's"},
      {"a: b", "'a: b'"},
      {"a #b", "'a #b'"},
      {"#x", "'#x'"},
      {"- x", "'- x'"},
      {"-", "'-'"},
      {"---", "'---'"},
      {" lead", "' lead'"},
      {"trail ", "'trail '"},
      {"'q'", "'''q'''"},
      {"\"q\"", "'\"q\"'"},
      {"&a", "'&a'"},
      {"*a", "'*a'"},
      {"!a", "'!a'"},
      {"[a]", "'[a]'"},
      {"{a}", "'{a}'"},
      {"a\tb", "\"a\\tb\""},
      {"bell\x07", "\"bell\\a\""},
      {"cr\rlf", "\"cr\\rlf\""},
      {"x\xE2\x80\xA8y", "\"x\\Ly\""},
      {"x\xC2\x85y", "\"x\\Ny\""},
      {"\xEF\xBB\xBF"
       "bom",
       "\"\\uFEFFbom\""},
      // line feeds: literal blocks where they give the text back
      {"a\nb", "|-\n  a\n  b"},
      {"a\nb\n", "|\n  a\n  b"},
      {"a\nb\n\n", "|+\n  a\n  b\n"},
      {" a\nb", "|2-\n   a\n  b"},
      {"\na", "|2-\n\n  a"},
      {"a \nb", "\"a \\nb\""},
      {"a\nb ", "\"a\\nb \""},
      {"a\n\tb", "\"a\\n\\tb\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(text_under_key(c.text), "k: " + std::string(c.written) + "\n");
  }
}

// A date-time value is written plain: every YAML reader takes it for the date-time it
// is. The same text as a text is quoted (above).
TEST(YamlEmitter, DateTimeValuesStayPlain) {
  for (std::string_view at : {"2024-01-02T03:04:05.500Z", "2024-01-02T03:04:05Z"}) {
    Emitter out;
    out.begin_mapping();
    out.text("at");
    out.timestamp(at);
    out.end_mapping();
    auto written = out.finish();
    ASSERT_TRUE(written.has_value()) << written.error().message;
    EXPECT_EQ(*written, "at: " + std::string(at) + "\n");
  }
}

TEST(YamlEmitter, LongTextsStayOnOneLine) {
  std::string words;
  for (int i = 0; i < 100; ++i) words += "word" + std::to_string(i) + " x";
  const std::string cases[] = {words, "a: " + words, "tab\t" + words, "caf\xC3\xA9 " + words};
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 12));
    std::string written = text_under_key(text);
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
    auto back = parse_document(written);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->entries[0].value.text, text);
  }
}

TEST(YamlEmitter, Floats) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    std::string_view written;
  };
  const Case cases[] = {
      {1e100, "1e100"},       {0.1, "0.1"},       {3.0, "3.0"},       {-0.5, "-0.5"},
      {100.0, "100.0"},       {123.25, "123.25"}, {0.001, "0.001"},   {0.00025, "0.00025"},
      {1e16, "1e16"},         {1e17, "1e17"},     {1.5e-7, "1.5e-7"}, {2.5e21, "2.5e21"},
      {0.0, "0.0"},           {-0.0, "-0.0"},     {kInf, ".inf"},     {-kInf, "-.inf"},
      {std::nan(""), ".nan"},
      // where the point falls decides the form: plain up to 16 integral digits, "0."
      // with up to four zeros, the exponent beyond either
      {1e15, "1000000000000000.0"},
      {1234567890123456.7, "1234567890123456.8"},
      {123456789012345678.0, "1.2345678901234568e17"},
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {1.5e-5, "0.000015"},
      {0.000001, "1e-6"},
      {1.5e-6, "1.5e-6"},
      {-2.5e-8, "-2.5e-8"},
      {-1e100, "-1e100"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    Emitter out;
    out.floating(c.value);
    auto text = out.finish();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, std::string(c.written) + "\n");
  }
}

TEST(YamlEmitter, JsonValues) {
  Value v = Object{
      {"null", nullptr},
      {"flag", false},
      {"neg", -3},
      {"big", 18446744073709551615ull},
      {"f", 2.5},
      {"s", "0123"},
      {"list", Array{1, "two", Array{}, Object{}}},
      {"obj", Object{{"z", 1}, {"a", Array{Object{{"k", "v"}}}}}},
      {"empty", Object{}},
  };
  EXPECT_EQ(yaml_of(v),
            "'null': null\n"
            "flag: false\n"
            "neg: -3\n"
            "big: 18446744073709551615\n"
            "f: 2.5\n"
            "s: '0123'\n"
            "list:\n"
            "- 1\n"
            "- two\n"
            "- []\n"
            "- {}\n"
            "obj:\n"
            "  z: 1\n"
            "  a:\n"
            "  - k: v\n"
            "empty: {}\n");
  EXPECT_EQ(yaml_of(Value(Array{})), "[]\n");
  EXPECT_EQ(yaml_of(Value(Object{})), "{}\n");
  EXPECT_EQ(yaml_of(Value("text")), "text\n");
}

TEST(YamlEmitter, NumbersReadBackExactly) {
  Value v = Array{0,
                  -1,
                  std::numeric_limits<long long>::min(),
                  std::numeric_limits<unsigned long long>::max(),
                  0.1,
                  -0.0,
                  5e-324,
                  1.7976931348623157e308,
                  123456789.123456789,
                  1e21,
                  1e-7,
                  true,
                  nullptr};
  auto back = parse_document(yaml_of(v));
  ASSERT_TRUE(back.has_value());
  auto json = to_json_value(*back);
  ASSERT_TRUE(json.has_value());
  ASSERT_EQ(*json, v);
  for (std::size_t i = 4; i < 11; ++i) {
    EXPECT_EQ(std::signbit(json->as_array()[i].as_float()),
              std::signbit(v.as_array()[i].as_float()));
  }
}

TEST(YamlEmitter, DeepValuesAreWrittenWithoutRecursion) {
  Value v = Array{};
  for (int i = 0; i < 50; ++i) v = Array{std::move(v)};
  std::string text = yaml_of(v);
  auto back = parse_document(text);
  ASSERT_TRUE(back.has_value()) << back.error().to_string();
  auto json = to_json_value(*back);
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(*json, v);
}

TEST(YamlEmitter, OptionalStrings) {
  Emitter out;
  out.begin_mapping();
  write_optional_string_yaml(out, "present", std::string("x"));
  write_optional_string_yaml(out, "absent", std::nullopt);
  out.end_mapping();
  auto text = out.finish();
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "present: x\nabsent: null\n");
}

// Texts that must read back byte for byte through the reader, as values and as keys.
const std::string kAwkward[] = {
    "",
    " ",
    "  two leading",
    "inner  spaces",
    "trailing  ",
    "key: value",
    "yes",
    "off",
    "<<",
    "1_000",
    "12:30",
    "2024-01-01",
    "a:b",
    "a:",
    ":",
    "?",
    "? x",
    "# not a comment",
    "a # b",
    "- item",
    "-",
    "---",
    "...",
    "--- x",
    "'",
    "\"",
    "\\",
    "it's \"quoted\"",
    "%TAG",
    "@at",
    "`tick",
    "|",
    ">",
    "{a: 1}",
    "[1, 2]",
    ",",
    "&anchor",
    "*alias",
    "!tag",
    "yes",
    "on",
    "true",
    "False",
    "~",
    "null",
    "0123",
    "-01",
    "0x1F",
    "0o17",
    "0b",
    "1_000",
    "1e400",
    ".inf",
    "-.inf",
    ".nan",
    "1.",
    "3.0",
    "12:30:00",
    "2024-01-02",
    "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
    "emoji \xF0\x9F\x98\x80",
    "tab\there",
    "bell\x07",
    "del\x7F",
    std::string("nul\0inside", 10),
    "cr\rlf",
    "crlf\r\nline",
    "nel\xC2\x85next",
    "ls\xE2\x80\xA8next",
    "\xEF\xBB\xBF"
    "bom",
    "zero\xE2\x80\x8Bwidth",
    "line1\nline2",
    "line1\nline2\n",
    "line1\n\n",
    "line1\n\n\n",
    "\n",
    "\n\n",
    "\nafter",
    " lead\nline",
    "  \nx",
    "a \nb",
    "a\n b",
    "a\n\tb",
    "end space\n ",
    "x\n# comment-like\n- dash\n---\n...\n",
    "long " + std::string(300, 'x'),
    "<<",
    "=",
    "0X1F",
    "0B1",
    "+1",
    "-0",
    ".",
    "1:2",
    "a,b",
    "[",
    "}",
    "-.nan",
    "+.inf",
    "Yes",
    "NaN",
    "1e",
    "\t",
    "\xC2\xA0nbsp",
    "x\r\n",
    "-0001-01-01T00:00:00Z",
    "+10000-01-01T00:00:00Z",
};

TEST(YamlEmitter, AwkwardTextsReadBackAsValues) {
  for (const std::string& text : kAwkward) {
    SCOPED_TRACE(text);
    for (bool last : {false, true}) {
      Emitter out;
      out.begin_mapping();
      out.text("k");
      out.text(text);
      if (!last) {
        out.text("after");
        out.integer(1);
      }
      out.end_mapping();
      auto written = out.finish();
      ASSERT_TRUE(written.has_value()) << written.error().message;
      EXPECT_TRUE(written->ends_with("\n"));
      EXPECT_EQ(written->find("\n...\n"), std::string::npos) << *written;
      auto value = read_back(*written);
      ASSERT_TRUE(value.has_value());
      const Value* k = value->get("k");
      ASSERT_NE(k, nullptr);
      EXPECT_EQ(*k, Value(text)) << *written;
    }
  }
}

TEST(YamlEmitter, AwkwardTextsReadBackAsKeys) {
  for (const std::string& text : kAwkward) {
    SCOPED_TRACE(text);
    Emitter out;
    out.begin_mapping();
    out.text(text);
    out.text("v");
    out.end_mapping();
    auto written = out.finish();
    ASSERT_TRUE(written.has_value()) << written.error().message;
    auto value = read_back(*written);
    ASSERT_TRUE(value.has_value());
    ASSERT_EQ(value->as_object().size(), 1u);
    EXPECT_EQ(value->as_object().members()[0].key, text) << *written;
  }
}

// An empty text without storage (an empty view has a null data pointer) is written as
// the empty text, as a value and as a key.
TEST(YamlEmitter, EmptyViewWithoutStorage) {
  Emitter out;
  out.begin_mapping();
  out.text(std::string_view());
  out.text(std::string_view());
  out.end_mapping();
  auto written = out.finish();
  ASSERT_TRUE(written.has_value()) << written.error().message;
  auto value = read_back(*written);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*value, Value(Object{{"", Value("")}})) << *written;
}

TEST(YamlEmitter, MessageWithLineFeedsReadsBackByteForByte) {
  const std::string message = "Step 1: load\n  indented detail\n\nStep 2: done\n";
  Emitter out;
  out.begin_mapping();
  out.text("message");
  out.text(message);
  out.end_mapping();
  auto written = out.finish();
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(*written,
            "message: |\n"
            "  Step 1: load\n"
            "    indented detail\n"
            "\n"
            "  Step 2: done\n");
  auto back = parse_document(*written);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->entries[0].value.scalar_style, ScalarStyle::Literal);
  EXPECT_EQ(back->entries[0].value.text, message);
}

TEST(YamlEmitter, FailuresAreStickyAndGiveNoText) {
  {
    Emitter out;
    auto first = out.end_mapping();
    ASSERT_FALSE(first.has_value());
    EXPECT_FALSE(first.error().message.empty());
    auto later = out.text("x");
    ASSERT_FALSE(later.has_value());
    EXPECT_EQ(later.error(), first.error());
    auto text = out.finish();
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error(), first.error());
  }
  {
    Emitter out;
    out.begin_mapping();
    auto bad = out.text("bad \xFF utf-8");
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().message, "text is not valid UTF-8");
    EXPECT_FALSE(out.finish().has_value());
  }
  {
    Emitter out;  // nothing written: a document needs a node
    EXPECT_FALSE(out.finish().has_value());
  }
  {
    Emitter out;
    out.text("x");
    ASSERT_TRUE(out.finish().has_value());
    auto after = out.text("y");
    ASSERT_FALSE(after.has_value());
    EXPECT_FALSE(out.finish().has_value());
  }
}

}  // namespace
}  // namespace tolm::codec::yaml
