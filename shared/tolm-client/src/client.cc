#include "tolm/client/client.h"

#include "tolm/client/text.h"
#include "tolm/client/credentials_file.h"
#include "tolm/client/http_settings.h"
#include "tolm/client/saved_login.h"
#include "tolm/client/store.h"
#include "tolm/codec/try.h"

namespace tolm::client {

namespace asio = boost::asio;
using error::TolmError;

namespace {

// The explicit credential: an API key when it starts with the API-key prefix (byte for
// byte), an access token otherwise.
Credential explicit_credential(const Secret& credential) {
  if (credential.view().starts_with(kApiKeyPrefix)) return credential::ApiKey{Secret(credential)};
  return credential::AccessToken{Secret(credential)};
}

std::optional<Credential> environment_credential(const ClientConfig& config) {
  // Every source is read, even when an earlier one is set; the first one wins and the
  // others are dropped (their buffers wiped).
  std::optional<Credential> explicit_one;
  if (config.credential) explicit_one = explicit_credential(*config.credential);

  std::optional<Credential> access;
  if (auto v = config.env.get("TOLM_ACCESS_TOKEN")) access = credential::AccessToken{Secret::take(*v)};

  std::optional<Credential> workload;
  if (auto v = config.env.get("TOLM_WORKLOAD_TOKEN")) {
    std::optional<std::string> tenant;
    if (config.tenant && !config.tenant->empty()) {
      tenant = config.tenant;
    } else {
      tenant = config.env.get("TOLM_TENANT");
    }
    Secret token = Secret::take(*v);
    if (tenant) workload = credential::Workload{std::move(*tenant), std::move(token)};
  }

  std::optional<Credential> api_key;
  if (auto v = config.env.get("TOLM_API_KEY")) api_key = credential::ApiKey{Secret::take(*v)};

  for (auto* candidate : {&explicit_one, &access, &workload, &api_key}) {
    if (*candidate) return std::move(*candidate);
  }
  return std::nullopt;
}

// The saved login of the server's origin; nothing when there is none.
std::expected<std::optional<Credential>, ClientAuthError> saved_login_credential(const ClientConfig& config,
                                                                                  const std::string& dir) {
  TOLM_ASSIGN_OR_RETURN(auto origin, server_origin(config.http_config.base_url));
  StoreFile store{dir, std::string(kCredentialsFile)};
  TOLM_ASSIGN_OR_RETURN(auto logins, read_saved_logins(store));
  TOLM_ASSIGN_OR_RETURN(auto chosen, select_saved_login(std::move(logins), origin, config.tenant));
  if (!chosen) return std::optional<Credential>();
  TOLM_ASSIGN_OR_RETURN(auto auth_client, build_auth_client(config.http_config.base_url, config.http_config.timeout_ms));
  auto renewer = std::make_shared<SavedLoginRenewer>(store, chosen->origin, chosen->tenant_key,
                                                     std::move(auth_client), config.clock);
  return std::optional<Credential>(credential::LoginRenewer{std::move(renewer)});
}

// `[default].api_key` of credentials.toml; any problem with the file means none.
std::optional<Credential> default_profile_credential(const std::string& dir) {
  auto text = read_store_text(StoreFile{dir, std::string(kCredentialsFile)});
  if (!text || !*text) return std::nullopt;
  auto file = read_credentials_file(**text);
  wipe_string(**text);
  if (!file || !file->api_key || file->api_key->empty()) return std::nullopt;
  return credential::ApiKey{std::move(*file->api_key)};
}

}  // namespace

transport::TransportContext HttpTransport::context() const {
  transport::TransportContext ctx;
  ctx.http = http;
  ctx.origin = origin;
  ctx.request_timeout = timeout;
  ctx.auth = auth;
  ctx.external_inactivity_limit = external_inactivity_limit;
  return ctx;
}

std::expected<Credential, ClientAuthError> resolve_credential(const ClientConfig& config) {
  std::optional<Credential> found = environment_credential(config);
  if (!found) {
    auto dir = resolve_config_home(config.env);
    if (!dir) return std::unexpected(ClientAuthError::no_credentials());
    TOLM_ASSIGN_OR_RETURN(auto saved, saved_login_credential(config, *dir));
    // A saved login is the server's own choice of tenant: no selector check.
    if (saved) return std::move(*saved);
    found = default_profile_credential(*dir);
    if (!found) return std::unexpected(ClientAuthError::no_credentials());
  }
  bool names_tenant =
      std::holds_alternative<credential::AccessToken>(*found) || std::holds_alternative<credential::ApiKey>(*found);
  if (names_tenant && config.tenant && !config.tenant->empty()) {
    return std::unexpected(ClientAuthError::config_invalid(
        "tenant", cat({"this credential already names its tenant; remove the tenant selector ", *config.tenant,
                       " (client tenant option, client.tenant, or TOLM_TENANT)"})));
  }
  return std::move(*found);
}

std::expected<std::shared_ptr<const HttpTransport>, ClientAuthError> build_http_transport(
    const HttpConfig& http_config, std::shared_ptr<AuthState> auth) {
  TOLM_ASSIGN_OR_RETURN(auto origin, check_http_config(http_config));
  TOLM_TRY(ensure_tls_provider());
  auto options = transport::HttpClientOptions::from_environment();
  options.connect_timeout = std::chrono::milliseconds(http_config.timeout_ms);
  auto http = transport::HttpClient::create(std::move(options));
  if (!http) {
    return std::unexpected(ClientAuthError::transport_down("http", cat({"failed to build HTTP client: ", http.error()})));
  }
  auto t = std::make_shared<HttpTransport>();
  t->origin = std::move(origin);
  t->timeout = std::chrono::milliseconds(http_config.timeout_ms);
  t->http = std::move(*http);
  t->auth = std::move(auth);
  return std::shared_ptr<const HttpTransport>(std::move(t));
}

std::expected<Client, ClientAuthError> build_client(ClientConfig config) {
  TOLM_ASSIGN_OR_RETURN(auto credential, resolve_credential(config));
  TOLM_ASSIGN_OR_RETURN(auto auth, build_auth_state(config, std::move(credential)));
  TOLM_ASSIGN_OR_RETURN(auto transport, build_http_transport(config.http_config, auth));
  return Client{std::move(transport), std::move(config.grpc), std::move(auth)};
}

std::expected<Client, ClientAuthError> client_from_environment(const EnvSource& env) {
  return client_from_arguments(env, std::nullopt, std::nullopt, std::nullopt);
}

std::expected<Client, ClientAuthError> client_from_arguments(const EnvSource& env,
                                                             std::optional<std::string_view> server_url,
                                                             std::optional<std::string_view> grpc_url,
                                                             std::optional<Secret> credential) {
  TOLM_ASSIGN_OR_RETURN(auto global, load_global_config(env));
  ClientConfig config = client_settings_from_env(env, global, server_url, grpc_url);
  config.credential = std::move(credential);
  return build_client(std::move(config));
}

asio::awaitable<std::expected<Secret, TolmError>> prime_access_token(Client client) {
  auto token = co_await current_access_token(*client.auth);
  if (!token) co_return std::unexpected(to_tolm_error(token.error()));
  co_return std::move(*token);
}

asio::awaitable<std::expected<Client, TolmError>> ensure_client_authenticated(Client client) {
  TOLM_CO_ASSIGN_OR_RETURN(auto token, co_await prime_access_token(client));
  token.clear();
  co_return client;
}

asio::awaitable<std::expected<Client, TolmError>> connect_from_environment() {
  auto client = client_from_environment(EnvSource::process());
  if (!client) co_return std::unexpected(client_auth_error_to_tolm_error(client.error()));
  auto ready = co_await ensure_client_authenticated(*client);
  co_return ready;
}

asio::awaitable<std::expected<Client, TolmError>> derive_on_behalf_of_client(Client client,
                                                                              Secret subject_token,
                                                                              std::optional<TokenAudience> audience) {
  const AuthState& acting = *client.auth;
  auto auth = std::make_shared<AuthState>(acting.auth_client(),
                                          credential::OnBehalfOf{std::move(subject_token), client.auth, audience},
                                          std::nullopt, acting.timeout(), std::nullopt, acting.clock());
  auto token = co_await current_access_token(*auth);
  if (!token) co_return std::unexpected(to_tolm_error(token.error()));
  token->clear();
  auto transport = std::make_shared<HttpTransport>(*client.transport);
  transport->auth = auth;
  co_return Client{std::move(transport), client.grpc, std::move(auth)};
}

GatewayCaller bind_gateway_caller(GatewayCaller caller, std::string_view run_id, std::string_view card_uid) {
  caller.run_id = std::string(run_id);
  caller.card_uid = std::string(card_uid);
  return caller;
}

}  // namespace tolm::client
