// The Semantic Versioning 2.0.0 grammar and the version-requirement grammar.
//
// A version is MAJOR.MINOR.PATCH, each a decimal number without leading zeros that fits
// an unsigned 64-bit integer, optionally followed by "-" and a pre-release (dot-separated
// identifiers of [0-9A-Za-z-], numeric ones without leading zeros) and by "+" and build
// metadata (dot-separated identifiers of [0-9A-Za-z-]). Nothing else: no "v" prefix, no
// blanks, no missing part.
//
//   parse_version("1.2.3-alpha.1+sha.5114f85")  -> Version{1, 2, 3, "alpha.1", "sha.5114f85"}
//   parse_version("1.2")  -> error "unexpected end of input while parsing minor version number"
//
// A requirement is one or more comparators separated by "," (blanks allowed around the
// comma and after an operator). A comparator is an optional operator (=, >, >=, <, <=,
// ~, ^) and a partial version: MAJOR[.MINOR[.PATCH[-PRE][+BUILD]]], where MINOR and PATCH
// may be a wildcard (*, x or X) and a wildcard may only be followed by wildcards. The
// major may be a wildcard only without an operator ("*" alone is a requirement).
//
//   check_requirement("1")        -> ok      check_requirement(">=1.2, <2")  -> ok
//   check_requirement("01")       -> error "invalid leading zero in major version number"
//
// Errors name the position where parsing stopped ("major version number", ...). Pure
// functions; safe from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tolm::semver {

// Where in a version the parser was when it stopped.
enum class Position : std::uint8_t { Major, Minor, Patch, PreRelease, BuildMetadata };

// "major version number", "minor version number", "patch version number",
// "pre-release identifier", "build metadata".
std::string_view position_name(Position position);

// One parse failure. `character` is set for the kinds whose message shows a character.
struct ParseError {
  enum class Kind : std::uint8_t {
    UnexpectedEnd,        // "unexpected end of input while parsing {position}"
    LeadingZero,          // "invalid leading zero in {position}"
    Overflow,             // "value of {position} exceeds u64::MAX"
    EmptySegment,         // "empty identifier segment in {position}"
    UnexpectedCharIn,     // "unexpected character in {position}"
    UnexpectedCharWhile,  // "unexpected character {character} while parsing {position}"
    UnexpectedCharAfter,  // "unexpected character {character} after {position}"
    ExpectedComma,        // "expected comma after {position}, found {character}"
  };

  Kind kind;
  Position position;
  char32_t character = 0;

  // The message above, the character as a character literal ('x', '\0', '\u{85}').
  std::string message() const;

  friend bool operator==(const ParseError&, const ParseError&) = default;
};

// A parsed version. The identifiers keep their text; empty when absent.
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;
  std::string build_metadata;

  friend bool operator==(const Version&, const Version&) = default;
};

std::expected<Version, ParseError> parse_version(std::string_view text);

// Validates a requirement; the grammar is described above.
std::expected<void, ParseError> check_requirement(std::string_view text);

}  // namespace tolm::semver
