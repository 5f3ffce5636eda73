#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tolm/codec/sink.h"
#include "tolm/codec/source.h"

namespace tolm::codec {
namespace codec_json_test {

std::string parse_error(std::string_view text) {
  auto v = parse_json(text);
  if (v) return "ok";
  return v.error().to_string();
}

TEST(JsonText, SyntaxErrorsWithPositions) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {"{}\n  ", "ok"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
                   "column 3"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "invalid number at line 1 column 1"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e400", "number out of range at line 1 column 5"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"{\n  \"a\": [1,\n  ]\n}", "trailing comma at line 3 column 3"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << c.text;
}

TEST(JsonText, NumbersKeepTheirKind) {
  auto v = parse_json("[0, 7, -7, 18446744073709551615, 18446744073709551616, -0, 1.5, 1e2]");
  ASSERT_TRUE(v) << v.error().to_string();
  const auto& a = v->as_array();
  EXPECT_TRUE(a[0].is_uint());
  EXPECT_EQ(a[1].as_uint(), 7u);
  EXPECT_EQ(a[2].as_int(), -7);
  EXPECT_EQ(a[3].as_uint(), 18446744073709551615ull);
  EXPECT_TRUE(a[4].is_float());
  EXPECT_TRUE(a[5].is_float());
  EXPECT_TRUE(a[6].is_float());
  EXPECT_EQ(a[7].as_float(), 100.0);
  auto min = parse_json("-9223372036854775808");
  ASSERT_TRUE(min);
  EXPECT_EQ(min->as_int(), INT64_MIN);
}

TEST(JsonText, StringsAndEscapes) {
  auto v = parse_json(R"(["a\"b\\c\/d\b\f\n\r\t", "\u00e9\ud83d\ude00", "é"])");
  ASSERT_TRUE(v) << v.error().to_string();
  EXPECT_EQ(v->as_array()[0].as_string(), "a\"b\\c/d\b\f\n\r\t");
  EXPECT_EQ(v->as_array()[1].as_string(), "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(v->as_array()[2].as_string(), "\xC3\xA9");
  EXPECT_EQ(parse_error("\"\xFF\""), "invalid unicode code point at line 1 column 2");
}

// Strings and whitespace are scanned several bytes at a time: every byte of interest must
// be found wherever it falls, near the start, across a word boundary or in the last bytes.
TEST(JsonText, ScanningFindsEveryByteAtEveryOffset) {
  for (std::size_t k = 0; k <= 19; ++k) {
    const std::string run(k, 'a');
    SCOPED_TRACE("offset " + std::to_string(k));
    const std::string column = " at line 1 column " + std::to_string(k + 2);
    for (const std::string tail : {"", "bcdefghijklmnop"}) {
      auto plain = parse_json("\"" + run + "\x7F~ " + tail + "\"");
      ASSERT_TRUE(plain) << plain.error().to_string();
      EXPECT_EQ(plain->as_string(), run + "\x7F~ " + tail);
      auto escaped = parse_json("\"" + run + "\\n" + tail + "\"");
      ASSERT_TRUE(escaped) << escaped.error().to_string();
      EXPECT_EQ(escaped->as_string(), run + "\n" + tail);
      auto wide = parse_json("\"" + run + "\xC3\xA9" + tail + "\xF0\x9F\x98\x80\"");
      ASSERT_TRUE(wide) << wide.error().to_string();
      EXPECT_EQ(wide->as_string(), run + "\xC3\xA9" + tail + "\xF0\x9F\x98\x80");
      EXPECT_EQ(parse_error("\"" + run + "\x1F" + tail + "\""),
                "control character (\\u0000-\\u001F) found while parsing a string" + column);
      EXPECT_EQ(parse_error("\"" + run + "\xFF" + tail + "\""),
                "invalid unicode code point" + column);
      EXPECT_EQ(parse_error("\"" + run + "\xC3\xA9" + tail + "\xED\xA0\x80\""),
                "invalid unicode code point at line 1 column " +
                    std::to_string(k + tail.size() + 4));
    }
    const std::string spaces(k, ' ');
    auto list = parse_json(spaces + "[" + spaces + "1" + spaces + ",\n" + spaces + "2" + spaces +
                           "]" + spaces);
    ASSERT_TRUE(list) << list.error().to_string();
    EXPECT_EQ(*list, parse_json("[1,2]").value());
    EXPECT_EQ(parse_error("{}" + spaces + "x"),
              "trailing characters at line 1 column " + std::to_string(k + 3));
    EXPECT_EQ(parse_error("[1,\n" + spaces + "]"),
              "trailing comma at line 2 column " + std::to_string(k + 1));
  }
}

TEST(JsonText, ObjectsKeepInsertionOrderAndLaterDuplicateWins) {
  auto v = parse_json(R"({"z": 1, "a": 2, "m": 3, "a": 4})");
  ASSERT_TRUE(v);
  const auto& o = v->as_object();
  ASSERT_EQ(o.size(), 3u);
  EXPECT_EQ(o.members()[0].key, "z");
  EXPECT_EQ(o.members()[1].key, "a");
  EXPECT_EQ(o.members()[1].value.as_uint(), 4u);
  EXPECT_EQ(o.members()[2].key, "m");
}

TEST(JsonText, WideObjectsKeepOrderAndLaterDuplicateWins) {
  // Sizes around the point where an object starts keeping an index, and a wide one.
  for (int n : {8, 9, 10, 17, 80000}) {
    SCOPED_TRACE(n);
    std::string text = "{";
    for (int i = 0; i < n; ++i) text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
    // Repeats of the first, a middle and the last key, each with a later value.
    text += "\"k0\": \"a\", \"k" + std::to_string(n / 2) + "\": \"b\", \"k" +
            std::to_string(n - 1) + "\": \"c\", \"k0\": \"d\"}";
    auto v = parse_json(text);
    ASSERT_TRUE(v) << v.error().to_string();
    const auto& o = v->as_object();
    ASSERT_EQ(o.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const Member& m = o.members()[static_cast<std::size_t>(i)];
      ASSERT_EQ(m.key, "k" + std::to_string(i));
      Value expected = i == 0           ? Value("d")
                       : i == n / 2     ? Value("b")
                       : i == n - 1     ? Value("c")
                                        : Value(i);
      ASSERT_EQ(m.value, expected) << m.key;
      ASSERT_EQ(o.find(m.key), &m.value);
    }
  }
}

TEST(JsonText, NestingIsBounded) {
  std::string ok(127, '[');
  ok += std::string(127, ']');
  EXPECT_TRUE(parse_json(ok));
  std::string over(128, '[');
  over += std::string(128, ']');
  EXPECT_EQ(parse_error(over), "recursion limit exceeded at line 1 column 128");
  std::string deep(10000, '[');
  EXPECT_EQ(parse_error(deep), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  for (int i = 0; i < 10000; ++i) objects += "{\"a\":";
  EXPECT_EQ(parse_error(objects).rfind("recursion limit exceeded", 0), 0u);
}

TEST(JsonWrite, CompactPrettyCanonical) {
  auto v = parse_json(R"({"b": [1, -2, 1.5, true, null, "x\ty"], "a": {}, "c": [], "d": {"z": 1}})");
  ASSERT_TRUE(v);
  EXPECT_EQ(to_json(*v), R"({"b":[1,-2,1.5,true,null,"x\ty"],"a":{},"c":[],"d":{"z":1}})");
  EXPECT_EQ(to_json_pretty(*v),
            "{\n"
            "  \"b\": [\n"
            "    1,\n"
            "    -2,\n"
            "    1.5,\n"
            "    true,\n"
            "    null,\n"
            "    \"x\\ty\"\n"
            "  ],\n"
            "  \"a\": {},\n"
            "  \"c\": [],\n"
            "  \"d\": {\n"
            "    \"z\": 1\n"
            "  }\n"
            "}");
  EXPECT_EQ(to_canonical_json(*v), R"({"a":{},"b":[1,-2,1.5,true,null,"x\ty"],"c":[],"d":{"z":1}})");
}

TEST(JsonWrite, StringEscapes) {
  std::string out;
  append_json_string(out, std::string_view("\t\n\x01\"\\/\x7f\xC3\xA9\b\f\r", 12));
  EXPECT_EQ(out, "\"\\t\\n\\u0001\\\"\\\\/\x7f\xC3\xA9\\b\\f\\r\"");
}

TEST(JsonWrite, FloatsAndNonFinite) {
  Value v(Array{Value(1e16), Value(0.1), Value(3.0), Value(std::nan("")), Value(-0.0)});
  EXPECT_EQ(to_json(v), "[1e16,0.1,3.0,null,-0.0]");
  JsonTextOptions pretty_card{.pretty = false, .float_style = FloatStyle::SignedExponent,
                              .non_finite = NonFinite::Fail};
  JsonTextSink sink(pretty_card);
  write_value(sink, v);
  EXPECT_EQ(sink.text(), "[1e+16,0.1,3.0,null,-0.0]");
  ASSERT_TRUE(sink.error().has_value());
  EXPECT_EQ(sink.error()->message, kNonFiniteFloat);
}

TEST(JsonWrite, SortKeysByBytes) {
  auto v = parse_json(R"({"b": 1, "a": {"d": 1, "c": 2}, "B": [{"y": 1, "x": 2}], "ab": 0, "é": 1, "z": 2})");
  ASSERT_TRUE(v);
  EXPECT_EQ(to_json(sort_json_keys(*v)),
            R"({"B":[{"x":2,"y":1}],"a":{"c":2,"d":1},"ab":0,"b":1,"z":2,"é":1})");
}

TEST(JsonWrite, RoundTripKeepsEveryValue) {
  const char* text =
      R"({"u":18446744073709551615,"i":-9223372036854775808,"f":-1.5e-7,"s":"\u0000é","a":[[],{}],"n":null,"t":true})";
  auto v = parse_json(text);
  ASSERT_TRUE(v);
  auto again = parse_json(to_json(*v));
  ASSERT_TRUE(again);
  EXPECT_EQ(*v, *again);
  auto pretty = parse_json(to_json_pretty(*v));
  ASSERT_TRUE(pretty);
  EXPECT_EQ(*v, *pretty);
}

}  // namespace codec_json_test
}  // namespace tolm::codec
