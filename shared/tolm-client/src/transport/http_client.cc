#include "tolm/client/transport/http_client.h"

#include <curl/curl.h>
#include <string.h>  // explicit_bzero

#include <algorithm>
#include <array>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "tolm/client/secret.h"
#include "tolm/runtime/runtime.h"

namespace tolm::client::transport {

namespace asio = boost::asio;

namespace {

using Clock = std::chrono::steady_clock;

bool iequals(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

bool is_token_char(unsigned char c) {
  if (std::isalnum(c)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Header values: a horizontal tab is allowed, other control bytes and DEL are not; bytes
// of 128 and above are.
bool valid_header_value(std::string_view v) {
  return std::none_of(v.begin(), v.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return (c < 32 && c != '\t') || c == 127;
  });
}

bool valid_header_name(std::string_view n) {
  return !n.empty() && std::all_of(n.begin(), n.end(), [](char c) {
    return is_token_char(static_cast<unsigned char>(c));
  });
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A curl_slist whose entries are wiped before they are freed: header values may hold an
// access token.
struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() {
    for (curl_slist* n = list; n; n = n->next) explicit_bzero(n->data, std::strlen(n->data));
    curl_slist_free_all(list);
  }
  bool append(const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (!next) return false;
    list = next;
    return true;
  }
};

HttpFailure classify(CURLcode rc, CURL* h, bool https) {
  switch (rc) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_FUNCTION_ARGUMENT:
      return HttpFailure::InvalidRequest;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return HttpFailure::Connect;
    case CURLE_OPERATION_TIMEDOUT: {
      // A time-out before the connection (and its TLS session) stood is a failure to
      // connect: the request never reached the server.
      curl_off_t connect = 0;
      curl_off_t app = 0;
      curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connect);
      curl_easy_getinfo(h, CURLINFO_APPCONNECT_TIME_T, &app);
      if (connect == 0 || (https && app == 0)) return HttpFailure::Connect;
      return HttpFailure::Timeout;
    }
    default:
      return HttpFailure::Other;
  }
}

struct UrlOrigin {
  std::string scheme, host, port;
  bool operator==(const UrlOrigin&) const = default;
};

std::optional<UrlOrigin> origin_of(const std::string& url) {
  CURLU* u = curl_url();
  if (!u) return std::nullopt;
  std::optional<UrlOrigin> out;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char *scheme = nullptr, *host = nullptr, *port = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      UrlOrigin o{scheme, host, port};
      std::transform(o.scheme.begin(), o.scheme.end(), o.scheme.begin(), ::tolower);
      std::transform(o.host.begin(), o.host.end(), o.host.begin(), ::tolower);
      out = std::move(o);
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(u);
  return out;
}


using ErrorCode = boost::system::error_code;
using Outcome = std::expected<HttpResponse, HttpError>;
using Piece = std::expected<std::optional<std::string>, HttpError>;

// Body bytes an open stream holds for its reader before the transfer is paused.
constexpr std::size_t kStreamBufferLimit = 256 * 1024;

// One pending completion. It is resumed on the executor of its handler, always by a post:
// never inline, so that it is safe to complete from inside a libcurl callback.
template <class T>
class Waiter {
 public:
  template <class Handler>
  void set(Handler handler) {
    auto ex = asio::get_associated_executor(handler);
    fn_ = [h = std::move(handler), work = asio::make_work_guard(ex)](ErrorCode ec, T value) mutable {
      auto target = work.get_executor();
      asio::post(target, [h = std::move(h), ec, value = std::move(value)]() mutable { std::move(h)(ec, std::move(value)); });
    };
  }
  explicit operator bool() const { return static_cast<bool>(fn_); }
  void complete(ErrorCode ec, T value) {
    auto fn = std::move(fn_);
    fn_ = nullptr;
    if (fn) fn(ec, std::move(value));
  }

