// Rules for the URLs the system accepts: the origin of the platform server, the base
// URLs of model providers and the issuer URLs of trusted identity issuers.
//
//   normalize_origin("https://Api.Example.com:443/")  -> "https://api.example.com"
//   normalize_origin("http://example.com")            -> refusal "scheme http is not https"
//   normalize_origin("http://127.1:8080")             -> "http://127.0.0.1:8080" (loopback)
//   require_http_url("ftp://files.example.com")       -> UrlRuleError "URL scheme 'ftp' is not allowed"
//   normalize_issuer_url("https://id.example.com//")  -> "https://id.example.com"
//
// URLs are parsed by parse_url (url.h); its error texts pass through unchanged. Pure
// functions; safe from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "tolm/codec/value.h"
#include "tolm/spec/url.h"

namespace tolm::spec {

// Why a URL is not an acceptable origin.
struct OriginError {
  enum class Kind : std::uint8_t {
    ParseFailed,  // the parser's text (`detail`)
    NoHost,       // "origin must have a host"
    NotHttps,     // "scheme {detail} is not https"
    Userinfo,     // "origin must not carry userinfo"
    NotBare,      // "origin must not carry a path, query, or fragment"
  };
  Kind kind;
  std::string detail;  // ParseFailed: the parser's text; NotHttps: the scheme

  std::string message() const;
  bool operator==(const OriginError&) const = default;
};

// The origin rule, in this order, the first failure deciding:
// 1. no host: NoHost;
// 2. the scheme must be https, or http with a loopback host: else NotHttps;
// 3. a user name or password: Userinfo;
// 4. only when `bare`: a path other than "/", or any query or fragment (even empty):
//    NotBare.
// Returns the origin text (origin_text in url.h). Callers compare origins by these texts.
std::expected<std::string, OriginError> check_origin_url(const Url& url, bool bare);

// Parses `text` (a failure is ParseFailed) and applies check_origin_url with `bare` set.
std::expected<std::string, OriginError> normalize_origin(std::string_view text);

// The failure of the http(s)-only rule and the issuer rule.
struct UrlRuleError {
  enum class Kind : std::uint8_t {
    ParseFailed,       // "URL failed to parse: {detail}" with the parser's text
    MissingAuthority,  // "URL must have an authority (host)"
    SchemeNotAllowed,  // "URL scheme '{detail}' is not allowed" with the lower-case scheme
  };

  Kind kind;
  std::string detail;  // the parser's text or the scheme; empty for MissingAuthority

  std::string to_string() const;

  friend bool operator==(const UrlRuleError&, const UrlRuleError&) = default;
};

// Parses `text` (ParseFailed), requires a host (MissingAuthority), then the scheme http
// or https (SchemeNotAllowed). The URL is only examined.
std::expected<void, UrlRuleError> require_http_url(std::string_view text);

// Parses `text` (ParseFailed), requires a host (MissingAuthority), then https, or http
// with a loopback host (else SchemeNotAllowed). Returns the text as given, not the
// parser's form, with every "/" at its end removed.
std::expected<std::string, UrlRuleError> normalize_issuer_url(std::string_view text);

// Trusted issuers serve workload principals only. The failure is raised as the
// HumanConnectionRequired TolmError ("TOLM_AUTH_400_HUMAN_CONNECTION_REQUIRED") with
// message() and details().
struct WorkloadOnlyError {
  // "trusted issuers are workload-only; configure human login through the tenant OIDC
  // connection API (/v1/identity/oidc)"
  static std::string_view message();
  // {"principal_kind": "human"}
  static codec::Value details();
};

// Nothing for a workload principal (`workload` true); WorkloadOnlyError for a human one.
std::expected<void, WorkloadOnlyError> require_workload_principal(bool workload);

}  // namespace tolm::spec
