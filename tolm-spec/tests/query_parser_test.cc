#include "tolm/query/parse.h"

#include <gtest/gtest.h>

#include <string>

#include "tolm/codec/sink.h"

namespace tolm::query {
namespace query_parser_test {

// The tree's shape: groups as And[...], Or[...], Not[...]; predicates in their text.
std::string shape(const QueryExpr& e) {
  const auto children = [](const std::vector<QueryExpr>& list) {
    std::string out;
    for (const QueryExpr& c : list) {
      if (!out.empty()) out += ", ";
      out += shape(c);
    }
    return out;
  };
  if (const auto* a = std::get_if<QueryExpr::And>(&e.node)) return "And[" + children(a->children) + "]";
  if (const auto* o = std::get_if<QueryExpr::Or>(&e.node)) return "Or[" + children(o->children) + "]";
  if (const auto* n = std::get_if<QueryExpr::Not>(&e.node)) return "Not[" + shape(n->child()) + "]";
  return query_text(e);
}

std::string error_text(const error::TolmError& e) {
  return e.to_text() + " " + codec::to_json(e.details());
}

// The shape of the parsed tree, or the error.
std::string parsed(std::string_view text) {
  auto tree = parse_query(text);
  if (!tree) return error_text(tree.error());
  return shape(*tree);
}

struct Case {
  std::string input;
  std::string expected;
};

std::string joined(int count, std::string_view joiner) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i != 0) out += joiner;
    out += 'f';
    out += std::to_string(i);
    out += " exists";
  }
  return out;
}

std::string repeated(int count, std::string_view piece) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

