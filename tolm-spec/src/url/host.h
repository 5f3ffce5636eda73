// Host parsing of the browser URL rules: IPv4 number forms, IPv6, international domain
// names and opaque hosts. Private to the URL layer.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "tolm/spec/url.h"

namespace tolm::spec::url_detail {

struct ParsedHost {
  UrlHostKind kind = UrlHostKind::None;
  std::string text;  // serialised
  std::uint32_t ipv4 = 0;
  std::array<std::uint16_t, 8> ipv6{};
};

// The host of a special URL (not empty). Brackets mean IPv6; otherwise the text is
// percent-decoded, mapped to ASCII (lower case; libidn2 for non-ASCII or "xn--" labels),
// checked for forbidden characters, and read as IPv4 when it ends in a number.
std::expected<ParsedHost, UrlParseError> parse_special_host(std::string_view input);

// The host of a non-special URL: brackets mean IPv6; otherwise any forbidden character
// fails and the rest is kept, with non-ASCII and control bytes percent-encoded. An empty
// input gives kind None.
std::expected<ParsedHost, UrlParseError> parse_opaque_host(std::string_view input);

// The browser IPv4 parser: 1 to 4 dot-separated numbers (a trailing dot allowed), each
// decimal, octal (leading 0) or hex (0x); every number but the last below 256, the last
// filling the remaining bytes. nullopt when the text is not a valid address.
std::optional<std::uint32_t> parse_ipv4(std::string_view input);

// Whether a host ends in a number, which makes it an IPv4 address or a failure.
bool ends_in_number(std::string_view input);

std::string serialize_ipv4(std::uint32_t address);
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& pieces);  // without brackets

}  // namespace tolm::spec::url_detail
