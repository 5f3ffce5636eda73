#include "tolm/client/config.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/temp_dir.h"

namespace tolm::client {
namespace {

using testing::make_dir;
using testing::TempDir;
using testing::write_file;

TEST(GlobalConfig, ReadsTheSchema) {
  auto cfg = read_global_config(
      "[client]\nhttp_url = \"https://a.example\"\ngrpc_url = \"https://a.example:7000\"\ntenant = \"acme\"\n"
      "[client.token_cache]\nkind = \"disk\"\n");
  ASSERT_TRUE(cfg.has_value()) << cfg.error().to_string();
  EXPECT_EQ(cfg->client.http_url, "https://a.example");
  EXPECT_EQ(cfg->client.grpc_url, "https://a.example:7000");
  EXPECT_EQ(cfg->client.tenant, "acme");
  EXPECT_EQ(cfg->client.token_cache->kind, TokenCacheKind::Disk);

  auto dotted = read_global_config("client.token_cache.kind = { in_memory = {} }\n");
  ASSERT_TRUE(dotted.has_value()) << dotted.error().to_string();
  EXPECT_EQ(dotted->client.token_cache->kind, TokenCacheKind::InMemory);
  auto no_kind = read_global_config("[client.token_cache]\n");
  ASSERT_TRUE(no_kind.has_value());
  EXPECT_TRUE(no_kind->client.token_cache.has_value());
  EXPECT_FALSE(no_kind->client.token_cache->kind.has_value());
}

TEST(GlobalConfig, Refusals) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const Case cases[] = {
      {"extra = 1\n", "unknown field `extra`, expected `client` at line 1 column 1"},
      {"[client]\nurl = \"x\"\n",
       "unknown field `url`, expected one of `grpc_url`, `http_url`, `tenant`, `token_cache` at line 2 column 1"},
      {"[client]\ntenant = 5\n", "invalid type: integer `5`, expected a string at line 2 column 10"},
      {"client = \"x\"\n", "invalid type: string \"x\", expected struct ClientSection at line 1 column 10"},
      {"[client.token_cache]\nkind = \"memory\"\n",
       "unknown variant `memory`, expected `in_memory` or `disk` at line 2 column 8"},
      {"[client.token_cache]\nkind = 1\n", "wanted string or table at line 2 column 8"},
      {"[client.token_cache]\nkind = {}\n", "invalid value: map, expected map with a single key at line 2 column 8"},
      {"[client.token_cache]\nkind = { disk = {}, in_memory = {} }\n",
       "invalid value: map, expected map with a single key at line 2 column 8"},
      {"[client]\ntenant = \"a\"\ntenant = \"b\"\n", "duplicate key `tenant` at line 3 column 10"},
  };
  for (const auto& c : cases) {
    auto r = read_global_config(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error().to_string(), c.message);
  }
}

TEST(LoadGlobalConfig, FromTheDirectory) {
  TempDir tmp;
  // No directory variable: empty settings, the disk untouched.
  auto none = load_global_config(EnvSource::from_map({}));
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->client.http_url.has_value());

  auto env = EnvSource::from_map({{"TOLM_CONFIG_HOME", tmp / "conf"}});
  EXPECT_TRUE(load_global_config(env).has_value());  // no directory
  make_dir(tmp / "conf", 0700);
  EXPECT_TRUE(load_global_config(env).has_value());  // no file

  std::string path = tmp / "conf/config.toml";
  write_file(path, "[client]\nhttp_url = \"https://a.example\"\n", 0644);
  auto loaded = load_global_config(env);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->client.http_url, "https://a.example");

  struct Case {
    std::string text;
    mode_t mode;
    std::string reason;
  };
  const Case cases[] = {
      {"top = 1\n", 0644, "failed to parse " + path + ": unknown field `top`, expected `client` at line 1 column 1"},
      {"a = \"\xFF\"\n", 0644, "failed to read " + path + ": stream did not contain valid UTF-8"},
      {"[client]\n", 0666, "failed to read " + path + ": " + path + " is accessible to other users"},
  };
  for (const auto& c : cases) {
    write_file(path, c.text, c.mode);
    auto r = load_global_config(env);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error().field(), "global_config");
    EXPECT_EQ(r.error().reason(), c.reason);
  }

  // A link in place of the file is refused: the file can redirect where credentials go.
  unlink(path.c_str());
  write_file(tmp / "elsewhere.toml", "[client]\nhttp_url = \"https://evil.example\"\n", 0600);
  ASSERT_EQ(symlink((tmp / "elsewhere.toml").c_str(), path.c_str()), 0);
  auto linked = load_global_config(env);
  ASSERT_FALSE(linked.has_value());
  EXPECT_EQ(linked.error().reason(), "failed to read " + path + ": " + path + " is not a regular file");

  // A directory in its place cannot be read.
  unlink(path.c_str());
  make_dir(path, 0700);
  auto dir = load_global_config(env);
  ASSERT_FALSE(dir.has_value());
  EXPECT_TRUE(dir.error().reason().starts_with("failed to read " + path + ": ")) << dir.error().reason();
}

