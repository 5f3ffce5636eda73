#include "tolm/runtime/runtime.h"

#include <ostream>
#include <system_error>

namespace tolm::runtime {
namespace {

thread_local bool tls_in_runtime = false;

}  // namespace

bool in_runtime_thread() { return tls_in_runtime; }

namespace detail {
RuntimeThreadMark::RuntimeThreadMark() : previous_(tls_in_runtime) { tls_in_runtime = true; }
RuntimeThreadMark::~RuntimeThreadMark() { tls_in_runtime = previous_; }

RuntimeError describe_exception(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return RuntimeError(RuntimeError::Kind::OperationFailed, x.what());
  } catch (...) {
    return RuntimeError(RuntimeError::Kind::OperationFailed, "an unknown failure escaped the operation");
  }
}
}  // namespace detail

std::ostream& operator<<(std::ostream& out, const RuntimeError& error) { return out << error.text(); }

RuntimeOptions default_runtime_options() {
  RuntimeOptions options;
  unsigned n = std::thread::hardware_concurrency();
  options.worker_threads = n == 0 ? 1 : n;
  options.max_blocking_threads = 512;
  return options;
}

// ---- blocking pool ----

BlockingPool::BlockingPool(std::size_t max_threads, std::chrono::milliseconds idle)
    : max_threads_(max_threads == 0 ? 1 : max_threads), idle_(idle) {}

BlockingPool::~BlockingPool() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  work_cv_.notify_all();
  done_cv_.wait(lock, [&] { return threads_ == 0; });
}

std::size_t BlockingPool::thread_count() const {
  std::lock_guard lock(mutex_);
  return threads_;
}

void BlockingPool::submit(std::move_only_function<void()> job) {
  std::unique_lock lock(mutex_);
  jobs_.push_back(std::move(job));
  if (idle_threads_ > 0) {
    work_cv_.notify_one();
    return;
  }
  if (threads_ >= max_threads_) return;  // a busy thread takes it when done
  try {
    std::thread([this] { worker_loop(); }).detach();
    ++threads_;
  } catch (const std::system_error&) {
    if (threads_ != 0) return;  // an existing thread takes it later
    // No thread at all: run it here rather than lose it.
    auto j = std::move(jobs_.back());
    jobs_.pop_back();
    lock.unlock();
    j();
  }
}

void BlockingPool::worker_loop() {
  detail::RuntimeThreadMark mark;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (jobs_.empty()) {
      if (stopping_) break;
      ++idle_threads_;
      bool woke = work_cv_.wait_for(lock, idle_, [&] { return !jobs_.empty() || stopping_; });
      --idle_threads_;
      if (!woke) break;  // idle for too long
      continue;
    }
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    try {
      job();
    } catch (...) {
      // Jobs report their own failures; nothing may end the pool thread.
    }
    job = nullptr;
    lock.lock();
  }
  --threads_;
  done_cv_.notify_all();
}

// ---- runtime ----

std::expected<std::unique_ptr<Runtime>, RuntimeError> Runtime::create(const RuntimeOptions& options) {
  std::unique_ptr<Runtime> rt(new Runtime());
  rt->work_.emplace(rt->io_.get_executor());
  rt->blocking_ = std::make_unique<BlockingPool>(options.max_blocking_threads, options.blocking_idle);
  std::size_t n = options.worker_threads == 0 ? 1 : options.worker_threads;
  try {
    rt->workers_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      Runtime* self = rt.get();
      rt->workers_.emplace_back([self] {
        detail::RuntimeThreadMark mark;
        for (;;) {
          try {
            self->io_.run();
            return;
          } catch (...) {
            // A handler that throws must not take a worker down; keep driving.
          }
        }
      });
    }
  } catch (const std::exception& e) {
    return std::unexpected(RuntimeError(RuntimeError::Kind::BuildFailed, e.what()));  // the destructor joins what started
  }
  return rt;
}

Runtime::~Runtime() {
  work_.reset();
  io_.stop();
  for (auto& t : workers_)
    if (t.joinable()) t.join();
  blocking_.reset();
}

std::expected<Runtime*, RuntimeError> shared_runtime() {
  static OnceCell<Runtime> cell;
  if (Runtime* rt = cell.get()) return rt;
  auto r = cell.get_or_try_init([] { return Runtime::create(default_runtime_options()); });
  if (!r) {
    return std::unexpected(
        RuntimeError(RuntimeError::Kind::BuildFailed, "failed to build the asynchronous runtime: " + r.error().text()));
  }
  return *r;
}

}  // namespace tolm::runtime
