// Sending requests: authenticated requests to the platform's HTTP API, with retries of
// transient failures, and requests to presigned storage URLs, sent without the caller's
// identity.
//
//   TransportContext ctx{.http = http, .origin = "https://api.example.com",
//                        .request_timeout = 30s, .auth = token_source};
//   auto url = check_request_origin(ctx.origin, "/v1/cards");
//   auto res = co_await send_api_request(ctx, "GET", *url, request_id_or_new({}),
//                                        std::nullopt, std::nullopt, {});
//   // a 2xx response (body unread), or the TolmError of the failure
//
// Thread-safety: a TransportContext is read-only once built and may be shared by any
// number of concurrent calls; its parts are shared and thread-safe themselves.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "tolm/client/secret.h"
#include "tolm/client/transport/http_client.h"
#include "tolm/error/tolm_error.h"

namespace tolm::client::transport {

using error::TolmError;

// The access token of the client's credential. Implemented by the client's
// authentication state; credential failures arrive already converted to TolmError.
class AccessTokenSource {
 public:
  virtual ~AccessTokenSource() = default;
  // The token to present now (a copy of the caller's own), minted or renewed first when
  // the cached one is missing or near its expiry.
  virtual boost::asio::awaitable<std::expected<Secret, TolmError>> current_access_token() = 0;
  // A fresh token even while the cached one is valid, stored as the current one (a fixed
  // token given by the user comes back unchanged).
  virtual boost::asio::awaitable<std::expected<Secret, TolmError>> mint_access_token() = 0;
};

// The wait between two attempts. Tests give one that records and returns at once.
class RetryTimer {
 public:
  virtual ~RetryTimer() = default;
  virtual boost::asio::awaitable<void> wait(std::chrono::milliseconds delay) = 0;
};

// Waits on a timer of the awaiting operation's executor.
class SteadyRetryTimer final : public RetryTimer {
 public:
  boost::asio::awaitable<void> wait(std::chrono::milliseconds delay) override;
};

// The parts of a client that its requests read.
struct TransportContext {
  std::shared_ptr<HttpClient> http;
  // The configured origin text: scheme "://" host [":" port].
  std::string origin;
  // Bound of each attempt of an API request (http_config.timeout_ms).
  std::chrono::milliseconds request_timeout{30'000};
  std::shared_ptr<AccessTokenSource> auth;
  // Waits between retries; a SteadyRetryTimer when null.
  std::shared_ptr<RetryTimer> retry_timer;
  // Presigned storage requests have no time-out of their own: a transfer fails when no
  // byte moves for this long, so a stalled storage peer cannot hang it forever.
  std::chrono::milliseconds external_inactivity_limit{120'000};
};

// Delays before the first and second retry of an API request.
inline constexpr std::array<std::chrono::milliseconds, 2> kApiRetryDelays = {
    std::chrono::milliseconds(100), std::chrono::milliseconds(1000)};

// Whether a request may be repeated after a time-out or a 408, 429 or 5xx answer: an
// idempotent method (GET, HEAD, OPTIONS, TRACE, PUT, DELETE) or any method with an
// idempotency key.
bool is_retryable_request(std::string_view method, bool has_idempotency_key);

// One authenticated API request. Every attempt carries, in order: x-tolm-access-token
// ("Bearer " + the current token), tolm-request-id, the trace headers of the running
// operation, Idempotency-Key when given, the extra headers, and content-type
// "application/json" with the body when there is one; each attempt reuses the request
// id, key and body bytes, and is bounded by the request time-out.
//
// - A connection that never opened is retried (any method); a time-out only for a
//   retryable request; at most two retries, 100 ms then 1000 ms apart.
// - 408, 429 and 5xx answers are retried on the same schedule when the request is
//   retryable; Retry-After is not consulted.
// - A first 401 forces one fresh token and repeats at once (no delay, no retry used).
// - 2xx: the response is returned, its body unread.
// - Any other answer, or one not retried: the body read as a problem document (an
//   unreadable or non-JSON body counts as {}) becomes client_error_from_problem of it.
// - A token failure is returned at once; a transport failure that is not retried is
//   "TOLM_SPEC_500_INTERNAL" "transport error: ..." with {"transport": "http"}.
//
// Lifetimes (here and in send_external_request): `ctx` and the texts are referenced, not
// copied; await the operation directly from one that owns them.
boost::asio::awaitable<std::expected<HttpResponse, TolmError>> send_api_request(
    const TransportContext& ctx, std::string_view method, std::string_view url,
    std::string_view request_id, const std::optional<std::string>& body,
    std::optional<std::string_view> idempotency_key, const HttpHeaders& extra_headers);

// The structured error of an API error response: its body read as a problem document
// (an unreadable or non-JSON body counts as {}).
TolmError error_from_response(HttpResponse response);

// A request body for a presigned storage URL: bytes, or a stream (an upload's file or
// part) with its length when known.
struct ExternalBody {
  std::optional<std::string> bytes;
  std::function<std::expected<std::size_t, std::string>(char* buffer, std::size_t size)> stream;
  std::optional<std::uint64_t> length;
  // For a stream that may answer kBodyNotReady (see http_client.h).
  std::shared_ptr<BodyReadySignal> ready;
};

// One request to a presigned storage URL: no access token, request id or trace header,
// only `extra_headers` in their order and the body; no origin check and no retry. Any
// status is a response for the caller to judge; `body_sink`, when given, receives the
// response body as it arrives. A transport failure (connection refused, stalled peer,
// broken connection, a request that cannot be built) is "TOLM_SPEC_500_INTERNAL"
// "external transport error: ..." with {"transport": "http-external"}.
boost::asio::awaitable<std::expected<HttpResponse, TolmError>> send_external_request(
    const TransportContext& ctx, std::string_view method, std::string_view url,
    const HttpHeaders& extra_headers, std::optional<ExternalBody> body,
    std::function<bool(std::string_view)> body_sink = {});

}  // namespace tolm::client::transport
