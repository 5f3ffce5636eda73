// parse_query: the filter language of card listings, from text to a QueryExpr.
//
// A query is a boolean expression over card metadata fields:
//
//   labels.env = "prod" and not name =~ "^tmp-"
//   (kind = "model" or kind = "data") and created_at > "2024-01-01T00:00:00Z"
//   annotations."team owner" exists and version in ["1.0.0", "1.1.0"]
//
// Precedence from tightest: not, and, or. A run of one operator at one level makes one
// n-ary node; a parenthesised group stays a child of its own. Only "labels",
// "annotations" and "attributes" (case-sensitive) take a dotted key; a key segment is an
// identifier, a quoted string, a keyword (lower-cased) or a boolean word.
//
// Every failure is one TolmError; the first error ends the parse:
//   TOLM_QUERY_400_INVALID_SYNTAX  lexical and grammatical errors; details
//                                  {offset, expected, found}, the offset in bytes
//   TOLM_QUERY_400_TOO_COMPLEX     over a limit below; details {cap, actual, limit}
//   TOLM_QUERY_400_INVALID_FIELD   an and/or group without children; details
//                                  {reason: "empty_group"}
//
// Pure and reentrant; safe from any thread. Linear in the text; recursion is bounded by
// the depth limit (chains of `not` are read in a loop).
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "tolm/error/tolm_error.h"
#include "tolm/query/expr.h"

namespace tolm::query {

// Inclusive maxima.
inline constexpr std::uint64_t kMaxQueryLength = 4096;     // bytes of query text
inline constexpr std::uint64_t kMaxQueryPredicates = 64;   // predicate_count of the tree
inline constexpr std::uint64_t kMaxQueryDepth = 8;         // depth of the tree

// The tree of `text`, or the first error. Steps, stopping at the first failure: the
// length limit (nothing else is looked at), tokenizing the whole text, the grammar,
// trailing input, then validate_query.
std::expected<QueryExpr, error::TolmError> parse_query(std::string_view text);

// The checks every parsed tree passes, in this order: no empty and/or group
// (INVALID_FIELD), at most kMaxQueryPredicates predicates, depth at most kMaxQueryDepth
// (TOO_COMPLEX with cap "predicate_count" or "depth").
std::expected<void, error::TolmError> validate_query(const QueryExpr& expr);

}  // namespace tolm::query
