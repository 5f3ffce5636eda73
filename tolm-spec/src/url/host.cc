#include "url/host.h"

#include "tolm/codec/try.h"

#include <idn2.h>

#include <boost/url/ipv6_address.hpp>
#include <boost/url/parse.hpp>
#include <memory>
#include <vector>

namespace tolm::spec::url_detail {
namespace {

constexpr UrlParseError::Kind kInvalidIpv4 = UrlParseError::Kind::InvalidIpv4;
constexpr UrlParseError::Kind kInvalidIpv6 = UrlParseError::Kind::InvalidIpv6;
constexpr UrlParseError::Kind kInvalidIdna = UrlParseError::Kind::InvalidDomainName;

constexpr bool is_forbidden_host_char(unsigned char c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

constexpr bool is_forbidden_domain_char(unsigned char c) {
  return is_forbidden_host_char(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '%' && i + 2 < input.size() && hex_digit(input[i + 1]) >= 0 && hex_digit(input[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(input[i + 1]) * 16 + hex_digit(input[i + 2]));
      i += 2;
    } else {
      out += input[i];
    }
  }
  return out;
}

std::vector<std::string_view> split_dots(std::string_view input) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = input.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, dot - start));
    start = dot + 1;
  }
}

// One number of an IPv4 address: decimal, octal after a leading 0, hex after 0x. Values
// beyond 32 bits saturate (they fail the range checks either way).
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : input) {
    const int d = hex_digit(c);
    if (d < 0 || static_cast<unsigned>(d) >= radix) return std::nullopt;
    value = value * radix + static_cast<unsigned>(d);
    if (value > 0xFFFFFFFFull) value = 0x100000000ull;
  }
  return value;
}

bool needs_idna(std::string_view domain) {
  for (char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  for (std::string_view label : split_dots(domain)) {
    if (label.size() >= 4 && (label[0] == 'x' || label[0] == 'X') &&
        (label[1] == 'n' || label[1] == 'N') && label[2] == '-' && label[3] == '-') {
      return true;
    }
  }
  return false;
}

// Domain to ASCII: lower case for plain ASCII names; UTS 46 non-transitional processing
// through libidn2 for international names and punycode labels.
std::expected<std::string, UrlParseError> domain_to_ascii(const std::string& domain) {
  if (!needs_idna(domain)) {
    std::string out = domain;
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  if (domain.find('\0') != std::string::npos) {
    return std::unexpected(UrlParseError{UrlParseError::Kind::InvalidDomainCharacter, {}});
  }
  char* raw = nullptr;
  const int rc = idn2_to_ascii_8z(domain.c_str(), &raw, IDN2_NONTRANSITIONAL);
  std::unique_ptr<char, decltype(&idn2_free)> owned(raw, &idn2_free);
  if (rc != IDN2_OK || raw == nullptr || *raw == '\0') {
    return std::unexpected(UrlParseError{kInvalidIdna, {}});
  }
  return std::string(raw);
}

std::expected<ParsedHost, UrlParseError> parse_ipv6_host(std::string_view input) {
  if (input.size() < 2 || input.back() != ']') return std::unexpected(UrlParseError{kInvalidIpv6, {}});
  const std::string_view inner = input.substr(1, input.size() - 2);
  auto parsed = boost::urls::parse_ipv6_address(boost::core::string_view(inner.data(), inner.size()));
  if (!parsed) return std::unexpected(UrlParseError{kInvalidIpv6, {}});
  const auto bytes = parsed->to_bytes();
  ParsedHost host;
  host.kind = UrlHostKind::Ipv6;
  for (std::size_t i = 0; i < 8; ++i) {
    host.ipv6[i] = static_cast<std::uint16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
  }
  host.text = "[" + serialize_ipv6(host.ipv6) + "]";
  return host;
}

}  // namespace

bool ends_in_number(std::string_view input) {
  auto parts = split_dots(input);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  auto parts = split_dots(input);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const std::size_t rest = 5 - numbers.size();  // bytes the last number may fill
  if (numbers.back() >= (1ull << (8 * rest))) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& pieces) {
  // Compress the first longest run of two or more zero pieces.
  int best_start = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (pieces[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && pieces[j] == 0) ++j;
    if (j - i > best_len) best_start = i, best_len = j - i;
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 8; ++i) {
    if (i == best_start) {
      out += i == 0 ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    char digits[4];
    int n = 0;
    unsigned v = pieces[i];
    do {
      digits[n++] = kHex[v & 0xF];
      v >>= 4;
    } while (v != 0);
    while (n > 0) out += digits[--n];
    if (i < 7) out += ':';
  }
  return out;
}

std::expected<ParsedHost, UrlParseError> parse_special_host(std::string_view input) {
  if (!input.empty() && input.front() == '[') return parse_ipv6_host(input);
  TOLM_ASSIGN_OR_RETURN(auto ascii, domain_to_ascii(percent_decode(input)));
  for (char c : ascii) {
    if (is_forbidden_domain_char(static_cast<unsigned char>(c))) {
      return std::unexpected(UrlParseError{UrlParseError::Kind::InvalidDomainCharacter, {}});
    }
  }
  ParsedHost host;
  if (ends_in_number(ascii)) {
    auto address = parse_ipv4(ascii);
    if (!address) return std::unexpected(UrlParseError{kInvalidIpv4, {}});
    host.kind = UrlHostKind::Ipv4;
    host.ipv4 = *address;
    host.text = serialize_ipv4(*address);
    return host;
  }
  host.kind = UrlHostKind::Domain;
  host.text = std::move(ascii);
  return host;
}

std::expected<ParsedHost, UrlParseError> parse_opaque_host(std::string_view input) {
  if (!input.empty() && input.front() == '[') return parse_ipv6_host(input);
  ParsedHost host;
  if (input.empty()) return host;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : input) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_forbidden_host_char(c)) return std::unexpected(UrlParseError{UrlParseError::Kind::InvalidDomainCharacter, {}});
    if (c <= 0x1F || c >= 0x7F) {
      host.text += '%';
      host.text += kHex[c >> 4];
      host.text += kHex[c & 0xF];
    } else {
      host.text += ch;
    }
  }
  host.kind = UrlHostKind::Opaque;
  return host;
}

}  // namespace tolm::spec::url_detail
