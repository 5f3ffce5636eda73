// Authenticated API requests, typed JSON requests and presigned storage requests against
// the fake platform server on 127.0.0.1, and the HTTP client's own transfers (streams,
// cancellation, redirects).
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>

#include "fake_platform/fake_platform.h"
#include "tolm/client/transport/api_request.h"
#include "tolm/client/transport/http_client.h"
#include "tolm/client/transport/json_request.h"
#include "tolm/client/transport/request.h"
#include "tolm/client/transport/trace_scope.h"
#include "tolm/codec/record.h"
#include "tolm/codec/sink.h"
#include "tolm/codec/source.h"
#include "tolm/runtime/runtime.h"

namespace tolm::client::transport {
namespace transport_http_test {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using codec::Value;
using namespace asio::experimental::awaitable_operators;

// Hands out "tok-0" until a mint, then "tok-1", ...; or fails when told to.
class FakeTokens final : public AccessTokenSource {
 public:
  asio::awaitable<std::expected<Secret, TolmError>> current_access_token() override {
    std::lock_guard lock(mutex_);
    ++current_calls;
    if (fail) co_return std::unexpected(*fail);
    co_return Secret("tok-" + std::to_string(mints));
  }
  asio::awaitable<std::expected<Secret, TolmError>> mint_access_token() override {
    std::lock_guard lock(mutex_);
    ++mints;
    co_return Secret("tok-" + std::to_string(mints));
  }
  std::mutex mutex_;
  int current_calls = 0;
  int mints = 0;
  std::optional<TolmError> fail;
};

// Records the delays asked for and returns at once.
class RecordingTimer final : public RetryTimer {
 public:
  asio::awaitable<void> wait(std::chrono::milliseconds delay) override {
    delays.push_back(delay);
    co_return;
  }
  std::vector<std::chrono::milliseconds> delays;
};

Value json(std::string_view text) {
  auto v = codec::parse_json(text);
  EXPECT_TRUE(v) << text;
  return v ? std::move(*v) : Value();
}

template <class T>
T run(asio::awaitable<T> op, std::optional<TraceContext> trace = std::nullopt) {
  auto rt = runtime::shared_runtime();
  EXPECT_TRUE(rt);
  auto out = runtime::block_on(**rt, std::move(op), std::move(trace));
  EXPECT_TRUE(out) << (out ? std::string() : out.error().text());
  return std::move(*out);
}

// Threads of this process.
std::size_t thread_count() {
  std::size_t n = 0;
  DIR* d = opendir("/proc/self/task");
  if (!d) return 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') ++n;
  }
  closedir(d);
  return n;
}

// Waits (at most ten seconds) until `done()` holds.
template <class F>
bool eventually(F done) {
  auto until = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

std::string stream_script(std::vector<std::string> chunks, bool hold) {
  std::string list;
  for (const auto& c : chunks) list += (list.empty() ? "\"" : ", \"") + c + "\"";
  return R"([{"action": "stream", "headers": [["Content-Type", "text/event-stream"]], "chunks": [)" + list +
         R"(], "hold": )" + (hold ? "true" : "false") + "}]";
}

// A GET of `path` on the fake platform in clear text, bounded by inactivity only.
HttpRequest get_request(std::string path);

class HttpTransportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto started = testing_support::FakePlatform::start({.tls = true});
    ASSERT_TRUE(started) << started.error();
    fake_ = new testing_support::FakePlatform(std::move(*started));
  }
  static void TearDownTestSuite() {
    delete fake_;
    fake_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(fake_, nullptr);
    fake_->reset();
    auto http = HttpClient::create(HttpClientOptions{});
    ASSERT_TRUE(http);
    ctx_.http = *http;
    ctx_.origin = fake_->http_url();
    ctx_.request_timeout = 400ms;
    ctx_.auth = tokens_;
    ctx_.retry_timer = timer_;
    ctx_.external_inactivity_limit = 500ms;
  }

  // The recorded requests.
  std::vector<Value> requests() {
    Value all = json(fake_->requests_json());
    return all.get("requests")->as_array();
  }
  static std::optional<std::string> header(const Value& request, std::string_view name) {
    for (const Value& h : request.get("headers")->as_array()) {
      std::string k = h.as_array()[0].as_string();
      std::transform(k.begin(), k.end(), k.begin(), ::tolower);
      if (k == name) return h.as_array()[1].as_string();
    }
    return std::nullopt;
  }
  // Header names in order, lower case, without those the HTTP client adds itself.
  static std::vector<std::string> header_names(const Value& request) {
    std::vector<std::string> out;
    for (const Value& h : request.get("headers")->as_array()) {
      std::string k = h.as_array()[0].as_string();
      std::transform(k.begin(), k.end(), k.begin(), ::tolower);
      if (k == "host" || k == "accept" || k == "content-length" || k == "user-agent") continue;
      out.push_back(k);
    }
    return out;
  }

