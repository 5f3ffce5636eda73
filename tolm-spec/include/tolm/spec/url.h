// Absolute URLs parsed the way browsers parse them (the WHATWG URL Standard), for the
// URLs the system takes from users and configuration.
//
// One split decides every component (libidn2 maps international domain names, Boost.URL
// reads IPv6 addresses), following what browsers do differently from RFC 3986:
// - leading and trailing C0 controls and blanks are dropped, tabs and newlines removed;
// - the scheme is lower-cased; http, https, ws, wss, ftp and file are special: for them
//   "\" counts as "/", any number of slashes may follow the ":", the host may not be
//   empty, and the default port (80, 443, 80, 443, 21) is dropped;
// - hosts of special URLs are percent-decoded, mapped to ASCII lower case (IDNA for
//   non-ASCII names), and read as IPv4 when they end in a number, in every number form
//   browsers accept: 127.1, 0x7f.0.0.1, 0177.0.0.1 and 2130706433 are all 127.0.0.1;
// - IPv6 hosts are serialised compressed, in lower case, inside brackets;
// - dot segments of hierarchical paths are resolved ("/a/../b" is "/b"), and a special
//   URL without a path gets "/".
//
//   parse_url("HTTPS://Example.COM:443")  -> scheme "https", host "example.com", no port,
//                                            path "/"
//   parse_url("http://0x7f.1:8080/x")     -> host "127.0.0.1", port 8080, path "/x"
//   parse_url("example.com")              -> error "relative URL without a base"
//
// Parse errors are the layer's own short texts. Pure functions; safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tolm::spec {

enum class UrlHostKind : std::uint8_t {
  None,    // no authority, or an empty host (file:///x, foo:///x)
  Domain,  // a domain of a special URL, ASCII lower case
  Ipv4,
  Ipv6,
  Opaque,  // the host of a non-special URL, kept as written (percent-encoded)
};

struct Url {
  std::string scheme;  // lower case, without ":"
  std::string username;
  std::string password;
  UrlHostKind host_kind = UrlHostKind::None;
  std::string host;                    // serialised; empty when host_kind is None
  std::uint32_t ipv4 = 0;              // Ipv4 only
  std::array<std::uint16_t, 8> ipv6{};  // Ipv6 only
  std::optional<std::uint16_t> port;   // absent when not given or the scheme's default
  std::string path;                    // RFC 3986 text
  std::optional<std::string> query;    // without "?"; present (maybe empty) after a "?"
  std::optional<std::string> fragment;  // without "#"; present (maybe empty) after a "#"

  bool has_host() const { return host_kind != UrlHostKind::None; }
  bool is_special() const;
};

// Why a text is not an absolute URL.
struct UrlParseError {
  enum class Kind : std::uint8_t {
    NoBase,                  // "relative URL without a base"
    EmptyHost,               // "empty host"
    InvalidPort,             // "invalid port number"
    InvalidIpv4,             // "invalid IPv4 address"
    InvalidIpv6,             // "invalid IPv6 address"
    InvalidDomainCharacter,  // "invalid domain character"
    InvalidDomainName,       // "invalid international domain name"
    Malformed,               // the final syntax check's own text, in `detail`
  };
  Kind kind;
  std::string detail;  // Malformed only

  // The parser's error text (above).
  std::string message() const;
  bool operator==(const UrlParseError&) const = default;
};

// Parses an absolute URL.
std::expected<Url, UrlParseError> parse_url(std::string_view text);

// The scheme's default port: 80 for http and ws, 443 for https and wss, 21 for ftp.
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Whether the host is a loopback host: the domain "localhost" exactly, an IPv4 address
// whose first octet is 127, or the IPv6 address ::1. No other name counts, not even a
// subdomain of localhost.
bool is_loopback_host(const Url& url);

// The ASCII serialisation of a URL's origin: scheme "://" host, then ":" and the port
// when a non-default port was given. Meaningful for URLs with a host.
std::string origin_text(const Url& url);

}  // namespace tolm::spec