TEST(QueryParser, TreeShapes) {
  const Case cases[] = {
      {"a = 1", "a = 1"},
      {"a = 1 and (b = 2 or c = 3)", "And[a = 1, Or[b = 2, c = 3]]"},
      {"a = 1 and b = 2 or c = 3", "Or[And[a = 1, b = 2], c = 3]"},
      {"a = 1 or b = 2 and c = 3", "Or[a = 1, And[b = 2, c = 3]]"},
      {"a exists and b exists and c exists", "And[a exists, b exists, c exists]"},
      {"a exists and (b exists and c exists)", "And[a exists, And[b exists, c exists]]"},
      {"(a = 1 or b = 2) or c = 3", "Or[Or[a = 1, b = 2], c = 3]"},
      {"((a = 1))", "a = 1"},
      {"not a exists", "Not[a exists]"},
      {"not not a exists", "Not[Not[a exists]]"},
      {"NOT (a = 1 AND b = 2)", "Not[And[a = 1, b = 2]]"},
      {"not a = 1 and b = 2", "And[Not[a = 1], b = 2]"},
      {"a not in [1] or b not exists", "Or[a not in [1], b not exists]"},
      {"A = 1 AND (b = 2 OR c = 3)", "And[A = 1, Or[b = 2, c = 3]]"},
      {"\n\ta\r\f=\t1 ", "a = 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.input), c.expected) << c.input;
}

TEST(QueryParser, Predicates) {
  using C = QueryComparison;
  const struct {
    const char* input;
    QueryPredicate predicate;
  } cases[] = {
      {"labels.env = \"prod\"", {QueryField::labels("env"), {C::Eq{std::string("prod")}}}},
      {"labels . team . io/owner exists", {QueryField::labels("team.io/owner"), {C::Exists{}}}},
      {"labels.\"a b\".c exists", {QueryField::labels("a b.c"), {C::Exists{}}}},
      {"labels.\"\" exists", {QueryField::labels(""), {C::Exists{}}}},
      {"labels.AND exists", {QueryField::labels("and"), {C::Exists{}}}},
      {"labels.Or.NOT.in.Exists.TRUE.false exists",
       {QueryField::labels("or.not.in.exists.true.false"), {C::Exists{}}}},
      {"labels. exists exists", {QueryField::labels("exists"), {C::Exists{}}}},
      {"annotations.x != 1", {QueryField::annotations("x"), {C::Ne{std::int64_t{1}}}}},
      {"attributes.Y > 1.5", {QueryField::attributes("Y"), {C::Gt{1.5}}}},
      {"labels = \"x\"", {QueryField::plain("labels"), {C::Eq{std::string("x")}}}},
      {"Name >= 10s", {QueryField::plain("Name"), {C::Ge{QueryDuration{10'000'000'000}}}}},
      {"n < true", {QueryField::plain("n"), {C::Lt{true}}}},
      {"n <= -3", {QueryField::plain("n"), {C::Le{std::int64_t{-3}}}}},
      {"n =~ \"^a.*\"", {QueryField::plain("n"), {C::Matches{"^a.*"}}}},
      {"n !~ \"(\"", {QueryField::plain("n"), {C::NotMatches{"("}}}},
      {"n in [1, \"a\", true, 2.5, 1ms]",
       {QueryField::plain("n"),
        {C::In{{std::int64_t{1}, std::string("a"), true, 2.5, QueryDuration{1'000'000}}}}}},
      {"n NOT IN [\"x\"]", {QueryField::plain("n"), {C::NotIn{{std::string("x")}}}}},
      {"n exists", {QueryField::plain("n"), {C::Exists{}}}},
      {"n not exists", {QueryField::plain("n"), {C::NotExists{}}}},
      {"d > \"2024-01-01\"", {QueryField::plain("d"), {C::Gt{std::string("2024-01-01")}}}},
  };
  for (const auto& c : cases) {
    auto tree = parse_query(c.input);
    ASSERT_TRUE(tree) << c.input << ": " << error_text(tree.error());
    EXPECT_EQ(*tree, QueryExpr(c.predicate)) << c.input << " -> " << query_text(*tree);
  }
}

TEST(QueryParser, SyntaxErrors) {
  const std::string s = "[TOLM_QUERY_400_INVALID_SYNTAX] ";
  const Case cases[] = {
      {"", s + R"j(expected field at end of input {"offset":0,"expected":"field","found":"<eof>"})j"},
      {"   ", s + R"j(expected field at end of input {"offset":3,"expected":"field","found":"<eof>"})j"},
      {"Labels.env = \"x\"", s + R"j(unexpected '.'; only labels/annotations/attributes take a dotted key {"offset":6,"expected":"operator","found":"."})j"},
      {"name.x = 1", s + R"j(unexpected '.'; only labels/annotations/attributes take a dotted key {"offset":4,"expected":"operator","found":"."})j"},
      {"labels.123 exists", s + R"j(expected key segment after '.' {"offset":7,"expected":"key segment","found":"123"})j"},
      {"labels.(", s + R"j(expected key segment after '.' {"offset":7,"expected":"key segment","found":"("})j"},
      {"labels.x.\"a\\tb\".1.5", s + R"j(expected key segment after '.' {"offset":16,"expected":"key segment","found":"1.5"})j"},
      {"labels.env.", s + R"j(expected key segment at end of input {"offset":11,"expected":"key segment","found":"<eof>"})j"},
      {"labels. exists", s + R"j(expected operator at end of input {"offset":14,"expected":"operator","found":"<eof>"})j"},
      {"name", s + R"j(expected operator at end of input {"offset":4,"expected":"operator","found":"<eof>"})j"},
      {"name \"x\"", s + R"j(expected operator {"offset":5,"expected":"operator","found":"\"x\""})j"},
      {"name = prod", s + R"j(expected value {"offset":7,"expected":"value","found":"prod"})j"},
      {"a==1", s + R"j(expected value {"offset":2,"expected":"value","found":"="})j"},
      {"name = ", s + R"j(expected value at end of input {"offset":7,"expected":"value","found":"<eof>"})j"},
      {"name in []", s + R"j(expected value {"offset":9,"expected":"value","found":"]"})j"},
      {"name in [1,]", s + R"j(expected value {"offset":11,"expected":"value","found":"]"})j"},
      {"name in (1)", s + R"j(expected [ {"offset":8,"expected":"[","found":"("})j"},
      {"name in", s + R"j(expected [ at end of input {"offset":7,"expected":"[","found":"<eof>"})j"},
      {"name in [1 2]", s + R"j(expected ] {"offset":11,"expected":"]","found":"2"})j"},
      {"name in [1", s + R"j(expected ] at end of input {"offset":10,"expected":"]","found":"<eof>"})j"},
      {"name not like \"x\"", s + R"j(expected in or exists {"offset":9,"expected":"in or exists","found":"like"})j"},
      {"name not", s + R"j(expected in or exists at end of input {"offset":8,"expected":"in or exists","found":"<eof>"})j"},
      {"name =~ 5", s + R"j(expected string {"offset":8,"expected":"string","found":"5"})j"},
      {"name !~ 2.50", s + R"j(expected string {"offset":8,"expected":"string","found":"2.5"})j"},
      {"name =~", s + R"j(expected string at end of input {"offset":7,"expected":"string","found":"<eof>"})j"},
      {"exists = 1", s + R"j(expected field {"offset":0,"expected":"field","found":"exists"})j"},
      {"\"name\" = 1", s + R"j(expected field {"offset":0,"expected":"field","found":"\"name\""})j"},
      {"true = 1", s + R"j(expected field {"offset":0,"expected":"field","found":"true"})j"},
      {"()", s + R"j(expected field {"offset":1,"expected":"field","found":")"})j"},
      {"not", s + R"j(expected field at end of input {"offset":3,"expected":"field","found":"<eof>"})j"},
      {"a = 1 and", s + R"j(expected field at end of input {"offset":9,"expected":"field","found":"<eof>"})j"},
      {"a = 1 b = 2", s + R"j(unexpected trailing input {"offset":6,"expected":"EOF","found":"b"})j"},
      {"a = 1)", s + R"j(unexpected trailing input {"offset":5,"expected":"EOF","found":")"})j"},
      {"a = 1 2h", s + R"j(unexpected trailing input {"offset":6,"expected":"EOF","found":"7200000000000ns"})j"},
      {"(a = 1", s + R"j(expected ) at end of input {"offset":6,"expected":")","found":"<eof>"})j"},
      {"(a = 1 ]", s + R"j(expected ) {"offset":7,"expected":")","found":"]"})j"},
      // A lexical error anywhere wins over a grammatical one earlier on.
      {"= ;", s + R"j(unexpected byte at offset 2 {"offset":2,"expected":"token","found":";"})j"},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.input), c.expected) << c.input;
}