 private:
  std::move_only_function<void(ErrorCode, T)> fn_;
};

std::string stalled_text(std::chrono::milliseconds limit) {
  return "no data moved for " + std::to_string(limit.count()) + " ms; the peer stalled";
}

bool is_redirect(std::uint16_t s) { return s == 301 || s == 302 || s == 303 || s == 307 || s == 308; }

// Whether a response with this head is followed rather than handed to the caller.
bool follows(const HttpClientOptions& options, const HttpRequest& req, const HttpResponse& head) {
  return is_redirect(head.status) && head.header("location") && options.max_redirects > 0 && !req.body_stream;
}

// The request of the next hop after `head`, none when `head` is the answer, or the
// failure of one redirect too many.
std::expected<std::optional<HttpRequest>, HttpError> next_hop(const HttpClientOptions& options,
                                                               const HttpRequest& current,
                                                               const HttpResponse& head, int redirects) {
  if (!follows(options, current, head)) return std::nullopt;
  if (redirects >= options.max_redirects) {
    return std::unexpected(HttpError{
        HttpFailure::Other, "Maximum (" + std::to_string(options.max_redirects) + ") redirects followed"});
  }
  // Resolve the target against the current URL.
  CURLU* u = curl_url();
  std::string next;
  if (u && curl_url_set(u, CURLUPART_URL, current.url.c_str(), 0) == CURLUE_OK &&
      curl_url_set(u, CURLUPART_URL, std::string(*head.header("location")).c_str(), 0) == CURLUE_OK) {
    char* full = nullptr;
    if (curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK) next = full;
    curl_free(full);
  }
  curl_url_cleanup(u);
  auto from = origin_of(current.url);
  auto to = origin_of(next);
  if (next.empty() || !to || (to->scheme != "http" && to->scheme != "https")) return std::nullopt;

  HttpRequest following = current;
  following.url = next;
  if (!from || !(*from == *to)) {
    std::erase_if(following.headers, [&](const auto& hdr) {
      return std::any_of(following.sensitive_headers.begin(), following.sensitive_headers.end(),
                         [&](const std::string& n) { return iequals(n, hdr.first); });
    });
  }
  std::uint16_t s = head.status;
  if ((s == 303 && following.method != "HEAD") || ((s == 301 || s == 302) && following.method == "POST")) {
    following.method = "GET";
    following.body.reset();
    std::erase_if(following.headers, [](const auto& hdr) {
      return iequals(hdr.first, "content-type") || iequals(hdr.first, "content-length");
    });
  }
  return std::optional<HttpRequest>(std::move(following));
}

void wipe_headers(HttpRequest& req) {
  for (auto& header : req.headers) wipe_string(header.second);
}

}  // namespace

namespace detail {

// One transfer: its easy handle and what it has received. Touched only on the engine's
// strand once started (the waiters are set before it starts or on the strand).
struct Transfer {
  explicit Transfer(std::shared_ptr<Engine> e);
  ~Transfer();

  std::shared_ptr<Engine> engine;  // the transfer keeps its client's pool alive
  std::shared_ptr<HttpRequest> request;
  CURL* easy = nullptr;
  HeaderList headers;
  std::array<char, CURL_ERROR_SIZE> errbuf{};
  // Streaming: the body is handed out by `next()`; else collected or given to the sink.
  bool streaming = false;
  // A followed redirect's body is dropped instead of reaching the request's sink.
  bool drop_body = false;

  HttpResponse response;
  bool head_complete = false;
  bool head_delivered = false;
  bool added = false;
  bool finished = false;
  bool cancelled = false;
  bool stalled = false;
  bool sink_refused = false;
  bool paused = false;
  bool send_paused = false;  // the request body's producer has nothing ready yet
  std::optional<std::string> stream_error;
  std::chrono::milliseconds inactivity{0};
  Clock::time_point last_activity = Clock::now();
  curl_off_t last_total = -1;
  asio::steady_timer stall_timer;

  // Streaming: bytes not yet read, and the end (none: ended well) once finished.
  std::string pending;
  std::optional<HttpError> end_error;

  Waiter<Outcome> outcome;  // the whole response, or (streaming) its head
  Waiter<Piece> piece;      // (streaming) the reader waiting for bytes
};

// The client's pool: one multi handle (its connections), the sockets it watches and its
// timer, all used only on one strand of the runtime; DNS answers and TLS sessions are
// shared by its transfers through a share handle.
struct Engine : std::enable_shared_from_this<Engine> {
  struct Watch {
    explicit Watch(asio::io_context::executor_type ex) : descriptor(ex) {}
    asio::posix::stream_descriptor descriptor;
    int wanted = 0;
    bool reading = false;
    bool writing = false;
    bool removed = false;
  };

