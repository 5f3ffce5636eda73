// The client's HTTP client on libcurl: one connection pool per client (connections, DNS
// answers and TLS sessions shared by every request made through it), HTTP/2 where the
// server offers it, TLS verified against the system trust store, and a bound on every
// request (a whole-request time-out, an inactivity limit, or both).
//
//   auto http = HttpClient::create(HttpClientOptions::from_environment());
//   HttpRequest req{.method = "GET", .url = url, .timeout = 30s};
//   auto res = co_await (*http)->send(std::move(req));   // head and body, or HttpError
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
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

namespace tolm::client::transport {

// Ordered (name, value) pairs.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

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
  // Names (case-insensitive) of headers never sent to another origin after a redirect.
  std::vector<std::string> sensitive_headers;
  // Bounds: the whole request, and the longest time without any byte moved. A request
  // with neither gets the client's default inactivity limit.
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::chrono::milliseconds> inactivity_limit;
  // Where the response body goes when set (a download written as it arrives); a false
  // return aborts the transfer. Otherwise the body is collected in the response.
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

class HttpClient {
 public:
  // Fails with the library's description when it cannot be set up.
  static std::expected<std::shared_ptr<HttpClient>, std::string> create(HttpClientOptions options);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends one request and waits for the whole response. Runs the transfer on the shared
  // runtime's blocking pool; call from an operation on the shared runtime.
  boost::asio::awaitable<std::expected<HttpResponse, HttpError>> send(HttpRequest request);
  // The same on the calling thread.
  std::expected<HttpResponse, HttpError> send_blocking(const HttpRequest& request);

  const HttpClientOptions& options() const { return options_; }

  struct Impl;

 private:
  HttpClient(HttpClientOptions options, std::unique_ptr<Impl> impl);
  HttpClientOptions options_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tolm::client::transport
