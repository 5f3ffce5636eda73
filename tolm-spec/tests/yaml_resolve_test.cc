#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "tolm/codec/yaml.h"
#include "yaml_test_support.h"

namespace tolm::codec::yaml {

namespace yaml_resolve_test {

// The value node of the document "v: <text>".
Node value_node(std::string_view text) {
  auto doc = parse_document("v: " + std::string(text) + "\n");
  EXPECT_TRUE(doc.has_value()) << doc.error().to_string();
  if (!doc || doc->entries.empty()) return Node{};
  return doc->entries[0].value;
}

std::expected<Value, Error> resolve(std::string_view text) {
  return resolve_scalar(value_node(text));
}

TEST(YamlResolve, PlainScalars) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string_view text;
    Value value;
  };
  const Case cases[] = {
      // null and booleans: only the core spellings
      {"", Value()},
      {"~", Value()},
      {"null", Value()},
      {"Null", Value()},
      {"NULL", Value()},
      {"nUll", Value("nUll")},
      {"true", Value(true)},
      {"True", Value(true)},
      {"TRUE", Value(true)},
      {"false", Value(false)},
      {"False", Value(false)},
      {"FALSE", Value(false)},
      {"yes", Value("yes")},
      {"no", Value("no")},
      {"on", Value("on")},
      {"tRUE", Value("tRUE")},
      // integers
      {"0", Value(0)},
      {"-0", Value(0)},
      {"+3", Value(3)},
      {"-42", Value(-42)},
      {"0x1f", Value(31)},
      {"0xFF", Value(255)},
      {"-0x10", Value(-16)},
      {"+0o17", Value(15)},
      {"0b101", Value(5)},
      {"18446744073709551615", Value(std::numeric_limits<std::uint64_t>::max())},
      {"-9223372036854775808", Value(std::numeric_limits<long long>::min())},
      // not integers
      {"0123", Value("0123")},
      {"-01", Value("-01")},
      {"+007", Value("+007")},
      {"00", Value("00")},
      {"0x", Value("0x")},
      {"0x-1", Value("0x-1")},
      {"0X10", Value("0X10")},
      {"0b102", Value("0b102")},
      {"+-1", Value("+-1")},
      {"1_000", Value("1_000")},
      {"12:30", Value("12:30")},
      {"2024-01-02", Value("2024-01-02")},
      // floats
      {"1.5", Value(1.5)},
      {"-0.5", Value(-0.5)},
      {"1e3", Value(1000.0)},
      {"1E-2", Value(0.01)},
      {"1.", Value(1.0)},
      {".5", Value(0.5)},
      {"+2.5e+1", Value(25.0)},
      {"01.5", Value(1.5)},
      {".inf", Value(kInf)},
      {"+.Inf", Value(kInf)},
      {"-.INF", Value(-kInf)},
      {"1e-400", Value(0.0)},
      {"123456789012345678901234567890123456789012", Value(1.2345678901234568e41)},
      // not floats
      {"1e400", Value("1e400")},
      {"inf", Value("inf")},
      {"nan", Value("nan")},
      {"-.nan", Value("-.nan")},
      {".", Value(".")},
      {"1e", Value("1e")},
      {"e5", Value("e5")},
      {"1.5.2", Value("1.5.2")},
      // strings
      {"text with spaces", Value("text with spaces")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = resolve(c.text);
    ASSERT_TRUE(v.has_value()) << v.error().to_string();
    EXPECT_EQ(*v, c.value);
  }
  for (std::string_view nan : {".nan", ".NaN", ".NAN"}) {
    auto v = resolve(nan);
    ASSERT_TRUE(v.has_value());
    EXPECT_TRUE(v->is_float() && std::isnan(v->as_float())) << nan;
  }
  auto minus_zero = resolve("-0.0");
  ASSERT_TRUE(minus_zero.has_value());
  EXPECT_TRUE(std::signbit(minus_zero->as_float()));
}

TEST(YamlResolve, QuotedAndBlockScalarsAreStrings) {
  struct Case {
    std::string_view text;
    std::string_view value;
  };
  const Case cases[] = {
      {"'true'", "true"}, {"\"1\"", "1"},     {"''", ""},
      {"'~'", "~"},       {"|-\n  42", "42"}, {">-\n  null", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = resolve(c.text);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, Value(c.value));
  }
}

TEST(YamlResolve, TagsDecide) {
  struct Case {
    std::string_view text;
    Value value;
  };
  const Case cases[] = {
      {"!!str 42", Value("42")},
      {"!!str true", Value("true")},
      {"!!str", Value("")},
      {"!!int '42'", Value(42)},
      {"!!int 0x1f", Value(31)},
      {"!!bool \"TRUE\"", Value(true)},
      {"!!null ~", Value()},
      {"!!null 'NULL'", Value()},
      {"!!float 1", Value(1.0)},
      {"!!float '.inf'", Value(std::numeric_limits<double>::infinity())},
      {"!!binary aGk=", Value("aGk=")},
      {"!!timestamp 2024-01-02", Value("2024-01-02")},
      {"!<tag:yaml.org,2002:int> 7", Value(7)},
      // Local tags are the caller's business: the scalar resolves as if untagged.
      {"!pre 42", Value(42)},
      {"!pre 'x'", Value("x")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = resolve(c.text);
    ASSERT_TRUE(v.has_value()) << v.error().to_string();
    EXPECT_EQ(*v, c.value);
  }
}

TEST(YamlResolve, ScalarFailuresCarryThePosition) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const Case cases[] = {
      {"!!int abc", "invalid value: string \"abc\", expected an integer"},
      {"!!int 007", "invalid value: string \"007\", expected an integer"},
      {"!!int 1.5", "invalid value: string \"1.5\", expected an integer"},
      {"!!bool yes", "invalid value: string \"yes\", expected a boolean"},
      {"!!null ''", "invalid value: string \"\", expected null"},
      {"!!null", "invalid value: string \"\", expected null"},
      {"!!float x", "invalid value: string \"x\", expected a float"},
      {"!!float \"a\\tb\"", "invalid value: string \"a\\tb\", expected a float"},
      {"340282366920938463463374607431768211455",
       "invalid type: integer `340282366920938463463374607431768211455` as u128, expected any "
       "YAML value"},
      {"-170141183460469231731687303715884105728",
       "invalid type: integer `-170141183460469231731687303715884105728` as i128, expected "
       "any YAML value"},
      {"!!int 18446744073709551616",
       "invalid type: integer `18446744073709551616` as u128, expected any YAML value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = resolve(c.text);
    ASSERT_FALSE(v.has_value());
    EXPECT_EQ(v.error(), (Error{std::string(c.message), Mark{1, 4, 3}}));
  }
  // One past the 128-bit ranges: read on as floats.
  EXPECT_EQ(*resolve("340282366920938463463374607431768211456"), Value(3.402823669209385e38));
  EXPECT_EQ(*resolve("-170141183460469231731687303715884105729"), Value(-1.7014118346046923e38));
  // The wanted part of the too-large failure is the caller's.
  auto other = resolve_scalar(value_node("18446744073709551616"), "any value");
  ASSERT_FALSE(other.has_value());
  EXPECT_EQ(other.error().message,
            "invalid type: integer `18446744073709551616` as u128, expected any value");
}

TEST(YamlResolve, DescribeScalar) {
  EXPECT_EQ(describe_scalar(Value()), "unit value");
  EXPECT_EQ(describe_scalar(Value(true)), "boolean `true`");
  EXPECT_EQ(describe_scalar(Value(-7)), "integer `-7`");
  EXPECT_EQ(describe_scalar(Value(7)), "integer `7`");
  EXPECT_EQ(describe_scalar(Value(1.5)), "floating point `1.5`");
  EXPECT_EQ(describe_scalar(Value("a\"b")), "string \"a\\\"b\"");
}

std::expected<void, Error> check(std::string_view text) {
  auto doc = parse_document(text);
  EXPECT_TRUE(doc.has_value()) << doc.error().to_string();
  if (!doc) return {};
  return check_document(*doc);
}

TEST(YamlResolve, CheckDocumentRefusesRepeatedKeys) {
  struct Case {
    std::string_view text;
    std::string_view message;
    Mark mark;
  };
  const Case cases[] = {
      {"a: 1\na: 2\n", "duplicate entry with key \"a\"", Mark{1, 1, 0}},
      {"'a': 1\na: 2\n", "duplicate entry with key \"a\"", Mark{1, 1, 0}},
      {"\"a\\tb\": 1\n\"a\\tb\": 2\n", "duplicate entry with key \"a\\tb\"", Mark{1, 1, 0}},
      {"~: 1\nnull: 2\n", "duplicate entry with null key", Mark{1, 1, 0}},
      {"true: 1\nTrue: 2\n", "duplicate entry with key `true`", Mark{1, 1, 0}},
      {"1: a\n0x1: b\n", "duplicate entry with key 1", Mark{1, 1, 0}},
      {"-2: a\n-0x2: b\n", "duplicate entry with key -2", Mark{1, 1, 0}},
      {"1.5: a\n15e-1: b\n", "duplicate entry with key 1.5", Mark{1, 1, 0}},
      {"!t a: 1\n!t a: 2\n", "duplicate entry in YAML map", Mark{1, 1, 0}},
      {"[1, a]: x\n[1, a]: y\n", "duplicate entry in YAML map", Mark{1, 1, 0}},
      {"{k: v}: x\n{k: v}: y\n", "duplicate entry in YAML map", Mark{1, 1, 0}},
      {"x:\n  - k: 1\n    k: 2\n", "duplicate entry with key \"k\"", Mark{2, 5, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = check(c.text);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), (Error{std::string(c.message), c.mark}));
  }
}

TEST(YamlResolve, CheckDocumentAcceptsDistinctKeys) {
  for (std::string_view text : {
           "a: 1\nb: 2\n",
           "!t a: 1\na: 2\n",     // a tagged key differs from a plain one
           "!t a: 1\n!u a: 2\n",  // and from one with another tag
           "1: a\n'1': b\n",      // an integer and a string
           "1: a\n1.0: b\n",      // an integer and a float
           "[1]: a\n[2]: b\n",
           "x: {a: 1}\ny: {a: 2}\n",  // the same key in different mappings
           "a: &x {k: 1}\nb: *x\n",
       }) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(check(text).has_value());
  }
}

TEST(YamlResolve, CheckDocumentResolvesEveryScalar) {
  auto r = check("a: 1\nignored:\n  deep: [1, !!int nope]\n");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(),
            (Error{"invalid value: string \"nope\", expected an integer", Mark{3, 13, 26}}));
  // In document order: a bad key scalar before a later repetition.
  auto first = check("!!bool x: 1\na: 2\na: 3\n");
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(first.error().message, "invalid value: string \"x\", expected a boolean");
}

