// Printing a parsed query and parsing the text again gives the same tree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tolm/query/expr.h"
#include "tolm/query/parse.h"

namespace tolm::query {
namespace query_round_trip_test {

using C = QueryComparison;

std::string repeated(int count, std::string_view piece) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

std::string joined(int count, std::string_view joiner) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i != 0) out += joiner;
    out += 'p';
    out += std::to_string(i);
    out += " = ";
    out += std::to_string(i);
  }
  return out;
}

// Every accepted query of the examples, and more of the same kind.
std::vector<std::string> examples() {
  std::vector<std::string> out = {
      "labels.env = \"prod\" and not name =~ \"x\"",
      "a = 1 and (b = 2 or c = 3)",
      "a = 1 and b = 2 or c = 3",
      "a exists and (b exists and c exists)",
      "a exists and b exists and c exists",
      "labels.env = \"prod\"",
      "labels . team . io/owner exists",
      "labels.\"a b\" exists",
      "labels.\"a b\".c.\"\" exists",
      "labels.AND exists",
      "labels.true.or exists",
      "labels = \"x\"",
      "a=1",
      "a-b/c_d = 1",
      "NAME = 1 AND Not x EXISTS",
      "x = -5",
      "x = 1.5",
      "x = 9223372036854775807",
      "x = -9223372036854775808",
      "x = 10s",
      "x = 0s",
      "x = -0s",
      "x = 2562047h",
      "x in [1h, 30m]",
      "x = 1.5 and y in [-2, 0.000001, 123456789.125]",
      "x = \"2024-01-01\"",
      "A = 1 AND (b = 2 OR c = 3)",
      "(a = 1 or b = 2) or c = 3",
      "a = 1 or b = 2 or c = 3",
      "not (a = 1 and b = 2)",
      "not (a = 1 or b = 2)",
      "not not a exists",
      "((a = 1))",
      "x = 007",
      "x = 1.50",
      "x = 2.0",
      "x = -0.0",
      "x = 90m",
      "x = \"tab\\there \\\"quoted\\\" back\\\\slash\\nline\\rcr\"",
      "x = \"raw\ttab and caf\xc3\xa9\x01\"",
      "labels.team.io/owner exists",
      "labels.\"\" exists",
      "x in [1, \"a\", true]",
      "x not in [1]",
      "x not exists",
      "annotations.\"a.b\" != false and attributes.y >= 1ms",
      "n =~ \"^a\\\\d+$\" or n !~ \"\"",
      "x < 1 and y <= 2 and z > 3",
      "x = 1" + std::string(300, '0') + ".5",
      "x = 0." + std::string(300, '0') + "17",
      "x = 1797693134862315" + std::string(293, '0') + ".0",
      "x = \"" + std::string(4000, 'y') + "\"",
      "(((((((( a = 1 ))))))))",
      repeated(7, "not ") + "a = 1",
      repeated(6, "not ") + "(a = 1 or b = 2)",
      joined(64, " or "),
      joined(64, " and "),
      "a = 1 and (b = 1 or (c = 1 and (d = 1 or (e = 1 and (f = 1 or (g = 1 and h = 1))))))",
  };
  return out;
}

void expect_round_trip(const QueryExpr& tree, const std::string& origin) {
  const std::string text = query_text(tree);
  auto again = parse_query(text);
  ASSERT_TRUE(again) << origin << "\nprinted: " << text << "\n" << again.error().to_text();
  EXPECT_EQ(*again, tree) << origin << "\nprinted: " << text;
  EXPECT_EQ(query_text(*again), text) << origin;
}

TEST(QueryRoundTrip, EveryExample) {
  for (const std::string& example : examples()) {
    auto tree = parse_query(example);
    ASSERT_TRUE(tree) << example << "\n" << tree.error().to_text();
    expect_round_trip(*tree, example);
  }
}

