#include "tolm/spec/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tolm::spec {
namespace {

struct Expect {
  std::string_view text;
  std::string_view scheme;
  UrlHostKind kind;
  std::string_view host;
  std::optional<std::uint16_t> port;
  std::string_view path;
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
};

TEST(ParseUrl, Components) {
  using K = UrlHostKind;
  const Expect cases[] = {
      {"https://example.com", "https", K::Domain, "example.com", {}, "/", {}, {}},
      {"HTTPS://Example.COM:443/", "https", K::Domain, "example.com", {}, "/", {}, {}},
      {"https://example.com:8443/a/b?x=1#f", "https", K::Domain, "example.com", 8443, "/a/b",
       "x=1", "f"},
      {"http://example.com:80", "http", K::Domain, "example.com", {}, "/", {}, {}},
      {"http://example.com:0080/", "http", K::Domain, "example.com", {}, "/", {}, {}},
      {"http://example.com:/", "http", K::Domain, "example.com", {}, "/", {}, {}},
      {"https://h/?", "https", K::Domain, "h", {}, "/", "", {}},
      {"https://h/#", "https", K::Domain, "h", {}, "/", {}, ""},
      {"  https://h/\t\n  ", "https", K::Domain, "h", {}, "/", {}, {}},
      {"ht\ttps://h\n/", "https", K::Domain, "h", {}, "/", {}, {}},
      {"http:example.com/x", "http", K::Domain, "example.com", {}, "/x", {}, {}},
      {"http:///example.com", "http", K::Domain, "example.com", {}, "/", {}, {}},
      {"http:\\\\example.com\\a\\b", "http", K::Domain, "example.com", {}, "/a/b", {}, {}},
      {"https://h/a/./b/../c", "https", K::Domain, "h", {}, "/a/c", {}, {}},
      {"https://h/..", "https", K::Domain, "h", {}, "/", {}, {}},
      {"https://h/a/%2E%2e", "https", K::Domain, "h", {}, "/", {}, {}},
      {"https://h/a/.", "https", K::Domain, "h", {}, "/a/", {}, {}},
      {"https://h/a b", "https", K::Domain, "h", {}, "/a%20b", {}, {}},
      {"https://h/%zz", "https", K::Domain, "h", {}, "/%25zz", {}, {}},
      {"https://user:pw@h/", "https", K::Domain, "h", {}, "/", {}, {}},
      {"https://a@b@h/", "https", K::Domain, "h", {}, "/", {}, {}},
      {"http://localhost:8080", "http", K::Domain, "localhost", 8080, "/", {}, {}},
      {"http://LOCALHOST/", "http", K::Domain, "localhost", {}, "/", {}, {}},
      {"http://%6C%6F%63%61%6C%68%6F%73%74/", "http", K::Domain, "localhost", {}, "/", {}, {}},
      {"http://a{b}.com/", "http", K::Domain, "a{b}.com", {}, "/", {}, {}},
      {"http://a_b.com/", "http", K::Domain, "a_b.com", {}, "/", {}, {}},
      {"http://B\xC3\xBC" "cher.de/", "http", K::Domain, "xn--bcher-kva.de", {}, "/", {}, {}},
      {"http://\xEF\xBC\xA5X.com/", "http", K::Domain, "ex.com", {}, "/", {}, {}},
      {"http://127.0.0.1/", "http", K::Ipv4, "127.0.0.1", {}, "/", {}, {}},
      {"http://127.1/", "http", K::Ipv4, "127.0.0.1", {}, "/", {}, {}},
      {"http://0x7f.1/", "http", K::Ipv4, "127.0.0.1", {}, "/", {}, {}},
      {"http://0177.0.0.1/", "http", K::Ipv4, "127.0.0.1", {}, "/", {}, {}},
      {"http://2130706433/", "http", K::Ipv4, "127.0.0.1", {}, "/", {}, {}},
      {"http://0x7F000001/", "http", K::Ipv4, "127.0.0.1", {}, "/", {}, {}},
      {"http://127.0.0.1./", "http", K::Ipv4, "127.0.0.1", {}, "/", {}, {}},
      {"http://10.0.0.1:9000/", "http", K::Ipv4, "10.0.0.1", 9000, "/", {}, {}},
      {"http://0x/", "http", K::Ipv4, "0.0.0.0", {}, "/", {}, {}},
      {"http://1.2.3.x/", "http", K::Domain, "1.2.3.x", {}, "/", {}, {}},
      {"http://[::1]:8080/", "http", K::Ipv6, "[::1]", 8080, "/", {}, {}},
      {"http://[0:0:0:0:0:0:0:1]/", "http", K::Ipv6, "[::1]", {}, "/", {}, {}},
      {"http://[2001:DB8:0:0:1:0:0:1]/", "http", K::Ipv6, "[2001:db8::1:0:0:1]", {}, "/", {}, {}},
      {"http://[::ffff:127.0.0.1]/", "http", K::Ipv6, "[::ffff:7f00:1]", {}, "/", {}, {}},
      {"http://[1:0:1:0:1:0:1:0]/", "http", K::Ipv6, "[1:0:1:0:1:0:1:0]", {}, "/", {}, {}},
      {"mailto:someone@example.com", "mailto", K::None, "", {}, "someone@example.com", {}, {}},
      {"foo://Host.Example/p", "foo", K::Opaque, "Host.Example", {}, "/p", {}, {}},
      {"foo://h", "foo", K::Opaque, "h", {}, "", {}, {}},
      {"foo:///x", "foo", K::None, "", {}, "/x", {}, {}},
      {"ftp://files.example.com:21/", "ftp", K::Domain, "files.example.com", {}, "/", {}, {}},
      {"file:///etc/hosts", "file", K::None, "", {}, "/etc/hosts", {}, {}},
      {"file://localhost/etc", "file", K::None, "", {}, "/etc", {}, {}},
      {"file://server/share", "file", K::Domain, "server", {}, "/share", {}, {}},
      {"localhost:8080", "localhost", K::None, "", {}, "8080", {}, {}},
      // A domain that starts like an IPv4 address stays whole; the path is what follows it.
      {"https://10.0.0.1.nip.io", "https", K::Domain, "10.0.0.1.nip.io", {}, "/", {}, {}},
      {"https://1.2.3.4x", "https", K::Domain, "1.2.3.4x", {}, "/", {}, {}},
      {"https://1.2.3.4x/p?q", "https", K::Domain, "1.2.3.4x", {}, "/p", "q", {}},
      {"foo://1.2.3.4x/p", "foo", K::Opaque, "1.2.3.4x", {}, "/p", {}, {}},
      // Without an authority, a path resolving to "//..." keeps every segment.
      {"file:/.//etc/passwd", "file", K::None, "", {}, "//etc/passwd", {}, {}},
      {"foo:/.//h/p", "foo", K::None, "", {}, "//h/p", {}, {}},
      {"foo:/a/..//h/p?x#y", "foo", K::None, "", {}, "//h/p", "x", "y"},
  };
  for (const auto& c : cases) {
    auto url = parse_url(c.text);
    ASSERT_TRUE(url.has_value()) << c.text << ": " << url.error().message();
    EXPECT_EQ(url->scheme, c.scheme) << c.text;
    EXPECT_EQ(url->host_kind, c.kind) << c.text;
    EXPECT_EQ(url->host, c.host) << c.text;
    EXPECT_EQ(url->port, c.port) << c.text;
    EXPECT_EQ(url->path, c.path) << c.text;
    EXPECT_EQ(url->query, c.query) << c.text;
    EXPECT_EQ(url->fragment, c.fragment) << c.text;
  }
}

TEST(ParseUrl, Userinfo) {
  auto url = parse_url("https://user:pw@h/");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->username, "user");
  EXPECT_EQ(url->password, "pw");
  auto empty = parse_url("https://@h/");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->username.empty());
  EXPECT_TRUE(empty->password.empty());
  auto password_only = parse_url("https://:pw@h/");
  ASSERT_TRUE(password_only.has_value());
  EXPECT_EQ(password_only->password, "pw");
}

