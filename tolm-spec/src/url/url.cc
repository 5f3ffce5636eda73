#include "tolm/spec/url.h"

#include <vector>

#include "tolm/codec/try.h"
#include "url/host.h"

namespace tolm::spec {
namespace {

using url_detail::ParsedHost;


std::unexpected<UrlParseError> fail(UrlParseError::Kind kind, std::string detail = {}) {
  return std::unexpected(UrlParseError{kind, std::move(detail)});
}

constexpr bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_hex(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Drops leading and trailing C0 controls and blanks, and every tab and newline.
std::string preprocess(std::string_view text) {
  const auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && is_c0_or_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_c0_or_space(text.back())) text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

// The characters RFC 3986 allows as they stand in a component; everything else is
// percent-encoded (valid %XX triplets stay).
enum class Component { Userinfo, Path, QueryOrFragment };

bool allowed_in(Component component, char c) {
  if (is_alpha(c) || is_digit(c)) return true;
  switch (c) {
    case '-': case '.': case '_': case '~':                        // unreserved
    case '!': case '$': case '&': case '\'': case '(': case ')':   // sub-delims
    case '*': case '+': case ',': case ';': case '=':
      return true;
    case ':':
      return true;
    case '@':
      return component == Component::Path || component == Component::QueryOrFragment;
    case '/':
      return component == Component::Path || component == Component::QueryOrFragment;
    case '?':
      return component == Component::QueryOrFragment;
    default:
      return false;
  }
}

std::string encode(std::string_view text, Component component) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
      out += c;
    } else if (allowed_in(component, c)) {
      out += c;
    } else {
      const auto b = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool is_single_dot(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }

bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

// Resolves "." and ".." segments of a path that starts with "/". A ".." never climbs
// above the root; a final "." or ".." leaves a trailing "/".
std::string resolve_dots(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 1;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const bool last = slash == std::string_view::npos;
    const std::string_view segment = path.substr(start, last ? std::string_view::npos : slash - start);
    if (is_double_dot(segment)) {
      if (!out.empty()) out.pop_back();
      if (last) out.emplace_back();
    } else if (is_single_dot(segment)) {
      if (last) out.emplace_back();
    } else {
      out.push_back(segment);
    }
    if (last) break;
    start = slash + 1;
  }
  std::string result;
  for (std::string_view segment : out) {
    result += '/';
    result += segment;
  }
  return result.empty() ? "/" : result;
}

struct Authority {
  std::string username;
  std::string password;
  ParsedHost host;
  std::optional<std::uint16_t> port;
};

std::expected<Authority, UrlParseError> parse_authority(std::string_view authority,
                                                      std::string_view scheme, bool special) {
  Authority out;
  const bool file = scheme == "file";
  std::string_view host_port = authority;
  if (!file) {
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
      const std::string_view userinfo = authority.substr(0, at);
      host_port = authority.substr(at + 1);
      if (host_port.empty()) return fail(UrlParseError::Kind::EmptyHost);
      const std::size_t colon = userinfo.find(':');
      out.username = encode(userinfo.substr(0, colon), Component::Userinfo);
      if (colon != std::string_view::npos) {
        out.password = encode(userinfo.substr(colon + 1), Component::Userinfo);
      }
    }
  }

  std::string_view host_text = host_port;
  std::optional<std::string_view> port_text;
  if (!file) {
    if (!host_port.empty() && host_port.front() == '[') {
      const std::size_t close = host_port.find(']');
      if (close != std::string_view::npos && close + 1 < host_port.size()) {
        if (host_port[close + 1] != ':') return fail(UrlParseError::Kind::InvalidIpv6);
        host_text = host_port.substr(0, close + 1);
        port_text = host_port.substr(close + 2);
      }
    } else if (const std::size_t colon = host_port.find(':'); colon != std::string_view::npos) {
      host_text = host_port.substr(0, colon);
      port_text = host_port.substr(colon + 1);
    }
  }
  if (host_text.empty() && (special && !file)) return fail(UrlParseError::Kind::EmptyHost);
  if (host_text.empty() && port_text) return fail(UrlParseError::Kind::EmptyHost);

  if (port_text && !port_text->empty()) {
    std::uint32_t value = 0;
    for (char c : *port_text) {
      if (!is_digit(c)) return fail(UrlParseError::Kind::InvalidPort);
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      if (value > 65535) return fail(UrlParseError::Kind::InvalidPort);
    }
    if (default_port(scheme) != value) out.port = static_cast<std::uint16_t>(value);
  }

