#include "tolm/client/transport/request.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>

#include "tolm/client/transport/json_request.h"
#include "tolm/client/transport/trace_scope.h"
#include "tolm/codec/sink.h"
#include "tolm/runtime/runtime.h"

namespace tolm::client::transport {
namespace transport_request_test {

namespace asio = boost::asio;
constexpr std::string_view kOrigin = "https://api.example.com";

TEST(CheckRequestOrigin, ResolvesPathsAndAcceptsOnlyTheConfiguredOrigin) {
  struct Case {
    std::string_view url;
    std::optional<std::string_view> resolved;  // none: refused
  };
  const Case cases[] = {
      {"v1/cards", "https://api.example.com/v1/cards"},
      {"/v1/cards", "https://api.example.com/v1/cards"},
      {"///v1/cards", "https://api.example.com/v1/cards"},
      {"", "https://api.example.com/"},
      {"/", "https://api.example.com/"},
      // Capital letters in the scheme are not an absolute URL: joined as a path.
      {"HTTPS://api.example.com/x", "https://api.example.com/HTTPS://api.example.com/x"},
      // Same origin: the caller's text unchanged, query and fragment included.
      {"https://api.example.com/v1/x?a=1#f", "https://api.example.com/v1/x?a=1#f"},
      {"https://api.example.com:443/v1/x", "https://api.example.com:443/v1/x"},
      {"https://API.example.com/v1/x", "https://API.example.com/v1/x"},
      // Other port, scheme, host; clear text; user info; no parse.
      {"https://api.example.com:8443/v1/x", std::nullopt},
      {"http://api.example.com/v1/x", std::nullopt},
      {"https://evil.example.com/v1/x", std::nullopt},
      {"https://user:pw@api.example.com/v1/x", std::nullopt},
      {"https://user@api.example.com/v1/x", std::nullopt},
      {"https://[::1/x", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url));
    auto got = check_request_origin(kOrigin, c.url);
    if (c.resolved) {
      ASSERT_TRUE(got) << got.error().to_text();
      EXPECT_EQ(*got, *c.resolved);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().code(), "TOLM_SPEC_400_VALIDATION");
      EXPECT_EQ(got.error().message(),
                "authenticated request URL must match the configured Tolm origin");
      EXPECT_EQ(codec::to_json(got.error().details()),
                R"({"reason":"cross_origin_url_rejected","transport":"http"})");
    }
  }
  // Clear text is allowed to a loopback origin only.
  EXPECT_TRUE(check_request_origin("http://127.0.0.1:8080", "http://127.0.0.1:8080/v1"));
  EXPECT_FALSE(check_request_origin("http://example.com", "http://example.com/v1"));
}

TEST(RequestId, SuppliedOrFreshUuidV7) {
  EXPECT_EQ(request_id_or_new(std::string_view("my id")), "my id");
  for (auto supplied : {std::optional<std::string_view>(), std::optional<std::string_view>("")}) {
    std::string id = request_id_or_new(supplied);
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '7');
    EXPECT_EQ(id, [&] {
      std::string lower = id;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return lower;
    }());
    EXPECT_NE(id, request_id_or_new(std::nullopt));
  }
}

// Runs `op` on the shared runtime, inside the scope of `trace` when given.
template <class T>
T run(asio::awaitable<T> op, std::optional<TraceContext> trace = std::nullopt) {
  auto rt = runtime::shared_runtime();
  EXPECT_TRUE(rt);
  auto out = runtime::block_on(**rt, std::move(op), std::move(trace));
  EXPECT_TRUE(out) << (out ? std::string() : out.error().text());
  return std::move(*out);
}

asio::awaitable<HttpHeaders> headers_now(std::string token, std::string id) {
  co_return authorized_headers(token, id);
}

