#include "tolm/client/http_settings.h"

#include <curl/curl.h>

#include "tolm/client/text.h"
#include "tolm/client/transport/tls_provider.h"
#include "tolm/spec/url.h"
#include "tolm/spec/url_rules.h"

namespace tolm::client {

namespace {
constexpr std::string_view kBaseUrl = "http_config.base_url";
constexpr std::string_view kCleartext = "remote cleartext HTTP is not allowed; use https:// or a loopback host";
}  // namespace

std::expected<std::string, ClientAuthError> check_http_config(const HttpConfig& config) {
  auto invalid = [](std::string_view field, std::string reason) {
    return std::unexpected(ClientAuthError::config_invalid(std::string(field), std::move(reason)));
  };
  if (config.base_url.empty()) return invalid(kBaseUrl, "must not be empty");
  if (config.timeout_ms == 0) return invalid("http_config.timeout_ms", "must be at least 1");
  auto url = spec::parse_url(config.base_url);
  if (!url) return invalid(kBaseUrl, cat({"not an absolute URL: ", url.error().message()}));
  auto origin = spec::check_origin_url(*url, /*bare=*/false);
  if (!origin) {
    if (url->scheme == "http" && url->username.empty() && url->password.empty()) {
      return invalid(kBaseUrl, std::string(kCleartext));
    }
    return invalid(kBaseUrl, origin.error().message());
  }
  return std::move(*origin);
}

std::expected<std::string, ClientAuthError> server_origin(std::string_view url) {
  return check_http_config(HttpConfig{std::string(url), 30000});
}

std::expected<void, ClientAuthError> TlsProviderState::ensure(
    const std::function<std::optional<std::string>()>& install) {
  std::call_once(once_, [&] { failure_ = install(); });
  if (failure_) return std::unexpected(ClientAuthError::transport_down("http", *failure_));
  return {};
}

std::expected<void, ClientAuthError> ensure_tls_provider() {
  static TlsProviderState state;
  return state.ensure([]() -> std::optional<std::string> {
    ensure_tls_crypto_provider();
    CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (rc != CURLE_OK) return cat({"the TLS library could not be set up: ", curl_easy_strerror(rc)});
    return std::nullopt;
  });
}

}  // namespace tolm::client
