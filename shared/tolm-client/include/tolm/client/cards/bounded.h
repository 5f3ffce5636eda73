// Running n jobs of one operation with at most `limit` (1 to 4) in progress: jobs start in index
// order, a finished job makes room for the next, every job runs to its end, and the
// failures are collected in the order in which their jobs finished.
//
//   auto failures = co_await run_bounded<CardClientError>(n, 4, [&](std::size_t i) {
//     return upload(i);                       // awaitable<std::expected<void, E>>
//   });
//   if (!failures.empty()) return failures.front();   // the first to finish
//
// The jobs interleave on the calling operation's executor; cancelling the operation
// cancels them all.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>

namespace tolm::client::cards {

template <class E>
boost::asio::awaitable<std::vector<E>> run_bounded(
    std::size_t n, std::size_t limit,
    std::function<boost::asio::awaitable<std::expected<void, E>>(std::size_t)> job) {
  using namespace boost::asio::experimental::awaitable_operators;
  struct Shared {
    std::mutex mutex;
    std::size_t next = 0;
    std::vector<E> failures;
  };
  auto shared = std::make_shared<Shared>();
  auto worker = [](std::shared_ptr<Shared> s, std::size_t n,
                   std::function<boost::asio::awaitable<std::expected<void, E>>(std::size_t)> job)
      -> boost::asio::awaitable<void> {
    for (;;) {
      std::size_t i;
      {
        std::lock_guard lock(s->mutex);
        if (s->next >= n) break;
        i = s->next++;
      }
      auto done = co_await job(i);
      if (!done) {
        std::lock_guard lock(s->mutex);
        s->failures.push_back(std::move(done.error()));
      }
    }
  };
  std::size_t workers = std::min(limit == 0 ? std::size_t{1} : limit, n);
  if (workers >= 1) {
    if (workers == 1) {
      co_await worker(shared, n, job);
    } else if (workers == 2) {
      co_await (worker(shared, n, job) && worker(shared, n, job));
    } else if (workers == 3) {
      co_await (worker(shared, n, job) && worker(shared, n, job) && worker(shared, n, job));
    } else {
      co_await (worker(shared, n, job) && worker(shared, n, job) && worker(shared, n, job) &&
                worker(shared, n, job));
    }
  }
  co_return std::move(shared->failures);
}

}  // namespace tolm::client::cards
