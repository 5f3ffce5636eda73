// The gRPC channel to the platform's ingest service: built from the client's gRPC
// settings and connected eagerly (TCP, TLS for https endpoints, HTTP/2), with a fixed
// back-off between attempts. The telemetry-table client asks for it once and keeps it;
// the channel reconnects by itself after a later loss.
//
//   auto ch = co_await connect_grpc_channel(settings, auth);
//   if (!ch) return client_auth_error_to_tolm_error(ch.error());   // transport "grpc"
//   stub = Ingest::NewStub(ch->channel);   // calls bounded by ch->call_timeout
//
// Endpoints: "http://host[:port]" (HTTP/2 in clear text), "https://host[:port]" (HTTP/2
// over TLS, verified against the system trust store: the CA file and directory named by
// SSL_CERT_FILE and SSL_CERT_DIR when set, else the system CA bundle), "unix:path" or
// "unix:///absolute/path". The scheme is read in any letter case, and an https scheme in
// any case always means TLS: a request meant to be private never goes out in clear text.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "tolm/client/client_auth_error.h"
#include "tolm/client/transport/api_request.h"

namespace grpc {
class Channel;
}

namespace tolm::client::transport {

// The gRPC part of the client configuration, with the defaults every configuration
// starts from; only `url` comes from the environment or a file.
struct GrpcSettings {
  std::string url;
  std::uint64_t timeout_ms = 30'000;             // connect time-out of each attempt; call time-out
  std::uint64_t keepalive_interval_ms = 20'000;  // HTTP/2 pings; 0 turns keep-alive off
  std::uint64_t keepalive_timeout_ms = 5'000;    // wait for a ping's acknowledgement
  std::uint64_t message_limit_bytes = 4'194'304; // handed through for the ingest client
  std::uint32_t connect_retries = 3;             // attempts beyond the first
};

struct GrpcChannel {
  std::shared_ptr<grpc::Channel> channel;
  std::chrono::milliseconds call_timeout{0};
  std::shared_ptr<AccessTokenSource> auth;
  std::uint64_t message_limit_bytes = 0;
};

// Attempts for `connect_retries`: retries + 1, saturating at 4 294 967 295.
std::uint32_t grpc_connect_attempts(std::uint32_t connect_retries);
// The wait after attempt `index` (from 0): 100 ms, 1000 ms, then 5000 ms.
std::chrono::milliseconds grpc_retry_delay(std::uint32_t index);

// Builds the endpoint, then connects it, trying `grpc_connect_attempts` times with the
// waits above between attempts (none after the last). An endpoint that cannot be built
// ("invalid endpoint URI: ...", "TLS config error: ...") fails at once, with no attempt;
// when every attempt fails the error is TransportDown with transport "grpc" and the
// detail "transport error" (the causes are not kept). `timer` defaults to a steady
// timer. Runs the blocking parts on the shared runtime's blocking pool.
boost::asio::awaitable<std::expected<GrpcChannel, ClientAuthError>> connect_grpc_channel(
    GrpcSettings settings, std::shared_ptr<AccessTokenSource> auth,
    std::shared_ptr<RetryTimer> timer = nullptr);

}  // namespace tolm::client::transport
