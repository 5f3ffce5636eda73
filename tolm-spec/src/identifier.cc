#include "tolm/spec/identifier.h"

#include "tolm/codec/try.h"
#include "tolm/semver/char_literal.h"
#include "tolm/spec/uuid.h"

namespace tolm::spec {

std::string_view message(IdentifierError error) {
  switch (error) {
    case IdentifierError::InvalidToken:
      return "identifier must match [a-z][a-z0-9_-]{2,63}";
    case IdentifierError::InvalidUuid7:
      return "identifier must be a UUIDv7";
    case IdentifierError::InvalidTenantSlug:
      return "tenant slug must match [a-z0-9][a-z0-9_-]{0,62}";
    case IdentifierError::InvalidOpaque:
      return "opaque identifier is invalid";
    case IdentifierError::InvalidModelId:
      return "model identifier must be 1..=255 UTF-8 bytes without control characters";
  }
  return "identifier is invalid";
}

std::string_view debug_name(IdentifierError error) {
  switch (error) {
    case IdentifierError::InvalidToken: return "InvalidToken";
    case IdentifierError::InvalidUuid7: return "InvalidUuid7";
    case IdentifierError::InvalidTenantSlug: return "InvalidTenantSlug";
    case IdentifierError::InvalidOpaque: return "InvalidOpaque";
    case IdentifierError::InvalidModelId: return "InvalidModelId";
  }
  return "IdentifierError";
}

template <class Tag>
std::string OwnedText<Tag>::debug_string() const {
  return std::string(Tag::kTypeName) + "(" + semver::quoted_string(text_) + ")";
}

template class OwnedText<CardNameTag>;
template class OwnedText<SpaceNameTag>;
template class OwnedText<CardUidTag>;

namespace {

constexpr bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_alpha(char c) { return is_lower(c) || (c >= 'A' && c <= 'Z'); }

// The characters after the first one of identifiers and tenant slugs.
constexpr bool is_tail_char(char c) { return is_lower(c) || is_digit(c) || c == '_' || c == '-'; }

bool all_tail_chars(std::string_view text) {
  for (char c : text) {
    if (!is_tail_char(c)) return false;
  }
  return true;
}

std::optional<Uuid> parse_v7(std::string_view text) {
  auto uuid = parse_uuid_text(text);
  if (!uuid || uuid->version() != 7) return std::nullopt;
  return uuid;
}

}  // namespace

std::expected<void, IdentifierError> is_valid_identifier(std::string_view text,
                                                         std::size_t min_length) {
  if (text.size() < min_length || text.size() > 64 || text.empty() || !is_lower(text[0]) ||
      !all_tail_chars(text.substr(1))) {
    return std::unexpected(IdentifierError::InvalidToken);
  }
  return {};
}

std::expected<void, IdentifierError> is_uuid_v7(std::string_view text) {
  if (!parse_v7(text)) return std::unexpected(IdentifierError::InvalidUuid7);
  return {};
}

std::expected<CardUid, IdentifierError> parse_uuid_v7(std::string_view text) {
  if (!parse_v7(text)) return std::unexpected(IdentifierError::InvalidUuid7);
  return CardUid(std::string(text));
}

std::string new_uuid_v7_string() { return uuid_to_string(new_uuid_v7()); }

std::expected<void, IdentifierError> is_valid_tenant_slug(std::string_view text) {
  if (text.empty() || text.size() > 63 || !(is_lower(text[0]) || is_digit(text[0])) ||
      !all_tail_chars(text.substr(1))) {
    return std::unexpected(IdentifierError::InvalidTenantSlug);
  }
  return {};
}

std::expected<std::string, IdentifierError> parse_tenant_slug(std::string_view text) {
  TOLM_TRY(is_valid_tenant_slug(text));
  return std::string(text);
}

std::expected<std::array<std::uint8_t, 16>, IdentifierError> parse_connection_id(
    std::string_view text) {
  auto uuid = parse_v7(text);
  if (!uuid) return std::unexpected(IdentifierError::InvalidUuid7);
  return uuid->bytes;
}

std::expected<void, IdentifierError> is_valid_model_id(std::string_view text) {
  if (text.empty() || text.size() > 255) return std::unexpected(IdentifierError::InvalidModelId);
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    const char32_t c = semver::decode_utf8_at(text, i, length);
    // A byte that does not start valid UTF-8 decodes as U+FFFD with length 1; the real
    // U+FFFD takes three bytes, so the two cannot be confused.
    const bool invalid = c == 0xFFFD && length == 1;
    if (invalid || c <= 0x1F || (c >= 0x7F && c <= 0x9F)) {
      return std::unexpected(IdentifierError::InvalidModelId);
    }
    i += length;
  }
  return {};
}

std::string GatewayFieldError::to_string() const {
  return "gateway field " + field + " is invalid: " + std::string(message);
}

std::expected<std::string, GatewayFieldError> validate_project_location(std::string_view text) {
  bool ok = !text.empty() && text.size() <= 128;
  for (char c : text) {
    if (!(is_alpha(c) || is_digit(c) || c == '-' || c == '_')) ok = false;
  }
  if (!ok) {
    return std::unexpected(GatewayFieldError{
        "adapter.vertex", "project and location must be 1..=128 ASCII alphanumerics, '-' or '_'"});
  }
  return std::string(text);
}

}  // namespace tolm::spec
