#include "tolm/client/transport/json_request.h"

#include "tolm/client/transport/request.h"
#include "tolm/codec/try.h"

namespace tolm::client::transport {
namespace {

TolmError internal_without_details(std::string message) {
  return TolmError::make(error::ErrorKind::Internal, std::move(message),
                         codec::Value(codec::Object{}));
}

}  // namespace

TolmError request_serialization_error(std::string_view text) {
  return internal_without_details("request serialization failed: " + std::string(text));
}

TolmError response_deserialization_error(const codec::ReadError& error) {
  return internal_without_details("response deserialization failed: " + error.to_string());
}

boost::asio::awaitable<std::expected<std::string, TolmError>> send_json_request_bytes(
    const TransportContext& ctx, std::string_view method, std::string_view path,
    std::optional<std::string> body, JsonRequestOptions options) {
  TOLM_CO_ASSIGN_OR_RETURN(auto url, check_request_origin(ctx.origin, path));
  std::string request_id = request_id_or_new(options.request_id);
  std::optional<std::string_view> key;
  if (options.idempotency_key) key = *options.idempotency_key;
  TOLM_CO_ASSIGN_OR_RETURN(auto response, co_await send_api_request(ctx, method, url, request_id, body, key,
                                                                    options.extra_headers));
  auto bytes = std::move(response).read_body();
  if (!bytes) co_return std::unexpected(body_read_error(bytes.error()));
  if (bytes->empty()) co_return std::string("null");
  co_return std::move(*bytes);
}

boost::asio::awaitable<std::expected<Secret, TolmError>> bearer_header_value(
    AccessTokenSource& auth, bool force_fresh) {
  // Two awaits in one conditional expression are miscompiled by g++ 12: keep them apart.
  std::expected<Secret, TolmError> token = std::unexpected(TolmError::make(error::ErrorKind::Internal, ""));
  if (force_fresh) {
    token = co_await auth.mint_access_token();
  } else {
    token = co_await auth.current_access_token();
  }
  if (!token) co_return std::unexpected(std::move(token.error()));
  std::string value;
  value.reserve(kBearerPrefix.size() + token->size());
  value.append(kBearerPrefix).append(token->view());
  token->clear();
  for (char ch : value) {
    auto c = static_cast<unsigned char>(ch);
    if ((c < 32 && c != '\t') || c == 127) {
      wipe_string(value);
      co_return std::unexpected(internal_without_details(
          "tolm header value is not valid for transport: failed to parse header value"));
    }
  }
  co_return Secret::take(value);
}

std::string percent_encode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (char ch : value) {
    auto c = static_cast<unsigned char>(ch);
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '.' || c == '_' || c == '~';
    if (keep) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

}  // namespace tolm::client::transport