  std::expected<HttpResponse, TolmError> api(std::string_view method, std::string_view path,
                                             std::optional<std::string> body = std::nullopt,
                                             std::optional<std::string> key = std::nullopt,
                                             std::optional<TraceContext> trace = std::nullopt,
                                             HttpHeaders extra = {}) {
    std::string url = *check_request_origin(ctx_.origin, path);
    return run(
        [](TransportContext ctx, std::string method, std::string url, std::optional<std::string> body,
           std::optional<std::string> key,
           HttpHeaders extra) -> asio::awaitable<std::expected<HttpResponse, TolmError>> {
          std::optional<std::string_view> k;
          if (key) k = *key;
          co_return co_await send_api_request(ctx, method, url, "rid-1", body, k, extra);
        }(ctx_, std::string(method), url, std::move(body), std::move(key), std::move(extra)),
        std::move(trace));
  }

  static inline testing_support::FakePlatform* fake_ = nullptr;
  friend HttpRequest get_request(std::string path);
  std::shared_ptr<FakeTokens> tokens_ = std::make_shared<FakeTokens>();
  std::shared_ptr<RecordingTimer> timer_ = std::make_shared<RecordingTimer>();
  TransportContext ctx_;
};

constexpr std::string_view kProblem503 =
    R"({"status": 503, "body": "{\"code\": \"TOLM_SPEC_500_INTERNAL\", \"detail\": \"busy\"}"})";

TEST_F(HttpTransportTest, EveryRequestCarriesItsHeadersInOrder) {
  fake_->script("*", "/v1/h", R"([{"status": 200, "body": "{}"}])");
  const TraceContext trace{"0af7651916cd43dd8448eb211c80319c", "b7ad6b7169203331", "k=v", 1};
  ASSERT_TRUE(api("POST", "/v1/h", std::string(R"({"a":1})"), "key-1", trace, {{"x-extra", "e"}}));
  ASSERT_TRUE(api("GET", "/v1/h"));
  auto seen = requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(header_names(seen[0]),
            (std::vector<std::string>{"x-tolm-access-token", "tolm-request-id", "traceparent",
                                      "tracestate", "idempotency-key", "x-extra", "content-type"}));
  EXPECT_EQ(header(seen[0], "x-tolm-access-token"), "Bearer tok-0");
  EXPECT_EQ(header(seen[0], "tolm-request-id"), "rid-1");
  EXPECT_EQ(header(seen[0], "traceparent"), "00-0af7651916cd43dd8448eb211c80319c-b7ad6b7169203331-01");
  EXPECT_EQ(header(seen[0], "tracestate"), "k=v");
  EXPECT_EQ(header(seen[0], "idempotency-key"), "key-1");
  EXPECT_EQ(header(seen[0], "content-type"), "application/json");
  EXPECT_EQ(seen[0].get("body")->as_string(), R"({"a":1})");
  // No scope, no body: only the token and the request id.
  EXPECT_EQ(header_names(seen[1]), (std::vector<std::string>{"x-tolm-access-token", "tolm-request-id"}));
}

