#include "tolm/client/client.h"

#include <gtest/gtest.h>

#include "fake_platform/fake_platform.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "tolm/client/credentials_file.h"
#include "tolm/client/saved_login.h"
#include "tolm/runtime/runtime.h"

namespace tolm::client {
namespace client_test {

using testing_support::FakePlatform;
using testing_support::json_reply;
using testing::ManualClock;
using testing::TempDir;
using testing::write_file;
using Vars = std::map<std::string, std::string, std::less<>>;

template <class T>
T run(boost::asio::awaitable<T> op) {
  auto rt = runtime::shared_runtime();
  auto out = runtime::block_on(**rt, std::move(op));
  EXPECT_TRUE(out.has_value()) << out.error();
  return std::move(*out);
}

// What a credential is, in one line: "api_key:<key>", "access_token:<token>",
// "workload:<tenant>:<token>", "saved_login:<renewer id>".
std::string describe(const Credential& c) {
  if (const auto* a = std::get_if<credential::ApiKey>(&c)) return "api_key:" + std::string(a->key.view());
  if (const auto* t = std::get_if<credential::AccessToken>(&c)) return "access_token:" + std::string(t->token.view());
  if (const auto* w = std::get_if<credential::Workload>(&c)) {
    return "workload:" + w->tenant + ":" + std::string(w->token.view());
  }
  if (const auto* l = std::get_if<credential::LoginRenewer>(&c)) return "saved_login:" + l->renewer->renewer_id();
  return "on_behalf_of";
}

constexpr std::string_view kServer = "https://tolm.example.com";

std::string saved(std::string_view origin, std::string_view tenant) {
  std::string out = "[[logins]]\norigin = \"";
  out.append(origin).append("\"\ntenant_key = \"").append(tenant);
  out.append("\"\naccess_token = \"a\"\naccess_expires_at = \"2030-01-01T00:00:00Z\"\nrefresh_token = \"r\"\n");
  return out;
}

class CredentialChainTest : public ::testing::Test {
 protected:
  ClientConfig config(Vars vars, std::optional<std::string> tenant = std::nullopt,
                      std::optional<std::string> explicit_credential = std::nullopt,
                      std::string base_url = std::string(kServer)) {
    ClientConfig c;
    c.http_config.base_url = std::move(base_url);
    c.env = EnvSource::from_map(std::move(vars));
    c.tenant = std::move(tenant);
    if (explicit_credential) c.credential = Secret(*explicit_credential);
    return c;
  }
  std::string chain(const ClientConfig& c) {
    auto r = resolve_credential(c);
    if (!r) return "error: " + r.error().display();
    return describe(*r);
  }
  Vars with_home(Vars vars) {
    vars["TOLM_CONFIG_HOME"] = dir;
    return vars;
  }
  void SetUp() override {
    dir = tmp / "conf";
    testing::make_dir(dir, 0700);
  }
  TempDir tmp;
  std::string dir;
};

TEST_F(CredentialChainTest, EnvironmentAndExplicitCredentials) {
  struct Case {
    Vars vars;
    std::optional<std::string> tenant;
    std::optional<std::string> explicit_credential;
    std::string expected;
  };
  const Case cases[] = {
      {{{"TOLM_ACCESS_TOKEN", "at"}, {"TOLM_API_KEY", "k"}}, std::nullopt, std::nullopt, "access_token:at"},
      {{{"TOLM_ACCESS_TOKEN", "at"}, {"TOLM_API_KEY", "k"}}, std::nullopt, "tolm_sk_x", "api_key:tolm_sk_x"},
      {{}, std::nullopt, "TOLM_SK_x", "access_token:TOLM_SK_x"},
      {{}, std::nullopt, "tolm_sk", "access_token:tolm_sk"},
      {{}, std::nullopt, "", "access_token:"},
      {{{"TOLM_API_KEY", "plain"}}, std::nullopt, std::nullopt, "api_key:plain"},
      {{{"TOLM_ACCESS_TOKEN", "tolm_sk_y"}}, std::nullopt, std::nullopt, "access_token:tolm_sk_y"},
      {{{"TOLM_ACCESS_TOKEN", ""}, {"TOLM_API_KEY", "k"}}, std::nullopt, std::nullopt, "api_key:k"},
      {{{"TOLM_WORKLOAD_TOKEN", "w"}, {"TOLM_API_KEY", "k"}}, std::nullopt, std::nullopt, "api_key:k"},
      {{{"TOLM_WORKLOAD_TOKEN", "w"}, {"TOLM_TENANT", "acme"}}, std::nullopt, std::nullopt, "workload:acme:w"},
      {{{"TOLM_WORKLOAD_TOKEN", "w"}, {"TOLM_TENANT", "env"}}, "sel", std::nullopt, "workload:sel:w"},
      {{{"TOLM_WORKLOAD_TOKEN", "w"}, {"TOLM_TENANT", "env"}}, "", std::nullopt, "workload:env:w"},
      {{{"TOLM_API_KEY", "k"}}, "acme", std::nullopt,
       "error: config validation failed: tenant: this credential already names its tenant; remove the tenant "
       "selector acme (client tenant option, client.tenant, or TOLM_TENANT)"},
      {{{"TOLM_ACCESS_TOKEN", "t"}}, "", std::nullopt, "access_token:t"},
      {{}, std::nullopt, std::nullopt, "error: " + std::string(kNoCredentialsText)},
      {{{"TOLM_WORKLOAD_TOKEN", "w"}}, std::nullopt, std::nullopt, "error: " + std::string(kNoCredentialsText)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chain(config(c.vars, c.tenant, c.explicit_credential)), c.expected);
  }
  // The tenant-selector refusal as the structured error.
  auto e = resolve_credential(config({{"TOLM_API_KEY", "k"}}, "acme"));
  auto te = client_auth_error_to_tolm_error(e.error());
  EXPECT_EQ(te.code(), "TOLM_CLIENT_400_CONFIG_INVALID");
  EXPECT_EQ(te.details().get("field")->as_string(), "tenant");
}

TEST_F(CredentialChainTest, SavedLoginsThenDefaultProfile) {
  const std::string path = dir + "/credentials.toml";
  const std::string two = saved(kServer, "a") + saved(kServer, "b") + "[default]\napi_key = \"tolm_sk_def\"\n";
  struct Case {
    std::string file;
    std::optional<std::string> tenant;
    std::string expected;
  };
  const std::string id = "saved_login:saved-login:" + std::string(kServer) + ":";
  const Case cases[] = {
      {two, std::nullopt, id + "b"},
      {two, "a", id + "a"},
      {two, "c",
       "error: saved user login cannot be used (tenant_mismatch): no saved login for https://tolm.example.com "
       "matches tenant c"},
      {saved("https://other.example", "a") + "[default]\napi_key = \"tolm_sk_def\"\n", std::nullopt,
       "api_key:tolm_sk_def"},
      {"[default]\napi_key = 5\n", std::nullopt, "error: " + std::string(kNoCredentialsText)},
      {"[default]\napi_key = \"\"\n", std::nullopt, "error: " + std::string(kNoCredentialsText)},
      {"[default]\napi_key = \"tolm_sk_def\"\naccess_expires_at = 2030-01-01T00:00:00Z\n", std::nullopt,
       "api_key:tolm_sk_def"},
      {"not toml = =\n[default]\napi_key = \"k\"\n", std::nullopt,
       "error: saved user login cannot be used (corrupt): " + path + " is not valid TOML"},
      {"[[logins]]\norigin = \"o\"\n[default]\napi_key = \"k\"\n", std::nullopt,
       "error: saved user login cannot be used (corrupt): " + path + " has saved logins that do not decode"},
  };
  for (const auto& c : cases) {
    write_file(path, c.file, 0600);
    EXPECT_EQ(chain(config(with_home({}), c.tenant)), c.expected) << c.file;
  }
  // An unsafe file stops the chain.
  write_file(path, two, 0644);
  EXPECT_EQ(chain(config(with_home({}))),
            "error: saved user login cannot be used (unsafe_store): " + path + " is accessible to other users");
  // The saved-login step checks the server URL first, before any file.
  write_file(path, "[default]\napi_key = \"tolm_sk_def\"\n", 0600);
  EXPECT_EQ(chain(config(with_home({}), std::nullopt, std::nullopt, "http://10.0.0.1:8080")),
            "error: config validation failed: http_config.base_url: remote cleartext HTTP is not allowed; use "
            "https:// or a loopback host");
  // No configuration directory: nothing but the environment, and no URL check.
  EXPECT_EQ(chain(config({}, std::nullopt, std::nullopt, "http://10.0.0.1:8080")),
            "error: " + std::string(kNoCredentialsText));
}

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.ok()) << server.failure(); }
  FakePlatform server;
  TempDir tmp;
};

