#include "tolm/spec/url_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace tolm::spec {
namespace {

TEST(NormalizeOrigin, Accepted) {
  struct Case {
    std::string_view text;
    std::string_view origin;
  };
  const Case cases[] = {
      {"https://api.example.com", "https://api.example.com"},
      {"https://api.example.com/", "https://api.example.com"},
      {"https://API.Example.com:443", "https://api.example.com"},
      {"https://api.example.com:8443", "https://api.example.com:8443"},
      {"http://localhost", "http://localhost"},
      {"http://localhost:8080/", "http://localhost:8080"},
      {"http://127.0.0.1:80", "http://127.0.0.1"},
      {"http://127.0.0.1:9000", "http://127.0.0.1:9000"},
      {"http://[::1]:8080", "http://[::1]:8080"},
      {"http://127.1", "http://127.0.0.1"},
      {"https://B\xC3\xBC" "cher.de", "https://xn--bcher-kva.de"},
      {"https://10.0.0.1.nip.io", "https://10.0.0.1.nip.io"},
      {"https://1.2.3.4x", "https://1.2.3.4x"},
  };
  for (const auto& c : cases) {
    auto r = normalize_origin(c.text);
    ASSERT_TRUE(r.has_value()) << c.text << ": " << r.error().message();
    EXPECT_EQ(*r, c.origin) << c.text;
  }
}

TEST(NormalizeOrigin, Refused) {
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  const Case cases[] = {
      {"http://example.com", "scheme http is not https"},
      {"http://api.localhost", "scheme http is not https"},
      {"http://10.0.0.1", "scheme http is not https"},
      {"ftp://example.com", "scheme ftp is not https"},
      {"mailto:someone@example.com", "origin must have a host"},
      {"file:///etc/passwd", "origin must have a host"},
      {"https://user@example.com", "origin must not carry userinfo"},
      {"https://user:pw@example.com", "origin must not carry userinfo"},
      {"https://:pw@example.com", "origin must not carry userinfo"},
      {"https://example.com/api", "origin must not carry a path, query, or fragment"},
      {"https://example.com/?", "origin must not carry a path, query, or fragment"},
      {"https://example.com#", "origin must not carry a path, query, or fragment"},
      {"https://example.com//", "origin must not carry a path, query, or fragment"},
      {"example.com", "relative URL without a base"},
      {"https://", "empty host"},
  };
  for (const auto& c : cases) {
    auto r = normalize_origin(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error().message(), c.error) << c.text;
  }
}

TEST(CheckOriginUrl, WithoutBarePathsAreIgnored) {
  for (std::string_view text : {"https://example.com/api/v1", "https://example.com/?", "https://example.com#",
                                "https://example.com/x?y=1#z"}) {
    auto url = parse_url(text);
    ASSERT_TRUE(url.has_value()) << text;
    auto r = check_origin_url(*url, /*bare=*/false);
    ASSERT_TRUE(r.has_value()) << text << ": " << r.error().message();
    EXPECT_EQ(*r, "https://example.com");
    EXPECT_FALSE(check_origin_url(*url, /*bare=*/true).has_value()) << text;
  }
  // The scheme is checked before user information, user information before the path.
  auto url = parse_url("http://user@example.com/path");
  EXPECT_EQ(check_origin_url(*url, false).error(), (OriginError{OriginError::Kind::NotHttps, "http"}));
  url = parse_url("https://user@example.com/path");
  EXPECT_EQ(check_origin_url(*url, true).error(), (OriginError{OriginError::Kind::Userinfo, {}}));
}

TEST(RequireHttpUrl, Table) {
  using K = UrlRuleError::Kind;
  struct Case {
    std::string_view text;
    std::optional<K> kind;
    std::string_view message;
  };
  const Case cases[] = {
      {"http://example.com/v1", {}, ""},
      {"https://api.example.com", {}, ""},
      {"HTTPS://API.EXAMPLE.COM/v1", {}, ""},
      {"http://10.0.0.1:8000", {}, ""},
      {"ftp://files.example.com", K::SchemeNotAllowed, "URL scheme 'ftp' is not allowed"},
      {"FOO://host/x", K::SchemeNotAllowed, "URL scheme 'foo' is not allowed"},
      {"not a url", K::ParseFailed, "URL failed to parse: relative URL without a base"},
      {"http://h:99999", K::ParseFailed, "URL failed to parse: invalid port number"},
      {"mailto:x@example.com", K::MissingAuthority, "URL must have an authority (host)"},
      {"foo:bar", K::MissingAuthority, "URL must have an authority (host)"},
      {"file:///tmp/x", K::MissingAuthority, "URL must have an authority (host)"},
  };
  for (const auto& c : cases) {
    auto r = require_http_url(c.text);
    if (!c.kind) {
      EXPECT_TRUE(r.has_value()) << c.text << ": " << r.error().to_string();
      continue;
    }
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error().kind, *c.kind) << c.text;
    EXPECT_EQ(r.error().to_string(), c.message) << c.text;
  }
}

TEST(NormalizeIssuerUrl, Table) {
  using K = UrlRuleError::Kind;
  struct Case {
    std::string_view text;
    std::optional<K> kind;
    std::string_view result;  // the normalised text or the error text
  };
  const Case cases[] = {
      {"https://id.example.com//", {}, "https://id.example.com"},
      {"https://id.example.com/realms/Main/", {}, "https://id.example.com/realms/Main"},
      {"https://ID.Example.com/Tenant", {}, "https://ID.Example.com/Tenant"},
      {"https://id.example.com", {}, "https://id.example.com"},
      {"http://localhost:8080/", {}, "http://localhost:8080"},
      {"http://127.0.0.1:9000///", {}, "http://127.0.0.1:9000"},
      {"http://[::1]/issuer/", {}, "http://[::1]/issuer"},
      {"http://id.example.com", K::SchemeNotAllowed, "URL scheme 'http' is not allowed"},
      {"ftp://id.example.com", K::SchemeNotAllowed, "URL scheme 'ftp' is not allowed"},
      {"id.example.com", K::ParseFailed, "URL failed to parse: relative URL without a base"},
      {"urn:issuer", K::MissingAuthority, "URL must have an authority (host)"},
  };
  for (const auto& c : cases) {
    auto r = normalize_issuer_url(c.text);
    if (!c.kind) {
      ASSERT_TRUE(r.has_value()) << c.text << ": " << r.error().to_string();
      EXPECT_EQ(*r, c.result) << c.text;
      continue;
    }
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error().kind, *c.kind) << c.text;
    EXPECT_EQ(r.error().to_string(), c.result) << c.text;
  }
}

TEST(RequireWorkloadPrincipal, HumanIsRefused) {
  EXPECT_TRUE(require_workload_principal(true).has_value());
  auto r = require_workload_principal(false);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(WorkloadOnlyError::message(),
            "trusted issuers are workload-only; configure human login through the tenant OIDC "
            "connection API (/v1/identity/oidc)");
  const codec::Value details = WorkloadOnlyError::details();
  codec::Object expected;
  expected.push_back("principal_kind", codec::Value("human"));
  EXPECT_EQ(details, codec::Value(expected));
}

}  // namespace
}  // namespace tolm::spec
