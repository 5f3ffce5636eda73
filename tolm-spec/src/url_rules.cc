#include "tolm/spec/url_rules.h"

#include "tolm/codec/try.h"

namespace tolm::spec {

std::string OriginError::message() const {
  switch (kind) {
    case Kind::ParseFailed: return detail;
    case Kind::NoHost: return "origin must have a host";
    case Kind::NotHttps: return "scheme " + detail + " is not https";
    case Kind::Userinfo: return "origin must not carry userinfo";
    case Kind::NotBare: return "origin must not carry a path, query, or fragment";
  }
  return detail;
}

std::expected<std::string, OriginError> check_origin_url(const Url& url, bool bare) {
  if (!url.has_host()) return std::unexpected(OriginError{OriginError::Kind::NoHost, {}});
  const bool allowed =
      url.scheme == "https" || (url.scheme == "http" && is_loopback_host(url));
  if (!allowed) return std::unexpected(OriginError{OriginError::Kind::NotHttps, url.scheme});
  if (!url.username.empty() || !url.password.empty()) {
    return std::unexpected(OriginError{OriginError::Kind::Userinfo, {}});
  }
  if (bare && (url.path != "/" || url.query || url.fragment)) {
    return std::unexpected(OriginError{OriginError::Kind::NotBare, {}});
  }
  return origin_text(url);
}

std::expected<std::string, OriginError> normalize_origin(std::string_view text) {
  auto url = parse_url(text);
  if (!url) return std::unexpected(OriginError{OriginError::Kind::ParseFailed, url.error().message()});
  return check_origin_url(*url, /*bare=*/true);
}

std::string UrlRuleError::to_string() const {
  switch (kind) {
    case Kind::ParseFailed: return "URL failed to parse: " + detail;
    case Kind::MissingAuthority: return "URL must have an authority (host)";
    case Kind::SchemeNotAllowed: return "URL scheme '" + detail + "' is not allowed";
  }
  return "URL is invalid";
}

namespace {

std::expected<Url, UrlRuleError> parse_with_host(std::string_view text) {
  auto url = parse_url(text);
  if (!url) return std::unexpected(UrlRuleError{UrlRuleError::Kind::ParseFailed, url.error().message()});
  if (!url->has_host()) return std::unexpected(UrlRuleError{UrlRuleError::Kind::MissingAuthority, {}});
  return std::move(*url);
}

}  // namespace

std::expected<void, UrlRuleError> require_http_url(std::string_view text) {
  TOLM_ASSIGN_OR_RETURN(auto url, parse_with_host(text));
  if (url.scheme != "http" && url.scheme != "https") {
    return std::unexpected(UrlRuleError{UrlRuleError::Kind::SchemeNotAllowed, url.scheme});
  }
  return {};
}

std::expected<std::string, UrlRuleError> normalize_issuer_url(std::string_view text) {
  TOLM_ASSIGN_OR_RETURN(auto url, parse_with_host(text));
  const bool allowed =
      url.scheme == "https" || (url.scheme == "http" && is_loopback_host(url));
  if (!allowed) {
    return std::unexpected(UrlRuleError{UrlRuleError::Kind::SchemeNotAllowed, url.scheme});
  }
  while (text.ends_with('/')) text.remove_suffix(1);
  return std::string(text);
}

std::string_view WorkloadOnlyError::message() {
  return "trusted issuers are workload-only; configure human login through the tenant OIDC "
         "connection API (/v1/identity/oidc)";
}

codec::Value WorkloadOnlyError::details() {
  codec::Object details;
  details.push_back("principal_kind", codec::Value("human"));
  return codec::Value(std::move(details));
}

std::expected<void, WorkloadOnlyError> require_workload_principal(bool workload) {
  if (!workload) return std::unexpected(WorkloadOnlyError{});
  return {};
}

}  // namespace tolm::spec