  explicit Engine(HttpClientOptions opts) : options(std::move(opts)) {}
  ~Engine() {
    if (multi) curl_multi_cleanup(multi);
    if (share) curl_share_cleanup(share);
    // The sockets are libcurl's: never closed here.
    for (auto& [fd, watch] : watches) watch->descriptor.release();
  }

  // The shared runtime's executor, bound by the first transfer: building a client starts
  // no thread.
  std::mutex bind_mutex;
  std::atomic<bool> bound{false};
  std::optional<asio::io_context::executor_type> io;
  std::optional<asio::strand<asio::io_context::executor_type>> strand;
  std::optional<asio::steady_timer> timer;
  HttpClientOptions options;
  CURLM* multi = nullptr;
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
  std::unordered_map<curl_socket_t, std::shared_ptr<Watch>> watches;
  std::unordered_map<CURL*, std::shared_ptr<Transfer>> active;
  std::atomic<std::size_t> in_flight{0};

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Engine*>(user)->locks[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) { static_cast<Engine*>(user)->locks[data].unlock(); }

  // The runtime's failure when it cannot be built (the next transfer tries again).
  std::expected<void, std::string> bind() {
    if (bound.load(std::memory_order_acquire)) return {};
    std::lock_guard l(bind_mutex);
    if (bound.load(std::memory_order_relaxed)) return {};
    auto rt = runtime::shared_runtime();
    if (!rt) return std::unexpected(rt.error().text());
    io.emplace((*rt)->executor());
    strand.emplace(asio::make_strand(*io));
    timer.emplace(*io);
    bound.store(true, std::memory_order_release);
    return {};
  }

  // ---- called on the strand ----

  void start(const std::shared_ptr<Transfer>& t) {
    if (t->finished) return;  // cancelled before it started
    if (CURLMcode rc = curl_multi_add_handle(multi, t->easy); rc != CURLM_OK) {
      fail_unstarted(*t, HttpError{HttpFailure::Other, curl_multi_strerror(rc)});
      return;
    }
    t->added = true;
    t->last_activity = Clock::now();
    active.emplace(t->easy, t);
    arm_stall(t);
  }

  void fail_unstarted(Transfer& t, HttpError error) {
    t.finished = true;
    in_flight.fetch_sub(1);
    t.outcome.complete({}, std::unexpected(std::move(error)));
  }

  void cancel(const std::shared_ptr<Transfer>& t) {
    if (t->finished) return;
    t->cancelled = true;
    if (!t->added) {
      t->finished = true;
      in_flight.fetch_sub(1);
      t->outcome.complete(asio::error::operation_aborted, Outcome());
      t->piece.complete(asio::error::operation_aborted, Piece());
      return;
    }
    finish(t, CURLE_ABORTED_BY_CALLBACK);
  }

  void arm_stall(const std::shared_ptr<Transfer>& t) {
    if (t->inactivity.count() <= 0 || t->finished) return;
    t->stall_timer.expires_at(t->last_activity + t->inactivity);
    t->stall_timer.async_wait(asio::bind_executor(*strand, [w = std::weak_ptr<Transfer>(t)](ErrorCode ec) {
      auto t = w.lock();
      if (ec || !t || t->finished) return;
      auto self = t->engine;
      // The reader or the body's producer is slow, not the peer.
      if (t->paused || t->send_paused) t->last_activity = Clock::now();
      if (Clock::now() - t->last_activity >= t->inactivity) {
        t->stalled = true;
        self->finish(t, CURLE_ABORTED_BY_CALLBACK);
        return;
      }
      self->arm_stall(t);
    }));
  }

  void socket_action(curl_socket_t fd, int events) {
    int running = 0;
    curl_multi_socket_action(multi, fd, events, &running);
    while (true) {
      int left = 0;
      CURLMsg* msg = curl_multi_info_read(multi, &left);
      if (!msg) break;
      if (msg->msg != CURLMSG_DONE) continue;
      auto it = active.find(msg->easy_handle);
      if (it == active.end()) continue;
      auto t = it->second;
      finish(t, msg->data.result);
    }
  }

