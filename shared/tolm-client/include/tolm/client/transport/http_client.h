// The client's HTTP client on libcurl: one connection pool per client (connections, DNS
// answers and TLS sessions shared by every request made through it), HTTP/2 where the
// server offers it, TLS verified against the system trust store, and a bound on every
// request (a whole-request time-out, an inactivity limit, or both).
//
// Transfers are driven by events on the shared runtime: the client's sockets and timers
// are watched by the runtime's I/O, so a waiting request or an open stream holds no
// thread, and any number of them run on the runtime's workers.
//
//   auto http = HttpClient::create(HttpClientOptions::from_environment());
//   HttpRequest req{.method = "GET", .url = url, .timeout = 30s};
//   auto res = co_await (*http)->send(std::move(req));   // head and body, or HttpError
//
//   auto stream = co_await (*http)->open(std::move(req)); // the head, then the body
//   while (auto piece = co_await stream->next()) {        // in pieces as they arrive
//     if (!*piece) break;                                 // the end of the body
//     consume(**piece);
//   }
//
// Cancellation: every awaitable here honours the cancellation slot of its caller (a
// cancelled `co_spawn`, an `||` race lost, ...). The transfer is stopped at once and its
// connection closed; the awaiting operation resumes with `operation_aborted` thrown as a
// `boost::system::system_error`, like any cancelled asio operation.
//
// Failures are values: an `HttpError` says which of the transport failures happened
// (connection never established, time-out, stalled peer, request refused before it left,
// anything else) with a description for messages. A response of any status is a
// response; judging it is the caller's work.
//
// Redirects are followed (at most `max_redirects` in a row). When a redirect leaves the
// request's origin, headers named in `HttpRequest::sensitive_headers` (the access token)
// are dropped, so a credential never travels to a host it was not meant for.
//
// Thread-safety: an HttpClient is shared (std::shared_ptr) and may be used from any
// number of threads and tasks at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

namespace tolm::client::transport {

// Ordered (name, value) pairs.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// What the client sends: a header name is a non-empty token; a value holds no control
// byte but tab (so no CR or LF) and no DEL.
bool is_valid_header_name(std::string_view name);
bool is_valid_header_value(std::string_view value);

enum class HttpFailure : std::uint8_t {
  Connect,         // the connection was never established: name resolution, TCP connect
                   // or TLS handshake failed (the request never reached the server)
  Timeout,         // the whole-request time-out elapsed
  Stalled,         // no byte moved in either direction for the inactivity limit
  InvalidRequest,  // refused before sending: a URL, header name or value not accepted
  Other,           // anything else (connection broken, protocol error, ...)
};

struct HttpError {
  HttpFailure kind = HttpFailure::Other;
  std::string text;  // the HTTP client's description of the failure
  friend bool operator==(const HttpError&, const HttpError&) = default;
};

// A streamed request body whose producer is not always ahead of the sender (bytes read
// from disk on another thread): `body_stream` answers kBodyNotReady when it has nothing
// yet, the upload then waits without holding a thread, and the producer rings the
// request's BodyReadySignal once bytes (or the end) are there. Ringing is cheap and may
// come from any thread, as often as wanted.
inline constexpr std::size_t kBodyNotReady = static_cast<std::size_t>(-1);

class BodyReadySignal {
 public:
  void ring();
  // Set by the HTTP client when the transfer starts.
  void bind(std::function<void()> wake);

 private:
  std::mutex mutex_;
  std::function<void()> wake_;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  // The request body; none sends no body.
  std::optional<std::string> body;
  // A streamed body instead: called for more bytes until it returns 0 (end); a failure
  // aborts the request. `body_length`, when known, is sent as Content-Length.
  std::function<std::expected<std::size_t, std::string>(char* buffer, std::size_t size)>
      body_stream;
  std::optional<std::uint64_t> body_length;
  // Rung by the producer of a `body_stream` that may answer kBodyNotReady.
  std::shared_ptr<BodyReadySignal> body_ready;
  // Names (case-insensitive) of headers never sent to another origin after a redirect.
  std::vector<std::string> sensitive_headers;
  // Bounds: the whole request, and the longest time without any byte moved. A request
  // with neither gets the client's default inactivity limit.
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::chrono::milliseconds> inactivity_limit;
  // Where the response body goes when set (a download written as it arrives); a false
  // return aborts the transfer. Otherwise the body is collected in the response. The body
  // of a redirect that is followed never reaches it. `body_stream` and `body_sink` are
  // called on a runtime worker and should not wait for long.
  std::function<bool(std::string_view chunk)> body_sink;
};

struct HttpResponse {
  std::uint16_t status = 0;
  HttpHeaders headers;  // of the final response, names as sent
  std::string body;     // empty when a body sink took it
  // Set when the transfer failed after the head had arrived: the body is incomplete.
  std::optional<HttpError> body_error;