TEST_F(HttpTransportTest, StatusRetriesKeepRequestIdAndKey) {
  struct Case {
    std::string_view name;
    std::string_view method;
    std::optional<std::string> key;
    std::string script;
    std::size_t attempts;
    std::vector<std::chrono::milliseconds> delays;
    bool ok;
  };
  const std::string s503(kProblem503);
  const Case cases[] = {
      {"POST with key: 503, 503, 200", "POST", "k-1",
       "[" + s503 + "," + s503 + R"(, {"status": 200}])", 3, {100ms, 1000ms}, true},
      {"POST without key: 503 is not retried", "POST", std::nullopt,
       "[" + s503 + R"(, {"status": 200}])", 1, {}, false},
      {"GET: 503 three times", "GET", std::nullopt, "[" + s503 + "]", 3, {100ms, 1000ms}, false},
      {"GET: 429 with Retry-After waits 100 ms", "GET", std::nullopt,
       R"([{"status": 429, "headers": [["Retry-After", "30"]]}, {"status": 200}])", 2, {100ms}, true},
      {"PUT: 408 then 200", "PUT", std::nullopt, R"([{"status": 408}, {"status": 204}])", 2, {100ms},
       true},
      {"DELETE: 404 at once", "DELETE", std::nullopt, R"([{"status": 404, "body": "{}"}])", 1, {},
       false},
      {"GET: 302 reaching the call is an error at once", "GET", std::nullopt,
       R"([{"status": 302}])", 1, {}, false},
      {"GET: 200 with an empty body", "GET", std::nullopt, R"([{"status": 200}])", 1, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    fake_->reset();
    timer_->delays.clear();
    ASSERT_TRUE(fake_->script(c.method, "/v1/r", c.script));
    auto res = api(c.method, "/v1/r", std::nullopt, c.key);
    EXPECT_EQ(res.has_value(), c.ok);
    auto seen = requests();
    ASSERT_EQ(seen.size(), c.attempts);
    EXPECT_EQ(timer_->delays, c.delays);
    for (const auto& r : seen) {
      EXPECT_EQ(header(r, "tolm-request-id"), "rid-1");
      EXPECT_EQ(header(r, "idempotency-key"), c.key);
    }
  }
}

TEST_F(HttpTransportTest, UnauthorizedForcesOneFreshToken) {
  struct Case {
    std::string script;
    std::size_t attempts;
    std::vector<std::chrono::milliseconds> delays;
    bool ok;
  };
  const std::string s503(kProblem503);
  const Case cases[] = {
      {R"([{"status": 401}, {"status": 200}])", 2, {}, true},
      {R"([{"status": 401}, {"status": 401, "body": "{\"code\": \"TOLM_AUTH_401_UNAUTHENTICATED\"}"}])",
       2, {}, false},
      {"[{\"status\": 401}," + s503 + "]", 4, {100ms, 1000ms}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    fake_->reset();
    timer_->delays.clear();
    tokens_->mints = 0;
    fake_->script("GET", "/v1/a", c.script);
    auto res = api("GET", "/v1/a");
    EXPECT_EQ(res.has_value(), c.ok);
    auto seen = requests();
    ASSERT_EQ(seen.size(), c.attempts);
    EXPECT_EQ(tokens_->mints, 1);
    EXPECT_EQ(timer_->delays, c.delays);
    EXPECT_EQ(header(seen[0], "x-tolm-access-token"), "Bearer tok-0");
    EXPECT_EQ(header(seen[1], "x-tolm-access-token"), "Bearer tok-1");
  }
}

TEST_F(HttpTransportTest, ErrorBodiesBecomeStructuredErrors) {
  struct Case {
    std::string_view body;
    std::string_view code;
    std::uint16_t status;
    std::string_view message;
  };
  const Case cases[] = {
      {R"({"type": "t", "title": "Not found", "status": 404, "detail": "no card",
          "code": "TOLM_SPEC_404_NOT_FOUND", "details": {"uid": "u"}, "remediation": "r"})",
       "TOLM_SPEC_404_NOT_FOUND", 404, "no card"},
      {R"({"code": "TOLM_NEVER_HEARD_OF_IT", "detail": "odd", "details": [1]})",
       "TOLM_SPEC_502_UPSTREAM_FAILURE", 502, "server error: odd"},
      {"plain text, not JSON", "TOLM_SPEC_502_UPSTREAM_FAILURE", 502, "server error: "},
      {"", "TOLM_SPEC_502_UPSTREAM_FAILURE", 502, "server error: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.body));
    fake_->reset();
    std::string script = R"([{"status": 400, "body": )" + codec::to_json(Value(c.body)) + "}]";
    fake_->script("POST", "/v1/e", script);
    auto res = api("POST", "/v1/e");
    ASSERT_FALSE(res);
    EXPECT_EQ(res.error().code(), c.code);
    EXPECT_EQ(res.error().status(), c.status);
    EXPECT_EQ(res.error().message(), c.message);
  }
  fake_->reset();
  fake_->script("GET", "/v1/e", R"([{"status": 404, "body": "{\"code\": \"TOLM_SPEC_404_NOT_FOUND\", \"title\": \"Not found\", \"detail\": \"gone\", \"details\": {\"uid\": \"u\"}}"}])");
  auto res = api("GET", "/v1/e");
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().title(), "Resource not found");  // the catalogue's title of the code
  EXPECT_EQ(res.error().status(), 404);
  EXPECT_EQ(res.error().message(), "gone");
  EXPECT_EQ(res.error().details(), json(R"({"uid": "u"})"));
  // Plain text mapped as {}: the upstream failure keeps an empty code.
  fake_->reset();
  fake_->script("GET", "/v1/t", R"([{"status": 418, "body": "teapot"}])");
  res = api("GET", "/v1/t");
  ASSERT_FALSE(res);
  EXPECT_EQ(codec::to_json(res.error().details()), R"({"original_code":"","original_details":{}})");
}