TEST(AuthorizedHeaders, TokenRequestIdAndTraceInOrder) {
  const TraceContext with_state{"0af7651916cd43dd8448eb211c80319c", "b7ad6b7169203331", "k=v", 1};
  const TraceContext without_state{"0af7651916cd43dd8448eb211c80319c", "b7ad6b7169203331", "", 0};
  EXPECT_EQ(run(headers_now("tok", "rid")),
            (HttpHeaders{{"x-tolm-access-token", "Bearer tok"}, {"tolm-request-id", "rid"}}));
  EXPECT_EQ(run(headers_now("tok", "rid"), with_state),
            (HttpHeaders{{"x-tolm-access-token", "Bearer tok"},
                         {"tolm-request-id", "rid"},
                         {"traceparent", "00-0af7651916cd43dd8448eb211c80319c-b7ad6b7169203331-01"},
                         {"tracestate", "k=v"}}));
  EXPECT_EQ(run(headers_now("tok", "rid"), without_state),
            (HttpHeaders{{"x-tolm-access-token", "Bearer tok"},
                         {"tolm-request-id", "rid"},
                         {"traceparent", "00-0af7651916cd43dd8448eb211c80319c-b7ad6b7169203331-00"}}));
  EXPECT_TRUE(traceparent_header_value().empty());
}

asio::awaitable<std::optional<TraceContext>> read_context() {
  co_return current_trace_context();
}

asio::awaitable<std::vector<std::optional<TraceContext>>> nested(TraceContext outer, TraceContext inner) {
  std::vector<std::optional<TraceContext>> seen;
  seen.push_back(co_await run_with_trace_context(outer, read_context()));
  seen.push_back(co_await run_with_trace_context(
      outer, [](TraceContext inner) -> asio::awaitable<std::optional<TraceContext>> {
        auto in = co_await run_with_trace_context(inner, read_context());
        auto after = current_trace_context();
        co_return in && after && in->span_id != after->span_id ? after : std::nullopt;
      }(inner)));
  seen.push_back(co_await run_with_trace_context(std::nullopt, read_context()));
  seen.push_back(current_trace_context());
  co_return seen;
}

TEST(TraceScope, ContextFollowsTheOperationAndNests) {
  const TraceContext outer{"11111111111111111111111111111111", "2222222222222222", "", 1};
  const TraceContext inner{"33333333333333333333333333333333", "4444444444444444", "a=b", 0};
  auto seen = run(nested(outer, inner));
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], outer);
  EXPECT_EQ(seen[1], outer);  // the outer context again after the inner scope
  EXPECT_EQ(seen[2], std::nullopt);
  EXPECT_EQ(seen[3], std::nullopt);
  EXPECT_EQ(current_trace_context(), std::nullopt);
}

TEST(TransportErrors, TextsAndDetails) {
  HttpError failure{HttpFailure::Connect, "Couldn't connect to server"};
  TolmError api = transport_error(failure);
  EXPECT_EQ(api.code(), "TOLM_SPEC_500_INTERNAL");
  EXPECT_EQ(api.to_text(), "[TOLM_SPEC_500_INTERNAL] transport error: Couldn't connect to server");
  EXPECT_EQ(codec::to_json(api.details()), R"({"transport":"http"})");
  TolmError external = external_transport_error(failure);
  EXPECT_EQ(external.message(), "external transport error: Couldn't connect to server");
  EXPECT_EQ(codec::to_json(external.details()), R"({"transport":"http-external"})");
  TolmError body = body_read_error(HttpError{HttpFailure::Timeout, "timed out"});
  EXPECT_EQ(body.message(), "transport error reading response body: timed out");
  EXPECT_EQ(codec::to_json(body.details()), R"({"transport":"http"})");
}

TEST(PercentEncode, KeepsUnreservedOnly) {
  EXPECT_EQ(percent_encode("Az09-._~"), "Az09-._~");
  EXPECT_EQ(percent_encode("a b/c%d?é"), "a%20b%2Fc%25d%3F%C3%A9");
  EXPECT_EQ(percent_encode(""), "");
}

}  // namespace transport_request_test
}  // namespace tolm::client::transport
