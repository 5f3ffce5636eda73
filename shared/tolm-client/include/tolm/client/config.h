// Client settings: `config.toml`, the environment and explicit arguments merged into the
// ClientConfig a client is built from.
//
// `config.toml` (in the configuration directory of store.h) may hold:
//
//   [client]
//   http_url = "https://tolm.example.com"   # the server
//   grpc_url = "https://tolm.example.com:50051"
//   tenant = "acme"
//   [client.token_cache]
//   kind = "disk"                           # or "in_memory"
//
// and nothing else: an unknown key is refused. Because the file decides where
// credentials are sent, it is read only when it passes the store safety tests (a regular
// file, not a link, owned by the user, not writable by group or others).
//
// Each setting comes from the first source that has it: the explicit argument, then
// `config.toml`, then the environment variable (TOLM_SERVER_URL, TOLM_GRPC_URL,
// TOLM_TENANT, TOLM_TOKEN_CACHE), then the default:
//
//   auto global = load_global_config(env);                    // ConfigInvalid "global_config"
//   ClientConfig cfg = client_settings_from_env(env, *global, std::nullopt, std::nullopt);
//   cfg.http_config.base_url;   // "http://127.0.0.1:8080" when nothing says otherwise
//   cfg.grpc.url;               // "http://127.0.0.1:50051": the server's scheme and host
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "tolm/client/client_auth_error.h"
#include "tolm/client/clock.h"
#include "tolm/client/secret.h"
#include "tolm/client/store.h"
#include "tolm/client/transport/grpc_channel.h"
#include "tolm/codec/error.h"

namespace tolm::client {

// Where minted access tokens are kept: in the client's memory only (the default), or
// also on disk beside the default profile's API key in `credentials.toml`.
enum class TokenCacheKind : std::uint8_t { InMemory, Disk };

struct TokenCacheSection {
  std::optional<TokenCacheKind> kind;
};

struct ClientSection {
  std::optional<std::string> grpc_url;
  std::optional<std::string> http_url;
  std::optional<std::string> tenant;
  std::optional<TokenCacheSection> token_cache;
};

// The content of `config.toml`.
struct GlobalConfig {
  ClientSection client;
};

// Reads the text of `config.toml` (unknown keys refused; `kind` is "in_memory" or
// "disk", or a table whose one key names the value).
codec::ReadResult<GlobalConfig> read_global_config(std::string_view text);

// Loads `config.toml` of the configuration directory: empty settings when no directory
// resolves or the file does not exist; otherwise ConfigInvalid with field
// "global_config" and the reason "failed to read <path>: ..." (unreadable, unsafe, not
// UTF-8) or "failed to parse <path>: ..." (the TOML reader's text). Blocking.
std::expected<GlobalConfig, ClientAuthError> load_global_config(const EnvSource& env);

// The HTTP settings: the server's URL and the time limit of requests.
struct HttpConfig {
  std::string base_url;
  std::uint64_t timeout_ms = 30000;
};

// The gRPC settings travel together from the configuration to the channel; their record
// is the transport's.
using transport::GrpcSettings;

// The resolved client settings.
struct ClientConfig {
  GrpcSettings grpc;
  HttpConfig http_config;
  std::optional<std::string> tenant;  // the tenant selector
  std::optional<Secret> credential;   // an explicit credential (set by the Python client)
  EnvSource env;                      // kept for the credential chain and the token cache
  TokenCacheKind token_cache = TokenCacheKind::InMemory;
  // The wall clock of token expiry decisions (tests give one of their own).
  Clock clock = system_clock();
};

// The server URL used when no source gives one: plain HTTP to port 8080 of the loopback
// host.
inline constexpr std::string_view kDefaultServerUrl = "http://127.0.0.1:8080";
inline constexpr std::uint16_t kDerivedGrpcPort = 50051;

// Merges the sources; never fails. An explicit server URL loses every trailing "/"; the
// gRPC URL, when no source gives one, is the server URL's scheme and host with port 50051
// (or the server URL itself when it does not parse with a host).
ClientConfig client_settings_from_env(EnvSource env, const GlobalConfig& global,
                                      std::optional<std::string_view> server_url,
                                      std::optional<std::string_view> grpc_url);

}  // namespace tolm::client