TEST_F(HttpTransportTest, ConnectFailureTimeOutAndStallAreTheirOwnErrors) {
  // A refused connection: retried for every method (the request never left), 100 ms and
  // 1000 ms apart, then a transport error.
  for (std::string_view method : {"GET", "POST"}) {
    SCOPED_TRACE(std::string(method));
    timer_->delays.clear();
    ctx_.origin = fake_->closed_url();
    auto res = api(method, "/v1/x");
    ASSERT_FALSE(res);
    EXPECT_EQ(res.error().code(), "TOLM_SPEC_500_INTERNAL");
    EXPECT_TRUE(res.error().message().starts_with("transport error: ")) << res.error().message();
    EXPECT_EQ(codec::to_json(res.error().details()), R"({"transport":"http"})");
    EXPECT_EQ(timer_->delays, (std::vector<std::chrono::milliseconds>{100ms, 1000ms}));
    EXPECT_EQ(tokens_->current_calls, method == "GET" ? 3 : 6);
  }
  const std::string refused = api("GET", "/v1/x").error().message();

  // A peer that accepts and never answers: the request time-out; a GET is retried, a
  // POST without a key is not.
  ctx_.origin = fake_->silent_url();
  ctx_.request_timeout = 200ms;
  timer_->delays.clear();
  auto started = std::chrono::steady_clock::now();
  auto timed_out = api("POST", "/v1/x");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  ASSERT_FALSE(timed_out);
  EXPECT_TRUE(timed_out.error().message().starts_with("transport error: ")) << timed_out.error().message();
  EXPECT_NE(timed_out.error().message(), refused);
  EXPECT_TRUE(timer_->delays.empty());
  auto retried = api("GET", "/v1/x");
  ASSERT_FALSE(retried);
  EXPECT_EQ(timer_->delays, (std::vector<std::chrono::milliseconds>{100ms, 1000ms}));

  // A presigned request to the same peer has no time-out: the inactivity limit ends it.
  auto stalled = run([](TransportContext ctx, std::string url) -> asio::awaitable<std::expected<HttpResponse, TolmError>> {
    co_return co_await send_external_request(ctx, "GET", url, {}, std::nullopt);
  }(ctx_, fake_->silent_url() + "/blob"));
  ASSERT_FALSE(stalled);
  EXPECT_TRUE(stalled.error().message().starts_with("external transport error: no data moved for 500 ms"))
      << stalled.error().message();
  EXPECT_EQ(codec::to_json(stalled.error().details()), R"({"transport":"http-external"})");
}

TEST_F(HttpTransportTest, TokenFailureSendsNothing) {
  tokens_->fail = TolmError::make(error::ErrorKind::Unauthenticated, "no credentials available");
  auto res = api("GET", "/v1/x");
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error(), *tokens_->fail);
  EXPECT_TRUE(requests().empty());
}

TEST_F(HttpTransportTest, RedirectToAnotherOriginDropsTheToken) {
  const std::string other = "http://localhost:" + std::to_string(fake_->http_port());
  fake_->script("GET", "/v1/same", R"([{"status": 307, "headers": [["Location", "/v1/target"]]}])");
  fake_->script("GET", "/v1/away", R"([{"status": 302, "headers": [["Location", ")" + other + R"(/v1/target"]]}])");
  fake_->script("GET", "/v1/target", R"([{"status": 200, "body": "{}"}])");
  ASSERT_TRUE(api("GET", "/v1/same"));
  ASSERT_TRUE(api("GET", "/v1/away"));
  auto seen = requests();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(header(seen[1], "x-tolm-access-token"), "Bearer tok-0");
  EXPECT_EQ(header(seen[3], "x-tolm-access-token"), std::nullopt);
  EXPECT_EQ(header(seen[3], "tolm-request-id"), "rid-1");
}

// ---- Typed JSON requests.

struct Item {
  std::string name;
  std::uint64_t size = 0;
};

}  // namespace transport_http_test
}  // namespace tolm::client::transport

template <>
struct tolm::codec::Record<tolm::client::transport::transport_http_test::Item> {
  using S = tolm::client::transport::transport_http_test::Item;
  static constexpr std::string_view name = "Item";
  static constexpr RecordOptions options{.unknown = Unknown::Refuse};
  static constexpr auto fields = std::make_tuple(field("name", &S::name), field("size", &S::size));
};