TEST(QueryParser, Limits) {
  const std::string t = "[TOLM_QUERY_400_TOO_COMPLEX] ";
  const std::string at_length = "a = \"" + std::string(kMaxQueryLength - 6, 'x') + "\"";
  ASSERT_EQ(at_length.size(), 4096u);
  const Case cases[] = {
      {at_length, "a = \"" + std::string(4090, 'x') + "\""},
      // Over the length nothing is tokenized: the lexical error is not reported.
      {at_length + ";", t + R"j(query string length 4097 exceeds max 4096 {"cap":"input_length","actual":4097,"limit":4096})j"},
      {"(((((((( a = 1 ))))))))", "a = 1"},
      // The ninth level of parentheses is refused while parsing: the missing ")" is not
      // what is reported.
      {"((((((((( a = 1", t + R"j(query nesting depth 9 exceeds max 8 {"cap":"depth","actual":9,"limit":8})j"},
      {repeated(8, "not ") + "(a = 1", t + R"j(query nesting depth 9 exceeds max 8 {"cap":"depth","actual":9,"limit":8})j"},
      {repeated(7, "not ") + "(a = 1)", repeated(7, "Not[") + "a = 1" + repeated(7, "]")},
      // Negations alone are measured after parsing.
      {repeated(7, "not ") + "a = 1", repeated(7, "Not[") + "a = 1" + repeated(7, "]")},
      {repeated(8, "not ") + "a = 1", t + R"j(query nesting depth 9 exceeds max 8 {"cap":"depth","actual":9,"limit":8})j"},
      {repeated(1000, "not ") + "a = 1", t + R"j(query nesting depth 1001 exceeds max 8 {"cap":"depth","actual":1001,"limit":8})j"},
      {"a = 1 and (b = 1 or (c = 1 and (d = 1 or (e = 1 and (f = 1 or (g = 1 and h = 1))))))",
       "And[a = 1, Or[b = 1, And[c = 1, Or[d = 1, And[e = 1, Or[f = 1, And[g = 1, h = 1]]]]]]]"},
      {"a = 1 and (b = 1 or (c = 1 and (d = 1 or (e = 1 and (f = 1 or (g = 1 and not h = 1))))))",
       t + R"j(query nesting depth 9 exceeds max 8 {"cap":"depth","actual":9,"limit":8})j"},
      {joined(65, " or "), t + R"j(query has 65 predicates; max is 64 {"cap":"predicate_count","actual":65,"limit":64})j"},
      {joined(100, " and "), t + R"j(query has 100 predicates; max is 64 {"cap":"predicate_count","actual":100,"limit":64})j"},
      // The predicate count is checked before the depth.
      {repeated(9, "not ") + joined(65, " or "), t + R"j(query has 65 predicates; max is 64 {"cap":"predicate_count","actual":65,"limit":64})j"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parsed(c.input), c.expected) << c.input.substr(0, 80);
  }
  auto sixty_four = parse_query(joined(64, " or "));
  ASSERT_TRUE(sixty_four);
  EXPECT_EQ(predicate_count(*sixty_four), 64u);
  ASSERT_TRUE(std::holds_alternative<QueryExpr::Or>(sixty_four->node));
  EXPECT_EQ(std::get<QueryExpr::Or>(sixty_four->node).children.size(), 64u);
}

