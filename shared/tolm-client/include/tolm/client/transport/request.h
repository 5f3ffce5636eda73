// Preparing an authenticated request to the platform: the origin check of the target URL,
// the request id, the trace headers of the running operation and the identity headers,
// and the error of a response body that could not be read.
//
//   auto url = check_request_origin("https://api.example.com", "/v1/cards");
//   // -> "https://api.example.com/v1/cards"
//   std::string id = request_id_or_new(std::nullopt);   // a fresh UUIDv7
//   HttpHeaders h = authorized_headers(token, id);
//   // x-tolm-access-token: Bearer <token>, tolm-request-id, traceparent[, tracestate]
//
// Pure functions apart from the clock and randomness of a new UUIDv7; callable from any
// thread. Neither the access token nor the URL is ever put into an error made here.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tolm/client/transport/http_client.h"
#include "tolm/error/tolm_error.h"

namespace tolm::client::transport {

using error::TolmError;

inline constexpr std::string_view kAccessTokenHeader = "x-tolm-access-token";
inline constexpr std::string_view kRequestIdHeader = "tolm-request-id";
inline constexpr std::string_view kTraceparentHeader = "traceparent";
inline constexpr std::string_view kTracestateHeader = "tracestate";
inline constexpr std::string_view kIdempotencyKeyHeader = "Idempotency-Key";
inline constexpr std::string_view kBearerPrefix = "Bearer ";

// Resolves `url` against the configured origin text (scheme "://" host [":" port], no
// path). A URL beginning with exactly "http://" or "https://" is absolute: it is returned
// unchanged when its origin (https, or http to a loopback host; no user name or password;
// a host) equals the configured origin byte for byte. Anything else is a path: every
// leading "/" is removed and the rest joined to the origin with one "/". A refused URL is
// "TOLM_SPEC_400_VALIDATION" with the message "authenticated request URL must match the
// configured Tolm origin" and the details {"reason": "cross_origin_url_rejected",
// "transport": "http"}.
std::expected<std::string, TolmError> check_request_origin(std::string_view configured_origin,
                                                           std::string_view url);

// A supplied non-empty id unchanged; otherwise a fresh UUIDv7, hyphenated lower case.
std::string request_id_or_new(std::optional<std::string_view> supplied);

// The W3C trace headers of the running operation's trace context: "traceparent"
// ("00-{trace id}-{span id}-{flags, two lower-case hex digits}") and, when the trace state
// is not empty, "tracestate". Empty outside a trace scope.
HttpHeaders traceparent_header_value();

// The headers every authenticated request starts with, in order: x-tolm-access-token
// ("Bearer " + token), tolm-request-id, then the trace headers. Values are not checked
// here; the HTTP client refuses a value it cannot send.
HttpHeaders authorized_headers(std::string_view access_token, std::string_view request_id);

// A response body that could not be read: "TOLM_SPEC_500_INTERNAL", "transport error
// reading response body: " + the HTTP client's text, details {"transport": "http"}.
TolmError body_read_error(const HttpError& error);

// A platform request that failed in transport: "TOLM_SPEC_500_INTERNAL", "transport
// error: " + the HTTP client's text, details {"transport": "http"}.
TolmError transport_error(const HttpError& error);

// A presigned storage request that failed in transport: "TOLM_SPEC_500_INTERNAL",
// "external transport error: " + text, details {"transport": "http-external"}.
TolmError external_transport_error(const HttpError& error);

}  // namespace tolm::client::transport