  void watch(curl_socket_t fd, const std::shared_ptr<Watch>& w) {
    arm(fd, w, CURL_POLL_IN, &Watch::reading, asio::posix::descriptor_base::wait_read, CURL_CSELECT_IN);
    arm(fd, w, CURL_POLL_OUT, &Watch::writing, asio::posix::descriptor_base::wait_write, CURL_CSELECT_OUT);
  }

  // One wait for one direction, when libcurl wants it and none is pending.
  void arm(curl_socket_t fd, const std::shared_ptr<Watch>& w, int poll, bool Watch::*pending,
           asio::posix::descriptor_base::wait_type type, int ready) {
    if (w->removed || !(w->wanted & poll) || (*w).*pending) return;
    (*w).*pending = true;
    w->descriptor.async_wait(
        type, asio::bind_executor(*strand, [this, fd, w, pending, ready, self = weak_from_this()](ErrorCode ec) {
          (*w).*pending = false;
          auto keep = self.lock();
          if (!keep || w->removed || ec == asio::error::operation_aborted) return;
          socket_action(fd, ec ? CURL_CSELECT_ERR : ready);
          watch(fd, w);
        }));
  }

  // libcurl: watch `fd` for `what`, or stop watching it (before it closes the socket).
  static int on_socket(CURL*, curl_socket_t fd, int what, void* user, void*) {
    auto* self = static_cast<Engine*>(user);
    auto it = self->watches.find(fd);
    if (what == CURL_POLL_REMOVE) {
      if (it != self->watches.end()) {
        it->second->removed = true;
        it->second->descriptor.release();  // cancels the waits; the socket stays open
        self->watches.erase(it);
      }
      return 0;
    }
    if (it == self->watches.end()) {
      auto w = std::make_shared<Watch>(*self->io);
      ErrorCode ec;
      w->descriptor.assign(fd, ec);
      if (ec) return -1;
      it = self->watches.emplace(fd, std::move(w)).first;
    }
    it->second->wanted = what;
    self->watch(fd, it->second);
    return 0;
  }

  // libcurl: call back after `ms` (-1: no call wanted).
  static int on_timer(CURLM*, long ms, void* user) {
    auto* self = static_cast<Engine*>(user);
    if (!self->timer) return 0;  // no transfer has run
    if (ms < 0) {
      self->timer->cancel();
      return 0;
    }
    self->timer->expires_after(std::chrono::milliseconds(ms));
    self->timer->async_wait(asio::bind_executor(*self->strand, [w = self->weak_from_this()](ErrorCode ec) {
      auto keep = w.lock();
      if (!keep || ec) return;
      keep->socket_action(CURL_SOCKET_TIMEOUT, 0);
    }));
    return 0;
  }

  // Ends a transfer: takes it out of the pool and hands its outcome to whoever waits.
  void finish(const std::shared_ptr<Transfer>& t, CURLcode rc) {
    if (t->finished) return;
    t->finished = true;
    in_flight.fetch_sub(1);
    t->stall_timer.cancel();
    if (t->added) curl_multi_remove_handle(multi, t->easy);
    active.erase(t->easy);

    std::optional<HttpError> error;
    if (t->cancelled) {
      // nothing to judge: the waiters are told the operation was aborted
    } else if (t->stalled) {
      error = HttpError{HttpFailure::Stalled, stalled_text(t->inactivity)};
    } else if (rc == CURLE_OK) {
      if (!t->head_complete) {
        long code = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
        t->response.status = static_cast<std::uint16_t>(code);
      }
    } else if (t->stream_error) {
      error = HttpError{HttpFailure::Other, "request body stream failed: " + *t->stream_error};
    } else if (t->sink_refused) {
      error = HttpError{HttpFailure::Other, "response body sink refused the data"};
    } else {
      const std::string& url = t->request->url;
      bool https = url.size() >= 8 && iequals(std::string_view(url).substr(0, 8), "https://");
      error = HttpError{classify(rc, t->easy, https),
                        t->errbuf[0] ? std::string(t->errbuf.data()) : std::string(curl_easy_strerror(rc))};
    }
    curl_easy_cleanup(t->easy);
    t->easy = nullptr;

    if (t->cancelled) {
      wipe_string(t->response.body);
      wipe_string(t->pending);
      t->outcome.complete(asio::error::operation_aborted, Outcome());
      t->piece.complete(asio::error::operation_aborted, Piece());
      return;
    }
    bool body_failed = error && t->head_complete && error->kind != HttpFailure::Connect &&
                       error->kind != HttpFailure::InvalidRequest;
    if (!t->head_delivered) {
      // The whole response (or, streaming, a head that never came before the end).
      t->head_delivered = true;
      if (error && !body_failed) {
        wipe_string(t->response.body);
        wipe_string(t->pending);
        t->outcome.complete({}, std::unexpected(std::move(*error)));
        return;
      }
      if (!t->streaming) {
        if (body_failed) t->response.body_error = std::move(error);
        t->outcome.complete({}, std::move(t->response));
        return;
      }
      t->end_error = std::move(error);
      HttpResponse head;
      head.status = t->response.status;
      head.headers = t->response.headers;
      t->outcome.complete({}, std::move(head));
      return;
    }
    t->end_error = std::move(error);
    deliver(*t);
  }