// A key segment quoted in the query that spells a keyword or boolean with an upper-case
// letter is written bare, and then reads back in lower case.
TEST(QueryRoundTrip, UpperCaseKeywordKeysReadBackLowerCase) {
  auto tree = parse_query("labels.\"AND\".\"True\" exists");
  ASSERT_TRUE(tree);
  EXPECT_EQ(query_text(*tree), "labels.AND.True exists");
  auto again = parse_query(query_text(*tree));
  ASSERT_TRUE(again);
  EXPECT_EQ(query_text(*again), "labels.and.true exists");
  EXPECT_NE(*again, *tree);
}

// Trees of the shapes the parser builds (groups of two or more, within the limits),
// made from a fixed seed.
class TreeMaker {
 public:
  explicit TreeMaker(std::uint32_t seed) : rng_(seed) {}

  QueryExpr make(int levels_left) {
    const int choice = levels_left <= 1 ? 3 : pick(4);
    if (choice == 3) return predicate();
    if (choice == 2) return QueryExpr::Not::of(make(levels_left - 1));
    std::vector<QueryExpr> children;
    const int count = 2 + pick(2);
    for (int i = 0; i < count; ++i) children.push_back(make(levels_left - 1));
    if (choice == 0) return QueryExpr::And{std::move(children)};
    return QueryExpr::Or{std::move(children)};
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  QueryValue value() {
    switch (pick(5)) {
      case 0: {
        static const char* const kStrings[] = {"", "prod", "a\"b", "\\", "\n\t\r", "caf\xc3\xa9",
                                               "and", "2024-01-01T00:00:00Z"};
        return std::string(kStrings[pick(8)]);
      }
      case 1:
        return static_cast<std::int64_t>(std::uniform_int_distribution<std::int64_t>()(rng_));
      case 2: {
        // Any finite double, from its bits.
        double d = 0;
        do {
          const std::uint64_t bits = std::uniform_int_distribution<std::uint64_t>()(rng_);
          std::memcpy(&d, &bits, sizeof d);
        } while (!std::isfinite(d));
        return d;
      }
      case 3:
        return pick(2) == 0;
      default:
        return QueryDuration{std::uniform_int_distribution<std::int64_t>(
            0, std::numeric_limits<std::int64_t>::max())(rng_)};
    }
  }

  QueryField field() {
    static const char* const kKeys[] = {"env", "team.io/owner", "a b", "", "x..y", "1st",
                                        "and", "true", "_-/", "\"q\""};
    static const char* const kNames[] = {"name", "Name", "labels", "created_at", "a-b/c_d"};
    switch (pick(4)) {
      case 0:
        return QueryField::labels(kKeys[pick(10)]);
      case 1:
        return QueryField::annotations(kKeys[pick(10)]);
      case 2:
        return QueryField::attributes(kKeys[pick(10)]);
      default:
        return QueryField::plain(kNames[pick(5)]);
    }
  }

  QueryExpr predicate() {
    QueryComparison c{C::Exists{}};
    switch (pick(12)) {
      case 0: c = {C::Eq{value()}}; break;
      case 1: c = {C::Ne{value()}}; break;
      case 2: c = {C::Gt{value()}}; break;
      case 3: c = {C::Ge{value()}}; break;
      case 4: c = {C::Lt{value()}}; break;
      case 5: c = {C::Le{value()}}; break;
      case 6: c = {C::Matches{"^x.*\\d"}}; break;
      case 7: c = {C::NotMatches{""}}; break;
      case 8: c = {C::In{{value(), value()}}}; break;
      case 9: c = {C::NotIn{{value()}}}; break;
      case 10: c = {C::Exists{}}; break;
      default: c = {C::NotExists{}}; break;
    }
    return QueryPredicate{field(), std::move(c)};
  }

  std::mt19937 rng_;
};

TEST(QueryRoundTrip, GeneratedTrees) {
  TreeMaker maker(20240301);
  int checked = 0;
  for (int i = 0; i < 2000; ++i) {
    const QueryExpr tree = maker.make(1 + i % 5);
    if (!validate_query(tree) || query_text(tree).size() > kMaxQueryLength) continue;
    expect_round_trip(tree, "generated tree " + std::to_string(i));
    ++checked;
  }
  EXPECT_GT(checked, 1000);
}

}  // namespace query_round_trip_test
}  // namespace tolm::query
