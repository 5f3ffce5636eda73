// QueryExpr: the syntax tree of the card listing query language, its measures and its
// canonical text.
//
// parse_query (tolm/query/parse.h) builds trees; the registry client prints them with
// query_text and sends the text as the listing's filter, so the server only ever sees
// canonical queries: keywords in lower case, single blanks, the fewest parentheses that
// keep the tree's shape, numbers and strings in one notation.
//
//   auto tree = parse_query("A = 1 AND (b = 2 OR c = 3)");
//   query_text(*tree);        // "A = 1 and (b = 2 or c = 3)"
//   predicate_count(*tree);   // 3
//   depth(*tree);             // 3
//
// For every tree that parse_query builds, parsing its text gives an equal tree, with one
// exception: a key segment taken from a quoted string that spells a keyword or boolean
// with an upper-case letter ("AND", "True") is written bare and reads back in lower case.
//
// Trees are plain values: copies are deep, children are owned by their parent, there is
// no sharing. Reading one tree from several threads at once is safe. The measures walk
// with a heap stack and chains of `not` are printed and dropped in a loop; copying and
// comparing recurse once per level (a parsed tree has at most 8).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "tolm/query/value.h"

namespace tolm::query {

// The field a predicate looks at: a key of the labels, annotations or attributes map,
// or a plain metadata field.
struct QueryField {
  enum class Kind : std::uint8_t { Labels, Annotations, Attributes, Plain };

  Kind kind = Kind::Plain;
  // The key for Labels, Annotations and Attributes (any string, the empty one included);
  // the field name for Plain.
  std::string text;

  static QueryField labels(std::string key) { return {Kind::Labels, std::move(key)}; }
  static QueryField annotations(std::string key) { return {Kind::Annotations, std::move(key)}; }
  static QueryField attributes(std::string key) { return {Kind::Attributes, std::move(key)}; }
  static QueryField plain(std::string name) { return {Kind::Plain, std::move(name)}; }

  friend bool operator==(const QueryField&, const QueryField&) = default;
};

// The comparison of a predicate, one of (in this order):
//   Eq Ne Gt Ge Lt Le    = != > >= < <=   against one value
//   Matches NotMatches   =~ !~            against a pattern (not validated here)
//   In NotIn             in, not in       against a non-empty list of values
//   Exists NotExists     exists, not exists
struct QueryComparison {
  struct Eq {
    QueryValue value;
    friend bool operator==(const Eq&, const Eq&) = default;
  };
  struct Ne {
    QueryValue value;
    friend bool operator==(const Ne&, const Ne&) = default;
  };
  struct Gt {
    QueryValue value;
    friend bool operator==(const Gt&, const Gt&) = default;
  };
  struct Ge {
    QueryValue value;
    friend bool operator==(const Ge&, const Ge&) = default;
  };
  struct Lt {
    QueryValue value;
    friend bool operator==(const Lt&, const Lt&) = default;
  };
  struct Le {
    QueryValue value;
    friend bool operator==(const Le&, const Le&) = default;
  };
  struct Matches {
    std::string pattern;
    friend bool operator==(const Matches&, const Matches&) = default;
  };
  struct NotMatches {
    std::string pattern;
    friend bool operator==(const NotMatches&, const NotMatches&) = default;
  };
  struct In {
    std::vector<QueryValue> values;
    friend bool operator==(const In&, const In&) = default;
  };
  struct NotIn {
    std::vector<QueryValue> values;
    friend bool operator==(const NotIn&, const NotIn&) = default;
  };
  struct Exists {
    friend bool operator==(const Exists&, const Exists&) = default;
  };
  struct NotExists {
    friend bool operator==(const NotExists&, const NotExists&) = default;
  };

  using Variant =
      std::variant<Eq, Ne, Gt, Ge, Lt, Le, Matches, NotMatches, In, NotIn, Exists, NotExists>;
  Variant op;

  friend bool operator==(const QueryComparison&, const QueryComparison&) = default;
};

// A single comparison of one field.
struct QueryPredicate {
  QueryField field;
  QueryComparison comparison;
  friend bool operator==(const QueryPredicate&, const QueryPredicate&) = default;
};

class QueryExpr {
 public:
  // All children hold. The parser builds groups of two or more children only.
  struct And {
    std::vector<QueryExpr> children;
    friend bool operator==(const And&, const And&) = default;
  };
  // At least one child holds.
  struct Or {
    std::vector<QueryExpr> children;
    friend bool operator==(const Or&, const Or&) = default;
  };
  // The child does not hold. A moved-from Not may only be assigned to or destroyed.
  class Not {
   public:
    // Wraps `child` (which may itself be a Not: Not::of(QueryExpr(n)) negates n, where a
    // constructor taking a Not would copy it).
    static Not of(QueryExpr child) { return Not(std::move(child)); }

    Not(const Not& other);
    Not& operator=(const Not& other);
    Not(Not&&) noexcept = default;
    Not& operator=(Not&&) noexcept = default;
    ~Not();

    const QueryExpr& child() const { return *child_; }
    QueryExpr& child() { return *child_; }

    friend bool operator==(const Not& a, const Not& b);

   private:
    explicit Not(QueryExpr child);

    std::unique_ptr<QueryExpr> child_;
  };
  using Predicate = QueryPredicate;

  using Variant = std::variant<And, Or, Not, Predicate>;

  QueryExpr(And group) : node(std::move(group)) {}
  QueryExpr(Or group) : node(std::move(group)) {}
  QueryExpr(Not negation) : node(std::move(negation)) {}
  QueryExpr(Predicate predicate) : node(std::move(predicate)) {}

  Variant node;

  friend bool operator==(const QueryExpr&, const QueryExpr&) = default;
};

// 1 for a predicate; the child's count for Not; the sum over the children for And and Or
// (0 for a group without children).
std::uint64_t predicate_count(const QueryExpr& expr);

// 1 for a predicate; 1 + the child's depth for Not; 1 + the largest depth among the
// children for And and Or, or 1 when there are none. "a" has depth 1, "not a" 2,
// "a and b" 2, "(a or b) and c" 3.
std::uint64_t depth(const QueryExpr& expr);

// True when some And or Or anywhere in the tree has no children.
bool has_empty_group(const QueryExpr& expr);

// The canonical text. The top level is never parenthesised; a predicate is the field
// text, a blank and the comparison text; "not " precedes its child; And joins with
// " and ", Or with " or ". Parentheses go around an And or Or child of Not and of And,
// and around an Or child of Or; nowhere else. Field text: the plain name as stored, or
// "labels.", "annotations." or "attributes." and the key path text (tolm/query/value.h).
// Writing into a string cannot fail.
void append_query_text(std::string& out, const QueryExpr& expr);
std::string query_text(const QueryExpr& expr);

}  // namespace tolm::query

// Formats as the canonical text: fmt::format("{}", e) == query_text(e).
template <>
struct fmt::formatter<tolm::query::QueryExpr> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  auto format(const tolm::query::QueryExpr& e, fmt::format_context& ctx) const {
    std::string text = tolm::query::query_text(e);
    return std::copy(text.begin(), text.end(), ctx.out());
  }
};
