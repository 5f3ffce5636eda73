#include "tolm/client/auth_state.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "fake_platform/fake_platform.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "tolm/client/credentials_file.h"
#include "tolm/runtime/runtime.h"

namespace tolm::client {
namespace auth_state_test {

using testing_support::FakePlatform;
using testing_support::json_reply;
using testing::ManualClock;
using testing_support::parse_form;
using testing::TempDir;

std::string token_body(std::string_view token, std::uint64_t expires_in) {
  return "{\"access_token\":\"" + std::string(token) + "\",\"token_type\":\"Bearer\",\"expires_in\":" +
         std::to_string(expires_in) + "}";
}

template <class T>
T run(boost::asio::awaitable<T> op) {
  auto rt = runtime::shared_runtime();
  EXPECT_TRUE(rt.has_value());
  auto out = runtime::block_on(**rt, std::move(op));
  EXPECT_TRUE(out.has_value()) << out.error();
  return std::move(*out);
}

std::string token_of(const std::expected<Secret, AuthFailure>& r) {
  if (!r) return "error: " + display(r.error());
  return std::string(r->view());
}

class AuthStateTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.ok()) << server.failure(); }

  ClientConfig config(TokenCacheKind cache = TokenCacheKind::InMemory,
                      std::map<std::string, std::string, std::less<>> vars = {}) {
    ClientConfig c;
    c.http_config.base_url = server.http_url();
    c.http_config.timeout_ms = 10000;
    c.token_cache = cache;
    c.env = EnvSource::from_map(std::move(vars));
    c.clock = clock.clock();
    return c;
  }

  std::shared_ptr<AuthState> state(Credential credential, const ClientConfig& c) {
    auto s = build_auth_state(c, std::move(credential));
    EXPECT_TRUE(s.has_value()) << s.error().display();
    return s ? *s : nullptr;
  }
  std::shared_ptr<AuthState> state(Credential credential) { return state(std::move(credential), config()); }

  std::size_t token_requests() { return server.requests("/auth/token").size(); }

  FakePlatform server;
  ManualClock clock;
};

