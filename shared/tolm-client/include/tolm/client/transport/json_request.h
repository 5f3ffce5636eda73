// Typed JSON requests: one method, one path under the configured origin, at most one JSON
// body, and one JSON answer decoded into a known type. Every API call of the client that
// has this shape goes through `request_json`.
//
//   auto view = co_await request_json<OperatorConnectionView>(
//       ctx, "GET", "/v1/operator-connections/" + percent_encode(id));
//   co_await request_json<NoContent>(ctx, "DELETE", "/v1/admin/gateway/fallback-policy");
//   auto any = co_await request_json<codec::Value>(ctx, "DELETE", path);
//
// Lifetimes: `ctx`, the method and the path are referenced, not copied; await the
// operation directly (in the same expression, or from an operation that owns them).
//
// Answer types: `NoContent` (an empty body or the JSON literal null), `codec::Value` (any
// JSON document; an empty body is null) or a record with a codec description, read with
// the record's reader. A body is any type with a codec, written as compact JSON.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "tolm/client/transport/api_request.h"
#include "tolm/client/transport/request.h"
#include "tolm/codec/describe.h"
#include "tolm/codec/source.h"
#include "tolm/codec/try.h"

namespace tolm::client::transport {

// The answer type "nothing".
struct NoContent {
  friend bool operator==(NoContent, NoContent) = default;
};

// What a caller may add to one request. Without a request id each call gets a fresh
// UUIDv7.
struct JsonRequestOptions {
  std::optional<std::string> request_id;
  std::optional<std::string> idempotency_key;
  HttpHeaders extra_headers;
};

// Sends one request through send_api_request and reads its whole body: steps 1 to 6 of a
// typed request. The path is resolved with check_request_origin first (a refusal returns
// before any id or token is made). Returns the body bytes, "null" for an empty body.
boost::asio::awaitable<std::expected<std::string, TolmError>> send_json_request_bytes(
    const TransportContext& ctx, std::string_view method, std::string_view path,
    std::optional<std::string> body, JsonRequestOptions options = {});

// The error of a request body that cannot be written: "TOLM_SPEC_500_INTERNAL",
// "request serialization failed: " + text, details {}.
TolmError request_serialization_error(std::string_view text);
// The error of an answer that does not decode: "TOLM_SPEC_500_INTERNAL", "response
// deserialization failed: " + the reader's text (with its position), details {}.
TolmError response_deserialization_error(const codec::ReadError& error);

// Decodes an answer (one JSON value; only whitespace may follow).
template <class Answer>
std::expected<Answer, TolmError> decode_answer(std::string_view text) {
  if constexpr (std::is_same_v<Answer, NoContent>) {
    codec::JsonTextSource src(text);
    auto tok = src.peek();
    if (!tok) return std::unexpected(response_deserialization_error(tok.error()));
    if (*tok != codec::Token::Null) {
      return std::unexpected(response_deserialization_error(src.invalid_type("unit")));
    }
    if (auto r = src.read_null(); !r) return std::unexpected(response_deserialization_error(r.error()));
    if (auto r = src.finish(); !r) return std::unexpected(response_deserialization_error(r.error()));
    return NoContent{};
  } else if constexpr (std::is_same_v<Answer, codec::Value>) {
    auto v = codec::parse_json(text);
    if (!v) return std::unexpected(response_deserialization_error(v.error()));
    return std::move(*v);
  } else {
    auto v = codec::decode_json<Answer>(text);
    if (!v) return std::unexpected(response_deserialization_error(v.error()));
    return std::move(*v);
  }
}

// A typed request without a body.
template <class Answer>
boost::asio::awaitable<std::expected<Answer, TolmError>> request_json(
    const TransportContext& ctx, std::string_view method, std::string_view path,
    JsonRequestOptions options = {}) {
  TOLM_CO_ASSIGN_OR_RETURN(auto bytes, co_await send_json_request_bytes(ctx, method, path, std::nullopt, std::move(options)));
  co_return decode_answer<Answer>(bytes);
}

// A typed request with a JSON body (written once; every attempt sends the same bytes).
template <class Answer, class Body>
boost::asio::awaitable<std::expected<Answer, TolmError>> request_json(
    const TransportContext& ctx, std::string_view method, std::string_view path,
    const Body& body, JsonRequestOptions options = {}) {
  TOLM_CO_TRY(check_request_origin(ctx.origin, path));
  codec::JsonTextSink sink;
  sink.text().reserve(128);
  codec::write(sink, body);
  if (sink.error()) co_return std::unexpected(request_serialization_error(sink.error()->message));
  std::optional<std::string> body_bytes = sink.take();
  TOLM_CO_ASSIGN_OR_RETURN(auto bytes, co_await send_json_request_bytes(ctx, method, path, std::move(body_bytes),
                                                                        std::move(options)));
  co_return decode_answer<Answer>(bytes);
}

// "Bearer " + the current access token (or, with force_fresh, a freshly minted one), for
// clients that set the x-tolm-access-token header themselves. A value holding a control
// byte other than a horizontal tab (or DEL) fails with "TOLM_SPEC_500_INTERNAL" "tolm
// header value is not valid for transport: failed to parse header value", details {}.
// The token copy is wiped in every case.
boost::asio::awaitable<std::expected<Secret, TolmError>> bearer_header_value(
    AccessTokenSource& auth, bool force_fresh);

// Percent-encoding of a path segment or query value: A-Z, a-z, 0-9, "-", ".", "_" and "~"
// stay; every other byte becomes "%" and two upper-case hexadecimal digits.
std::string percent_encode(std::string_view value);

}  // namespace tolm::client::transport
