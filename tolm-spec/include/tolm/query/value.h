// Literal values of the card and telemetry query language and their query text.
//
// A QueryValue is what stands on the right of a comparison: a string, an integer, a
// float, a boolean, a duration or a timestamp. Its text form is the canonical notation
// in which the value is written back into a query, and it reads back to the same value
// (a timestamp reads back as a string, since queries write timestamps quoted):
//
//   query_value_text(QueryValue{std::string("a\"b")})   // "\"a\\\"b\""
//   query_value_text(QueryValue{std::int64_t{-3}})      // "-3"
//   query_value_text(QueryValue{2.0})                   // "2.0"
//   query_value_text(QueryValue{QueryDuration{250}})    // "250ns"
//   query_key_path_text("team.io/owner")                // "team.io/owner"
//   query_key_path_text("a b")                          // "\"a b\""
//
// All functions are pure and safe from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "tolm/codec/timestamp.h"

namespace tolm::query {

// A span of time as a signed count of nanoseconds. Durations written in queries are
// never negative.
struct QueryDuration {
  std::int64_t nanos = 0;
  friend bool operator==(const QueryDuration&, const QueryDuration&) = default;
};

// An instant in UTC with nanosecond precision.
using QueryTimestamp = codec::UtcDateTime;

// One literal, the alternatives in this order: String, Int, Float, Bool, Duration,
// Timestamp. The parser never makes a Timestamp (queries write timestamps as strings).
using QueryValue =
    std::variant<std::string, std::int64_t, double, bool, QueryDuration, QueryTimestamp>;

// The string with every backslash, double quote, line feed, tab and carriage return
// written as the escape the tokenizer reads (\\ \" \n \t \r); every other byte, control
// and non-ASCII ones included, is copied unchanged.
std::string escape_query_string(std::string_view text);

// A double quote, the escaped text, a double quote.
void append_quoted_query_string(std::string& out, std::string_view text);

// Value text:
//   String     the quoted string
//   Int        decimal, "-" when negative
//   Float      the shortest decimal that reads back to the same double, never in exponent
//              notation, with ".0" appended when it has no "." (1.0 is "1.0", 1e20 is
//              "100000000000000000000.0"); a non-finite float, which no parsed query
//              holds, is written "inf", "-inf" or "nan" and does not read back
//   Bool       "true" or "false"
//   Duration   the nanosecond count in decimal followed by "ns"
//   Timestamp  quoted RFC 3339 in UTC: date "T" time to the second, a fraction of 3, 6 or
//              9 digits only when the nanoseconds are not zero, then "+00:00"; second 60
//              in a leap second, a sign before years outside 0..9999
void append_query_value(std::string& out, const QueryValue& value);
std::string query_value_text(const QueryValue& value);

// "[", the value texts joined by ", ", "]"; "[]" for no values.
void append_query_list(std::string& out, std::span<const QueryValue> values);
std::string query_list_text(std::span<const QueryValue> values);

// True when the dotted key of a label, annotation or attribute selector may be written
// bare: every "."-separated segment is non-empty, starts with an ASCII letter or "_" and
// goes on with ASCII letters, digits, "_", "-" or "/". The empty key is not bare.
bool is_bare_key_path(std::string_view key);

// The key unchanged when it is bare, else the whole key as a quoted string.
void append_query_key_path(std::string& out, std::string_view key);
std::string query_key_path_text(std::string_view key);

}  // namespace tolm::query