TEST(Expiry, RenewalMarginAndLifetimes) {
  ManualClock clock;
  EXPECT_FALSE(needs_renewal(clock.in(31), clock.now()));
  EXPECT_TRUE(needs_renewal(clock.in(30), clock.now()));
  EXPECT_TRUE(needs_renewal(clock.in(-5), clock.now()));
  EXPECT_EQ(expiry_from_expires_in(3600, clock.now()), clock.in(3600));
  EXPECT_EQ(expiry_from_expires_in(0, clock.now()), clock.now());
  EXPECT_EQ(expiry_from_expires_in(9'223'372'036'854'775ull, clock.now()), kLatestExpiry);
  EXPECT_EQ(expiry_from_expires_in(9'223'372'036'854'776ull, clock.now()), kLatestExpiry);
  EXPECT_EQ(expiry_from_expires_in(UINT64_MAX, clock.now()), kLatestExpiry);
  EXPECT_FALSE(needs_renewal(kLatestExpiry, clock.now()));
}

TEST_F(AuthStateTest, AccessTokenIsUsedUnchanged) {
  auto s = state(credential::AccessToken{Secret("fixed")});
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(token_of(run(current_access_token(*s))), "fixed");
    EXPECT_EQ(token_of(run(mint_access_token(*s))), "fixed");
  }
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(s->peek_cached_token().has_value());
}

TEST_F(AuthStateTest, WorkloadTokenIsMintedOnceAndRenewedNearItsExpiry) {
  server.script("POST", "/auth/token", {json_reply(token_body("t1", 100)), json_reply(token_body("t2", 100))});
  auto s = state(credential::Workload{"acme", Secret("jwt")});
  EXPECT_EQ(token_of(run(current_access_token(*s))), "t1");
  auto form = parse_form(server.requests("/auth/token")[0].body);
  EXPECT_EQ(form[1].second, "urn:ietf:params:oauth:grant-type:jwt-bearer");
  EXPECT_EQ(form[2], (std::pair<std::string, std::string>{"assertion", "jwt"}));
  EXPECT_EQ(form[3], (std::pair<std::string, std::string>{"tenant", "acme"}));

  clock.advance(69);  // 31 seconds left: reused
  EXPECT_EQ(token_of(run(current_access_token(*s))), "t1");
  EXPECT_EQ(token_requests(), 1u);
  clock.advance(1);  // exactly 30 seconds left: renewed
  EXPECT_EQ(token_of(run(current_access_token(*s))), "t2");
  EXPECT_EQ(token_requests(), 2u);
}

TEST_F(AuthStateTest, WorkloadTenantIsCheckedBeforeAnyRequest) {
  struct Case {
    std::string tenant;
    bool ok;
  };
  const Case cases[] = {{"", false},         {std::string(64, 'a'), false}, {"Acme", false},
                        {"_acme", false},    {std::string(63, 'a'), true},   {"0a", true}};
  server.script("POST", "/auth/token", {json_reply(token_body("t", 100))});
  for (const auto& c : cases) {
    auto s = state(credential::Workload{c.tenant, Secret("jwt")});
    auto before = token_requests();
    auto r = run(current_access_token(*s));
    if (c.ok) {
      EXPECT_TRUE(r.has_value()) << c.tenant;
      continue;
    }
    ASSERT_FALSE(r.has_value()) << c.tenant;
    EXPECT_EQ(display(r.error()),
              "config validation failed: tenant: invalid workload tenant slug: tenant slug must match "
              "[a-z0-9][a-z0-9_-]{0,62}");
    EXPECT_EQ(token_requests(), before);
  }
}

TEST_F(AuthStateTest, ApiKeyExchangeForcedMintAndFailures) {
  server.script("POST", "/auth/token",
                {json_reply(token_body("k1", 3600)), json_reply(token_body("k2", 3600)),
                 json_reply(R"({"error":"invalid_client","error_description":"revoked"})", 401),
                 json_reply(token_body("k3", 3600))});
  auto s = state(credential::ApiKey{Secret("tolm_sk_key")});
  EXPECT_EQ(token_of(run(current_access_token(*s))), "k1");
  auto form = parse_form(server.requests("/auth/token")[0].body);
  ASSERT_EQ(form.size(), 4u);
  EXPECT_EQ(form[2], (std::pair<std::string, std::string>{"subject_token", "tolm_sk_key"}));
  EXPECT_EQ(form[3].second, "urn:tolm:oauth:token-type:api_key");

  EXPECT_EQ(token_of(run(mint_access_token(*s))), "k2");  // forced although k1 was valid
  EXPECT_EQ(token_of(run(current_access_token(*s))), "k2");

  auto refused = run(mint_access_token(*s));
  ASSERT_FALSE(refused.has_value());
  ASSERT_TRUE(std::holds_alternative<error::TolmError>(refused.error()));
  EXPECT_EQ(std::get<error::TolmError>(refused.error()).code(), "TOLM_AUTH_401_UNAUTHENTICATED");
  EXPECT_EQ(std::get<error::TolmError>(refused.error()).message(), "revoked");
  EXPECT_EQ(s->peek_cached_token()->token.view(), "k2");  // the failed mint left the cache alone
  EXPECT_EQ(token_of(run(mint_access_token(*s))), "k3");

  // The transport's view converts failures.
  server.script("POST", "/auth/token", {json_reply(R"({"error":"invalid_client"})", 401)});
  auto via_transport = run(static_cast<transport::AccessTokenSource&>(*s).mint_access_token());
  ASSERT_FALSE(via_transport.has_value());
  EXPECT_EQ(via_transport.error().code(), "TOLM_AUTH_401_UNAUTHENTICATED");
}

TEST_F(AuthStateTest, ZeroAndHugeLifetimes) {
  server.script("POST", "/auth/token",
                {json_reply(token_body("z1", 0)), json_reply(token_body("z2", 0)),
                 json_reply(token_body("forever", 18446744073709551615ull))});
  auto s = state(credential::ApiKey{Secret("k")});
  EXPECT_EQ(token_of(run(current_access_token(*s))), "z1");
  EXPECT_EQ(token_of(run(current_access_token(*s))), "z2");  // expires at once: renewed
  EXPECT_EQ(token_of(run(current_access_token(*s))), "forever");
  EXPECT_EQ(s->peek_cached_token()->expires_at, kLatestExpiry);
  clock.advance(100LL * 365 * 86400);
  EXPECT_EQ(token_of(run(current_access_token(*s))), "forever");
  EXPECT_EQ(token_requests(), 3u);
}

TEST_F(AuthStateTest, TenConcurrentCallersCauseOneRequest) {
  server.script("POST", "/auth/token", {json_reply(token_body("shared", 3600))});
  auto s = state(credential::ApiKey{Secret("k")});
  std::vector<std::string> got(10);
  std::vector<std::thread> threads;
  for (int i = 0; i < 10; ++i) {
    threads.emplace_back([&, i] { got[i] = token_of(run(current_access_token(*s))); });
  }
  for (auto& t : threads) t.join();
  for (const auto& g : got) EXPECT_EQ(g, "shared");
  EXPECT_EQ(token_requests(), 1u);
}

TEST_F(AuthStateTest, OnBehalfOfUsesTheActingClientsToken) {
  server.script("POST", "/auth/token", {json_reply(token_body("actor", 3600)), json_reply(token_body("delegated", 3600))});
  auto base = state(credential::ApiKey{Secret("k")});
  auto derived = state(credential::OnBehalfOf{Secret("subject"), base, TokenAudience::Tessary});
  EXPECT_EQ(token_of(run(current_access_token(*derived))), "delegated");
  auto seen = server.requests("/auth/token");
  ASSERT_EQ(seen.size(), 2u);
  auto form = parse_form(seen[1].body);
  ASSERT_EQ(form.size(), 7u);
  EXPECT_EQ(form[2], (std::pair<std::string, std::string>{"subject_token", "subject"}));
  EXPECT_EQ(form[3].second, "urn:ietf:params:oauth:token-type:access_token");
  EXPECT_EQ(form[4], (std::pair<std::string, std::string>{"actor_token", "actor"}));
  EXPECT_EQ(form[6], (std::pair<std::string, std::string>{"audience", "tessary"}));
  // The base's own cache keeps its token.
  EXPECT_EQ(token_of(run(current_access_token(*base))), "actor");
  EXPECT_EQ(server.requests("/auth/token").size(), 2u);

  // A base that cannot produce a bearer fails the delegated mint with its error.
  auto broken = state(credential::Workload{"", Secret("jwt")});
  auto failing = state(credential::OnBehalfOf{Secret("s"), broken, std::nullopt});
  auto r = run(current_access_token(*failing));
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(display(r.error()).starts_with("config validation failed: tenant: ")) << display(r.error());
}

// A renewer that counts its calls and answers from a script.
class ScriptedRenewer final : public TokenRenewer {
 public:
  std::string renewer_id() const override { return "scripted"; }
  std::expected<RenewedToken, ClientAuthError> renew() override {
    int n = ++calls;
    in_runtime = runtime::in_runtime_thread();
    if (fail) {
      return std::unexpected(ClientAuthError::saved_login_unusable(SavedLoginReason::LoggedOut, "gone"));
    }
    if (fault) throw std::runtime_error("boom");
    return RenewedToken{Secret("renewed-" + std::to_string(n)), expires_at};
  }
  std::atomic<int> calls{0};
  std::atomic<bool> in_runtime{false};
  bool fail = false;
  bool fault = false;
  UtcDateTime expires_at{};
};

TEST_F(AuthStateTest, SavedLoginRenewalRunsOnceForConcurrentCallers) {
  auto renewer = std::make_shared<ScriptedRenewer>();
  renewer->expires_at = clock.in(3600);
  auto s = state(credential::LoginRenewer{renewer});
  std::vector<std::string> got(10);
  std::vector<std::thread> threads;
  for (int i = 0; i < 10; ++i) {
    threads.emplace_back([&, i] { got[i] = token_of(run(current_access_token(*s))); });
  }
  for (auto& t : threads) t.join();
  for (const auto& g : got) EXPECT_EQ(g, "renewed-1");
  EXPECT_EQ(renewer->calls.load(), 1);
  EXPECT_TRUE(renewer->in_runtime.load());  // on the runtime's blocking pool
  // A forced mint asks the renewer again.
  EXPECT_EQ(token_of(run(mint_access_token(*s))), "renewed-2");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(AuthStateTest, SavedLoginRenewalFailures) {
  auto renewer = std::make_shared<ScriptedRenewer>();
  renewer->expires_at = clock.in(3600);
  auto s = state(credential::LoginRenewer{renewer});
  EXPECT_EQ(token_of(run(current_access_token(*s))), "renewed-1");
  renewer->fail = true;
  auto refused = run(mint_access_token(*s));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(display(refused.error()), "saved user login cannot be used (logged_out): gone");
  EXPECT_EQ(s->peek_cached_token()->token.view(), "renewed-1");
  renewer->fail = false;
  renewer->fault = true;
  auto fault = run(mint_access_token(*s));
  ASSERT_FALSE(fault.has_value());
  EXPECT_EQ(display(fault.error()), "[TOLM_SPEC_500_INTERNAL] renewable mint task joins");
  renewer->fault = false;
  EXPECT_EQ(token_of(run(mint_access_token(*s))), "renewed-4");  // the slot is free again
}

TEST_F(AuthStateTest, DiskCacheKeepsTheTokenBesideTheKey) {
  TempDir tmp;
  std::string dir = tmp / "conf";
  testing::make_dir(dir, 0700);
  std::string path = dir + "/credentials.toml";
  testing::write_file(path, "# mine\n[default]\napi_key = \"tolm_sk_k\"\n", 0600);
  server.script("POST", "/auth/token", {json_reply(token_body("disk1", 3600))});
  auto c = config(TokenCacheKind::Disk, {{"TOLM_CONFIG_HOME", dir}});
  auto s = state(credential::ApiKey{Secret("tolm_sk_k")}, c);
  ASSERT_TRUE(s->disk_token_cache().has_value());
  EXPECT_EQ(token_of(run(current_access_token(*s))), "disk1");
  EXPECT_EQ(testing::read_file(path),
            "# mine\n[default]\napi_key = \"tolm_sk_k\"\naccess_token = \"disk1\"\n"
            "access_expires_at = \"2030-01-01T01:00:00+00:00\"\n");

  // The next client starts from the stored token while it has more than 30 s left.
  auto next = state(credential::ApiKey{Secret("tolm_sk_k")}, c);
  ASSERT_TRUE(next->peek_cached_token().has_value());
  EXPECT_EQ(token_of(run(current_access_token(*next))), "disk1");
  EXPECT_EQ(token_requests(), 1u);
}

TEST_F(AuthStateTest, DiskCachePreSeedRules) {
  TempDir tmp;
  std::string dir = tmp / "conf";
  testing::make_dir(dir, 0700);
  std::string path = dir + "/credentials.toml";
  auto env = std::map<std::string, std::string, std::less<>>{{"TOLM_CONFIG_HOME", dir}};
  auto profile = [&](std::string_view key, std::int64_t seconds_left) {
    return "[default]\napi_key = \"" + std::string(key) + "\"\naccess_token = \"stored\"\naccess_expires_at = \"" +
           format_profile_expiry(clock.in(seconds_left)) + "\"\n";
  };
  struct Case {
    std::string name;
    std::string text;
    mode_t mode;
    TokenCacheKind cache;
    Credential credential;
    bool seeded;
  };
  std::vector<Case> cases;
  cases.push_back({"31 s left", profile("tolm_sk_k", 31), 0600, TokenCacheKind::Disk,
                   credential::ApiKey{Secret("tolm_sk_k")}, true});
  cases.push_back({"30 s left", profile("tolm_sk_k", 30), 0600, TokenCacheKind::Disk,
                   credential::ApiKey{Secret("tolm_sk_k")}, false});
  cases.push_back({"other case", profile("TOLM_SK_K", 300), 0600, TokenCacheKind::Disk,
                   credential::ApiKey{Secret("tolm_sk_k")}, false});
  cases.push_back({"readable by others", profile("tolm_sk_k", 300), 0644, TokenCacheKind::Disk,
                   credential::ApiKey{Secret("tolm_sk_k")}, false});
  cases.push_back({"in memory", profile("tolm_sk_k", 300), 0600, TokenCacheKind::InMemory,
                   credential::ApiKey{Secret("tolm_sk_k")}, false});
  cases.push_back({"access token credential", profile("tolm_sk_k", 300), 0600, TokenCacheKind::Disk,
                   credential::AccessToken{Secret("tolm_sk_k")}, false});
  cases.push_back({"corrupt", "[default\n", 0600, TokenCacheKind::Disk, credential::ApiKey{Secret("tolm_sk_k")}, false});
  for (auto& c : cases) {
    testing::write_file(path, c.text, c.mode);
    auto s = state(std::move(c.credential), config(c.cache, env));
    ASSERT_NE(s, nullptr) << c.name;
    EXPECT_EQ(s->peek_cached_token().has_value(), c.seeded) << c.name;
    EXPECT_EQ(s->disk_token_cache().has_value(), c.cache == TokenCacheKind::Disk) << c.name;
  }
  // A symbolic link is no cache either.
  unlink(path.c_str());
  testing::write_file(tmp / "real.toml", profile("tolm_sk_k", 300), 0600);
  ASSERT_EQ(symlink((tmp / "real.toml").c_str(), path.c_str()), 0);
  EXPECT_FALSE(state(credential::ApiKey{Secret("tolm_sk_k")}, config(TokenCacheKind::Disk, env))
                   ->peek_cached_token()
                   .has_value());
  // No configuration directory: no disk cache, and still a state.
  auto none = state(credential::ApiKey{Secret("k")}, config(TokenCacheKind::Disk, {}));
  EXPECT_FALSE(none->disk_token_cache().has_value());
}

TEST_F(AuthStateTest, BuildFailsOnlyForTheAuthClient) {
  auto c = config();
  c.http_config.base_url = "http://192.168.1.10";
  auto s = build_auth_state(c, credential::ApiKey{Secret("k")});
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().field(), "http_config.base_url");
}

}  // namespace auth_state_test
}  // namespace tolm::client