TEST(QueryParser, ValidationOfBuiltTrees) {
  const QueryExpr leaf = QueryPredicate{QueryField::plain("a"), {QueryComparison::Exists{}}};
  const std::string empty =
      "[TOLM_QUERY_400_INVALID_FIELD] empty boolean group (and/or with no children) "
      R"({"reason":"empty_group"})";
  const struct {
    QueryExpr tree;
    std::string expected;
  } cases[] = {
      {QueryExpr::And{}, empty},
      {QueryExpr::Or{}, empty},
      {QueryExpr::Not::of(QueryExpr::Or{{leaf, QueryExpr::Not::of(QueryExpr::And{})}}), empty},
      {QueryExpr::And{{leaf, leaf}}, ""},
      {QueryExpr::And{std::vector<QueryExpr>(65, leaf)},
       "[TOLM_QUERY_400_TOO_COMPLEX] query has 65 predicates; max is 64 "
       R"j({"cap":"predicate_count","actual":65,"limit":64})j"},
  };
  for (const auto& c : cases) {
    auto r = validate_query(c.tree);
    EXPECT_EQ(r ? std::string() : error_text(r.error()), c.expected) << query_text(c.tree);
  }
}

TEST(QueryParser, ErrorKinds) {
  EXPECT_EQ(parse_query("a =").error().kind(), error::ErrorKind::QueryInvalidSyntax);
  EXPECT_EQ(parse_query(joined(65, " or ")).error().kind(), error::ErrorKind::QueryTooComplex);
  EXPECT_EQ(validate_query(QueryExpr::And{}).error().kind(), error::ErrorKind::QueryInvalidField);
  EXPECT_EQ(parse_query("a =").error().status(), 400);
}

}  // namespace query_parser_test
}  // namespace tolm::query
