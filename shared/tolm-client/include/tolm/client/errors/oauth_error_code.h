// The error codes of the platform's OAuth endpoints (device authorization and token
// endpoints): the member "error" of an OAuth error response. Thirteen codes from OAuth 2.0,
// the device authorization grant and token exchange; there is no catch-all, so a text
// outside the thirteen ("invalid_scope" included) has no code, and the caller then reads
// the body as a problem document instead.
//
//   oauth_error_code_from_value(Value("slow_down"))                 -> SlowDown
//   oauth_error_code_from_value(parse(R"({"expired_token": null})")) -> ExpiredToken
//   oauth_error_code_from_value(Value("Slow_down"))                 -> nothing
//
// Pure; callable from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tolm/codec/value.h"

namespace tolm::client::errors {

enum class OAuthErrorCode : std::uint8_t {
  InvalidRequest,           // "invalid_request"
  InvalidClient,            // "invalid_client"
  InvalidGrant,             // "invalid_grant"
  UnauthorizedClient,       // "unauthorized_client"
  UnsupportedGrantType,     // "unsupported_grant_type"
  UnsupportedResponseType,  // "unsupported_response_type"
  InvalidTarget,            // "invalid_target"
  AccessDenied,             // "access_denied"
  AuthorizationPending,     // "authorization_pending"
  SlowDown,                 // "slow_down"
  ExpiredToken,             // "expired_token"
  ServerError,              // "server_error"
  TemporarilyUnavailable,   // "temporarily_unavailable"
};

inline constexpr std::array<std::string_view, 13> kOAuthErrorCodeTexts = {
    "invalid_request",       "invalid_client",         "invalid_grant",
    "unauthorized_client",   "unsupported_grant_type", "unsupported_response_type",
    "invalid_target",        "access_denied",          "authorization_pending",
    "slow_down",             "expired_token",          "server_error",
    "temporarily_unavailable"};

// The code's wire text, which is also its text wherever the client shows or stores it.
constexpr std::string_view oauth_error_code_text(OAuthErrorCode code) {
  return kOAuthErrorCodeTexts[static_cast<std::size_t>(code)];
}

// The code whose wire text equals `text` byte for byte (no trimming, case-sensitive).
std::optional<OAuthErrorCode> oauth_error_code_from_text(std::string_view text);

// Reads the value of "error": a string holding a wire text, or an object of exactly one
// member whose name is a wire text and whose value is null. Anything else has no code.
std::optional<OAuthErrorCode> oauth_error_code_from_value(const codec::Value& value);

}  // namespace tolm::client::errors
