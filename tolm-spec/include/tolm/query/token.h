// The tokenizer of the card listing query language: the first stage of parse_query.
//
// tokenize_query cuts the whole text into tokens, each with the byte offset of its first
// byte, and reads string, number, duration and boolean literals on the way. It runs over
// the entire text before the grammar sees a token, so a lexical error anywhere is the
// error reported. The first error ends tokenizing; it is a TolmError of kind
// QueryInvalidSyntax ("TOLM_QUERY_400_INVALID_SYNTAX") whose details object holds
// `offset` (unsigned), `expected` and `found`:
//
//   tokenize_query("x = 1 ;")   // error "unexpected byte at offset 6", found ";"
//   tokenize_query("a=1")       // Ident "a" @0, Eq @1, Int 1 @2
//
// Blanks are space, tab, line feed, form feed and carriage return (not vertical tab).
// Words (an ASCII letter or "_", then letters, digits, "_", "-", "/") are keywords
// (and, or, not, in, exists), booleans (true, false) in any letter case, else
// identifiers kept as written. Numbers are digits with an optional leading "-" and an
// optional "." fraction; a run of letters directly after an integer makes a duration
// (units ns us ms s m h, case-sensitive). An unquoted date such as 2024-01-01 is refused
// with "timestamps must be quoted". A float literal too large for a double is refused
// with "float out of range" rather than read as infinity, which has no query text.
//
// Pure; safe from any thread. Work is linear in the text; tokens are at most its length.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tolm/error/tolm_error.h"

namespace tolm::query {

enum class QueryTokenKind : std::uint8_t {
  LParen,    // (
  RParen,    // )
  LBracket,  // [
  RBracket,  // ]
  Comma,     // ,
  Dot,       // .
  Eq,        // =
  NotEq,     // !=
  Gt,        // >
  Ge,        // >=
  Lt,        // <
  Le,        // <=
  Match,     // =~
  NotMatch,  // !~
  And,
  Or,
  Not,
  In,
  Exists,
  Ident,     // payload: the word as written
  String,    // payload: the content with escapes resolved
  Int,       // payload: std::int64_t
  Float,     // payload: double (always finite)
  Duration,  // payload: std::int64_t nanoseconds, never negative
  Bool,      // payload: bool
};

struct QueryToken {
  QueryTokenKind kind = QueryTokenKind::Dot;
  // Empty for punctuation and keywords; see the kinds above for the others.
  std::variant<std::monostate, std::string, std::int64_t, double, bool> payload;
  std::uint64_t offset = 0;  // byte offset of the token's first byte

  friend bool operator==(const QueryToken&, const QueryToken&) = default;
};

// The token list, or the first lexical error.
std::expected<std::vector<QueryToken>, error::TolmError> tokenize_query(std::string_view text);

// What error details show as `found` for a token: the punctuation itself; keywords in
// lower case; an identifier's word; a string's content as a quoted, escaped string; an
// integer in decimal; a float as its shortest plain decimal with no ".0" added ("2",
// "1.5"); a duration as its nanosecond count followed by "ns"; "true" or "false".
std::string query_token_text(const QueryToken& token);

}  // namespace tolm::query