  // Streaming: answers a waiting reader when there is something to say.
  void deliver(Transfer& t) {
    if (!t.piece) return;
    if (!t.pending.empty()) {
      t.piece.complete({}, std::optional<std::string>(std::exchange(t.pending, std::string())));
      if (t.paused && !t.finished) {
        t.paused = false;
        t.last_activity = Clock::now();
        curl_easy_pause(t.easy, CURLPAUSE_CONT);
      }
      return;
    }
    if (!t.finished) return;
    if (t.end_error) {
      t.piece.complete({}, std::unexpected(*t.end_error));
    } else {
      t.piece.complete({}, std::optional<std::string>());
    }
  }
};

Transfer::Transfer(std::shared_ptr<Engine> e) : engine(std::move(e)), stall_timer(*engine->io) {}

Transfer::~Transfer() {
  if (easy) curl_easy_cleanup(easy);
  wipe_string(response.body);
  wipe_string(pending);
}

}  // namespace detail

namespace {

using detail::Engine;
using detail::Transfer;

std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new response head (an interim 1xx one is replaced by the next).
    t->response.headers.clear();
    auto sp = line.find(' ');
    t->response.status = 0;
    if (sp != std::string_view::npos) {
      t->response.status = static_cast<std::uint16_t>(std::atoi(std::string(line.substr(sp + 1, 3)).c_str()));
    }
    return size * n;
  }
  if (line.empty()) {
    if (t->response.status >= 200 && !t->head_complete) {
      t->head_complete = true;
      auto& options = t->engine->options;
      t->drop_body = follows(options, *t->request, t->response);
      if (t->streaming && !t->head_delivered) {
        t->head_delivered = true;
        HttpResponse head;
        head.status = t->response.status;
        head.headers = t->response.headers;
        t->outcome.complete({}, std::move(head));
      }
    }
    return size * n;
  }
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    t->response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  return size * n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view chunk(data, size * n);
  t->last_activity = Clock::now();
  if (t->streaming) {
    if (t->pending.size() >= kStreamBufferLimit) {
      t->paused = true;  // libcurl hands the same bytes again once resumed
      return CURL_WRITEFUNC_PAUSE;
    }
    t->pending.append(chunk);
    t->engine->deliver(*t);
    return size * n;
  }
  if (t->request->body_sink && !t->drop_body) {
    if (!t->request->body_sink(chunk)) {
      t->sink_refused = true;
      return 0;
    }
  } else {
    t->response.body.append(chunk);
  }
  return size * n;
}

std::size_t on_read(char* buffer, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  auto got = t->request->body_stream(buffer, size * n);
  if (!got) {
    t->stream_error = std::move(got.error());
    return CURL_READFUNC_ABORT;
  }
  if (*got == kBodyNotReady) {
    t->send_paused = true;
    return CURL_READFUNC_PAUSE;
  }
  return *got;
}

int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  curl_off_t total = dlnow + ulnow;
  if (total != t->last_total) {
    t->last_total = total;
    t->last_activity = Clock::now();
  }
  return 0;
}

