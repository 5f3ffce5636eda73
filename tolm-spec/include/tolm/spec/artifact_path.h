// Artifact relative paths and upload identifiers.
//
// A card's artifacts are files named by a relative path inside the card's bundle. The
// path is checked, never rewritten:
//
//   check_artifact_relative_path("weights/part-001.safetensors")  -> the same text
//   check_artifact_relative_path("a/../b")   -> ArtifactPathError ParentTraversal
//   check_artifact_relative_path("a b")      -> InvalidCharacter ' '
//
// An upload identifier is "tlu_" followed by a UUIDv7 in any RFC 9562 text form:
//
//   parse_upload_id("tlu_0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b")  -> the same text
//
// Pure functions.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tolm::spec {

struct ArtifactPathError {
  enum class Kind : std::uint8_t {
    EmptyPath,          // "artifact path must not be empty"
    NotRelative,        // "artifact path must be relative"
    Backslash,          // "artifact path must use forward slashes"
    EmptySegment,       // "artifact path must not contain empty segments"
    ParentTraversal,    // "artifact path must not contain parent traversal"
    CurrentDirSegment,  // "artifact path must not contain current-dir segments"
    InvalidCharacter,   // "artifact path segment contains invalid character: {character}"
  };

  Kind kind;
  char32_t character = 0;  // InvalidCharacter only: the refused character

  // The display text; the character of InvalidCharacter in character-literal form
  // (' ', ':', '\'', '\t', '\u{301}').
  std::string to_string() const;

  friend bool operator==(const ArtifactPathError&, const ArtifactPathError&) = default;
};

// Steps, first failure wins: empty; leading "/"; any backslash; then each "/"-separated
// segment from the left: empty, "..", ".", or a character other than ASCII letters,
// digits, "-", "_" and "." (decoded from UTF-8; a byte that is not valid UTF-8 is shown
// as U+FFFD). Segments that merely contain dots ("...", ".hidden", "rc.1") pass.
std::expected<std::string, ArtifactPathError> check_artifact_relative_path(std::string_view path);

enum class UploadIdError : std::uint8_t {
  MissingPrefix,  // "upload id must start with tlu_"
  InvalidBody,    // "upload id body must be a valid UUIDv7"
};

std::string_view message(UploadIdError error);

// "tlu_" (exactly, lower case) and a UUIDv7 body; returns the whole text.
std::expected<std::string, UploadIdError> parse_upload_id(std::string_view text);

}  // namespace tolm::spec