TEST(YamlResolve, JsonValues) {
  auto doc = parse_document(
      "s: text\n"
      "n: ~\n"
      "b: false\n"
      "i: -3\n"
      "u: 0x10\n"
      "f: 2.5\n"
      "inf: .inf\n"
      "nan: .nan\n"
      "q: '12'\n"
      "list: [1, [], {}]\n"
      "map: {z: 1, a: 2}\n"
      "!t tagged_key: 1\n"
      "s: again\n");
  ASSERT_TRUE(doc.has_value());
  auto v = to_json_value(*doc);
  ASSERT_TRUE(v.has_value()) << v.error().to_string();
  Value expected = Object{
      {"s", "again"},  // a repeated text keeps the first position, takes the last value
      {"n", nullptr},
      {"b", false},
      {"i", -3},
      {"u", 16},
      {"f", 2.5},
      {"inf", nullptr},
      {"nan", nullptr},
      {"q", "12"},
      {"list", Array{1, Array{}, Object{}}},
      {"map", Object{{"z", 1}, {"a", 2}}},
      {"tagged_key", 1},
  };
  EXPECT_EQ(*v, expected);
}

TEST(YamlResolve, LargeMappingsKeepOrderAndLastValues) {
  std::string text;
  for (int i = 0; i < 5000; ++i) {
    std::string n = std::to_string(i);
    text.append("k").append(n).append(": ").append(n).append("\n");
  }
  text += "k7: last\n";
  auto doc = parse_document(text);
  ASSERT_TRUE(doc.has_value());
  auto v = to_json_value(*doc);
  ASSERT_TRUE(v.has_value());
  const Object& o = v->as_object();
  ASSERT_EQ(o.size(), 5000u);
  EXPECT_EQ(o.members()[7].key, "k7");
  EXPECT_EQ(o.members()[7].value, Value("last"));
  EXPECT_EQ(o.members()[4999].key, "k4999");
  EXPECT_EQ(o.members()[4999].value, Value(4999));
}

