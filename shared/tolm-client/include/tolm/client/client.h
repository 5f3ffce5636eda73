// The client: the credential chain, client construction, and getting a ready client.
//
//   auto client = client_from_environment(EnvSource::process());   // config.toml + env
//   if (!client) return client_auth_error_to_tolm_error(client.error());
//   auto token = co_await prime_access_token(*client);             // first token exchange
//
// The credential chain takes the first of, in this order: the explicit credential of the
// settings (an API key when it starts with "tolm_sk_", else an access token),
// TOLM_ACCESS_TOKEN, TOLM_WORKLOAD_TOKEN (with the tenant selector or TOLM_TENANT; without
// a tenant it is ignored), TOLM_API_KEY, the saved login of the server's origin (and the
// tenant selector, when one is set), and `[default].api_key` of credentials.toml. An
// access token or API key together with a tenant selector is refused (they name their
// tenant themselves). Nothing found: NoCredentials.
//
// Building a client makes no request: tokens are fetched at connect time or with the
// first request. A Client is cheap to copy; copies share the transport, the
// authentication state and so the token cache. Blocking functions read files; the
// asynchronous ones run on the shared runtime.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "tolm/client/auth_state.h"
#include "tolm/client/client_auth_error.h"
#include "tolm/client/config.h"
#include "tolm/client/credential.h"
#include "tolm/client/transport/api_request.h"
#include "tolm/client/transport/http_client.h"

namespace tolm::client {

// The client's HTTP transport: the server's origin, the time limit, one pooled HTTP client
// (connect time-out = the time limit, redirects followed up to 10) and the shared
// authentication state. Immutable and shared by every handle of the client.
struct HttpTransport {
  std::string origin;
  std::chrono::milliseconds timeout{30000};
  std::shared_ptr<transport::HttpClient> http;
  std::shared_ptr<AuthState> auth;
  // How long a presigned storage transfer may go without moving a byte.
  std::chrono::milliseconds external_inactivity_limit{120'000};

  // What the transport's request functions read.
  transport::TransportContext context() const;
};

struct Client {
  std::shared_ptr<const HttpTransport> transport;
  GrpcSettings grpc;
  std::shared_ptr<AuthState> auth;
};

// The credential chain (see above). Reads the environment through the settings'
// EnvSource and the configuration directory's files; changes nothing. Blocking.
std::expected<Credential, ClientAuthError> resolve_credential(const ClientConfig& config);

// Runs the chain, builds the authentication state and the transport. Blocking.
std::expected<Client, ClientAuthError> build_client(ClientConfig config);

// config.toml and the environment of `env`, no explicit URL or credential. Blocking.
std::expected<Client, ClientAuthError> client_from_environment(const EnvSource& env);

// What the Python client's constructor does: config.toml and the settings over `env`
// with the given URLs, the given credential as the explicit one, then build_client.
std::expected<Client, ClientAuthError> client_from_arguments(const EnvSource& env,
                                                             std::optional<std::string_view> server_url,
                                                             std::optional<std::string_view> grpc_url,
                                                             std::optional<Secret> credential);

// Builds the transport of a client: the HTTP settings check, the TLS set-up and the
// pooled HTTP client (TransportDown "http" "failed to build HTTP client: ..." when the
// library refuses).
std::expected<std::shared_ptr<const HttpTransport>, ClientAuthError> build_http_transport(
    const HttpConfig& http_config, std::shared_ptr<AuthState> auth);

// The operations below own their client (a few shared references), so that one left
// running after its caller gave up never reads freed state.

// The client's current access token (cached or obtained now); failures as TolmError.
boost::asio::awaitable<std::expected<Secret, error::TolmError>> prime_access_token(Client client);

// Primes the token and hands back a copy of the client, which shares the filled cache.
boost::asio::awaitable<std::expected<Client, error::TolmError>> ensure_client_authenticated(Client client);

// client_from_environment over the process environment, then ensure_client_authenticated.
boost::asio::awaitable<std::expected<Client, error::TolmError>> connect_from_environment();

// A client acting on behalf of the holder of `subject_token`: its own token cache, the
// acting client's auth client and connection pool, and tokens exchanged with the acting
// client's current token as actor. The first exchange happens now, so a refusal is
// reported here.
boost::asio::awaitable<std::expected<Client, error::TolmError>> derive_on_behalf_of_client(
    Client client, Secret subject_token, std::optional<TokenAudience> audience);

// The caller through which an agent run sends its model requests to the gateway: a client
// clone and the run and card it reports with each call.
struct GatewayCaller {
  Client client;
  std::optional<std::string> run_id;
  std::optional<std::string> card_uid;
};

// The caller bound to one invocation: both texts set (even when empty), the client kept.
GatewayCaller bind_gateway_caller(GatewayCaller caller, std::string_view run_id, std::string_view card_uid);

}  // namespace tolm::client
