#include "tolm/spec/metadata_rules.h"

#include <array>

namespace tolm::spec {

std::string_view message(MetadataRuleError error) {
  switch (error) {
    case MetadataRuleError::InvalidKey:
      return "metadata key must match [prefix/]name with DNS-style prefix and qualified name";
    case MetadataRuleError::InvalidLabelValue:
      return "label value must be empty or a qualified string with at most 63 characters";
    case MetadataRuleError::AnnotationTooLong:
      return "annotation value must be at most 4096 characters";
    case MetadataRuleError::ReservedPrefix:
      return "metadata key uses a reserved Tolm prefix";
    case MetadataRuleError::SecretLooking:
      return "metadata must not contain secret-looking keys or values";
  }
  return "metadata entry is invalid";
}

namespace {

constexpr bool is_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool is_name_char(char c) { return is_alnum(c) || c == '-' || c == '_' || c == '.'; }
constexpr bool is_label_char(char c) { return is_alnum(c) || c == '-'; }

// 1 to 63 bytes, alphanumeric at both ends, `allowed` in between.
template <class Pred>
bool is_bounded_run(std::string_view text, Pred allowed) {
  if (text.empty() || text.size() > 63) return false;
  if (!is_alnum(text.front()) || !is_alnum(text.back())) return false;
  for (char c : text) {
    if (!allowed(c)) return false;
  }
  return true;
}

bool is_qualified_name(std::string_view name) { return is_bounded_run(name, is_name_char); }

bool is_dns_prefix(std::string_view prefix) {
  if (prefix.empty() || prefix.size() > 253) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = prefix.find('.', start);
    const std::string_view label = prefix.substr(
        start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!is_bounded_run(label, is_label_char)) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

constexpr std::array<std::string_view, 8> kSecretWords = {
    "token", "secret", "passwd", "apikey", "password", "credential", "credentials", "privatekey",
};

// Secret-key prefixes of provider credentials: OpenAI API keys, Slack bot tokens and
// GitHub classic personal access tokens.
constexpr std::array<std::string_view, 3> kSecretPrefixes = {"sk-", "xoxb-", "ghp_"};

}  // namespace

bool is_qualified_key(std::string_view key) {
  if (key.empty()) return false;
  const std::size_t slash = key.rfind('/');
  if (slash == std::string_view::npos) return is_qualified_name(key);
  return is_dns_prefix(key.substr(0, slash)) && is_qualified_name(key.substr(slash + 1));
}

bool is_qualified_label_value(std::string_view value) {
  return value.empty() || is_qualified_name(value);
}

bool is_secret_looking(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower.find("bearer ") != std::string::npos) return true;
  if (lower.find("-----begin ") != std::string::npos) return true;
  for (std::string_view prefix : kSecretPrefixes) {
    if (lower.starts_with(prefix)) return true;
  }
  std::size_t i = 0;
  while (i < lower.size()) {
    while (i < lower.size() && !is_alnum(lower[i])) ++i;
    const std::size_t start = i;
    while (i < lower.size() && is_alnum(lower[i])) ++i;
    if (i == start) continue;
    const std::string_view word = std::string_view(lower).substr(start, i - start);
    for (std::string_view secret : kSecretWords) {
      if (word == secret) return true;
    }
  }
  return false;
}

std::expected<std::string, MetadataRuleError> check_metadata_key(std::string_view key) {
  if (!is_qualified_key(key)) return std::unexpected(MetadataRuleError::InvalidKey);
  if (key.starts_with(kReservedKeyPrefix) || key.starts_with(kReservedKeyPrefixLong)) {
    return std::unexpected(MetadataRuleError::ReservedPrefix);
  }
  if (is_secret_looking(key)) return std::unexpected(MetadataRuleError::SecretLooking);
  return std::string(key);
}

std::expected<std::string, MetadataRuleError> check_label_value(std::string_view value) {
  if (!is_qualified_label_value(value)) return std::unexpected(MetadataRuleError::InvalidLabelValue);
  if (is_secret_looking(value)) return std::unexpected(MetadataRuleError::SecretLooking);
  return std::string(value);
}

std::expected<std::string, MetadataRuleError> check_annotation_value(std::string_view value) {
  if (value.size() > kMaxAnnotationBytes) return std::unexpected(MetadataRuleError::AnnotationTooLong);
  if (is_secret_looking(value)) return std::unexpected(MetadataRuleError::SecretLooking);
  return std::string(value);
}

}  // namespace tolm::spec