TEST_F(ClientTest, BuildsWithoutARequestAndConnectsOnce) {
  server.script("POST", "/auth/token",
                {json_reply(R"({"access_token":"tok","token_type":"Bearer","expires_in":3600})")});
  auto client = client_from_environment(
      EnvSource::from_map({{"TOLM_SERVER_URL", server.http_url() + "/api/"}, {"TOLM_API_KEY", "tolm_sk_k"}}));
  ASSERT_TRUE(client.has_value()) << client.error().display();
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(client->transport->origin, server.http_url());
  EXPECT_EQ(client->transport->timeout, std::chrono::milliseconds(30000));
  EXPECT_EQ(client->grpc.url, "http://127.0.0.1:50051");
  EXPECT_EQ(client->transport->auth, client->auth);
  auto ctx = client->transport->context();
  EXPECT_EQ(ctx.origin, server.http_url());
  EXPECT_EQ(ctx.auth.get(), client->auth.get());

  auto ready = run(ensure_client_authenticated(*client));
  ASSERT_TRUE(ready.has_value()) << ready.error().to_text();
  EXPECT_EQ(ready->auth, client->auth);  // the clone shares the filled cache
  ASSERT_TRUE(run(ensure_client_authenticated(*ready)).has_value());
  EXPECT_EQ(server.requests("/auth/token").size(), 1u);
  EXPECT_EQ(run(prime_access_token(*client))->view(), "tok");
}