namespace tolm::client::transport {
namespace transport_http_test {

template <class Answer>
std::expected<Answer, TolmError> typed(const TransportContext& ctx, std::string method, std::string path) {
  return run([](TransportContext ctx, std::string method,
                std::string path) -> asio::awaitable<std::expected<Answer, TolmError>> {
    co_return co_await request_json<Answer>(ctx, method, path);
  }(ctx, std::move(method), std::move(path)));
}

TEST_F(HttpTransportTest, TypedAnswers) {
  fake_->script("DELETE", "/v1/none204", R"([{"status": 204}])");
  fake_->script("DELETE", "/v1/none200", R"([{"status": 200}])");
  fake_->script("DELETE", "/v1/nullws", R"([{"status": 200, "body": "  null \n"}])");
  fake_->script("DELETE", "/v1/obj", R"([{"status": 200, "body": "{}"}])");
  fake_->script("GET", "/v1/any", R"([{"status": 200, "body": "{\"z\": 1, \"a\": [true]}\n"}])");
  fake_->script("GET", "/v1/item", R"([{"status": 200, "body": "{\"name\": \"n\", \"size\": 3}"}])");
  fake_->script("GET", "/v1/extra", R"([{"status": 200, "body": "{\"name\": \"n\", \"size\": 3, \"etag\": 1}"}])");
  fake_->script("GET", "/v1/trail", R"([{"status": 200, "body": "{} {}"}])");
  fake_->script("GET", "/v1/cut", R"([{"status": 200, "body": "{\"name\"", "action": "stall_body"}])");

  EXPECT_TRUE(typed<NoContent>(ctx_, "DELETE", "/v1/none204"));
  EXPECT_TRUE(typed<NoContent>(ctx_, "DELETE", "/v1/none200"));
  EXPECT_TRUE(typed<NoContent>(ctx_, "DELETE", "/v1/nullws"));
  auto obj = typed<NoContent>(ctx_, "DELETE", "/v1/obj");
  ASSERT_FALSE(obj);
  EXPECT_TRUE(obj.error().message().starts_with(
      "response deserialization failed: invalid type: map, expected unit at line 1"))
      << obj.error().message();
  EXPECT_EQ(obj.error().details(), Value(codec::Object{}));

  auto any = typed<Value>(ctx_, "GET", "/v1/any");
  ASSERT_TRUE(any);
  EXPECT_EQ(codec::to_json(*any), R"({"z":1,"a":[true]})");
  auto empty = typed<Value>(ctx_, "DELETE", "/v1/none204");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->is_null());

  auto item = typed<Item>(ctx_, "GET", "/v1/item");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->size, 3u);
  auto extra = typed<Item>(ctx_, "GET", "/v1/extra");
  ASSERT_FALSE(extra);
  EXPECT_TRUE(extra.error().message().starts_with("response deserialization failed: unknown field `etag`, expected `name` or `size`"))
      << extra.error().message();
  auto trail = typed<Value>(ctx_, "GET", "/v1/trail");
  ASSERT_FALSE(trail);
  EXPECT_TRUE(trail.error().message().starts_with("response deserialization failed: trailing characters"));
  auto missing = typed<Item>(ctx_, "DELETE", "/v1/none204");
  ASSERT_FALSE(missing);  // null is not an object

  // A body cut short after the head: the body-read error.
  auto cut = typed<Value>(ctx_, "GET", "/v1/cut");
  ASSERT_FALSE(cut);
  EXPECT_TRUE(cut.error().message().starts_with("transport error reading response body: "))
      << cut.error().message();
  EXPECT_EQ(codec::to_json(cut.error().details()), R"({"transport":"http"})");
}

TEST_F(HttpTransportTest, TypedRequestsSendBodiesAndCheckTheOriginFirst) {
  fake_->script("POST", "/v1/revoke", R"([{"status": 200, "body": "{}"}])");
  fake_->script("PUT", "/v1/put", R"([{"status": 200, "body": "{}"}])");
  ASSERT_TRUE(typed<Value>(ctx_, "POST", "/v1/revoke"));
  auto put = run([](TransportContext ctx) -> asio::awaitable<std::expected<Value, TolmError>> {
    const Item item{"a b", 7};
    co_return co_await request_json<Value>(ctx, "PUT", "/v1/put", item);
  }(ctx_));
  ASSERT_TRUE(put);
  auto seen = requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(header(seen[0], "content-type"), std::nullopt);  // body-less POST
  EXPECT_EQ(seen[0].get("body")->as_string(), "");
  EXPECT_EQ(header(seen[1], "content-type"), "application/json");
  EXPECT_EQ(seen[1].get("body")->as_string(), R"({"name":"a b","size":7})");
  // Each call gets its own fresh request id.
  EXPECT_NE(header(seen[0], "tolm-request-id"), header(seen[1], "tolm-request-id"));

  fake_->reset();
  auto away = typed<Value>(ctx_, "GET", "https://elsewhere.example.com/v1/x");
  ASSERT_FALSE(away);
  EXPECT_EQ(away.error().code(), "TOLM_SPEC_400_VALIDATION");
  EXPECT_EQ(tokens_->current_calls, 2);  // no token fetched for the refused URL
  EXPECT_TRUE(requests().empty());
}

TEST_F(HttpTransportTest, BearerHeaderValue) {
  struct Tokens final : AccessTokenSource {
    std::string token;
    bool minted = false;
    asio::awaitable<std::expected<Secret, TolmError>> current_access_token() override {
      co_return Secret(token);
    }
    asio::awaitable<std::expected<Secret, TolmError>> mint_access_token() override {
      minted = true;
      co_return Secret(token + "-fresh");
    }
  };
  auto value = [](Tokens& t, bool fresh) {
    return run([](Tokens* t, bool fresh) -> asio::awaitable<std::expected<Secret, TolmError>> {
      co_return co_await bearer_header_value(*t, fresh);
    }(&t, fresh));
  };
  Tokens tab;
  tab.token = "a\tb";
  auto ok = value(tab, false);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->view(), "Bearer a\tb");
  auto fresh = value(tab, true);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->view(), "Bearer a\tb-fresh");
  Tokens lf;
  lf.token = "a\nb";
  auto bad = value(lf, false);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_text(),
            "[TOLM_SPEC_500_INTERNAL] tolm header value is not valid for transport: failed to parse header value");
  EXPECT_EQ(bad.error().message().find("a\nb"), std::string::npos);
}

