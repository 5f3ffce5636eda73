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
  EXPECT_EQ(out.error(), RuntimeError(RuntimeError::Kind::OperationFailed, "boom"));
}

asio::awaitable<std::string> nested_block_on() {
  auto inner = block_on(test_runtime(), add_after_timer(1, 1));
  if (inner) co_return std::string("ran");
  co_return inner.error().kind() == RuntimeError::Kind::NestedBlock ? inner.error().text() : std::string("other kind");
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

// How an interrupted operation ended: cancelled while waiting, or ran to its end.
struct Ending {
  std::atomic<bool> aborted{false};
  std::atomic<bool> completed{false};
};

asio::awaitable<int> long_wait(std::shared_ptr<Ending> ending) {
  asio::steady_timer t(co_await asio::this_coro::executor, 30s);
  try {
    co_await t.async_wait(asio::use_awaitable);
  } catch (const boost::system::system_error& e) {
    if (e.code() == asio::error::operation_aborted) ending->aborted = true;
    throw;
  }
  ending->completed = true;
  co_return 1;
}

TEST(Runtime, AnInterruptedWaitCancelsTheOperation) {
  struct Case {
    const char* name;
    int stop_at_poll;  // 0: never
    bool interrupted;
  };
  for (const Case& c : {Case{"interrupted on the third poll", 3, true}, Case{"never interrupted", 0, false}}) {
    SCOPED_TRACE(c.name);
    auto ending = std::make_shared<Ending>();
    int polls = 0;
    WaitInterrupt interrupt;
    interrupt.every = 5ms;
    interrupt.grace = 5s;
    interrupt.stop = [&] { return ++polls == c.stop_at_poll; };
    auto op = c.interrupted ? long_wait(ending) : add_after_timer(20, 22);
    auto out = block_on_interruptible(test_runtime(), std::move(op), std::nullopt, &interrupt);
    ASSERT_TRUE(out.has_value()) << out.error();
    EXPECT_EQ(out->has_value(), !c.interrupted);
    if (c.interrupted) {
      EXPECT_EQ(polls, 3);
      // The grace wait ended with the operation: it was cancelled, not left running.
      EXPECT_TRUE(ending->aborted);
      EXPECT_FALSE(ending->completed);
    } else {
      EXPECT_EQ(**out, 42);
    }
  }
}

TEST(Runtime, CancellingABlockingJobResumesTheOperationAtOnce) {
  std::atomic<bool> release{false};
  std::atomic<bool> job_started{false};
  std::atomic<bool> job_ended{false};
  auto ending = std::make_shared<Ending>();
  auto op = [](std::atomic<bool>* release, std::atomic<bool>* job_started,
               std::atomic<bool>* job_ended,
               std::shared_ptr<Ending> ending) -> asio::awaitable<int> {
    try {
      co_await spawn_blocking([release, job_started, job_ended] {
        job_started->store(true);
        for (int i = 0; i < 10000 && !release->load(); ++i) std::this_thread::sleep_for(1ms);
        job_ended->store(true);
      });
    } catch (const boost::system::system_error& e) {
      if (e.code() == asio::error::operation_aborted) ending->aborted = true;
      throw;
    }
    ending->completed = true;
    co_return 1;
  }(&release, &job_started, &job_ended, ending);
  // Cancel only once the job runs: a job cancelled before it starts never runs at all.
  int polls = 0;
  WaitInterrupt interrupt{.every = 5ms, .grace = 5s,
                          .stop = [&] { return job_started && ++polls >= 2; }};
  auto rt = shared_runtime();
  ASSERT_TRUE(rt);
  auto out = block_on_interruptible(**rt, std::move(op), std::nullopt, &interrupt);
  ASSERT_TRUE(out.has_value()) << out.error();
  EXPECT_FALSE(out->has_value());
  EXPECT_TRUE(ending->aborted);
  EXPECT_FALSE(ending->completed);
  EXPECT_FALSE(job_ended);  // the job still runs; its result will be dropped
  release = true;
  for (int i = 0; i < 10000 && !job_ended; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(job_ended);
}


asio::awaitable<std::vector<std::optional<CallerSpanContext>>> observe_trace() {
  std::vector<std::optional<CallerSpanContext>> seen;
  seen.push_back(current_trace_context());
  asio::steady_timer t(co_await asio::this_coro::executor, 2ms);
  co_await t.async_wait(asio::use_awaitable);
  seen.push_back(current_trace_context());
  seen.push_back((co_await spawn_blocking([] { return current_trace_context(); })).value());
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
