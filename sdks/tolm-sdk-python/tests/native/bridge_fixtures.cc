// `_tolm_testing` functions over trace capture, the blocking bridge, the connect-once
// cell and the deferred-release queue.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <boost/asio/steady_timer.hpp>

#include "fixtures.h"
#include "tolm/utils/py/bridge.h"
#include "tolm/utils/py/trace.h"

namespace tolm::testing_module {
namespace {

using namespace tolm::py;
namespace asio = boost::asio;
using namespace std::chrono_literals;

Result<Ref> context_to_py(const std::optional<CallerSpanContext>& ctx) {
  if (!ctx) return Ref::borrow(Py_None);
  Ref d = Ref::steal(Py_BuildValue("{s:s#,s:s#,s:s#,s:i}", "trace_id", ctx->trace_id.data(),
                                   static_cast<Py_ssize_t>(ctx->trace_id.size()), "span_id", ctx->span_id.data(),
                                   static_cast<Py_ssize_t>(ctx->span_id.size()), "trace_state",
                                   ctx->trace_state.data(), static_cast<Py_ssize_t>(ctx->trace_state.size()),
                                   "trace_flags", static_cast<int>(ctx->trace_flags)));
  if (!d) return std::unexpected(Error::fetch());
  return d;
}

Result<Ref> capture() {
  auto ctx = capture_span_context();
  if (PyErr_Occurred()) return std::unexpected(Error::internal("capture left an exception set"));
  return context_to_py(ctx);
}

Result<Ref> read_span(Object span) {
  TOLM_ASSIGN_OR_RETURN(auto ctx, read_span_context(span.ptr));
  return context_to_py(ctx);
}

Result<Ref> producer_span(std::string destination) {
  auto ctx = enqueue_producer_span(destination);
  if (PyErr_Occurred()) return std::unexpected(Error::internal("producer span left an exception set"));
  return context_to_py(ctx);
}

Result<Ref> producer_span_from_thread(std::string destination) {
  std::optional<CallerSpanContext> ctx;
  {
    GilRelease released;
    std::thread([&] { ctx = producer_span_hook(destination); }).join();
  }
  return context_to_py(ctx);
}

Result<Ref> flush(std::optional<Object> provider) {
  auto r = force_flush_managed_provider(provider ? provider->ptr : nullptr);
  if (PyErr_Occurred()) return std::unexpected(Error::internal("flush left an exception set"));
  if (r) return Ref::borrow(Py_None);
  Ref t = Ref::steal(Py_BuildValue("(s#O)", r.error().message.data(), static_cast<Py_ssize_t>(r.error().message.size()),
                                   r.error().timed_out ? Py_True : Py_False));
  if (!t) return std::unexpected(Error::fetch());
  return t;
}

asio::awaitable<std::vector<std::pair<std::string, std::string>>> headers_after_timer() {
  asio::steady_timer timer(co_await asio::this_coro::executor, 1ms);
  co_await timer.async_wait(asio::use_awaitable);
  co_return runtime::traceparent_headers();
}

// The trace headers the operation would send, after a timer on the runtime.
Result<Ref> blocking_headers() {
  TOLM_ASSIGN_OR_RETURN(auto headers, run_blocking(headers_after_timer()));
  Ref list = Ref::steal(PyList_New(0));
  if (!list) return std::unexpected(Error::fetch());
  for (const auto& [k, v] : headers) {
    Ref item = Ref::steal(Py_BuildValue("(s#s#)", k.data(), static_cast<Py_ssize_t>(k.size()), v.data(),
                                        static_cast<Py_ssize_t>(v.size())));
    if (!item || PyList_Append(list.get(), item.get()) != 0) return std::unexpected(Error::fetch());
  }
  return list;
}

asio::awaitable<std::string> call_python_on_worker(SendRef fn) {
  GilAcquire gil;
  CallScope scope;
  Ref r = Ref::steal(PyObject_CallNoArgs(fn.get()));
  if (!r) co_return "raised: " + Error::fetch().error_text();
  auto text = str_of(r.get());
  co_return text ? *text : std::string("unprintable");
}

// Calls `fn()` on a runtime worker, from inside a blocking operation, and returns the
// text of its result or of what it raised.
Result<std::string> call_on_runtime(Object fn) {
  return run_blocking(call_python_on_worker(SendRef(Ref::borrow(fn.ptr))));
}

std::atomic<bool> flag{false};

asio::awaitable<std::expected<bool, runtime::RuntimeError>> wait_for_flag_op() {
  co_return co_await runtime::spawn_blocking([] {
    for (int i = 0; i < 10000 && !flag.load(); ++i) std::this_thread::sleep_for(1ms);
    return flag.exchange(false);
  });
}

// Blocks (GIL released) until `set_flag()` is called, for at most ten seconds.
Result<bool> wait_for_flag() { return run_blocking(wait_for_flag_op()); }
void set_flag() { flag.store(true); }

asio::awaitable<void> nothing() { co_return; }

// The GIL-hold counts before and after a blocking call, inside one wrapper call.
Result<Ref> gil_counts_around_bridge() {
  int before = gil_hold_count();
  TOLM_TRY(run_blocking(nothing()));
  int after = gil_hold_count();
  Ref t = Ref::steal(Py_BuildValue("(ii)", before, after));
  if (!t) return std::unexpected(Error::fetch());
  return t;
}

// Drops a reference to `obj` on a thread without the GIL: the release is queued.
void drop_without_gil(Object obj) {
  SendRef ref(Ref::borrow(obj.ptr));
  GilRelease released;
  std::thread([r = std::move(ref)]() mutable { SendRef gone = std::move(r); }).join();
}

// ---- Connector: a handle with a connect-once cell ----

struct ConnectorState {
  ConnectCell<int> cell;
  std::atomic<int> attempts{0};
  int fail_times = 0;
};
struct Connector {
  std::shared_ptr<ConnectorState> state;
};

// Fails with a lazy RuntimeError, made without the GIL on a runtime thread.
asio::awaitable<Result<std::shared_ptr<int>>> connect_op(std::shared_ptr<ConnectorState> s) {
  int attempt = ++s->attempts;
  asio::steady_timer timer(co_await asio::this_coro::executor, 20ms);
  co_await timer.async_wait(asio::use_awaitable);
  if (attempt <= s->fail_times)
    co_return std::unexpected(Error::runtime_error("connect failed (attempt " + std::to_string(attempt) + ")"));
  co_return std::make_shared<int>(attempt);
}

Result<int> connector_connect(const Connector& c) {
  auto state = c.state;
  TOLM_ASSIGN_OR_RETURN(std::shared_ptr<int> handle, state->cell.ensure_connected([state] { return connect_op(state); }));
  return *handle;
}

struct ConnectorClass {
  using Native = Connector;
  static constexpr std::string_view name = "_tolm_testing.Connector";
  static constexpr std::string_view doc = "Connector(fail_times=None)\n--\n\nA handle that connects once.";
  static constexpr auto constructor = +[](std::optional<int> fail_times) {
    auto s = std::make_shared<ConnectorState>();
    s->fail_times = fail_times.value_or(0);
    return Connector{std::move(s)};
  };
  static constexpr auto members = std::tuple{
      method<&connector_connect>("connect($self)\n--\n\nConnects once; returns the attempt that succeeded."),
      getter<[](const Connector& c) { return c.state->attempts.load(); }>("attempts", "Connect attempts so far."),
  };
};

}  // namespace

constexpr auto kBridgeFunctions = std::tuple{
    function<&capture>("capture()\n--\n\n"),
    function<&read_span>("read_span(span)\n--\n\n"),
    function<&producer_span>("producer_span(destination)\n--\n\n"),
    function<&producer_span_from_thread>("producer_span_from_thread(destination)\n--\n\n"),
    function<&flush>("flush(provider=None)\n--\n\n"),
    function<&blocking_headers>("blocking_headers()\n--\n\n"),
    function<&call_on_runtime>("call_on_runtime(fn)\n--\n\n"),
    function<&wait_for_flag>("wait_for_flag()\n--\n\n"),
    function<&set_flag>("set_flag()\n--\n\n"),
    function<&gil_counts_around_bridge>("gil_counts_around_bridge()\n--\n\n"),
    function<&drop_without_gil>("drop_without_gil(obj)\n--\n\n"),
};

Result<void> add_bridge_fixtures(PyObject* m) {
  TOLM_TRY(add_class<ConnectorClass>(m));
  TOLM_TRY(add_functions<kBridgeFunctions>(m));
  return {};
}

}  // namespace tolm::testing_module