// ---- Presigned storage requests.

TEST_F(HttpTransportTest, ExternalRequestsCarryNoIdentity) {
  fake_->script("PUT", "/bucket/part", R"([{"status": 403, "body": "denied"}])");
  const TraceContext trace{"0af7651916cd43dd8448eb211c80319c", "b7ad6b7169203331", "", 1};
  std::string body = "payload bytes";
  std::size_t offset = 0;
  auto res = run(
      [](TransportContext ctx, std::string url, std::string* body,
         std::size_t* offset) -> asio::awaitable<std::expected<HttpResponse, TolmError>> {
        ExternalBody stream;
        stream.length = body->size();
        stream.stream = [body, offset](char* buf, std::size_t size) -> std::expected<std::size_t, std::string> {
          std::size_t n = std::min(size, body->size() - *offset);
          std::memcpy(buf, body->data() + *offset, n);
          *offset += n;
          return n;
        };
        HttpHeaders headers;
        headers.emplace_back("Idempotency-Key", "up-1");
        co_return co_await send_external_request(ctx, "PUT", url, headers, std::move(stream));
      }(ctx_, fake_->http_url() + "/bucket/part?sig=abc", &body, &offset),
      trace);
  ASSERT_TRUE(res) << res.error().to_text();
  EXPECT_EQ(res->status, 403);
  EXPECT_EQ(std::move(*res).read_body(), "denied");
  auto seen = requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].get("body")->as_string(), body);
  EXPECT_EQ(seen[0].get("target")->as_string(), "/bucket/part?sig=abc");
  EXPECT_EQ(header_names(seen[0]), (std::vector<std::string>{"idempotency-key"}));

  // A refused connection fails at once: no delay, no second attempt.
  auto refused = run([](TransportContext ctx, std::string url) -> asio::awaitable<std::expected<HttpResponse, TolmError>> {
    co_return co_await send_external_request(ctx, "GET", url, {}, std::nullopt);
  }(ctx_, fake_->closed_url() + "/blob"));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message().starts_with("external transport error: "));
  EXPECT_EQ(codec::to_json(refused.error().details()), R"({"transport":"http-external"})");
  EXPECT_TRUE(timer_->delays.empty());
}

TEST_F(HttpTransportTest, TlsVerifiedAgainstTheGivenTrustStore) {
  fake_->script("GET", "/v1/tls", R"([{"status": 200, "body": "{}"}])");
  HttpClientOptions trusted;
  trusted.ca_file = fake_->ca_file();
  ctx_.http = *HttpClient::create(trusted);
  ctx_.origin = fake_->https_url();
  auto ok = api("GET", "/v1/tls");
  ASSERT_TRUE(ok) << ok.error().to_text();
  EXPECT_EQ(ok->status, 200);

  // The system store does not know the test CA: the handshake fails, as a connection
  // failure, retried like one.
  timer_->delays.clear();
  ctx_.http = *HttpClient::create(HttpClientOptions{});
  auto refused = api("GET", "/v1/tls");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message().starts_with("transport error: "));
  EXPECT_EQ(timer_->delays.size(), 2u);
}

HttpRequest get_request(std::string path) {
  HttpRequest req;
  req.url = HttpTransportTest::fake_->http_url() + path;
  req.inactivity_limit = 10s;
  return req;
}

// ---- The HTTP client's own transfers: streamed bodies, many open streams on the
// runtime's threads, cancellation, and the bodies of followed redirects.

// Reads a whole stream: the head's status, the pieces, and how it ended.
struct Read {
  std::uint16_t status = 0;
  std::string content_type;
  std::vector<std::string> pieces;
  std::optional<HttpError> error;
};

asio::awaitable<std::expected<Read, HttpError>> read_stream(std::shared_ptr<HttpClient> http, HttpRequest req) {
  auto opened = co_await http->open(std::move(req));
  if (!opened) co_return std::unexpected(opened.error());
  Read out;
  out.status = opened->status();
  out.content_type = std::string(opened->header("content-type").value_or(""));
  for (;;) {
    auto piece = co_await opened->next();
    if (!piece) {
      out.error = piece.error();
      break;
    }
    if (!*piece) break;
    out.pieces.push_back(std::move(**piece));
  }
  co_return out;
}