TEST(ParseUrl, Failures) {
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  const Case cases[] = {
      {"", "relative URL without a base"},
      {"example.com", "relative URL without a base"},
      {"/path", "relative URL without a base"},
      {"1http://h/", "relative URL without a base"},
      {"http://", "empty host"},
      {"http:///", "empty host"},
      {"http://:80/", "empty host"},
      {"http://user@/", "empty host"},
      {"foo://:80/", "empty host"},
      {"http://h:port/", "invalid port number"},
      {"http://h:65536/", "invalid port number"},
      {"http://h:-1/", "invalid port number"},
      {"http://256.0.0.1/", "invalid IPv4 address"},
      {"http://1.2.3.4.5/", "invalid IPv4 address"},
      {"http://1.2.3.09/", "invalid IPv4 address"},
      {"http://4294967296/", "invalid IPv4 address"},
      {"http://1..2/", "invalid IPv4 address"},
      {"http://[::1/", "invalid IPv6 address"},
      {"http://[::1]x/", "invalid IPv6 address"},
      {"http://[1::2::3]/", "invalid IPv6 address"},
      {"http://[fe80::1%25eth0]/", "invalid IPv6 address"},
      {"http://exa mple.com/", "invalid domain character"},
      {"http://a%2Fb/", "invalid domain character"},
      {"http://a%00b/", "invalid domain character"},
      {"http://a^b/", "invalid domain character"},
      {"foo://a b/", "invalid domain character"},
      {"http://xn--a.com/", "invalid international domain name"},
      {"http://a\xFF.com/", "invalid international domain name"},
      {"file://user@host/", "invalid domain character"},
  };
  for (const auto& c : cases) {
    auto url = parse_url(c.text);
    ASSERT_FALSE(url.has_value()) << c.text;
    EXPECT_EQ(url.error().message(), c.error) << c.text;
  }
}

