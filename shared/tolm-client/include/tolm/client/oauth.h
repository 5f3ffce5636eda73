// The platform's OAuth endpoints: the client of the two endpoints, the readings of their
// answers, and the token request.
//
//   auto auth = build_auth_client("https://tolm.example.com/api", 30000);
//   // origin "https://tolm.example.com", token URL "https://tolm.example.com/auth/token"
//   TokenGrant grant = JwtBearer{Secret(workload_token), "acme"};
//   auto res = co_await request_token(**auth, "/auth/token", grant);
//   // a TokenResponse, or the AuthFailure: TransportDown "http", or the TolmError named by
//   // the server's error body
//
// Every request goes to the server's origin (any path of the configured URL is dropped),
// identifies the client as "tolm-cli" and sends no client secret. The auth client's
// HTTP client follows no redirect (a redirect answer is a failure status) and bounds
// every request by the configured time limit.
//
// Secrets (grants, tokens) live in Secrets and wiped buffers; no message carries one.
// An AuthClient is immutable and may be shared between threads.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "tolm/client/client_auth_error.h"
#include "tolm/client/secret.h"
#include "tolm/client/transport/http_client.h"
#include "tolm/codec/error.h"
#include "tolm/codec/value.h"

namespace tolm::client {

inline constexpr std::string_view kClientId = "tolm-cli";
inline constexpr std::string_view kTokenPath = "/auth/token";
inline constexpr std::string_view kDeviceAuthorizationPath = "/auth/device_authorization";

// ---- The auth client.

struct AuthClient {
  std::string origin;  // scheme "://" host [":" port]
  std::string client_id{kClientId};
  std::string device_authorization_url;  // origin + "/auth/device_authorization"
  std::string token_url;                 // origin + "/auth/token"
  std::chrono::milliseconds timeout{30000};
  std::shared_ptr<transport::HttpClient> http;  // no redirects; `timeout` per request
};

// Checks the URL and the time limit (check_http_config), sets up TLS and builds the
// client. Errors: the settings' ConfigInvalid, TransportDown "http" ("failed to build
// HTTP client: ..."). Makes no request.
std::expected<std::shared_ptr<const AuthClient>, ClientAuthError> build_auth_client(std::string_view server_url,
                                                                                    std::uint64_t timeout_ms);

// ---- Token types, audiences and grants.

// RFC 8693 token types.
enum class TokenType : std::uint8_t { AccessToken, ApiKey };
// "urn:ietf:params:oauth:token-type:access_token", "urn:tolm:oauth:token-type:api_key"
std::string_view token_type_text(TokenType type);

// The audience of a token obtained on behalf of another token holder.
enum class TokenAudience : std::uint8_t { Tolm, Tessary };
// "tolm", "tessary"
std::string_view token_audience_text(TokenAudience audience);
std::optional<TokenAudience> token_audience_from_text(std::string_view text);

struct AuthorizationCode {
  Secret code;
  Secret redirect_uri;
  Secret code_verifier;
};
struct RefreshTokenGrant {
  Secret refresh_token;
};
struct DeviceCode {
  Secret device_code;
};
struct TokenExchange {
  Secret subject_token;
  TokenType subject_token_type = TokenType::AccessToken;
  std::optional<Secret> actor_token;
  std::optional<TokenType> actor_token_type;
  std::optional<TokenAudience> audience;
};
struct JwtBearer {
  Secret assertion;
  std::optional<std::string> tenant;
};

using TokenGrant = std::variant<AuthorizationCode, RefreshTokenGrant, DeviceCode, TokenExchange, JwtBearer>;

// The form of a token request: "client_id=tolm-cli&grant_type=...&..." in the fixed
// order of each grant, every key and value encoded as application/x-www-form-urlencoded
// (letters, digits, "*", "-", ".", "_" kept, space as "+", other bytes as "%XX").
Secret token_request_form(const TokenGrant& grant);

// The urlencoded form of one key or value.
void append_form_encoded(SecretBuffer& out, std::string_view text);

// ---- Answers.

// The platform's token answer.
struct TokenResponse {
  Secret access_token;
  std::uint64_t expires_in = 0;  // seconds
  std::optional<Secret> refresh_token;
  std::optional<TokenType> issued_token_type;
};

// Reads a success body: a JSON object (members access_token, token_type "Bearer",
// expires_in, refresh_token, issued_token_type; others ignored; duplicates refused) or an
// array of exactly these five values. "Bearer" is matched without regard to letter case.
codec::ReadResult<TokenResponse> read_token_response(std::string_view body);

// The standard OAuth 2.0 token answer (RFC 6749 5.1).
struct StandardTokenResponse {
  Secret access_token;
  std::string token_type;  // lower-cased: "bearer", "mac" or an extension type
  std::optional<std::uint64_t> expires_in;
  std::optional<Secret> refresh_token;
  std::optional<std::vector<std::string>> scope;  // split at each single space
};
codec::ReadResult<StandardTokenResponse> read_standard_token_response(std::string_view body);

// Keeps the tokens; the lifetime is expires_in or 0; no issued token type.
TokenResponse token_response_from_standard(StandardTokenResponse standard);

// The error of a failure body of an auth endpoint (the status plays no part): an OAuth
// error body ({"error": one of the 13 codes, "error_description": text or null}, or
// [error] / [error, description]) gives the TolmError of its code, with the description
// or "the authorization server refused the request" as message and {"error": code} as
// details; any other JSON goes to the problem-document reading; a body that is not JSON
// gives TransportDown "http" "the auth response does not decode: ...".
AuthFailure auth_error_from_body(std::string_view body);

// The TolmError of a parsed problem document (code, detail and details members).
error::TolmError error_from_problem_value(const codec::Value& problem);

// TransportDown "http" with the HTTP client's text of the failure.
ClientAuthError transport_error_from_http(const transport::HttpError& error);

// TransportDown "http" "the auth response does not decode: " + the reader's text.
ClientAuthError undecodable_auth_response(const codec::ReadError& error);

// ---- The token request.

// Posts the grant's form to the auth client's origin followed by `path`, with
// Content-Type "application/x-www-form-urlencoded" and Accept "application/json", and
// reads the answer: a 2xx body as TokenResponse, any other status through
// auth_error_from_body. A request the HTTP client refuses to build fails with
// ConfigInvalid "token_request"; any other sending failure with TransportDown "http".
boost::asio::awaitable<std::expected<TokenResponse, AuthFailure>> request_token(
    std::shared_ptr<const AuthClient> auth, std::string path, TokenGrant grant);

// The same exchange on the calling thread.
std::expected<TokenResponse, AuthFailure> request_token_blocking(const AuthClient& auth, std::string_view path,
                                                                 const TokenGrant& grant);

// A form POST through the auth client's HTTP client, for the exchanges that read their
// answer themselves (the saved-login renewal). Blocking.
std::expected<transport::HttpResponse, transport::HttpError> post_auth_form(const AuthClient& auth,
                                                                           std::string_view url,
                                                                           const Secret& form);

}  // namespace tolm::client