  if (file && host_text.empty()) return out;
  TOLM_ASSIGN_OR_RETURN(out.host, special ? url_detail::parse_special_host(host_text)
                                          : url_detail::parse_opaque_host(host_text));
  if (file && out.host.kind == UrlHostKind::Domain && out.host.text == "localhost") {
    out.host = ParsedHost{};
  }
  return out;
}

}  // namespace

bool Url::is_special() const {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

std::string UrlParseError::message() const {
  switch (kind) {
    case Kind::NoBase: return "relative URL without a base";
    case Kind::EmptyHost: return "empty host";
    case Kind::InvalidPort: return "invalid port number";
    case Kind::InvalidIpv4: return "invalid IPv4 address";
    case Kind::InvalidIpv6: return "invalid IPv6 address";
    case Kind::InvalidDomainCharacter: return "invalid domain character";
    case Kind::InvalidDomainName: return "invalid international domain name";
    case Kind::Malformed: return detail;
  }
  return detail;
}

std::expected<Url, UrlParseError> parse_url(std::string_view text) {
  const std::string input = preprocess(text);

  // Scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
  if (input.empty() || !is_alpha(input[0])) return fail(UrlParseError::Kind::NoBase);
  std::size_t colon = 1;
  while (colon < input.size() && (is_alpha(input[colon]) || is_digit(input[colon]) ||
                                  input[colon] == '+' || input[colon] == '-' ||
                                  input[colon] == '.')) {
    ++colon;
  }
  if (colon >= input.size() || input[colon] != ':') return fail(UrlParseError::Kind::NoBase);

  Url url;
  url.scheme = input.substr(0, colon);
  for (char& c : url.scheme) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const bool special = url.is_special();
  const bool file = url.scheme == "file";

  std::string rest = input.substr(colon + 1);
  if (special) {
    // Before the query and fragment, a backslash is a slash.
    const std::size_t end = rest.find_first_of("?#");
    for (std::size_t i = 0; i < rest.size() && i < end; ++i) {
      if (rest[i] == '\\') rest[i] = '/';
    }
  }

  // Authority: special URLs other than file take it after any number of slashes; file
  // and non-special URLs only after "//".
  std::string_view tail = rest;
  bool has_authority = false;
  if (special && !file) {
    while (!tail.empty() && tail.front() == '/') tail.remove_prefix(1);
    has_authority = true;
  } else if (tail.starts_with("//")) {
    tail.remove_prefix(2);
    has_authority = true;
  }
  Authority authority;
  if (has_authority) {
    const std::size_t end = tail.find_first_of("/?#");
    TOLM_ASSIGN_OR_RETURN(auto parsed, parse_authority(tail.substr(0, end), url.scheme, special));
    authority = std::move(parsed);
    tail = end == std::string_view::npos ? std::string_view() : tail.substr(end);
  }

  // Path, query and fragment.
  std::optional<std::string_view> query, fragment;
  std::string_view path = tail;
  if (const std::size_t hash = path.find('#'); hash != std::string_view::npos) {
    fragment = path.substr(hash + 1);
    path = path.substr(0, hash);
  }
  if (const std::size_t q = path.find('?'); q != std::string_view::npos) {
    query = path.substr(q + 1);
    path = path.substr(0, q);
  }
  std::string resolved;
  if (special && !path.starts_with("/")) {
    resolved = resolve_dots("/" + std::string(path));
  } else if (path.starts_with("/")) {
    resolved = resolve_dots(path);
  } else {
    resolved = std::string(path);  // empty, or an opaque path such as mailto's
  }

  // The split above alone decides every component; each is percent-encoded as it stands.
  url.username = std::move(authority.username);
  url.password = std::move(authority.password);
  url.host_kind = authority.host.kind;
  url.host = std::move(authority.host.text);
  url.ipv4 = authority.host.ipv4;
  url.ipv6 = authority.host.ipv6;
  url.port = authority.port;
  url.path = encode(resolved, Component::Path);
  if (query) url.query = encode(*query, Component::QueryOrFragment);
  if (fragment) url.fragment = encode(*fragment, Component::QueryOrFragment);
  return url;
}

bool is_loopback_host(const Url& url) {
  switch (url.host_kind) {
    case UrlHostKind::Domain:
      return url.host == "localhost";
    case UrlHostKind::Ipv4:
      return (url.ipv4 >> 24) == 127;
    case UrlHostKind::Ipv6:
      return url.ipv6 == std::array<std::uint16_t, 8>{0, 0, 0, 0, 0, 0, 0, 1};
    default:
      return false;
  }
}

std::string origin_text(const Url& url) {
  std::string out = url.scheme + "://" + url.host;
  if (url.port) out += ":" + std::to_string(*url.port);
  return out;
}

}  // namespace tolm::spec