ClientConfig settings(std::map<std::string, std::string, std::less<>> vars, std::string_view file_text = "",
                      std::optional<std::string_view> server = std::nullopt,
                      std::optional<std::string_view> grpc = std::nullopt) {
  auto global = read_global_config(file_text);
  EXPECT_TRUE(global.has_value());
  return client_settings_from_env(EnvSource::from_map(std::move(vars)), *global, server, grpc);
}

TEST(ClientSettings, Precedence) {
  auto defaults = settings({});
  EXPECT_EQ(defaults.http_config.base_url, "http://127.0.0.1:8080");
  EXPECT_EQ(defaults.grpc.url, "http://127.0.0.1:50051");
  EXPECT_EQ(defaults.http_config.timeout_ms, 30000u);
  EXPECT_EQ(defaults.grpc.timeout_ms, 30000u);
  EXPECT_EQ(defaults.grpc.keepalive_interval_ms, 20000u);
  EXPECT_EQ(defaults.grpc.keepalive_timeout_ms, 5000u);
  EXPECT_EQ(defaults.grpc.message_limit_bytes, 4194304u);
  EXPECT_EQ(defaults.grpc.connect_retries, 3u);
  EXPECT_FALSE(defaults.tenant.has_value());
  EXPECT_FALSE(defaults.credential.has_value());
  EXPECT_EQ(defaults.token_cache, TokenCacheKind::InMemory);

  const std::string file = "[client]\nhttp_url = \"https://file.example/\"\n";
  auto from_file = settings({{"TOLM_SERVER_URL", "https://env.example"}}, file);
  EXPECT_EQ(from_file.http_config.base_url, "https://file.example/");  // the file wins, as written
  auto explicit_url = settings({{"TOLM_SERVER_URL", "https://env.example"}}, file, "https://arg.example///");
  EXPECT_EQ(explicit_url.http_config.base_url, "https://arg.example");
  EXPECT_EQ(settings({}, "", "///").http_config.base_url, "");

  auto env_url = settings({{"TOLM_SERVER_URL", "https://Env.Example:8443/api/"}});
  EXPECT_EQ(env_url.http_config.base_url, "https://Env.Example:8443/api/");
  EXPECT_EQ(env_url.grpc.url, "https://env.example:50051");
  EXPECT_EQ(settings({{"TOLM_SERVER_URL", "http://[::1]:9/x"}}).grpc.url, "http://[::1]:50051");
  EXPECT_EQ(settings({{"TOLM_SERVER_URL", "not a url"}}).grpc.url, "not a url");
  EXPECT_EQ(settings({{"TOLM_GRPC_URL", "unix:/run/s"}}).grpc.url, "unix:/run/s");
  EXPECT_EQ(settings({{"TOLM_GRPC_URL", "unix:/run/s"}}, "[client]\ngrpc_url = \"g\"\n").grpc.url, "g");
  EXPECT_EQ(settings({{"TOLM_GRPC_URL", "e"}}, "[client]\ngrpc_url = \"g\"\n", std::nullopt, "a").grpc.url, "a");
}

TEST(ClientSettings, TenantAndTokenCache) {
  EXPECT_EQ(settings({{"TOLM_TENANT", "env"}}).tenant, "env");
  EXPECT_EQ(settings({{"TOLM_TENANT", "env"}}, "[client]\ntenant = \"\"\n").tenant, "");
  struct Case {
    std::string env;  // TOLM_TOKEN_CACHE, "" for unset
    std::string file;
    TokenCacheKind kind;
  };
  const Case cases[] = {
      {"disk", "", TokenCacheKind::Disk},
      {"DISK", "", TokenCacheKind::InMemory},
      {"other", "", TokenCacheKind::InMemory},
      {"", "", TokenCacheKind::InMemory},
      {"disk", "[client.token_cache]\n", TokenCacheKind::Disk},
      {"disk", "[client.token_cache]\nkind = \"in_memory\"\n", TokenCacheKind::InMemory},
      {"", "[client.token_cache]\nkind = \"disk\"\n", TokenCacheKind::Disk},
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string, std::less<>> vars;
    if (!c.env.empty()) vars["TOLM_TOKEN_CACHE"] = c.env;
    EXPECT_EQ(settings(vars, c.file).token_cache, c.kind) << c.env << " / " << c.file;
  }
}

}  // namespace
}  // namespace tolm::client
