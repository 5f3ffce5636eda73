// The HTTP client's event-driven transfers against the fake platform on 127.0.0.1:
// streamed bodies, many open streams on the runtime's own threads, cancellation, and the
// bodies of followed redirects.
#include <gtest/gtest.h>
#include <dirent.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>

#include "fake_platform/fake_platform.h"
#include "tolm/client/transport/http_client.h"
#include "tolm/runtime/runtime.h"

namespace tolm::client::transport {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using namespace asio::experimental::awaitable_operators;

template <class T>
T run(asio::awaitable<T> op) {
  auto rt = runtime::shared_runtime();
  EXPECT_TRUE(rt);
  auto out = runtime::block_on(**rt, std::move(op));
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

class HttpClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto started = testing_support::FakePlatform::start();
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
    auto made = HttpClient::create(HttpClientOptions{});
    ASSERT_TRUE(made);
    http_ = *made;
  }

  HttpRequest get(std::string path) {
    HttpRequest req;
    req.url = fake_->http_url() + path;
    req.inactivity_limit = 10s;
    return req;
  }

  static inline testing_support::FakePlatform* fake_ = nullptr;
  std::shared_ptr<HttpClient> http_;
};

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

TEST_F(HttpClientTest, StreamDeliversTheBodyInPiecesToItsEnd) {
  ASSERT_TRUE(fake_->script("GET", "/events", stream_script({"data: one\\n\\n", "data: two\\n\\n"}, false)));
  auto read = run(read_stream(http_, get("/events")));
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
  EXPECT_EQ(http_->transfers_in_flight(), 0u);
}

TEST_F(HttpClientTest, StreamFailuresBeforeAndAfterTheHead) {
  // Refused: no head at all.
  HttpRequest refused;
  refused.url = fake_->closed_url() + "/events";
  auto none = run(read_stream(http_, refused));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, HttpFailure::Connect);

  // A head, a piece, then silence: the inactivity limit ends the body.
  ASSERT_TRUE(fake_->script("GET", "/quiet", stream_script({"data: x\\n\\n"}, true)));
  HttpRequest quiet = get("/quiet");
  quiet.inactivity_limit = 300ms;
  auto cut = run(read_stream(http_, quiet));
  ASSERT_TRUE(cut) << cut.error().text;
  EXPECT_EQ(cut->status, 200);
  ASSERT_TRUE(cut->error);
  EXPECT_EQ(cut->error->kind, HttpFailure::Stalled);
  EXPECT_EQ(cut->error->text, "no data moved for 300 ms; the peer stalled");
  EXPECT_TRUE(eventually([&] { return fake_->closed_by_peer() == 1; }));
}

// Many open streams cost no thread each: they all wait on the runtime's own threads.
TEST_F(HttpClientTest, TwoHundredOpenStreamsRunOnTheRuntimeThreads) {
  constexpr std::size_t kStreams = 200;
  ASSERT_TRUE(fake_->script("GET", "/events", stream_script({"data: hello\\n\\n"}, true)));
  // The runtime and the pool exist before counting.
  auto warm = run(http_->send(get("/warm")));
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
  auto opened = run(op(http_, get("/events"), kStreams));
  ASSERT_EQ(opened.streams.size(), kStreams);
  for (const auto& f : opened.first) EXPECT_EQ(f, "data: hello\n\n");
  EXPECT_EQ(opened.in_flight_while_open, kStreams);
  EXPECT_LE(opened.threads_while_open, before + 2) << "threads before: " << before;

  // Dropping the streams closes their connections.
  opened.streams.clear();
  EXPECT_TRUE(eventually([&] { return http_->transfers_in_flight() == 0; }));
  EXPECT_TRUE(eventually([&] { return fake_->closed_by_peer() == static_cast<int>(kStreams); }))
      << fake_->closed_by_peer();
}

// A cancelled request stops at once: nothing stays in flight, and the peer sees the
// connection closed.
TEST_F(HttpClientTest, CancelledRequestsStopTheirTransfers) {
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
  EXPECT_TRUE(run(send_race(http_, get("/stall"))));
  EXPECT_TRUE(eventually([&] { return http_->transfers_in_flight() == 0; }));
  EXPECT_TRUE(eventually([&] { return fake_->closed_by_peer() == 1; }));
  EXPECT_TRUE(run(stream_race(http_, get("/events"))));
  EXPECT_TRUE(eventually([&] { return http_->transfers_in_flight() == 0; }));
  EXPECT_TRUE(eventually([&] { return fake_->closed_by_peer() == 2; }));

  // The client still works afterwards.
  ASSERT_TRUE(fake_->script("GET", "/ok", R"([{"status": 200, "body": "fine"}])"));
  auto ok = run(http_->send(get("/ok")));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->body, "fine");
}

// Only the final response's body reaches a sink; a stream follows redirects too.
TEST_F(HttpClientTest, FollowedRedirectBodiesAreDropped) {
  ASSERT_TRUE(fake_->script("GET", "/moved",
                            R"([{"status": 302, "headers": [["Location", "/final"]], "body": "<a>moved</a>"}])"));
  ASSERT_TRUE(fake_->script("GET", "/final", R"([{"status": 200, "body": "payload"}])"));
  std::string sunk;
  HttpRequest req = get("/moved");
  req.body_sink = [&](std::string_view chunk) {
    sunk.append(chunk);
    return true;
  };
  auto res = run(http_->send(std::move(req)));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(sunk, "payload");
  EXPECT_EQ(res->body, "");

  auto streamed = run(read_stream(http_, get("/moved")));
  ASSERT_TRUE(streamed);
  EXPECT_EQ(streamed->status, 200);
  std::string all;
  for (const auto& p : streamed->pieces) all += p;
  EXPECT_EQ(all, "payload");
  EXPECT_EQ(fake_->requests("/final").size(), 2u);
}

TEST_F(HttpClientTest, BlockingSendFromAThreadOutsideTheRuntime) {
  ASSERT_TRUE(fake_->script("POST", "/form", R"([{"status": 201, "body": "made"}])"));
  HttpRequest req = get("/form");
  req.method = "POST";
  req.body = "a=1";
  auto res = http_->send_blocking(req);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 201);
  EXPECT_EQ(res->body, "made");
  auto seen = fake_->requests("/form");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].body, "a=1");
}

}  // namespace
}  // namespace tolm::client::transport
