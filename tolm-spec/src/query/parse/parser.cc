#include <string>
#include <utility>
#include <vector>

#include "query/parse/errors.h"
#include "tolm/codec/try.h"
#include "tolm/query/parse.h"
#include "tolm/query/token.h"

namespace tolm::query {
namespace {

using error::TolmError;
using Kind = QueryTokenKind;

template <typename T>
using Result = std::expected<T, TolmError>;

// Recursive descent over the token list with one token of lookahead. The depth argument
// counts nesting levels of parentheses and `not`.
class Parser {
 public:
  Parser(std::vector<QueryToken> tokens, std::size_t text_length)
      : tokens_(std::move(tokens)), text_length_(text_length) {}

  Result<QueryExpr> run() {
    auto expr = or_expr(0);
    if (!expr) return expr;
    if (const QueryToken* t = peek()) {
      return std::unexpected(detail::syntax_error("unexpected trailing input", t->offset, "EOF",
                                                  query_token_text(*t)));
    }
    return expr;
  }

 private:
  const QueryToken* peek() const { return pos_ < tokens_.size() ? &tokens_[pos_] : nullptr; }
  bool next_is(Kind kind) const { return pos_ < tokens_.size() && tokens_[pos_].kind == kind; }
  QueryToken& take() { return tokens_[pos_++]; }

  // "expected {name}" at `token`, or "expected {name} at end of input" when there is none.
  TolmError expected(std::string_view name, const QueryToken* token) const {
    if (token == nullptr) {
      return detail::syntax_error(fmt::format("expected {} at end of input", name), text_length_,
                                  name, "<eof>");
    }
    return detail::syntax_error(fmt::format("expected {}", name), token->offset, name,
                                query_token_text(*token));
  }

  Result<QueryExpr> or_expr(std::uint64_t depth) {
    if (depth > kMaxQueryDepth) {
      return std::unexpected(detail::too_complex("depth", depth, kMaxQueryDepth));
    }
    return group<QueryExpr::Or>(Kind::Or, depth, &Parser::and_expr);
  }

  Result<QueryExpr> and_expr(std::uint64_t depth) {
    return group<QueryExpr::And>(Kind::And, depth, &Parser::unary);
  }

  // Operands joined by `joiner`: one operand is returned unchanged, more become one
  // group node in source order.
  template <typename Group>
  Result<QueryExpr> group(Kind joiner, std::uint64_t depth,
                          Result<QueryExpr> (Parser::*operand)(std::uint64_t)) {
    auto first = (this->*operand)(depth);
    if (!first || !next_is(joiner)) return first;
    Group node;
    node.children.push_back(std::move(*first));
    while (next_is(joiner)) {
      take();
      auto next = (this->*operand)(depth);
      if (!next) return next;
      node.children.push_back(std::move(*next));
    }
    return QueryExpr(std::move(node));
  }

  Result<QueryExpr> unary(std::uint64_t depth) {
    // Each `not` adds a level; the chain is counted here rather than recursed into.
    std::uint64_t negations = 0;
    while (next_is(Kind::Not)) {
      take();
      ++negations;
    }
    auto operand = operand_at(depth + negations);
    if (!operand) return operand;
    for (std::uint64_t i = 0; i < negations; ++i) {
      operand = QueryExpr(QueryExpr::Not::of(std::move(*operand)));
    }
    return operand;
  }

  // A parenthesised or-expression one level below `depth`, or a predicate.
  Result<QueryExpr> operand_at(std::uint64_t depth) {
    if (!next_is(Kind::LParen)) {
      TOLM_ASSIGN_OR_RETURN(auto predicate, parse_predicate());
      return QueryExpr(std::move(predicate));
    }
    take();
    auto inner = or_expr(depth + 1);
    if (!inner) return inner;
    if (!next_is(Kind::RParen)) return std::unexpected(expected(")", peek()));
    take();
    return inner;
  }

  Result<QueryPredicate> parse_predicate() {
    const QueryToken* t = peek();
    if (t == nullptr || t->kind != Kind::Ident) return std::unexpected(expected("field", t));
    std::string name = std::get<std::string>(take().payload);

    TOLM_ASSIGN_OR_RETURN(auto field, parse_field(std::move(name)));
    TOLM_ASSIGN_OR_RETURN(auto comparison, parse_comparison());
    return QueryPredicate{std::move(field), std::move(comparison)};
  }

  Result<QueryField> parse_field(std::string name) {
    QueryField::Kind kind = QueryField::Kind::Plain;
    if (name == "labels") {
      kind = QueryField::Kind::Labels;
    } else if (name == "annotations") {
      kind = QueryField::Kind::Annotations;
    } else if (name == "attributes") {
      kind = QueryField::Kind::Attributes;
    }
    if (!next_is(Kind::Dot)) return QueryField::plain(std::move(name));
    if (kind == QueryField::Kind::Plain) {
      return std::unexpected(detail::syntax_error(
          "unexpected '.'; only labels/annotations/attributes take a dotted key", peek()->offset,
          "operator", "."));
    }
    std::string key;
    bool first = true;
    while (next_is(Kind::Dot)) {
      take();
      TOLM_ASSIGN_OR_RETURN(auto segment, key_segment());
      if (!first) key.push_back('.');
      first = false;
      key.append(segment);
    }
    return QueryField{kind, std::move(key)};
  }