TEST_F(ClientTest, FailuresAsStructuredErrors) {
  auto none = client_from_environment(EnvSource::from_map({}));
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(client_auth_error_to_tolm_error(none.error()).code(), "TOLM_CLIENT_401_NO_CREDENTIALS");

  testing::make_dir(tmp / "conf", 0700);
  write_file(tmp / "conf/config.toml", "[client]\nunknown = 1\n", 0600);
  auto bad_config = client_from_environment(EnvSource::from_map({{"TOLM_CONFIG_HOME", tmp / "conf"}}));
  ASSERT_FALSE(bad_config.has_value());
  EXPECT_EQ(bad_config.error().field(), "global_config");
  EXPECT_TRUE(bad_config.error().reason().starts_with("failed to parse ")) << bad_config.error().reason();

  server.script("POST", "/auth/token", {json_reply(R"({"error":"invalid_client"})", 401)});
  auto client = client_from_arguments(EnvSource::from_map({}), server.http_url(), std::nullopt, Secret("tolm_sk_bad"));
  ASSERT_TRUE(client.has_value()) << client.error().display();
  auto primed = run(prime_access_token(*client));
  ASSERT_FALSE(primed.has_value());
  EXPECT_EQ(primed.error().code(), "TOLM_AUTH_401_UNAUTHENTICATED");
}