  // The first header of that name (case-insensitive), if any.
  std::optional<std::string_view> header(std::string_view name) const;
  // The whole body, or the failure that cut it short (the partial body is dropped).
  std::expected<std::string, HttpError> read_body() &&;
};

struct HttpClientOptions {
  // Time allowed to establish a connection (TCP and TLS).
  std::chrono::milliseconds connect_timeout{30'000};
  // Redirects followed in a row; 0 hands every redirect to the caller.
  int max_redirects = 10;
  // Inactivity limit of requests that set no bound of their own.
  std::chrono::milliseconds default_inactivity_limit{300'000};
  // Trust store: a CA file and a CA directory; unset means the system's default bundle.
  std::optional<std::string> ca_file;
  std::optional<std::string> ca_dir;
  // TCP keep-alive: first probe after this idle time, then at this interval.
  std::chrono::seconds tcp_keepalive_idle{15};
  std::chrono::seconds tcp_keepalive_interval{15};
  // Idle pooled connections are closed after this long.
  std::chrono::seconds idle_connection_limit{90};

  // The defaults, with the trust store taken from SSL_CERT_FILE and SSL_CERT_DIR when
  // they are set.
  static HttpClientOptions from_environment();
};

namespace detail {
struct Transfer;
struct Engine;
}  // namespace detail

// A response whose body is read in pieces as they arrive (a server-sent-event stream, a
// large download). Dropping it stops the transfer and closes its connection. Use one
// `next()` at a time; it may be moved between operations.
class HttpStream {
 public:
  HttpStream(HttpStream&&) noexcept;
  HttpStream& operator=(HttpStream&&) noexcept;
  ~HttpStream();

  std::uint16_t status() const { return head_.status; }
  const HttpHeaders& headers() const { return head_.headers; }
  std::optional<std::string_view> header(std::string_view name) const { return head_.header(name); }

  // The body bytes that arrived since the last call (never empty), waiting for some when
  // none are there; none at the end of the body; or the failure that cut the body short
  // (a stall, a time-out, a broken connection). After the end or a failure it keeps
  // answering the same. Cancelling a `next()` stops the whole transfer.
  boost::asio::awaitable<std::expected<std::optional<std::string>, HttpError>> next();

 private:
  friend class HttpClient;
  HttpStream(HttpResponse head, std::shared_ptr<detail::Transfer> transfer);
  HttpResponse head_;
  std::shared_ptr<detail::Transfer> transfer_;
};

class HttpClient {
 public:
  // Fails with the library's description when it cannot be set up. Its transfers run on
  // the shared runtime, built by the first of them if need be (a runtime that cannot be
  // built fails that transfer as `Other`).
  static std::expected<std::shared_ptr<HttpClient>, std::string> create(HttpClientOptions options);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends one request and waits for the whole response.
  boost::asio::awaitable<std::expected<HttpResponse, HttpError>> send(HttpRequest request);
  // The same, waiting on the calling thread; never call it from a runtime worker (a
  // blocking-pool job may).
  std::expected<HttpResponse, HttpError> send_blocking(const HttpRequest& request);
  // Sends one request and waits for the head of the response (redirects followed as by
  // `send`); the body is then read from the stream. A `body_sink` of the request is not
  // used. Failures before the head are the same as those of `send`.
  boost::asio::awaitable<std::expected<HttpStream, HttpError>> open(HttpRequest request);

  // Transfers started and not yet finished (requests waiting, streams open).
  std::size_t transfers_in_flight() const;

  const HttpClientOptions& options() const { return options_; }

 private:
  HttpClient(HttpClientOptions options, std::shared_ptr<detail::Engine> engine);
  HttpClientOptions options_;
  std::shared_ptr<detail::Engine> engine_;
};

}  // namespace tolm::client::transport