TEST(YamlResolve, JsonValueFailures) {
  struct Case {
    std::string_view text;
    Error error;
  };
  const Case cases[] = {
      {"a: !file x.txt\n", Error{"invalid type: enum, expected any valid JSON value", {}}},
      {"a: !pre {}\n", Error{"invalid type: enum, expected any valid JSON value", {}}},
      {"a: [!x []]\n", Error{"invalid type: enum, expected any valid JSON value", {}}},
      {"1: a\n", Error{"invalid type: integer `1`, expected a string key", {}}},
      {"a: 1\n~: 2\n", Error{"invalid type: unit value, expected a string", {}}},
      {"a: 1\ntrue: 2\n", Error{"invalid type: boolean `true`, expected a string", {}}},
      {"[a]: 1\n", Error{"invalid type: sequence, expected a string key", {}}},
      {"a: 1\n{b: 1}: 2\n", Error{"invalid type: map, expected a string", {}}},
      {"a: !!int x\n", Error{"invalid value: string \"x\", expected an integer", Mark{1, 4, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto doc = parse_document(c.text);
    ASSERT_TRUE(doc.has_value());
    auto v = to_json_value(*doc);
    ASSERT_FALSE(v.has_value());
    EXPECT_EQ(v.error(), c.error);
  }
  // A tag on the top node itself.
  auto tagged = parse_document("!pre\na: 1\n");
  ASSERT_TRUE(tagged.has_value());
  EXPECT_FALSE(to_json_value(*tagged).has_value());
}

}  // namespace yaml_resolve_test
}  // namespace tolm::codec::yaml
