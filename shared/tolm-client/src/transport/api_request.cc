#include "tolm/client/transport/api_request.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "tolm/client/errors/error_mapping.h"
#include "tolm/client/transport/request.h"
#include "tolm/codec/source.h"
#include "tolm/codec/try.h"

namespace tolm::client::transport {
namespace {

bool retryable_status(std::uint16_t status) {
  return status == 408 || status == 429 || status >= 500;
}

}  // namespace

TolmError error_from_response(HttpResponse response) {
  codec::Value problem{codec::Object{}};
  if (auto body = std::move(response).read_body()) {
    if (auto parsed = codec::parse_json(*body)) problem = std::move(*parsed);
  }
  return errors::client_error_from_problem(problem);
}

boost::asio::awaitable<void> SteadyRetryTimer::wait(std::chrono::milliseconds delay) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, delay);
  co_await timer.async_wait(boost::asio::use_awaitable);
}

bool is_retryable_request(std::string_view method, bool has_idempotency_key) {
  if (has_idempotency_key) return true;
  for (std::string_view m : {"GET", "HEAD", "OPTIONS", "TRACE", "PUT", "DELETE"}) {
    if (method == m) return true;
  }
  return false;
}

boost::asio::awaitable<std::expected<HttpResponse, TolmError>> send_api_request(
    const TransportContext& ctx, std::string_view method, std::string_view url,
    std::string_view request_id, const std::optional<std::string>& body,
    std::optional<std::string_view> idempotency_key, const HttpHeaders& extra_headers) {
  static SteadyRetryTimer steady;
  RetryTimer& timer = ctx.retry_timer ? *ctx.retry_timer : steady;
  const bool retryable = is_retryable_request(method, idempotency_key.has_value());
  std::uint32_t attempt = 0;
  bool reminted = false;

  for (;;) {
    TOLM_CO_ASSIGN_OR_RETURN(auto token, co_await ctx.auth->current_access_token());

    HttpRequest request;
    request.method = std::string(method);
    request.url = std::string(url);
    request.headers = authorized_headers(token.view(), request_id);
    token.clear();
    request.sensitive_headers = {std::string(kAccessTokenHeader)};
    request.timeout = ctx.request_timeout;
    if (idempotency_key) {
      request.headers.emplace_back(std::string(kIdempotencyKeyHeader), std::string(*idempotency_key));
    }
    for (const auto& h : extra_headers) request.headers.push_back(h);
    if (body) {
      request.headers.emplace_back("content-type", "application/json");
      request.body = *body;
    }

    auto response = co_await ctx.http->send(std::move(request));
    if (!response) {
      const HttpError& failure = response.error();
      bool timed_out = failure.kind == HttpFailure::Timeout || failure.kind == HttpFailure::Stalled;
      if (attempt < kApiRetryDelays.size() &&
          (failure.kind == HttpFailure::Connect || (timed_out && retryable))) {
        co_await timer.wait(kApiRetryDelays[attempt]);
        ++attempt;
        continue;
      }
      co_return std::unexpected(transport_error(failure));
    }

    const std::uint16_t status = response->status;
    if (status == 401 && !reminted) {
      reminted = true;
      // Its result is not used: a failure is dropped, a token copy wipes itself.
      auto fresh = co_await ctx.auth->mint_access_token();
      (void)fresh;
      continue;
    }
    if (retryable_status(status) && retryable && attempt < kApiRetryDelays.size()) {
      co_await timer.wait(kApiRetryDelays[attempt]);
      ++attempt;
      continue;
    }
    if (status >= 200 && status <= 299) co_return std::move(*response);
    co_return std::unexpected(error_from_response(std::move(*response)));
  }
}

boost::asio::awaitable<std::expected<HttpResponse, TolmError>> send_external_request(
    const TransportContext& ctx, std::string_view method, std::string_view url,
    const HttpHeaders& extra_headers, std::optional<ExternalBody> body,
    std::function<bool(std::string_view)> body_sink) {
  HttpRequest request;
  request.method = std::string(method);
  request.url = std::string(url);
  request.headers = extra_headers;
  request.inactivity_limit = ctx.external_inactivity_limit;
  request.body_sink = std::move(body_sink);
  if (body) {
    if (body->stream) {
      request.body_stream = std::move(body->stream);
      request.body_length = body->length;
      request.body_ready = std::move(body->ready);
    } else {
      request.body = std::move(body->bytes);
    }
  }
  auto response = co_await ctx.http->send(std::move(request));
  if (!response) co_return std::unexpected(external_transport_error(response.error()));
  co_return std::move(*response);
}

}  // namespace tolm::client::transport
