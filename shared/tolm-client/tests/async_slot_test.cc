// The asynchronous mutex and the shared outcome when a waiting operation is cancelled.
#include "async_slot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>

#include "tolm/runtime/runtime.h"

namespace tolm::client::detail {
namespace {

using namespace std::chrono_literals;
using namespace asio::experimental::awaitable_operators;

// True once `m` was locked (and at once unlocked again).
asio::awaitable<bool> lock_once(AsyncMutex& m) {
  auto guard = co_await m.lock();
  co_return true;
}

asio::awaitable<bool> wait_once(SharedOutcome<int>& o) {
  co_await o.wait();
  co_return true;
}

// Whether `op` finished before `limit`; the loser of the race is cancelled.
asio::awaitable<bool> within(asio::awaitable<bool> op, std::chrono::milliseconds limit) {
  asio::steady_timer timer(co_await asio::this_coro::executor, limit);
  auto race = std::move(op) || timer.async_wait(asio::use_awaitable);
  auto raced = co_await std::move(race);
  co_return raced.index() == 0;
}

// (Each awaited operation is a named local: g++ 12 mishandles temporaries inside co_await
// expressions.)
asio::awaitable<std::string> mutex_case() {
  AsyncMutex m;
  auto first = m.lock();
  std::optional<AsyncMutex::Guard> held(co_await std::move(first));
  auto waiting = within(lock_once(m), 50ms);
  bool locked_while_held = co_await std::move(waiting);
  held.reset();
  // The cancelled waiter left the line: the mutex is free for the next one.
  auto next = within(lock_once(m), 10s);
  bool locked_after = co_await std::move(next);
  co_return std::string(locked_while_held ? "locked;" : "gave up;") + (locked_after ? "locked" : "stuck");
}

asio::awaitable<std::string> outcome_case() {
  SharedOutcome<int> o;
  auto early = within(wait_once(o), 50ms);
  bool woke_early = co_await std::move(early);
  o.set(7);
  auto late = within(wait_once(o), 10s);
  bool woke_late = co_await std::move(late);
  co_return std::string(woke_early ? "woke;" : "gave up;") +
      (woke_late ? "woke " + std::to_string(o.take().value_or(0)) : std::string("stuck"));
}

TEST(AsyncSlot, CancelledWaitersLeaveTheLine) {
  auto rt = runtime::shared_runtime();
  ASSERT_TRUE(rt);
  EXPECT_EQ(runtime::block_on(**rt, mutex_case()).value_or("failed"), "gave up;locked");
  EXPECT_EQ(runtime::block_on(**rt, outcome_case()).value_or("failed"), "gave up;woke 7");
}

}  // namespace
}  // namespace tolm::client::detail