TEST_F(HttpTransportTest, ClientStreamDeliversTheBodyInPiecesToItsEnd) {
  ASSERT_TRUE(fake_->script("GET", "/events", stream_script({"data: one\\n\\n", "data: two\\n\\n"}, false)));
  auto read = run(read_stream(ctx_.http, get_request("/events")));
  ASSERT_TRUE(read) << read.error().text;
  EXPECT_EQ(read->status, 200);
  EXPECT_EQ(read->content_type, "text/event-stream");
  EXPECT_FALSE(read->error);
  std::string all;
  for (const auto& p : read->pieces) {
    EXPECT_FALSE(p.empty());
    all += p;
  }
  EXPECT_EQ(all, "data: one\n\ndata: two\n\n");
  EXPECT_EQ(ctx_.http->transfers_in_flight(), 0u);
}

TEST_F(HttpTransportTest, ClientStreamFailuresBeforeAndAfterTheHead) {
  // Connections held by the server that the client closed (a late one of an earlier test
  // may still come in, hence the lower bounds below).
  const int closed = fake_->closed_by_peer();
  // Refused: no head at all.
  HttpRequest refused;
  refused.url = fake_->closed_url() + "/events";
  auto none = run(read_stream(ctx_.http, refused));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, HttpFailure::Connect);

  // A head, a piece, then silence: the inactivity limit ends the body.
  ASSERT_TRUE(fake_->script("GET", "/quiet", stream_script({"data: x\\n\\n"}, true)));
  HttpRequest quiet = get_request("/quiet");
  quiet.inactivity_limit = 300ms;
  auto cut = run(read_stream(ctx_.http, quiet));
  ASSERT_TRUE(cut) << cut.error().text;
  EXPECT_EQ(cut->status, 200);
  ASSERT_TRUE(cut->error);
  EXPECT_EQ(cut->error->kind, HttpFailure::Stalled);
  EXPECT_EQ(cut->error->text, "no data moved for 300 ms; the peer stalled");
  EXPECT_TRUE(eventually([&] { return fake_->closed_by_peer() >= closed + 1; }));
}

// Many open streams cost no thread each: they all wait on the runtime's own threads.
TEST_F(HttpTransportTest, ClientTwoHundredOpenStreamsRunOnTheRuntimeThreads) {
  // Connections held by the server that the client closed (a late one of an earlier test
  // may still come in, hence the lower bounds below).
  const int closed = fake_->closed_by_peer();
  constexpr std::size_t kStreams = 200;
  ASSERT_TRUE(fake_->script("GET", "/events", stream_script({"data: hello\\n\\n"}, true)));
  // The runtime and the pool exist before counting.
  auto warm = run(ctx_.http->send(get_request("/warm")));
  ASSERT_TRUE(warm);
  const std::size_t before = thread_count();

  struct Opened {
    std::vector<HttpStream> streams;
    std::vector<std::string> first;
    std::size_t threads_while_open = 0;
    std::size_t in_flight_while_open = 0;
  };
  auto op = [](std::shared_ptr<HttpClient> http, HttpRequest req, std::size_t n) -> asio::awaitable<Opened> {
    Opened out;
    // Open them all at once, then read the first piece of each.
    auto ex = co_await asio::this_coro::executor;
    std::vector<std::shared_ptr<std::optional<std::expected<HttpStream, HttpError>>>> slots;
    std::atomic<std::size_t> done{0};
    asio::steady_timer wake(ex, std::chrono::steady_clock::time_point::max());
    for (std::size_t i = 0; i < n; ++i) {
      auto slot = std::make_shared<std::optional<std::expected<HttpStream, HttpError>>>();
      slots.push_back(slot);
      auto open_one = [](std::shared_ptr<HttpClient> http, HttpRequest req,
                         std::shared_ptr<std::optional<std::expected<HttpStream, HttpError>>> slot)
          -> asio::awaitable<void> {
        auto opened = co_await http->open(std::move(req));
        slot->emplace(std::move(opened));
      };
      asio::co_spawn(ex, open_one(http, req, slot), [&done, &wake](std::exception_ptr) {
        ++done;
        wake.cancel();
      });
    }
    while (done.load() < n) {
      wake.expires_at(std::chrono::steady_clock::time_point::max());
      auto [ec] = co_await wake.async_wait(asio::as_tuple(asio::use_awaitable));
      (void)ec;
    }
    for (auto& slot : slots) {
      if (!*slot || !**slot) continue;
      out.streams.push_back(std::move(***slot));
    }
    for (auto& s : out.streams) {
      auto piece = co_await s.next();
      out.first.push_back(piece && *piece ? **piece : std::string("<none>"));
    }
    out.threads_while_open = thread_count();
    out.in_flight_while_open = http->transfers_in_flight();
    co_return out;
  };
  auto opened = run(op(ctx_.http, get_request("/events"), kStreams));
  ASSERT_EQ(opened.streams.size(), kStreams);
  for (const auto& f : opened.first) EXPECT_EQ(f, "data: hello\n\n");
  EXPECT_EQ(opened.in_flight_while_open, kStreams);
  EXPECT_LE(opened.threads_while_open, before + 2) << "threads before: " << before;

  // Dropping the streams closes their connections.
  opened.streams.clear();
  EXPECT_TRUE(eventually([&] { return ctx_.http->transfers_in_flight() == 0; }));
  EXPECT_TRUE(eventually([&] { return fake_->closed_by_peer() >= closed + static_cast<int>(kStreams); }))
      << fake_->closed_by_peer() - closed;
}