// Builds the easy handle of a transfer; a request refused before sending fails here.
std::expected<void, HttpError> prepare(Transfer& t, const HttpClientOptions& options) {
  const HttpRequest& req = *t.request;
  bool has_content_type = false;
  for (const auto& [name, value] : req.headers) {
    if (!valid_header_name(name)) {
      return std::unexpected(HttpError{HttpFailure::InvalidRequest, "invalid HTTP header name"});
    }
    if (!valid_header_value(value)) {
      return std::unexpected(HttpError{HttpFailure::InvalidRequest, "failed to parse header value"});
    }
    if (iequals(name, "content-type")) has_content_type = true;
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    bool ok = t.headers.append(line);
    wipe_string(line);
    if (!ok) return std::unexpected(HttpError{HttpFailure::Other, "out of memory"});
  }
  // Only the headers the caller chose: no default content type, no 100-continue wait.
  if (!has_content_type && !t.headers.append("Content-Type:")) {
    return std::unexpected(HttpError{HttpFailure::Other, "out of memory"});
  }
  if (!t.headers.append("Expect:")) return std::unexpected(HttpError{HttpFailure::Other, "out of memory"});

  CURL* h = curl_easy_init();
  if (!h) return std::unexpected(HttpError{HttpFailure::Other, "cannot start a transfer"});
  t.easy = h;
  t.inactivity = req.inactivity_limit ? *req.inactivity_limit
                 : req.timeout       ? std::chrono::milliseconds(0)
                                     : options.default_inactivity_limit;

  curl_easy_setopt(h, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(h, CURLOPT_SHARE, t.engine->share);
  curl_easy_setopt(h, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, t.errbuf.data());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  if (req.timeout) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeout->count()));
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPIDLE, static_cast<long>(options.tcp_keepalive_idle.count()));
  curl_easy_setopt(h, CURLOPT_TCP_KEEPINTVL, static_cast<long>(options.tcp_keepalive_interval.count()));
  curl_easy_setopt(h, CURLOPT_MAXAGE_CONN, static_cast<long>(options.idle_connection_limit.count()));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (options.ca_file) curl_easy_setopt(h, CURLOPT_CAINFO, options.ca_file->c_str());
  if (options.ca_dir) curl_easy_setopt(h, CURLOPT_CAPATH, options.ca_dir->c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, t.headers.list);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  if (t.inactivity.count() > 0) {
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  }

  if (req.body_stream) {
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &on_read);
    curl_easy_setopt(h, CURLOPT_READDATA, &t);
    // Large streamed bodies (artifact uploads) move in big pieces: fewer reads and writes.
    curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, 1024L * 1024L);
    if (req.body_length) {
      curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(*req.body_length));
    }
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  } else if (req.method == "GET" && !req.body) {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (req.method == "HEAD" && !req.body) {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (req.body || req.method == "POST" || req.method == "PUT" || req.method == "PATCH") {
    // A body (possibly empty) with its length; a body-less POST sends Content-Length 0.
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body ? req.body->size() : 0));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, req.body ? req.body->data() : "");
    if (req.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  } else {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  }
  return {};
}

// Stops the transfer when the caller's operation is cancelled.
template <class Handler>
void stop_on_cancel(Handler& handler, const std::shared_ptr<Transfer>& t) {
  auto slot = asio::get_associated_cancellation_slot(handler);
  if (!slot.is_connected()) return;
  slot.assign([w = std::weak_ptr<Transfer>(t)](asio::cancellation_type) {
    auto t = w.lock();
    if (!t) return;
    auto engine = t->engine;
    asio::post(*engine->strand, [t] { t->engine->cancel(t); });
  });
}

std::shared_ptr<Transfer> make_transfer(const std::shared_ptr<Engine>& engine, std::shared_ptr<HttpRequest> request,
                                        bool streaming) {
  auto t = std::make_shared<Transfer>(engine);
  t->request = std::move(request);
  t->streaming = streaming;
  return t;
}

// Stops a transfer that may still run; nothing happens to one that ended.
void stop(const std::shared_ptr<Transfer>& t) {
  auto engine = t->engine;
  asio::post(*engine->strand, [t] { t->engine->cancel(t); });
}

