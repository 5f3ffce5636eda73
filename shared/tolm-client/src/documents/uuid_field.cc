#include "tolm/client/documents/uuid_field.h"

#include "tolm/client/text.h"
#include "tolm/codec/try.h"

namespace tolm::client {
namespace {

// The layout of each text form: 'x' is a hexadecimal digit, every other byte itself.
constexpr std::string_view kSimple = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
constexpr std::string_view kHyphenated = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
constexpr std::string_view kBraced = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
constexpr std::string_view kUrn = "urn:uuid:xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The whole UTF-8 character that starts at `i` (a lone byte when it is not a lead byte).
std::string_view character_at(std::string_view text, std::size_t i) {
  auto c = static_cast<unsigned char>(text[i]);
  std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  return text.substr(i, n);
}

}  // namespace

std::optional<std::string> uuid_parse_failure(std::string_view text) {
  std::string_view layout;
  switch (text.size()) {
    case 32:
      layout = kSimple;
      break;
    case 36:
      layout = kHyphenated;
      break;
    case 38:
      layout = kBraced;
      break;
    case 45:
      layout = kUrn;
      break;
    default:
      return cat({"invalid length: expected 32, 36, 38 or 45 characters, found ",
                  std::to_string(text.size())});
  }
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const char want = layout[i];
    const char got = text[i];
    if (want == 'x' ? is_hex(got) : got == want) continue;
    std::string expected =
        want == 'x' ? std::string("a hexadecimal digit") : cat({"`", std::string_view(&want, 1), "`"});
    return cat({"invalid character: expected ", expected, ", found `", character_at(text, i),
                "` at ", std::to_string(i + 1)});
  }
  return std::nullopt;
}

codec::ReadResult<spec::Uuid> FormattedUuid::read(codec::Source& src) {
  TOLM_ASSIGN_OR_RETURN(auto tok, src.peek());
  if (tok != codec::Token::String) return std::unexpected(src.invalid_type("a formatted UUID string"));
  TOLM_ASSIGN_OR_RETURN(auto text, src.read_string());
  if (auto failure = uuid_parse_failure(text)) {
    return std::unexpected(src.fix(codec::custom_error("UUID parsing failed: " + *failure)));
  }
  auto uuid = spec::parse_uuid_text(text);
  if (!uuid) return std::unexpected(src.fix(codec::custom_error("UUID parsing failed: invalid UUID")));
  return *uuid;
}

}  // namespace tolm::client