// A cancelled request stops at once: nothing stays in flight, and the peer sees the
// connection closed.
TEST_F(HttpTransportTest, ClientCancelledRequestsStopTheirTransfers) {
  // Connections held by the server that the client closed (a late one of an earlier test
  // may still come in, hence the lower bounds below).
  const int closed = fake_->closed_by_peer();
  ASSERT_TRUE(fake_->script("GET", "/stall", R"([{"action": "stall"}])"));
  ASSERT_TRUE(fake_->script("GET", "/events", stream_script({"data: a\\n\\n"}, true)));

  auto send_race = [](std::shared_ptr<HttpClient> http, HttpRequest req) -> asio::awaitable<bool> {
    asio::steady_timer timer(co_await asio::this_coro::executor, 200ms);
    // Named locals: g++ 12 mishandles temporaries inside co_await expressions.
    auto race = http->send(std::move(req)) || timer.async_wait(asio::use_awaitable);
    auto raced = co_await std::move(race);
    co_return raced.index() == 1;  // the timer won
  };
  auto stream_race = [](std::shared_ptr<HttpClient> http, HttpRequest req) -> asio::awaitable<bool> {
    auto opened = co_await http->open(std::move(req));
    if (!opened) co_return false;
    auto first = co_await opened->next();
    if (!first || !*first) co_return false;
    asio::steady_timer timer(co_await asio::this_coro::executor, 200ms);
    auto race = opened->next() || timer.async_wait(asio::use_awaitable);
    auto raced = co_await std::move(race);
    co_return raced.index() == 1;
  };
  EXPECT_TRUE(run(send_race(ctx_.http, get_request("/stall"))));
  EXPECT_TRUE(eventually([&] { return ctx_.http->transfers_in_flight() == 0; }));
  EXPECT_TRUE(eventually([&] { return fake_->closed_by_peer() >= closed + 1; }));
  EXPECT_TRUE(run(stream_race(ctx_.http, get_request("/events"))));
  EXPECT_TRUE(eventually([&] { return ctx_.http->transfers_in_flight() == 0; }));
  EXPECT_TRUE(eventually([&] { return fake_->closed_by_peer() >= closed + 2; }));

  // The client still works afterwards.
  ASSERT_TRUE(fake_->script("GET", "/ok", R"([{"status": 200, "body": "fine"}])"));
  auto ok = run(ctx_.http->send(get_request("/ok")));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->body, "fine");
}

// Only the final response's body reaches a sink; a stream follows redirects too.
TEST_F(HttpTransportTest, ClientFollowedRedirectBodiesAreDropped) {
  ASSERT_TRUE(fake_->script("GET", "/moved",
                            R"([{"status": 302, "headers": [["Location", "/final"]], "body": "<a>moved</a>"}])"));
  ASSERT_TRUE(fake_->script("GET", "/final", R"([{"status": 200, "body": "payload"}])"));
  std::string sunk;
  HttpRequest req = get_request("/moved");
  req.body_sink = [&](std::string_view chunk) {
    sunk.append(chunk);
    return true;
  };
  auto res = run(ctx_.http->send(std::move(req)));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(sunk, "payload");
  EXPECT_EQ(res->body, "");

  auto streamed = run(read_stream(ctx_.http, get_request("/moved")));
  ASSERT_TRUE(streamed);
  EXPECT_EQ(streamed->status, 200);
  std::string all;
  for (const auto& p : streamed->pieces) all += p;
  EXPECT_EQ(all, "payload");
  EXPECT_EQ(fake_->requests("/final").size(), 2u);
}

TEST_F(HttpTransportTest, ClientBlockingSendFromAThreadOutsideTheRuntime) {
  ASSERT_TRUE(fake_->script("POST", "/form", R"([{"status": 201, "body": "made"}])"));
  HttpRequest req = get_request("/form");
  req.method = "POST";
  req.body = "a=1";
  auto res = ctx_.http->send_blocking(req);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 201);
  EXPECT_EQ(res->body, "made");
  auto seen = fake_->requests("/form");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].body, "a=1");
}

}  // namespace transport_http_test
}  // namespace tolm::client::transport