// Runs one hop: the whole response, or (streaming) its head.
template <class Token>
auto async_transfer(std::shared_ptr<Transfer> t, Token&& token) {
  return asio::async_initiate<Token, void(ErrorCode, Outcome)>(
      [](auto handler, std::shared_ptr<Transfer> t) {
        auto& engine = t->engine;
        if (auto ready = prepare(*t, engine->options); !ready) {
          t->finished = true;
          t->outcome.set(std::move(handler));
          t->outcome.complete({}, std::unexpected(std::move(ready.error())));
          return;
        }
        engine->in_flight.fetch_add(1);
        stop_on_cancel(handler, t);
        t->outcome.set(std::move(handler));
        if (t->request->body_ready) {
          // Resumes a send paused for want of body bytes, on the pool's strand (where the
          // pause itself happened, so a ring never overtakes the pause it answers).
          t->request->body_ready->bind([w = std::weak_ptr<Transfer>(t)] {
            auto t = w.lock();
            if (!t) return;
            asio::post(*t->engine->strand, [t] {
              if (!t->send_paused || t->finished || !t->easy) return;
              t->send_paused = false;
              t->last_activity = Clock::now();
              curl_easy_pause(t->easy, t->paused ? CURLPAUSE_RECV : CURLPAUSE_CONT);
            });
          });
        }
        asio::post(*engine->strand, [t] { t->engine->start(t); });
      },
      token, std::move(t));
}

template <class Token>
auto async_next(std::shared_ptr<Transfer> t, Token&& token) {
  return asio::async_initiate<Token, void(ErrorCode, Piece)>(
      [](auto handler, std::shared_ptr<Transfer> t) {
        stop_on_cancel(handler, t);
        Waiter<Piece> waiter;
        waiter.set(std::move(handler));
        auto engine = t->engine;
        asio::post(*engine->strand, [t, waiter = std::move(waiter)]() mutable {
          if (t->cancelled) {
            waiter.complete(asio::error::operation_aborted, Piece());
            return;
          }
          t->piece = std::move(waiter);
          t->engine->deliver(*t);
        });
      },
      token, std::move(t));
}

// Wipes the header values of the request in `slot` when the sending operation ends.
struct WipeRequest {
  std::shared_ptr<HttpRequest>& slot;
  ~WipeRequest() {
    if (slot) wipe_headers(*slot);
  }
};

}  // namespace

bool is_valid_header_name(std::string_view name) { return valid_header_name(name); }
bool is_valid_header_value(std::string_view value) { return valid_header_value(value); }

void BodyReadySignal::ring() {
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    wake = wake_;
  }
  if (wake) wake();
}

void BodyReadySignal::bind(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (iequals(k, name)) return std::string_view(v);
  }
  return std::nullopt;
}

std::expected<std::string, HttpError> HttpResponse::read_body() && {
  if (body_error) {
    wipe_string(body);
    return std::unexpected(std::move(*body_error));
  }
  return std::move(body);
}

HttpClientOptions HttpClientOptions::from_environment() {
  HttpClientOptions o;
  if (const char* f = std::getenv("SSL_CERT_FILE"); f && *f) o.ca_file = f;
  if (const char* d = std::getenv("SSL_CERT_DIR"); d && *d) o.ca_dir = d;
  return o;
}

std::expected<std::shared_ptr<HttpClient>, std::string> HttpClient::create(HttpClientOptions options) {
  global_init();
  auto engine = std::make_shared<Engine>(options);
  engine->multi = curl_multi_init();
  engine->share = curl_share_init();
  if (!engine->multi || !engine->share) return std::unexpected(std::string("cannot create the connection pool"));
  curl_share_setopt(engine->share, CURLSHOPT_LOCKFUNC, &Engine::lock);
  curl_share_setopt(engine->share, CURLSHOPT_UNLOCKFUNC, &Engine::unlock);
  curl_share_setopt(engine->share, CURLSHOPT_USERDATA, engine.get());
  for (curl_lock_data d : {CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION}) {
    if (CURLSHcode rc = curl_share_setopt(engine->share, CURLSHOPT_SHARE, d); rc != CURLSHE_OK) {
      return std::unexpected(std::string(curl_share_strerror(rc)));
    }
  }
  curl_multi_setopt(engine->multi, CURLMOPT_SOCKETFUNCTION, &Engine::on_socket);
  curl_multi_setopt(engine->multi, CURLMOPT_SOCKETDATA, engine.get());
  curl_multi_setopt(engine->multi, CURLMOPT_TIMERFUNCTION, &Engine::on_timer);
  curl_multi_setopt(engine->multi, CURLMOPT_TIMERDATA, engine.get());
  return std::shared_ptr<HttpClient>(new HttpClient(std::move(options), std::move(engine)));
}