TEST_F(ClientTest, ClientFromArgumentsUsesTheGivenValues) {
  testing::make_dir(tmp / "conf", 0700);
  write_file(tmp / "conf/config.toml", "[client]\nhttp_url = \"https://file.example\"\n", 0600);
  auto env = EnvSource::from_map({{"TOLM_CONFIG_HOME", tmp / "conf"}});
  auto client = client_from_arguments(env, server.http_url() + "//", "unix:/run/grpc.sock", Secret("direct"));
  ASSERT_TRUE(client.has_value()) << client.error().display();
  EXPECT_EQ(client->transport->origin, server.http_url());
  EXPECT_EQ(client->grpc.url, "unix:/run/grpc.sock");
  EXPECT_TRUE(std::holds_alternative<credential::AccessToken>(client->auth->credential()));
  EXPECT_EQ(run(prime_access_token(*client))->view(), "direct");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ClientTest, OnBehalfOfClient) {
  server.script("POST", "/auth/token",
                {json_reply(R"({"access_token":"actor","token_type":"Bearer","expires_in":3600})"),
                 json_reply(R"({"access_token":"delegated","token_type":"Bearer","expires_in":3600})"),
                 json_reply(R"({"error":"invalid_target"})", 400)});
  auto client = client_from_environment(EnvSource::from_map({{"TOLM_SERVER_URL", server.http_url()}, {"TOLM_API_KEY", "k"}}));
  ASSERT_TRUE(client.has_value());
  auto derived = run(derive_on_behalf_of_client(*client, Secret("subject"), TokenAudience::Tolm));
  ASSERT_TRUE(derived.has_value()) << derived.error().to_text();
  EXPECT_NE(derived->auth, client->auth);
  EXPECT_EQ(derived->transport->http, client->transport->http);  // the same connection pool
  EXPECT_EQ(derived->transport->auth, derived->auth);
  EXPECT_EQ(run(prime_access_token(*derived))->view(), "delegated");
  EXPECT_EQ(server.requests("/auth/token").size(), 2u);

  auto refused = run(derive_on_behalf_of_client(*client, Secret("other"), std::nullopt));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code(), "TOLM_SPEC_400_VALIDATION");
}

TEST_F(ClientTest, SavedLoginClientRenewsThroughTheChain) {
  ManualClock clock;
  std::string dir = tmp / "conf";
  testing::make_dir(dir, 0700);
  const std::string file = "# kept\n" + saved(server.http_url(), "t1");  // expires 2030-01-01T00:00:00Z
  write_file(dir + "/credentials.toml", file, 0600);
  server.script("POST", "/auth/token",
                {json_reply(R"({"access_token":"renewed","token_type":"Bearer","expires_in":600,"refresh_token":"r2"})")});
  auto global = load_global_config(EnvSource::from_map({{"TOLM_CONFIG_HOME", dir}}));
  ClientConfig cfg = client_settings_from_env(EnvSource::from_map({{"TOLM_CONFIG_HOME", dir}}), *global,
                                              server.http_url(), std::nullopt);
  cfg.clock = clock.clock();  // 2030-01-01T00:00:00Z: the saved token is stale
  auto client = build_client(std::move(cfg));
  ASSERT_TRUE(client.has_value()) << client.error().display();
  EXPECT_EQ(run(prime_access_token(*client))->view(), "renewed");
  EXPECT_EQ(run(prime_access_token(*client))->view(), "renewed");
  EXPECT_EQ(server.requests("/auth/token").size(), 1u);
  auto logins = read_saved_logins(StoreFile{dir, "credentials.toml"});
  ASSERT_TRUE(logins.has_value());
  EXPECT_EQ((*logins)[0].refresh_token.view(), "r2");
  EXPECT_TRUE(testing::read_file(dir + "/credentials.toml").starts_with("# kept\n[[logins]]\n"));
}

TEST_F(ClientTest, ConnectFromTheProcessEnvironment) {
  server.script("POST", "/auth/token",
                {json_reply(R"({"access_token":"env-tok","token_type":"Bearer","expires_in":3600})")});
  const char* names[] = {"TOLM_CONFIG_HOME", "TOLM_SERVER_URL", "TOLM_API_KEY"};
  std::string values[] = {tmp / "none", server.http_url(), "tolm_sk_env"};
  for (int i = 0; i < 3; ++i) setenv(names[i], values[i].c_str(), 1);
  auto client = run(connect_from_environment());
  for (const char* n : names) unsetenv(n);
  ASSERT_TRUE(client.has_value()) << client.error().to_text();
  EXPECT_EQ(server.requests("/auth/token").size(), 1u);
  EXPECT_EQ(run(prime_access_token(*client))->view(), "env-tok");
}

TEST(GatewayCaller, BindSetsBothTexts) {
  GatewayCaller caller;
  caller.run_id = "old";
  auto bound = bind_gateway_caller(std::move(caller), "run-1", "");
  EXPECT_EQ(bound.run_id, "run-1");
  EXPECT_EQ(bound.card_uid, "");
}

}  // namespace client_test
}  // namespace tolm::client
