#include "tolm/semver/version.h"

#include <utility>

#include "tolm/semver/char_literal.h"

namespace tolm::semver {

std::string semver_error_fmt(const SemverError& error) {
  switch (error.kind) {
    case SemverError::Kind::Invalid:
      return "invalid semantic version: " + error.source.message();
    case SemverError::Kind::InvalidRange:
      return "invalid semantic version range: " + error.source.message();
    case SemverError::Kind::EmptyVersion:
      return "empty version string";
    case SemverError::Kind::NotRepresentable:
      return "version range is not bound-representable: " + std::string(error.reason);
  }
  return "invalid semantic version";
}

std::string semver_error_debug(const SemverError& error) {
  switch (error.kind) {
    case SemverError::Kind::Invalid:
      return "Invalid { source: " + quoted_string(error.source.message()) + " }";
    case SemverError::Kind::InvalidRange:
      return "InvalidRange { source: " + quoted_string(error.source.message()) + " }";
    case SemverError::Kind::EmptyVersion:
      return "EmptyVersion";
    case SemverError::Kind::NotRepresentable:
      return "NotRepresentable { reason: " + quoted_string(error.reason) + " }";
  }
  return "SemverError";
}

namespace {

std::expected<void, SemverError> check_version(std::string_view text) {
  if (text.empty()) return std::unexpected(SemverError::empty_version());
  if (auto v = parse_version(text); !v) return std::unexpected(SemverError::invalid(v.error()));
  return {};
}

// One or two dot-separated, non-empty runs of ASCII digits.
bool is_bare_partial_shape(std::string_view text) {
  int segments = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    const std::string_view segment =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (++segments > 2) return false;
    if (segment.empty() || segment.find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

std::expected<std::string, SemverError> parse_semver_version(std::string_view text) {
  if (auto ok = check_version(text); !ok) return std::unexpected(ok.error());
  return std::string(text);
}

std::expected<std::string, SemverError> parse_version_string(std::string text) {
  if (auto ok = check_version(text); !ok) return std::unexpected(ok.error());
  return text;
}

std::expected<std::string, SemverError> parse_version_requirement(std::string_view text) {
  if (text.empty()) return std::unexpected(SemverError::empty_version());
  if (auto ok = check_requirement(text); !ok) {
    return std::unexpected(SemverError::invalid_range(ok.error()));
  }
  return std::string(text);
}

std::expected<RegisterPathVersion, SemverError> parse_register_path_version(
    std::string_view text) {
  if (check_version(text)) {
    return RegisterPathVersion{RegisterPathVersion::Form::Pin, std::string(text)};
  }
  if (!is_bare_partial_shape(text)) {
    return std::unexpected(SemverError::not_representable(kRegisterPathReason));
  }
  auto requirement = parse_version_requirement(text);
  if (!requirement) return std::unexpected(requirement.error());
  return RegisterPathVersion{RegisterPathVersion::Form::Partial, std::move(*requirement)};
}

}  // namespace tolm::semver