HttpClient::HttpClient(HttpClientOptions options, std::shared_ptr<Engine> engine)
    : options_(std::move(options)), engine_(std::move(engine)) {}

HttpClient::~HttpClient() = default;

std::size_t HttpClient::transfers_in_flight() const { return engine_->in_flight.load(); }

boost::asio::awaitable<std::expected<HttpResponse, HttpError>> HttpClient::send(HttpRequest request) {
  auto current = std::make_shared<HttpRequest>(std::move(request));
  WipeRequest wipe{current};
  if (auto bound = engine_->bind(); !bound) co_return std::unexpected(HttpError{HttpFailure::Other, bound.error()});
  for (int redirects = 0;; ++redirects) {
    auto hop = async_transfer(make_transfer(engine_, current, false), asio::use_awaitable);
    Outcome res = co_await std::move(hop);
    if (!res) co_return res;
    auto next = next_hop(options_, *current, *res, redirects);
    if (!next) co_return std::unexpected(std::move(next.error()));
    if (!*next) co_return res;
    wipe_headers(*current);
    current = std::make_shared<HttpRequest>(std::move(**next));
  }
}

boost::asio::awaitable<std::expected<HttpStream, HttpError>> HttpClient::open(HttpRequest request) {
  request.body_sink = nullptr;
  auto current = std::make_shared<HttpRequest>(std::move(request));
  WipeRequest wipe{current};
  if (auto bound = engine_->bind(); !bound) co_return std::unexpected(HttpError{HttpFailure::Other, bound.error()});
  for (int redirects = 0;; ++redirects) {
    auto t = make_transfer(engine_, current, true);
    // Until the stream holds it, the transfer is stopped on every way out.
    struct StopUnlessKept {
      std::shared_ptr<Transfer> t;
      ~StopUnlessKept() {
        if (t) stop(t);
      }
    } guard{t};
    auto hop = async_transfer(t, asio::use_awaitable);
    Outcome head = co_await std::move(hop);
    if (!head) co_return std::unexpected(std::move(head.error()));
    auto next = next_hop(options_, *current, *head, redirects);
    if (!next) co_return std::unexpected(std::move(next.error()));
    if (!*next) {
      guard.t = nullptr;
      co_return HttpStream(std::move(*head), std::move(t));
    }
    // A followed redirect's body is not read: its transfer is stopped by the guard.
    wipe_headers(*current);
    current = std::make_shared<HttpRequest>(std::move(**next));
  }
}

HttpStream::HttpStream(HttpResponse head, std::shared_ptr<detail::Transfer> transfer)
    : head_(std::move(head)), transfer_(std::move(transfer)) {}
HttpStream::HttpStream(HttpStream&&) noexcept = default;
HttpStream& HttpStream::operator=(HttpStream&& other) noexcept {
  if (this != &other) {
    if (transfer_) stop(transfer_);
    head_ = std::move(other.head_);
    transfer_ = std::move(other.transfer_);
  }
  return *this;
}
HttpStream::~HttpStream() {
  if (transfer_) stop(transfer_);
}

boost::asio::awaitable<std::expected<std::optional<std::string>, HttpError>> HttpStream::next() {
  if (!transfer_) co_return std::unexpected(HttpError{HttpFailure::Other, "the stream was moved away"});
  auto op = async_next(transfer_, asio::use_awaitable);
  Piece piece = co_await std::move(op);
  co_return piece;
}

std::expected<HttpResponse, HttpError> HttpClient::send_blocking(const HttpRequest& request) {
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<Outcome> out;
  };
  if (auto bound = engine_->bind(); !bound) return std::unexpected(HttpError{HttpFailure::Other, bound.error()});
  auto state = std::make_shared<State>();
  auto op = send(request);
  asio::co_spawn(*engine_->io, std::move(op), [state](std::exception_ptr e, Outcome out) {
    std::lock_guard lock(state->mutex);
    state->out = e ? Outcome(std::unexpected(HttpError{HttpFailure::Other, runtime::detail::describe_exception(e).text()}))
                   : std::move(out);
    state->cv.notify_one();
  });
  std::unique_lock lock(state->mutex);
  state->cv.wait(lock, [&] { return state->out.has_value(); });
  return std::move(*state->out);
}

}  // namespace tolm::client::transport
