#include "tolm/spec/artifact_path.h"

#include "tolm/codec/try.h"
#include "tolm/semver/char_literal.h"
#include "tolm/spec/identifier.h"

namespace tolm::spec {

std::string ArtifactPathError::to_string() const {
  switch (kind) {
    case Kind::EmptyPath: return "artifact path must not be empty";
    case Kind::NotRelative: return "artifact path must be relative";
    case Kind::Backslash: return "artifact path must use forward slashes";
    case Kind::EmptySegment: return "artifact path must not contain empty segments";
    case Kind::ParentTraversal: return "artifact path must not contain parent traversal";
    case Kind::CurrentDirSegment: return "artifact path must not contain current-dir segments";
    case Kind::InvalidCharacter:
      return "artifact path segment contains invalid character: " +
             semver::char_literal(character);
  }
  return "artifact path is invalid";
}

namespace {

constexpr bool is_segment_char(char32_t c) {
  return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') ||
         c == U'-' || c == U'_' || c == U'.';
}

std::expected<void, ArtifactPathError> check_segment(std::string_view segment) {
  using Kind = ArtifactPathError::Kind;
  if (segment.empty()) return std::unexpected(ArtifactPathError{Kind::EmptySegment});
  if (segment == "..") return std::unexpected(ArtifactPathError{Kind::ParentTraversal});
  if (segment == ".") return std::unexpected(ArtifactPathError{Kind::CurrentDirSegment});
  for (std::size_t i = 0; i < segment.size();) {
    std::size_t length = 0;
    const char32_t c = semver::decode_utf8_at(segment, i, length);
    if (!is_segment_char(c)) return std::unexpected(ArtifactPathError{Kind::InvalidCharacter, c});
    i += length;
  }
  return {};
}

}  // namespace

std::expected<std::string, ArtifactPathError> check_artifact_relative_path(std::string_view path) {
  using Kind = ArtifactPathError::Kind;
  if (path.empty()) return std::unexpected(ArtifactPathError{Kind::EmptyPath});
  if (path.front() == '/') return std::unexpected(ArtifactPathError{Kind::NotRelative});
  if (path.find('\\') != std::string_view::npos) {
    return std::unexpected(ArtifactPathError{Kind::Backslash});
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string_view segment = path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    TOLM_TRY(check_segment(segment));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return std::string(path);
}

std::string_view message(UploadIdError error) {
  switch (error) {
    case UploadIdError::MissingPrefix: return "upload id must start with tlu_";
    case UploadIdError::InvalidBody: return "upload id body must be a valid UUIDv7";
  }
  return "upload id is invalid";
}

std::expected<std::string, UploadIdError> parse_upload_id(std::string_view text) {
  if (!text.starts_with("tlu_")) return std::unexpected(UploadIdError::MissingPrefix);
  if (!is_uuid_v7(text.substr(4))) return std::unexpected(UploadIdError::InvalidBody);
  return std::string(text);
}

}  // namespace tolm::spec
