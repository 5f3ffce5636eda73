#include "tolm/runtime/runtime.h"

#include <atomic>
#include <chrono>
#include <latch>
#include <stdexcept>
#include <thread>

#include <boost/asio/steady_timer.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tolm::runtime {
namespace {

using namespace std::chrono_literals;

Runtime& test_runtime() {
  static auto rt = Runtime::create({.worker_threads = 2, .max_blocking_threads = 4, .blocking_idle = 200ms});
  return **rt;
}

asio::awaitable<int> add_after_timer(int a, int b) {
  asio::steady_timer t(co_await asio::this_coro::executor, 1ms);
  co_await t.async_wait(asio::use_awaitable);
  co_return a + b;
}

TEST(Runtime, BlockOnReturnsTheOperationsOutput) {
  auto out = block_on(test_runtime(), add_after_timer(2, 3));
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, 5);
}

asio::awaitable<void> nothing() { co_return; }

TEST(Runtime, VoidOperationsGiveMonostate) {
  auto out = block_on(test_runtime(), nothing());
  EXPECT_TRUE(out.has_value());
}

asio::awaitable<int> throws() {
  throw std::runtime_error("boom");
  co_return 1;
}

TEST(Runtime, AnExceptionEscapingTheOperationIsAFailureText) {
  auto out = block_on(test_runtime(), throws());
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error(), "boom");
}

asio::awaitable<std::string> nested_block_on() {
  auto inner = block_on(test_runtime(), add_after_timer(1, 1));
  co_return inner ? std::string("ran") : inner.error();
}

TEST(Runtime, BlockingOnARuntimeThreadIsRefused) {
  auto out = block_on(test_runtime(), nested_block_on());
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, kNestedBlockRefusal);
  EXPECT_FALSE(in_runtime_thread());
}

CallerSpanContext sample_context() {
  return {"0000000000000000000000000000000a", "00000000000000ff", "k=v", 1};
}

asio::awaitable<std::vector<std::optional<CallerSpanContext>>> observe_trace() {
  std::vector<std::optional<CallerSpanContext>> seen;
  seen.push_back(current_trace_context());
  asio::steady_timer t(co_await asio::this_coro::executor, 2ms);
  co_await t.async_wait(asio::use_awaitable);
  seen.push_back(current_trace_context());
  seen.push_back(co_await spawn_blocking([] { return current_trace_context(); }));
  seen.push_back(current_trace_context());
  co_return seen;
}

TEST(Trace, TheContextTravelsWithTheOperation) {
  auto rt = shared_runtime();
  ASSERT_TRUE(rt.has_value());
  auto out = block_on(**rt, observe_trace(), sample_context());
  ASSERT_TRUE(out.has_value());
  ASSERT_EQ(out->size(), 4u);
  EXPECT_EQ((*out)[0], sample_context());
  EXPECT_EQ((*out)[1], sample_context());
  EXPECT_EQ((*out)[2], std::nullopt) << "the blocking job is not part of the operation's handlers";
  EXPECT_EQ((*out)[3], sample_context());
  EXPECT_EQ(current_trace_context(), std::nullopt);
}

TEST(Trace, WithoutAContextTheOperationSeesNone) {
  auto out = block_on(test_runtime(), observe_trace());
  ASSERT_TRUE(out.has_value());
  for (const auto& seen : *out) EXPECT_EQ(seen, std::nullopt);
}

asio::awaitable<std::vector<std::pair<std::string, std::string>>> headers() { co_return traceparent_headers(); }

TEST(Trace, TraceparentHeaders) {
  using P = std::pair<std::string, std::string>;
  auto with_state = block_on(test_runtime(), headers(), sample_context());
  EXPECT_THAT(*with_state, testing::ElementsAre(P{"traceparent", "00-0000000000000000000000000000000a-00000000000000ff-01"},
                                                P{"tracestate", "k=v"}));
  auto ctx = sample_context();
  ctx.trace_state.clear();
  ctx.trace_flags = 0xab;
  auto without_state = block_on(test_runtime(), headers(), ctx);
  EXPECT_THAT(*without_state, testing::ElementsAre(P{"traceparent", "00-0000000000000000000000000000000a-00000000000000ff-ab"}));
  auto none = block_on(test_runtime(), headers());
  EXPECT_TRUE(none->empty());
}

TEST(OnceCell, AFailedInitLeavesTheCellOpenForTheNextCaller) {
  OnceCell<int> cell;
  int calls = 0;
  auto failing = [&]() -> std::expected<std::unique_ptr<int>, std::string> {
    ++calls;
    return std::unexpected(std::string("no threads"));
  };
  auto r1 = cell.get_or_try_init(failing);
  ASSERT_FALSE(r1.has_value());
  EXPECT_EQ(r1.error(), "no threads");
  EXPECT_EQ(cell.get(), nullptr);
  auto r2 = cell.get_or_try_init([&]() -> std::expected<std::unique_ptr<int>, std::string> {
    ++calls;
    return std::make_unique<int>(7);
  });
  ASSERT_TRUE(r2.has_value());
  EXPECT_EQ(**r2, 7);
  auto r3 = cell.get_or_try_init(failing);
  EXPECT_EQ(*r3, *r2);
  EXPECT_EQ(calls, 2);
  delete cell.get();
}

TEST(OnceCell, ConcurrentFirstCallersInitialiseOnce) {
  OnceCell<int> cell;
  std::atomic<int> calls{0};
  std::latch start(8);
  std::vector<std::thread> threads;
  std::vector<int*> seen(8);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      auto r = cell.get_or_try_init([&]() -> std::expected<std::unique_ptr<int>, std::string> {
        ++calls;
        return std::make_unique<int>(1);
      });
      seen[i] = *r;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(calls.load(), 1);
  for (int* p : seen) EXPECT_EQ(p, seen[0]);
  delete cell.get();
}

TEST(BlockingPool, NeverRunsMoreThreadsThanItsLimit) {
  std::atomic<int> running{0}, peak{0}, done{0};
  {
    BlockingPool pool(2, 50ms);
    std::latch release(1);
    for (int i = 0; i < 6; ++i) {
      pool.submit([&] {
        int now = ++running;
        int p = peak.load();
        while (now > p && !peak.compare_exchange_weak(p, now)) {
        }
        release.wait();
        --running;
        ++done;
      });
    }
    EXPECT_LE(pool.thread_count(), 2u);
    release.count_down();
  }  // the destructor runs the queue to its end
  EXPECT_EQ(done.load(), 6);
  EXPECT_LE(peak.load(), 2);
}

TEST(Runtime, DefaultOptionsFollowTheProcessorCount) {
  auto o = default_runtime_options();
  EXPECT_GE(o.worker_threads, 1u);
  EXPECT_EQ(o.max_blocking_threads, 512u);
  auto rt = shared_runtime();
  ASSERT_TRUE(rt.has_value());
  EXPECT_EQ((*rt)->worker_count(), o.worker_threads);
  EXPECT_EQ(shared_runtime().value(), *rt);
}

}  // namespace
}  // namespace tolm::runtime
