// Version checks applied to every card version text.
//
// Each check validates a text and hands it back unchanged; nothing is normalised.
//
//   parse_semver_version("1.2.3-rc.1")   -> "1.2.3-rc.1"
//   parse_semver_version("")             -> SemverError "empty version string"
//   parse_semver_version("1.2")          -> SemverError "invalid semantic version:
//                                           unexpected end of input while parsing minor
//                                           version number"
//   parse_register_path_version("1.0")   -> RegisterPathVersion{Partial, "1.0"}
//   parse_register_path_version("^1")    -> SemverError "version range is not
//                                           bound-representable: register-path version
//                                           must be a triple pin or bare partial"
//
// Pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "tolm/semver/grammar.h"

namespace tolm::semver {

// The failure of a version check.
struct SemverError {
  enum class Kind : std::uint8_t {
    Invalid,           // "invalid semantic version: {source}"
    InvalidRange,      // "invalid semantic version range: {source}"
    EmptyVersion,      // "empty version string"
    NotRepresentable,  // "version range is not bound-representable: {reason}"
  };

  Kind kind;
  ParseError source{};        // Invalid and InvalidRange only
  std::string_view reason{};  // NotRepresentable only; static text

  static SemverError invalid(ParseError e) { return {Kind::Invalid, e, {}}; }
  static SemverError invalid_range(ParseError e) { return {Kind::InvalidRange, e, {}}; }
  static SemverError empty_version() { return {Kind::EmptyVersion, {}, {}}; }
  static SemverError not_representable(std::string_view reason) {
    return {Kind::NotRepresentable, {}, reason};
  }

  friend bool operator==(const SemverError&, const SemverError&) = default;
};

// The reason NotRepresentable carries for a register-path version of neither form.
inline constexpr std::string_view kRegisterPathReason =
    "register-path version must be a triple pin or bare partial";

// The display text, as in the comments of SemverError::Kind.
std::string semver_error_fmt(const SemverError& error);

// The debug form: the variant name, then for a variant with a field that field's name
// and value in braces: `EmptyVersion`, `Invalid { source: "..." }`,
// `NotRepresentable { reason: "..." }`.
std::string semver_error_debug(const SemverError& error);

// A full semantic version: an owned copy of `text`, else EmptyVersion (for the empty
// text; the grammar is not consulted) or Invalid.
std::expected<std::string, SemverError> parse_semver_version(std::string_view text);

// The same check on a text the caller hands over; it comes back unchanged.
std::expected<std::string, SemverError> parse_version_string(std::string text);

// A version requirement: an owned copy, else EmptyVersion or InvalidRange.
std::expected<std::string, SemverError> parse_version_requirement(std::string_view text);

// The version a registration names: a triple pin or a bare partial scope (N or N.M of
// ASCII digits). Both keep the text unchanged.
struct RegisterPathVersion {
  enum class Form : std::uint8_t { Pin, Partial };

  Form form;
  std::string text;

  friend bool operator==(const RegisterPathVersion&, const RegisterPathVersion&) = default;
};

// What readers of a RegisterPathVersion say they expect.
inline constexpr std::string_view kRegisterPathExpectation =
    "a semver triple pin (e.g. \"1.4.2\") or bare partial scope (e.g. \"1\", \"1.0\")";

// Pin when parse_semver_version accepts the text; Partial for one or two non-empty runs
// of digits that also pass the requirement grammar (else that InvalidRange); every other
// text, the empty one included, NotRepresentable with kRegisterPathReason.
std::expected<RegisterPathVersion, SemverError> parse_register_path_version(std::string_view text);

}  // namespace tolm::semver
