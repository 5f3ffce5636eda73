// Identifier rules: names, spaces, UUIDv7 identities, tenant slugs, model identifiers
// and the project/location names of the Vertex adapter.
//
// Every rule is a pure function over text. A rule that hands back the accepted text
// returns an owned copy of the input, unchanged (never trimmed, case-folded or
// re-hyphenated). Lengths are bytes of the UTF-8 text.
//
//   is_valid_identifier("churn-model", 3)  -> ok
//   is_valid_identifier("a", 1)            -> ok (field-level names)
//   is_valid_identifier("ab", 3)           -> IdentifierError::InvalidToken
//   parse_uuid_v7("{0190A4B2-C3D4-7E8F-9A0B-1C2D3E4F5A6B}")
//                                          -> CardUid holding that text as typed
//
// Callers turn a failure into their own error: a reader's custom error with
// message(error) as its text, a Validation TolmError naming the field, or the command
// line's "<expected value>: <text>".
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace tolm::spec {

// The one error value of the identifier rules (one byte; declaration order is fixed).
enum class IdentifierError : std::uint8_t {
  InvalidToken,
  InvalidUuid7,
  InvalidTenantSlug,
  InvalidOpaque,  // produced by no rule; kept for its text
  InvalidModelId,
};

// The display text: the whole message, nothing before or after it.
//   InvalidToken       "identifier must match [a-z][a-z0-9_-]{2,63}"
//   InvalidUuid7       "identifier must be a UUIDv7"
//   InvalidTenantSlug  "tenant slug must match [a-z0-9][a-z0-9_-]{0,62}"
//   InvalidOpaque      "opaque identifier is invalid"
//   InvalidModelId     "model identifier must be 1..=255 UTF-8 bytes without control characters"
std::string_view message(IdentifierError error);

// The debug form: the bare variant name ("InvalidToken", ...).
std::string_view debug_name(IdentifierError error);

// The error readers raise for the two failures spec readers meet: `uuid` false gives
// InvalidToken (a name or space), true gives InvalidUuid7 (a uid).
constexpr IdentifierError identifier_rule_error(bool uuid) {
  return uuid ? IdentifierError::InvalidUuid7 : IdentifierError::InvalidToken;
}

// Owned-text newtypes of a card's name and space and of a UUIDv7 identity. Each holds
// the text it was built from, unchecked: build one from text that passed its rule
// (parse_uuid_v7 builds a CardUid itself). They serialise as the bare string.
template <class Tag>
class OwnedText {
 public:
  OwnedText() = default;
  explicit OwnedText(std::string text) : text_(std::move(text)) {}

  const std::string& str() const { return text_; }
  std::string_view view() const { return text_; }

  // The debug form: the type name and the quoted text in parentheses, CardName("abc").
  std::string debug_string() const;

  friend auto operator<=>(const OwnedText&, const OwnedText&) = default;
  friend bool operator==(const OwnedText&, const OwnedText&) = default;

 private:
  std::string text_;
};

struct CardNameTag {
  static constexpr std::string_view kTypeName = "CardName";
};
struct SpaceNameTag {
  static constexpr std::string_view kTypeName = "SpaceName";
};
struct CardUidTag {
  static constexpr std::string_view kTypeName = "CardUid";
};

using CardName = OwnedText<CardNameTag>;
using SpaceName = OwnedText<SpaceNameTag>;
using CardUid = OwnedText<CardUidTag>;

extern template class OwnedText<CardNameTag>;
extern template class OwnedText<SpaceNameTag>;
extern template class OwnedText<CardUidTag>;

// Identifier rule: min_length <= bytes <= 64, first a-z, then a-z, 0-9, "_" or "-".
// Callers pass 3 (card names, spaces, other object names) or 1 (field-level names);
// the failure is InvalidToken either way, whose text quotes the minimum-3 pattern.
std::expected<void, IdentifierError> is_valid_identifier(std::string_view text,
                                                         std::size_t min_length);

// UUIDv7 rule: one of the four RFC 9562 text forms (see uuid.h) whose version nibble is
// 7; the variant bits are not looked at. Failure is InvalidUuid7.
std::expected<void, IdentifierError> is_uuid_v7(std::string_view text);

// The UUIDv7 rule, returning the text exactly as supplied.
std::expected<CardUid, IdentifierError> parse_uuid_v7(std::string_view text);

// A new version-7 UUID from the wall clock and random bits, lower-case hyphenated, 36
// characters. The UIDs of new local cards are minted here.
std::string new_uuid_v7_string();

// Tenant slug rule: 1 to 63 bytes, first a-z or 0-9, then a-z, 0-9, "_" or "-".
std::expected<void, IdentifierError> is_valid_tenant_slug(std::string_view text);

// The command line's tenant option: an owned copy, or InvalidTenantSlug.
std::expected<std::string, IdentifierError> parse_tenant_slug(std::string_view text);

// The command line's operator connection id: the UUIDv7 rule, giving the 16-byte value.
std::expected<std::array<std::uint8_t, 16>, IdentifierError> parse_connection_id(
    std::string_view text);

// Model identifier rule: 1 to 255 bytes of valid UTF-8 without C0 controls, DEL or C1
// controls (U+0000..U+001F, U+007F..U+009F). Blanks and non-ASCII letters are allowed.
std::expected<void, IdentifierError> is_valid_model_id(std::string_view text);

// The failure of a gateway setting field; displays as "gateway field {field} is invalid:
// {message}".
struct GatewayFieldError {
  std::string field;         // the dotted setting path
  std::string_view message;  // static text

  std::string to_string() const;

  friend bool operator==(const GatewayFieldError&, const GatewayFieldError&) = default;
};

// Project/location rule of the Vertex adapter: 1 to 128 bytes, each an ASCII letter,
// digit, "-" or "_". The failure names the field "adapter.vertex" whichever of the two
// values failed, with the message "project and location must be 1..=128 ASCII
// alphanumerics, '-' or '_'".
std::expected<std::string, GatewayFieldError> validate_project_location(std::string_view text);

}  // namespace tolm::spec
