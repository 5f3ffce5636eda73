// Reader errors: one place for the wording every reader shares.
//
// A ReadError is a message and, when it was raised while reading text, the position
// where reading stopped. Its text form appends " at line L column C" when a position is
// known (line 0 means none).
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "tolm/codec/value.h"

namespace tolm::codec {

struct ReadError {
  std::string message;
  std::size_t line = 0;  // 1-based; 0 when the error carries no position
  std::size_t column = 0;

  bool has_position() const { return line != 0; }
  std::string to_string() const;
  friend bool operator==(const ReadError&, const ReadError&) = default;
};

template <class T>
using ReadResult = std::expected<T, ReadError>;

// The description of a value met where something else was expected:
// "null", "boolean `true`", "integer `7`", "floating point `1.5`", "string \"x\"",
// "sequence", "map".
std::string describe_found(const Value& value);
std::string describe_string(std::string_view text);  // string "..." with escapes
std::string describe_float(double value);            // floating point `...`

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string name_list(std::span<const std::string_view> names);

// The standard failures.
ReadError invalid_type(std::string_view found, std::string_view expected);
ReadError invalid_value(std::string_view found, std::string_view expected);
ReadError invalid_length(std::size_t n, std::string_view expected);
ReadError missing_field(std::string_view name);
ReadError duplicate_field(std::string_view name);
ReadError unknown_field(std::string_view key, std::span<const std::string_view> names);
ReadError unknown_variant(std::string_view name, std::span<const std::string_view> names);
ReadError custom_error(std::string message);

// Texts of the JSON syntax errors.
namespace syntax {
inline constexpr std::string_view kEofWhileParsingList = "EOF while parsing a list";
inline constexpr std::string_view kEofWhileParsingObject = "EOF while parsing an object";
inline constexpr std::string_view kEofWhileParsingString = "EOF while parsing a string";
inline constexpr std::string_view kEofWhileParsingValue = "EOF while parsing a value";
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr std::string_view kExpectedIdent = "expected ident";
inline constexpr std::string_view kExpectedValue = "expected value";
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";
inline constexpr std::string_view kInvalidUnicodeCodePoint = "invalid unicode code point";
inline constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view kKeyMustBeAString = "key must be a string";
inline constexpr std::string_view kLoneLeadingSurrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";
inline constexpr std::string_view kRecursionLimitExceeded = "recursion limit exceeded";
}  // namespace syntax

// The nesting bound of every reader: at most this many open containers... minus one,
// so that 127 nested arrays read and the 128th fails.
inline constexpr int kRecursionLimit = 128;

}  // namespace tolm::codec
