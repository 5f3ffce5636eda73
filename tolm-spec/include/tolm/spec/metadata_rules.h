// Rules for the keys and values of card metadata labels and annotations.
//
// Two levels apply:
// - Readers of label and annotation maps apply the shape rules only: the key rule to
//   every key, the label value rule to every label value and the 4096-byte limit to
//   every annotation value (metadata_rule_read_error gives their error).
// - The card classes apply the full checks below, which add the reserved system
//   prefixes and the secret-looking detector, in a fixed order.
//
//   check_metadata_key("example.com/app")  -> "example.com/app"
//   check_metadata_key("a/b/c")            -> MetadataRuleError::InvalidKey
//   check_metadata_key("db_password")      -> MetadataRuleError::SecretLooking
//
// Character classes are ASCII, tested byte by byte; lengths are bytes. Pure functions.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tolm::spec {

enum class MetadataRuleError : std::uint8_t {
  InvalidKey,
  InvalidLabelValue,
  AnnotationTooLong,
  ReservedPrefix,
  SecretLooking,
};

// The display text; it names neither the entry nor the map.
//   InvalidKey         "metadata key must match [prefix/]name with DNS-style prefix and qualified name"
//   InvalidLabelValue  "label value must be empty or a qualified string with at most 63 characters"
//   AnnotationTooLong  "annotation value must be at most 4096 characters"
//   ReservedPrefix     "metadata key uses a reserved Tolm prefix"
//   SecretLooking      "metadata must not contain secret-looking keys or values"
std::string_view message(MetadataRuleError error);

// The two key prefixes that belong to the system itself, compared byte for byte.
inline constexpr std::string_view kReservedKeyPrefix = "tolm.dev/";
inline constexpr std::string_view kReservedKeyPrefixLong = "cards.tolm.dev/";

// Annotation values may hold at most this many bytes.
inline constexpr std::size_t kMaxAnnotationBytes = 4096;

// Key rule: [prefix/]name split at the last "/". The prefix (1 to 253 bytes) is a
// dot-separated list of labels, each 1 to 63 bytes of alphanumerics and "-", beginning
// and ending with an alphanumeric. The name is 1 to 63 bytes of alphanumerics, "-", "_"
// and ".", beginning and ending with an alphanumeric. Upper case is accepted.
bool is_qualified_key(std::string_view key);

// Label value rule: empty, or a name as in the key rule.
bool is_qualified_label_value(std::string_view value);

// Whether a key or value looks like a credential: on an ASCII-lower-cased copy, it
// contains "bearer " or "-----begin ", starts with a known provider secret-key prefix
// ("sk-", "xoxb-", "ghp_"), or one of its words (runs of ASCII alphanumerics) is
// exactly token, secret, passwd, apikey, password, credential, credentials or
// privatekey. So client_secret and apiKey are flagged; api_key and tokens are not.
bool is_secret_looking(std::string_view text);

// Full checks; the first failing step decides.
//   key:              key rule (InvalidKey), reserved prefix (ReservedPrefix), secret-looking
//   label value:      value rule (InvalidLabelValue), secret-looking
//   annotation value: more than 4096 bytes (AnnotationTooLong), secret-looking
std::expected<std::string, MetadataRuleError> check_metadata_key(std::string_view key);
std::expected<std::string, MetadataRuleError> check_label_value(std::string_view value);
std::expected<std::string, MetadataRuleError> check_annotation_value(std::string_view value);

// The error a map reader raises: InvalidLabelValue when `label_value` is set, else
// InvalidKey. Readers refusing an annotation value use AnnotationTooLong.
constexpr MetadataRuleError metadata_rule_read_error(bool label_value) {
  return label_value ? MetadataRuleError::InvalidLabelValue : MetadataRuleError::InvalidKey;
}

}  // namespace tolm::spec