TEST(ParseUrl, LoopbackHosts) {
  struct Case {
    std::string_view text;
    bool loopback;
  };
  const Case cases[] = {
      {"http://localhost/", true},      {"http://LocalHost:9/", true},
      {"http://127.0.0.1/", true},      {"http://127.255.255.254/", true},
      {"http://127.1/", true},          {"http://0x7f.1/", true},
      {"http://2130706433/", true},     {"http://[::1]/", true},
      {"http://[0::1]/", true},         {"http://api.localhost/", false},
      {"http://localhost./", false},    {"http://128.0.0.1/", false},
      {"http://[::ffff:127.0.0.1]/", false}, {"http://[::2]/", false},
      {"http://example.com/", false},   {"foo://localhost/", false},
  };
  for (const auto& c : cases) {
    auto url = parse_url(c.text);
    ASSERT_TRUE(url.has_value()) << c.text << ": " << url.error().message();
    EXPECT_EQ(is_loopback_host(*url), c.loopback) << c.text;
  }
}

TEST(ParseUrl, OriginText) {
  EXPECT_EQ(origin_text(*parse_url("https://Example.com:443/a?b#c")), "https://example.com");
  EXPECT_EQ(origin_text(*parse_url("https://example.com:8443")), "https://example.com:8443");
  EXPECT_EQ(origin_text(*parse_url("http://[::1]:80/")), "http://[::1]");
  EXPECT_EQ(origin_text(*parse_url("https://10.0.0.1.nip.io")), "https://10.0.0.1.nip.io");
  EXPECT_EQ(default_port("http"), 80);
  EXPECT_EQ(default_port("wss"), 443);
  EXPECT_EQ(default_port("ftp"), 21);
  EXPECT_EQ(default_port("foo"), std::nullopt);
}

}  // namespace
}  // namespace tolm::spec
