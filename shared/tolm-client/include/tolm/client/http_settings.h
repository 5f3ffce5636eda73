// The checks made on the HTTP settings before a client talks to the platform, the origin
// every endpoint URL and saved-login lookup is built from, and the process-wide TLS set-up.
//
//   check_http_config({"https://Tolm.Example.com:443/api", 30000})  -> "https://tolm.example.com"
//   check_http_config({"http://10.0.0.5:8080", 30000})
//     -> ConfigInvalid "http_config.base_url": "remote cleartext HTTP is not allowed; use
//        https:// or a loopback host"
//
// Plain HTTP is accepted only to a loopback host ("localhost", 127.0.0.0/8, ::1): a
// token must never cross a network in the clear. A URL carrying a user name or password
// is refused. Pure functions apart from ensure_tls_provider; safe from any thread.
#pragma once

#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "tolm/client/client_auth_error.h"
#include "tolm/client/config.h"

namespace tolm::client {

// The origin text of an acceptable base URL (scheme "://" host [":" port], no path), or
// ConfigInvalid: "http_config.base_url" ("must not be empty", "not an absolute URL: ...",
// the cleartext reason, "origin must have a host", "origin must not carry userinfo",
// "scheme X is not https") or "http_config.timeout_ms" ("must be at least 1"), checked in
// that order.
std::expected<std::string, ClientAuthError> check_http_config(const HttpConfig& config);

// check_http_config of the URL with a 30000 ms time limit: the key of saved logins.
std::expected<std::string, ClientAuthError> server_origin(std::string_view url);

// The once-per-process TLS set-up: the first call installs (concurrent first callers
// wait for it); a failed installation is recorded and never retried, and every call
// reports it.
class TlsProviderState {
 public:
  // `install` returns nothing on success, else the failure's text.
  std::expected<void, ClientAuthError> ensure(const std::function<std::optional<std::string>()>& install);

 private:
  std::once_flag once_;
  std::optional<std::string> failure_;
};

// Makes the TLS library (OpenSSL under libcurl) ready for this process. Every HTTP
// client of the platform (auth client, transport, gRPC channel) calls it before it is
// built. Failure: TransportDown "http" with the library's text.
std::expected<void, ClientAuthError> ensure_tls_provider();

}  // namespace tolm::client
