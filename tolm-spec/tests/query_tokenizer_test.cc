#include "tolm/query/token.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tolm/codec/sink.h"

namespace tolm::query {
namespace query_tokenizer_test {

std::string kind_name(QueryTokenKind kind) {
  static const char* const kNames[] = {
      "LParen", "RParen", "LBracket", "RBracket", "Comma", "Dot",   "Eq",    "NotEq",  "Gt",
      "Ge",     "Lt",     "Le",       "Match",    "NotMatch", "And", "Or",  "Not",    "In",
      "Exists", "Ident",  "String",   "Int",      "Float",    "Duration", "Bool"};
  return kNames[static_cast<int>(kind)];
}

// "Kind(text)@offset" for every token, joined by blanks; or the error as
// "[CODE] message {details}".
std::string lex(std::string_view text) {
  auto tokens = tokenize_query(text);
  if (!tokens) return tokens.error().to_text() + " " + codec::to_json(tokens.error().details());
  std::string out;
  for (const QueryToken& t : *tokens) {
    if (!out.empty()) out += ' ';
    out += kind_name(t.kind) + "(" + query_token_text(t) + ")@" + std::to_string(t.offset);
  }
  return out;
}

struct Case {
  std::string input;
  std::string expected;
};

TEST(QueryTokenizer, Tokens) {
  const Case cases[] = {
      {"", ""},
      {" \t\n\f\r", ""},
      {"a=1", "Ident(a)@0 Eq(=)@1 Int(1)@2"},
      {"a==1", "Ident(a)@0 Eq(=)@1 Eq(=)@2 Int(1)@3"},
      {"( ) [ ] , . = != > >= < <= =~ !~",
       "LParen(()@0 RParen())@2 LBracket([)@4 RBracket(])@6 Comma(,)@8 Dot(.)@10 Eq(=)@12 "
       "NotEq(!=)@14 Gt(>)@17 Ge(>=)@19 Lt(<)@22 Le(<=)@24 Match(=~)@27 NotMatch(!~)@30"},
      {"a-b/c_d = 1", "Ident(a-b/c_d)@0 Eq(=)@8 Int(1)@10"},
      {"NAME _x", "Ident(NAME)@0 Ident(_x)@5"},
      {"AND Not EXISTS or In TRUE false",
       "And(and)@0 Not(not)@4 Exists(exists)@8 Or(or)@15 In(in)@18 Bool(true)@21 "
       "Bool(false)@26"},
      {"and-x in/out", "Ident(and-x)@0 Ident(in/out)@6"},
      {"a.b", "Ident(a)@0 Dot(.)@1 Ident(b)@2"},
      {"x = -5", "Ident(x)@0 Eq(=)@2 Int(-5)@4"},
      {"x = 1.", "Ident(x)@0 Eq(=)@2 Int(1)@4 Dot(.)@5"},
      {"x = .5", "Ident(x)@0 Eq(=)@2 Dot(.)@4 Int(5)@5"},
      {"x = 1.5.3", "Ident(x)@0 Eq(=)@2 Float(1.5)@4 Dot(.)@7 Int(3)@8"},
      {"x = 007", "Ident(x)@0 Eq(=)@2 Int(7)@4"},
      {"1.50 2.0 -0.25 0.0 -0.0", "Float(1.5)@0 Float(2)@5 Float(-0.25)@9 Float(0)@15 Float(-0)@19"},
      {"x = 9223372036854775807", "Ident(x)@0 Eq(=)@2 Int(9223372036854775807)@4"},
      {"x = -9223372036854775808", "Ident(x)@0 Eq(=)@2 Int(-9223372036854775808)@4"},
      {"x = 10s", "Ident(x)@0 Eq(=)@2 Duration(10000000000ns)@4"},
      {"x = 0s", "Ident(x)@0 Eq(=)@2 Duration(0ns)@4"},
      {"-0s", "Duration(0ns)@0"},
      {"1ns 1us 1ms 1s 1m 1h",
       "Duration(1ns)@0 Duration(1000ns)@4 Duration(1000000ns)@8 Duration(1000000000ns)@12 "
       "Duration(60000000000ns)@15 Duration(3600000000000ns)@18"},
      {"x = 1h30m", "Ident(x)@0 Eq(=)@2 Duration(3600000000000ns)@4 Duration(1800000000000ns)@6"},
      {"x = 2562047h", "Ident(x)@0 Eq(=)@2 Duration(9223369200000000000ns)@4"},
      {"x = 1.5-2", "Ident(x)@0 Eq(=)@2 Float(1.5)@4 Int(-2)@7"},
      {"1" + std::string(300, '0') + ".0", "Float(1" + std::string(300, '0') + ")@0"},
      {"0.00000015", "Float(0.00000015)@0"},
      {"\"a\\\"b\\\\c\\nd\\te\\rf\"", "String(\"a\\\"b\\\\c\\nd\\te\\rf\")@0"},
      // Raw control and non-ASCII characters stay in a string as they are.
      {"\"\xc3\xa9\x01\n\"", "String(\"\xc3\xa9\x01\\n\")@0"},
      {"\"\"", "String(\"\")@0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lex(c.input), c.expected) << c.input;
  }
}

TEST(QueryTokenizer, FloatPayloads) {
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"0.1", 0.1},
      {"-2.0", -2.0},
      {"00012.500", 12.5},
      {"17976931348623157" + std::string(292, '0') + ".0", 1.7976931348623157e308},
      // Below the smallest subnormal: the nearest double is zero, with the literal's sign.
      {"0." + std::string(400, '0') + "1", 0.0},
  };
  for (const auto& c : cases) {
    auto tokens = tokenize_query(c.text);
    ASSERT_TRUE(tokens) << c.text;
    ASSERT_EQ(tokens->size(), 1u);
    EXPECT_EQ((*tokens)[0].kind, QueryTokenKind::Float);
    EXPECT_EQ(std::get<double>((*tokens)[0].payload), c.value) << c.text;
  }
  auto negative_tiny = tokenize_query("-0." + std::string(400, '0') + "1");
  ASSERT_TRUE(negative_tiny);
  EXPECT_TRUE(std::signbit(std::get<double>((*negative_tiny)[0].payload)));
}

TEST(QueryTokenizer, Payloads) {
  auto tokens = tokenize_query("Name \"x\" 5 true 2s");
  ASSERT_TRUE(tokens);
  ASSERT_EQ(tokens->size(), 5u);
  EXPECT_EQ((*tokens)[0], (QueryToken{QueryTokenKind::Ident, std::string("Name"), 0}));
  EXPECT_EQ((*tokens)[1], (QueryToken{QueryTokenKind::String, std::string("x"), 5}));
  EXPECT_EQ((*tokens)[2], (QueryToken{QueryTokenKind::Int, std::int64_t{5}, 9}));
  EXPECT_EQ((*tokens)[3], (QueryToken{QueryTokenKind::Bool, true, 11}));
  EXPECT_EQ((*tokens)[4], (QueryToken{QueryTokenKind::Duration, std::int64_t{2'000'000'000}, 16}));
  EXPECT_EQ((QueryToken{QueryTokenKind::And, {}, 0}).payload.index(), 0u);
}

TEST(QueryTokenizer, LexicalErrors) {
  const std::string s = "[TOLM_QUERY_400_INVALID_SYNTAX] ";
  const Case cases[] = {
      {"x = 1 ;", s + R"(unexpected byte at offset 6 {"offset":6,"expected":"token","found":";"})"},
      {"x!y", s + R"(unexpected byte at offset 1 {"offset":1,"expected":"token","found":"!"})"},
      {"x !", s + R"(unexpected byte at offset 2 {"offset":2,"expected":"token","found":"!"})"},
      {"a\vb", s + "unexpected byte at offset 1 {\"offset\":1,\"expected\":\"token\",\"found\":\"\\u000b\"}"},
      // The first byte of U+00E9 (0xC3) shows as U+00C3.
      {"x = \xc3\xa9", s + "unexpected byte at offset 4 {\"offset\":4,\"expected\":\"token\",\"found\":\"\xc3\x83\"}"},
      {"a@b", s + R"(unexpected byte at offset 1 {"offset":1,"expected":"token","found":"@"})"},
      {"x = - 5", s + R"(expected digit after '-' {"offset":4,"expected":"digit","found":"-"})"},
      {"x = -", s + R"(expected digit after '-' {"offset":4,"expected":"digit","found":"-"})"},
      {"x = \"abc", s + R"(unterminated string literal {"offset":4,"expected":"\"","found":"<eof>"})"},
      {"x = \"abc\\", s + R"(unterminated escape sequence {"offset":9,"expected":"escape","found":"<eof>"})"},
      {"x = \"a\\qb\"", s + R"(unsupported escape sequence {"offset":7,"expected":"\" \\ n t r","found":"q"})"},
      {"\"\\\xc3\xa9\"", s + "unsupported escape sequence {\"offset\":2,\"expected\":\"\\\" \\\\ n t r\",\"found\":\"\xc3\x83\"}"},
      {"x = 1.5s", s + R"(duration requires an integer magnitude {"offset":4,"expected":"integer duration","found":"1.5s"})"},
      {"x = -1s", s + R"(duration cannot be negative {"offset":4,"expected":"positive duration","found":"-1s"})"},
      {"x = -1x", s + R"(duration cannot be negative {"offset":4,"expected":"positive duration","found":"-1x"})"},
      {"x = 10S", s + R"(unknown duration unit {"offset":6,"expected":"duration unit","found":"S"})"},
      {"x = 1e5", s + R"(unknown duration unit {"offset":5,"expected":"duration unit","found":"e"})"},
      {"x = 2562048h", s + R"(duration overflow {"offset":4,"expected":"duration within i64 nanos","found":"2562048h"})"},
      {"x = 99999999999999999999s", s + R"(invalid integer {"offset":4,"expected":"integer","found":"99999999999999999999"})"},
      {"x = 9223372036854775808", s + R"(invalid integer {"offset":4,"expected":"integer","found":"9223372036854775808"})"},
      {"x = -9223372036854775809", s + R"(invalid integer {"offset":4,"expected":"integer","found":"-9223372036854775809"})"},
      {"d > 2024-01-01", s + R"(timestamps must be quoted {"offset":4,"expected":"quoted timestamp","found":"2024-01-01"})"},
      {"d > 2024-01-01T10:00:00Z and x = 1", s + R"(timestamps must be quoted {"offset":4,"expected":"quoted timestamp","found":"2024-01-01T10:00:00Z"})"},
      {"d > 2024-01-01\xc2\xa0x", s + R"(timestamps must be quoted {"offset":4,"expected":"quoted timestamp","found":"2024-01-01"})"},
      {"d > 2024-01-01\xe3\x80\x80x", s + R"(timestamps must be quoted {"offset":4,"expected":"quoted timestamp","found":"2024-01-01"})"},
      {"x = 5-3", s + R"(timestamps must be quoted {"offset":4,"expected":"quoted timestamp","found":"5-3"})"},
      // A float beyond the double range is refused rather than read as infinity.
      {"x = " + std::string(309, '9') + ".5",
       s + "float out of range {\"offset\":4,\"expected\":\"float within f64 range\",\"found\":\"" +
           std::string(309, '9') + ".5\"}"},
      {"x = -" + std::string(400, '1') + ".0",
       s + "float out of range {\"offset\":4,\"expected\":\"float within f64 range\",\"found\":\"-" +
           std::string(400, '1') + ".0\"}"},
      // The whole text is tokenized before the grammar looks at it.
      {"= ;", s + R"(unexpected byte at offset 2 {"offset":2,"expected":"token","found":";"})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lex(c.input), c.expected) << c.input;
  }
}

}  // namespace query_tokenizer_test
}  // namespace tolm::query
