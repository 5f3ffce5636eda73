#include "tolm/query/expr.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tolm/query/parse.h"

namespace tolm::query {
namespace {

using C = QueryComparison;

QueryExpr pred(std::string name) {
  return QueryPredicate{QueryField::plain(std::move(name)), {C::Exists{}}};
}

std::string printed(std::string_view text) {
  auto tree = parse_query(text);
  if (!tree) return tree.error().to_text();
  return query_text(*tree);
}

TEST(QueryText, CanonicalFormOfParsedQueries) {
  const struct {
    const char* input;
    const char* text;
  } cases[] = {
      {"A = 1 AND (b = 2 OR c = 3)", "A = 1 and (b = 2 or c = 3)"},
      {"(a = 1 or b = 2) or c = 3", "(a = 1 or b = 2) or c = 3"},
      {"a = 1 or b = 2 or c = 3", "a = 1 or b = 2 or c = 3"},
      {"(a = 1 and b = 2) or c = 3", "a = 1 and b = 2 or c = 3"},
      {"a = 1 and (b = 2 and c = 3)", "a = 1 and (b = 2 and c = 3)"},
      {"not (a = 1 and b = 2)", "not (a = 1 and b = 2)"},
      {"not (a = 1 or b = 2)", "not (a = 1 or b = 2)"},
      {"not not a exists", "not not a exists"},
      {"not (not (a exists))", "not not a exists"},
      {"((a = 1))", "a = 1"},
      {"x = 007", "x = 7"},
      {"x = 1.50", "x = 1.5"},
      {"x = 2.0", "x = 2.0"},
      {"x = 90m", "x = 5400000000000ns"},
      {"x = -0.0", "x = -0.0"},
      {"x = 0.000001", "x = 0.000001"},
      {"x = 100000000000000000000000.0", "x = 100000000000000000000000.0"},
      {"x = \"a\\tb\\\"c\\\\d\"", "x = \"a\\tb\\\"c\\\\d\""},
      {"labels.\"a b\" exists", "labels.\"a b\" exists"},
      {"labels.team.io/owner exists", "labels.team.io/owner exists"},
      {"labels . team . io/owner exists", "labels.team.io/owner exists"},
      {"labels.\"\" exists", "labels.\"\" exists"},
      {"labels.\"x\".\"y\" exists", "labels.x.y exists"},
      {"labels.\"x.1\" exists", "labels.\"x.1\" exists"},
      {"LABELS = 1", "LABELS = 1"},
      {"annotations.AND exists", "annotations.and exists"},
      {"attributes.True = FALSE", "attributes.true = false"},
      {"x in [1, \"a\", true]", "x in [1, \"a\", true]"},
      {"x IN [1,\"a\",TRUE]", "x in [1, \"a\", true]"},
      {"x not in [1]", "x not in [1]"},
      {"x NOT EXISTS", "x not exists"},
      {"x =~ \"^a\\\\d+\" and y !~ \"z\"", "x =~ \"^a\\\\d+\" and y !~ \"z\""},
      {"x!=1 and y>=2 and z<=3 and w<4 and v>5", "x != 1 and y >= 2 and z <= 3 and w < 4 and v > 5"},
  };
  for (const auto& c : cases) EXPECT_EQ(printed(c.input), c.text) << c.input;
}

TEST(QueryText, BuiltTrees) {
  const QueryExpr a = pred("a");
  const QueryExpr b = pred("b");
  const QueryExpr and_ab = QueryExpr::And{{a, b}};
  const QueryExpr or_ab = QueryExpr::Or{{a, b}};
  const QueryTimestamp noon{std::chrono::sys_seconds{std::chrono::seconds{1709294405}}, 250'000'000};
  const struct {
    QueryExpr tree;
    const char* text;
  } cases[] = {
      {QueryExpr::And{{and_ab, or_ab, QueryExpr::Not::of(a)}},
       "(a exists and b exists) and (a exists or b exists) and not a exists"},
      {QueryExpr::Or{{and_ab, or_ab, QueryExpr::Not::of(or_ab)}},
       "a exists and b exists or (a exists or b exists) or not (a exists or b exists)"},
      {QueryExpr::Not::of(QueryExpr::Not::of(and_ab)), "not not (a exists and b exists)"},
      {QueryExpr::And{}, ""},
      {QueryExpr::Or{{a}}, "a exists"},
      {QueryExpr::Not::of(QueryExpr::And{}), "not ()"},
      {QueryPredicate{QueryField::plain("t"), {C::Gt{noon}}}, "t > \"2024-03-01T12:00:05.250+00:00\""},
      {QueryPredicate{QueryField::attributes("a b"), {C::Le{std::numeric_limits<double>::infinity()}}},
       "attributes.\"a b\" <= inf"},
      {QueryPredicate{QueryField::annotations("x"), {C::In{}}}, "annotations.x in []"},
  };
  for (const auto& c : cases) EXPECT_EQ(query_text(c.tree), c.text);
  EXPECT_EQ(fmt::format("{}", and_ab), "a exists and b exists");
  std::string out = "filter=";
  append_query_text(out, or_ab);
  EXPECT_EQ(out, "filter=a exists or b exists");
}

TEST(QueryMeasures, OfParsedQueries) {
  const struct {
    const char* input;
    std::uint64_t count;
    std::uint64_t depth;
  } cases[] = {
      {"a exists", 1, 1},
      {"not a exists", 1, 2},
      {"a = 1 and b = 2", 2, 2},
      {"(a = 1 or b = 2) and c = 3", 3, 3},
      {"a = 1 and (b = 2 and c = 3)", 3, 3},
      {"not not a exists", 1, 3},
      {"a = 1 or b = 2 or c = 3 or not (d = 4 and not e = 5)", 5, 5},
  };
  for (const auto& c : cases) {
    auto tree = parse_query(c.input);
    ASSERT_TRUE(tree) << c.input;
    EXPECT_EQ(predicate_count(*tree), c.count) << c.input;
    EXPECT_EQ(depth(*tree), c.depth) << c.input;
    EXPECT_FALSE(has_empty_group(*tree)) << c.input;
  }
}

TEST(QueryMeasures, OfBuiltTrees) {
  const QueryExpr a = pred("a");
  const struct {
    QueryExpr tree;
    std::uint64_t count;
    std::uint64_t depth;
    bool empty_group;
  } cases[] = {
      {QueryExpr::And{}, 0, 1, true},
      {QueryExpr::Or{}, 0, 1, true},
      {QueryExpr::Not::of(QueryExpr::Not::of(QueryExpr::Or{})), 0, 3, true},
      {QueryExpr::And{{a, QueryExpr::Or{{a, QueryExpr::And{}}}}}, 2, 3, true},
      {QueryExpr::Or{{QueryExpr::Not::of(QueryExpr::Not::of(a)), a}}, 2, 4, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(predicate_count(c.tree), c.count) << query_text(c.tree);
    EXPECT_EQ(depth(c.tree), c.depth) << query_text(c.tree);
    EXPECT_EQ(has_empty_group(c.tree), c.empty_group) << query_text(c.tree);
  }
}

TEST(QueryExprValue, CopiesAreDeepAndEqual) {
  QueryExpr original = QueryExpr::Not::of(QueryExpr::And{{pred("a"), pred("b")}});
  QueryExpr copy = original;
  EXPECT_EQ(copy, original);
  std::get<QueryExpr::And>(std::get<QueryExpr::Not>(copy.node).child().node).children.pop_back();
  EXPECT_NE(copy, original);
  EXPECT_EQ(query_text(original), "not (a exists and b exists)");
  copy = original;
  EXPECT_EQ(copy, original);
  QueryExpr moved = std::move(copy);
  EXPECT_EQ(moved, original);
}

TEST(QueryExprValue, LongNegationChainsAreMeasuredPrintedAndDropped) {
  constexpr int kLinks = 100'000;
  QueryExpr chain = pred("a");
  for (int i = 0; i < kLinks; ++i) chain = QueryExpr(QueryExpr::Not::of(std::move(chain)));
  EXPECT_EQ(depth(chain), kLinks + 1u);
  EXPECT_EQ(predicate_count(chain), 1u);
  EXPECT_FALSE(has_empty_group(chain));
  const std::string text = query_text(chain);
  EXPECT_EQ(text.size(), 4u * kLinks + 8);
  EXPECT_TRUE(text.ends_with("not a exists"));
}

}  // namespace
}  // namespace tolm::query
