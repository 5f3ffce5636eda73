#include "tolm/client/config.h"

#include <array>

#include "tolm/codec/record.h"
#include "tolm/codec/toml.h"
#include "tolm/codec/try.h"
#include "tolm/spec/url.h"
#include "tolm/client/text.h"

namespace tolm::client {
namespace {

constexpr std::array<std::string_view, 2> kTokenCacheNames = {"in_memory", "disk"};

// A token cache kind: a string naming it, or a table whose one key names it (with an
// empty table as its content: the TOML form of a value without content).
struct TokenCacheKindCodec {
  static codec::ReadResult<std::optional<TokenCacheKind>> read(codec::Source& src) {
    auto names = std::span<const std::string_view>(kTokenCacheNames);
    auto find = [](std::string_view name) -> std::optional<TokenCacheKind> {
      for (std::size_t i = 0; i < kTokenCacheNames.size(); ++i) {
        if (kTokenCacheNames[i] == name) return static_cast<TokenCacheKind>(i);
      }
      return std::nullopt;
    };
    TOLM_ASSIGN_OR_RETURN(auto tok, src.peek());
    if (tok == codec::Token::String) {
      TOLM_ASSIGN_OR_RETURN(auto s, src.read_string());
      auto kind = find(s);
      if (!kind) return std::unexpected(src.fix(codec::unknown_variant(s, names)));
      return kind;
    }
    if (tok == codec::Token::Object) {
      TOLM_ASSIGN_OR_RETURN(auto held, src.hold());
      const auto& obj = held.as_object();
      if (obj.size() != 1) return std::unexpected(src.fix(codec::invalid_value("map", "map with a single key")));
      const auto& [key, content] = obj.members().front();
      auto kind = find(key);
      if (!kind) return std::unexpected(src.fix(codec::unknown_variant(key, names)));
      if (!(content.is_object() && content.as_object().empty())) {
        return std::unexpected(src.fix(codec::invalid_type(codec::describe_found(content), "unit")));
      }
      return kind;
    }
    return std::unexpected(src.fix(codec::custom_error("wanted string or table")));
  }
  static void write(codec::Sink& sink, const std::optional<TokenCacheKind>& kind) {
    if (kind) {
      sink.string(kTokenCacheNames[static_cast<std::size_t>(*kind)]);
    } else {
      sink.null();
    }
  }
};

std::string trim_trailing_slashes(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return std::string(url);
}

std::string derived_grpc_url(const std::string& server_url) {
  auto url = spec::parse_url(server_url);
  if (!url || !url->has_host()) return server_url;
  return cat({url->scheme, "://", url->host, ":", std::to_string(kDerivedGrpcPort)});
}

}  // namespace
}  // namespace tolm::client

namespace tolm::codec {

using client::ClientSection;
using client::GlobalConfig;
using client::TokenCacheSection;

template <>
struct Record<TokenCacheSection> {
  static constexpr std::string_view name = "TokenCacheSection";
  static constexpr RecordOptions options{.array_form = false};
  static constexpr auto fields =
      std::make_tuple(field<client::TokenCacheKindCodec>("kind", &TokenCacheSection::kind));
};

template <>
struct Record<ClientSection> {
  static constexpr std::string_view name = "ClientSection";
  static constexpr RecordOptions options{.array_form = false};
  static constexpr auto fields = std::make_tuple(
      field("grpc_url", &ClientSection::grpc_url), field("http_url", &ClientSection::http_url),
      field("tenant", &ClientSection::tenant), field("token_cache", &ClientSection::token_cache));
};

template <>
struct Record<GlobalConfig> {
  static constexpr std::string_view name = "GlobalConfig";
  static constexpr RecordOptions options{.array_form = false};
  static constexpr auto fields = std::make_tuple(field("client", &GlobalConfig::client).or_default());
};

}  // namespace tolm::codec

namespace tolm::client {

codec::ReadResult<GlobalConfig> read_global_config(std::string_view text) {
  return codec::toml::decode_toml<GlobalConfig>(text);
}

std::expected<GlobalConfig, ClientAuthError> load_global_config(const EnvSource& env) {
  auto dir = resolve_config_home(env);
  if (!dir) return GlobalConfig{};
  StoreFile file{*dir, std::string(kConfigFile)};
  std::string path = display_path(file.path());
  auto text = read_checked_store_text(file);
  if (!text) {
    return std::unexpected(
        ClientAuthError::config_invalid("global_config", cat({"failed to read ", path, ": ", text.error().text})));
  }
  if (!*text) return GlobalConfig{};
  auto config = read_global_config(**text);
  if (!config) {
    return std::unexpected(ClientAuthError::config_invalid(
        "global_config", cat({"failed to parse ", path, ": ", config.error().to_string()})));
  }
  return std::move(*config);
}

ClientConfig client_settings_from_env(EnvSource env, const GlobalConfig& global,
                                      std::optional<std::string_view> server_url,
                                      std::optional<std::string_view> grpc_url) {
  const ClientSection& file = global.client;
  ClientConfig cfg;

  if (server_url) {
    cfg.http_config.base_url = trim_trailing_slashes(*server_url);
  } else if (file.http_url) {
    cfg.http_config.base_url = *file.http_url;
  } else if (auto v = env.get("TOLM_SERVER_URL")) {
    cfg.http_config.base_url = std::move(*v);
  } else {
    cfg.http_config.base_url = std::string(kDefaultServerUrl);
  }

  if (grpc_url) {
    cfg.grpc.url = std::string(*grpc_url);
  } else if (file.grpc_url) {
    cfg.grpc.url = *file.grpc_url;
  } else if (auto v = env.get("TOLM_GRPC_URL")) {
    cfg.grpc.url = std::move(*v);
  } else {
    cfg.grpc.url = derived_grpc_url(cfg.http_config.base_url);
  }

  if (file.tenant) {
    cfg.tenant = *file.tenant;
  } else if (auto v = env.get("TOLM_TENANT")) {
    cfg.tenant = std::move(*v);
  }

  if (file.token_cache && file.token_cache->kind) {
    cfg.token_cache = *file.token_cache->kind;
  } else if (auto v = env.get("TOLM_TOKEN_CACHE")) {
    if (*v == "disk") {
      cfg.token_cache = TokenCacheKind::Disk;
    } else if (*v == "in_memory") {
      cfg.token_cache = TokenCacheKind::InMemory;
    }
  }

  cfg.env = std::move(env);
  return cfg;
}

}  // namespace tolm::client