  Result<std::string> key_segment() {
    const QueryToken* t = peek();
    if (t == nullptr) return std::unexpected(expected("key segment", nullptr));
    switch (t->kind) {
      case Kind::Ident:
      case Kind::String:
        return std::get<std::string>(take().payload);
      case Kind::And:
      case Kind::Or:
      case Kind::Not:
      case Kind::In:
      case Kind::Exists:
      case Kind::Bool:
        return query_token_text(take());
      default:
        return std::unexpected(detail::syntax_error("expected key segment after '.'", t->offset,
                                                    "key segment", query_token_text(*t)));
    }
  }

  Result<QueryComparison> parse_comparison() {
    using C = QueryComparison;
    const QueryToken* t = peek();
    if (t == nullptr) return std::unexpected(expected("operator", nullptr));
    const Kind kind = t->kind;
    switch (kind) {
      case Kind::Eq:
      case Kind::NotEq:
      case Kind::Gt:
      case Kind::Ge:
      case Kind::Lt:
      case Kind::Le: {
        take();
        TOLM_ASSIGN_OR_RETURN(auto v, value());
        switch (kind) {
          case Kind::Eq:
            return C{C::Eq{std::move(v)}};
          case Kind::NotEq:
            return C{C::Ne{std::move(v)}};
          case Kind::Gt:
            return C{C::Gt{std::move(v)}};
          case Kind::Ge:
            return C{C::Ge{std::move(v)}};
          case Kind::Lt:
            return C{C::Lt{std::move(v)}};
          default:
            return C{C::Le{std::move(v)}};
        }
      }
      case Kind::Match:
      case Kind::NotMatch: {
        take();
        TOLM_ASSIGN_OR_RETURN(auto p, pattern());
        if (kind == Kind::Match) return C{C::Matches{std::move(p)}};
        return C{C::NotMatches{std::move(p)}};
      }
      case Kind::In: {
        take();
        TOLM_ASSIGN_OR_RETURN(auto values, list());
        return C{C::In{std::move(values)}};
      }
      case Kind::Exists:
        take();
        return C{C::Exists{}};
      case Kind::Not: {
        take();
        const QueryToken* after = peek();
        if (after != nullptr && after->kind == Kind::In) {
          take();
          TOLM_ASSIGN_OR_RETURN(auto values, list());
          return C{C::NotIn{std::move(values)}};
        }
        if (after != nullptr && after->kind == Kind::Exists) {
          take();
          return C{C::NotExists{}};
        }
        return std::unexpected(expected("in or exists", after));
      }
      default:
        return std::unexpected(expected("operator", t));
    }
  }

  Result<QueryValue> value() {
    const QueryToken* t = peek();
    if (t == nullptr) return std::unexpected(expected("value", nullptr));
    switch (t->kind) {
      case Kind::String:
        return QueryValue{std::get<std::string>(take().payload)};
      case Kind::Int:
        return QueryValue{std::get<std::int64_t>(take().payload)};
      case Kind::Float:
        return QueryValue{std::get<double>(take().payload)};
      case Kind::Duration:
        return QueryValue{QueryDuration{std::get<std::int64_t>(take().payload)}};
      case Kind::Bool:
        return QueryValue{std::get<bool>(take().payload)};
      default:
        return std::unexpected(expected("value", t));
    }
  }

  Result<std::string> pattern() {
    const QueryToken* t = peek();
    if (t == nullptr || t->kind != Kind::String) return std::unexpected(expected("string", t));
    return std::get<std::string>(take().payload);
  }

  Result<std::vector<QueryValue>> list() {
    if (!next_is(Kind::LBracket)) return std::unexpected(expected("[", peek()));
    take();
    std::vector<QueryValue> values;
    while (true) {
      TOLM_ASSIGN_OR_RETURN(auto v, value());
      values.push_back(std::move(v));
      if (!next_is(Kind::Comma)) break;
      take();
    }
    if (!next_is(Kind::RBracket)) return std::unexpected(expected("]", peek()));
    take();
    return values;
  }

  std::vector<QueryToken> tokens_;
  std::size_t pos_ = 0;
  std::size_t text_length_;
};

}  // namespace

std::expected<void, TolmError> validate_query(const QueryExpr& expr) {
  if (has_empty_group(expr)) return std::unexpected(detail::empty_group_error());
  if (const std::uint64_t count = predicate_count(expr); count > kMaxQueryPredicates) {
    return std::unexpected(detail::too_complex("predicate_count", count, kMaxQueryPredicates));
  }
  if (const std::uint64_t d = depth(expr); d > kMaxQueryDepth) {
    return std::unexpected(detail::too_complex("depth", d, kMaxQueryDepth));
  }
  return {};
}

std::expected<QueryExpr, TolmError> parse_query(std::string_view text) {
  if (text.size() > kMaxQueryLength) {
    return std::unexpected(detail::too_complex("input_length", text.size(), kMaxQueryLength));
  }
  TOLM_ASSIGN_OR_RETURN(auto tokens, tokenize_query(text));
  auto expr = Parser(std::move(tokens), text.size()).run();
  if (!expr) return expr;
  TOLM_TRY(validate_query(*expr));
  return expr;
}

}  // namespace tolm::query
