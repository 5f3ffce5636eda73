#include "tolm/client/saved_login.h"

#include <gtest/gtest.h>

#include "fake_platform/fake_platform.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "tolm/runtime/runtime.h"

namespace tolm::client {
namespace {

using testing_support::FakePlatform;
using testing_support::json_reply;
using testing::ManualClock;
using testing_support::parse_form;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

SavedLogin login(std::string origin, std::string tenant, std::string access, UtcDateTime expires,
                 std::string refresh = "rt") {
  return SavedLogin{std::move(origin), std::move(tenant), Secret(access), expires, Secret(refresh)};
}

std::string login_section(std::string_view origin, std::string_view tenant, std::string_view access,
                          std::string_view expires, std::string_view refresh) {
  std::string out = "[[logins]]\norigin = \"";
  out.append(origin).append("\"\ntenant_key = \"").append(tenant).append("\"\naccess_token = \"");
  out.append(access).append("\"\naccess_expires_at = \"").append(expires).append("\"\nrefresh_token = \"");
  out.append(refresh).append("\"\n");
  return out;
}

// Runs a blocking job on the shared runtime's blocking pool, as the token cache does.
template <class F>
auto on_blocking_pool(F f) {
  auto rt = runtime::shared_runtime();
  auto op = [](F g) -> boost::asio::awaitable<std::invoke_result_t<F&>> {
    auto out = co_await runtime::spawn_blocking(std::move(g));
    co_return std::move(out).value();
  };
  auto out = runtime::block_on(**rt, op(std::move(f)));
  EXPECT_TRUE(out.has_value());
  return std::move(*out);
}

TEST(SelectSavedLogin, ByOriginThenTenantLastWins) {
  ManualClock clock;
  auto logins = [&] {
    std::vector<SavedLogin> v;
    v.push_back(login("https://a", "a", "1", clock.now()));
    v.push_back(login("https://a", "b", "2", clock.now()));
    v.push_back(login("https://other", "a", "3", clock.now()));
    return v;
  };
  struct Case {
    std::string origin;
    std::optional<std::string> tenant;
    std::optional<std::string> token;  // nothing: no login
    bool mismatch = false;
  };
  const Case cases[] = {
      {"https://a", std::nullopt, "2"}, {"https://a", "a", "1"},         {"https://a", "c", std::nullopt, true},
      {"https://a", "", std::nullopt, true}, {"https://none", std::nullopt, std::nullopt},
      {"https://none", "a", std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = select_saved_login(logins(), c.origin, c.tenant);
    if (c.mismatch) {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().display(), "saved user login cannot be used (tenant_mismatch): no saved login for " +
                                         c.origin + " matches tenant " + *c.tenant);
      continue;
    }
    ASSERT_TRUE(r.has_value());
    if (c.token) {
      ASSERT_TRUE(r->has_value());
      EXPECT_EQ((*r)->access_token.view(), *c.token);
    } else {
      EXPECT_FALSE(r->has_value());
    }
  }
}

class SavedLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok()) << server.failure();
    dir = tmp / "conf";
    testing::make_dir(dir, 0700);
    store = StoreFile{dir, "credentials.toml"};
    auto a = build_auth_client(server.http_url(), 10000);
    ASSERT_TRUE(a.has_value());
    auth = *a;
  }

  SavedLoginRenewer renewer(std::string tenant = "t1") {
    return SavedLoginRenewer(store, server.http_url(), std::move(tenant), auth, clock.clock());
  }

  std::string expiry(std::int64_t seconds_from_now) { return format_login_expiry(clock.in(seconds_from_now)); }

  TempDir tmp;
  std::string dir;
  StoreFile store;
  FakePlatform server;
  ManualClock clock;
  std::shared_ptr<const AuthClient> auth;
};

TEST_F(SavedLoginTest, FreshTokenIsReturnedWithoutARequest) {
  write_file(store.path(), login_section(server.http_url(), "t1", "saved", expiry(61), "rt"), 0600);
  auto r = renewer();
  EXPECT_EQ(r.renewer_id(), "saved-login:" + server.http_url() + ":t1");
  auto token = r.renew();  // no refresh needed: runs on any thread
  ASSERT_TRUE(token.has_value()) << token.error().display();
  EXPECT_EQ(token->token.view(), "saved");
  EXPECT_EQ(token->expires_at, clock.in(61));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(SavedLoginTest, StaleTokenIsRefreshedAndWrittenBack) {
  const std::string before =
      "# my credentials\n"
      "[default]\n"
      "api_key = \"tolm_sk_k\" # kept\n"
      "\n" +
      login_section(server.http_url(), "t1", "old", expiry(60), "rt-old") + "\n" +
      login_section(server.http_url(), "t1", "dup", expiry(60), "rt-dup") + "\n" +
      "[other]\n"
      "x = 1 # also kept\n";
  write_file(store.path(), before, 0600);
  server.script("POST", "/auth/token",
                {testing_support::Reply{200,
                                {{"Content-Type", "Application/JSON; charset=utf-8"}},
                                R"({"access_token":"new","token_type":"bearer","expires_in":3600,"refresh_token":"rt-new"})"}});
  auto r = renewer();
  auto token = on_blocking_pool([&] { return r.renew(); });
  ASSERT_TRUE(token.has_value()) << token.error().display();
  EXPECT_EQ(token->token.view(), "new");
  EXPECT_EQ(token->expires_at, clock.in(3600));

  auto seen = server.requests("/auth/token");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(parse_form(seen[0].body), (std::vector<std::pair<std::string, std::string>>{
                                          {"grant_type", "refresh_token"}, {"refresh_token", "rt-old"}, {"client_id", "tolm-cli"}}));
  EXPECT_EQ(seen[0].header("Accept"), "application/json");
  EXPECT_FALSE(seen[0].has_header("Authorization"));

  const std::string after =
      "# my credentials\n"
      "[default]\n"
      "api_key = \"tolm_sk_k\" # kept\n"
      "\n" +
      login_section(server.http_url(), "t1", "new", expiry(3600), "rt-new") + "\n" +
      login_section(server.http_url(), "t1", "dup", expiry(60), "rt-dup") + "\n" +
      "[other]\n"
      "x = 1 # also kept\n";
  EXPECT_EQ(read_file(store.path()), after);
  EXPECT_EQ(testing::file_mode(store.path()), 0600u);

  // The next renewal finds the fresh token and asks nothing.
  auto again = r.renew();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->token.view(), "new");
  EXPECT_EQ(server.requests("/auth/token").size(), 1u);
}

TEST_F(SavedLoginTest, RefreshWithoutLifetimeExpiresNow) {
  write_file(store.path(), login_section(server.http_url(), "t1", "old", expiry(10), "rt"), 0600);
  server.script("POST", "/auth/token",
                {json_reply(R"({"access_token":"n","token_type":"Bearer","refresh_token":"r2"})")});
  auto r = renewer();
  auto token = on_blocking_pool([&] { return r.renew(); });
  ASSERT_TRUE(token.has_value()) << token.error().display();
  EXPECT_EQ(token->expires_at, clock.now());
  EXPECT_NE(read_file(store.path()).find("access_expires_at = \"" + expiry(0) + "\""), std::string::npos);
}

TEST_F(SavedLoginTest, RefusalsAndFailures) {
  struct Case {
    testing_support::Reply reply;
    std::string display;
  };
  const std::string refused = "saved user login cannot be used (refresh_refused): ";
  const Case cases[] = {
      {json_reply(R"({"error":"invalid_grant","error_description":"spent"})", 400),
       refused + "the server refused to renew the saved login (TOLM_AUTH_401_INVALID_TOKEN); run `tolm auth login`"},
      {json_reply(R"({"access_token":"n","token_type":"Bearer","expires_in":5,"refresh_token":"r"})", 201),
       refused + "the server refused to renew the saved login (TOLM_SPEC_502_UPSTREAM_FAILURE); run `tolm auth login`"},
      {json_reply(R"({"access_token":"n","token_type":"Bearer","expires_in":5})"),
       refused + "the server renewed the saved login without a refresh token"},
      {testing_support::Reply{200, {{"Content-Type", "text/html"}}, "<html>"},
       "transport unavailable (http): unexpected response Content-Type: \"text/html\", should be `application/json`"},
      {testing_support::Reply{200, {}, ""}, "transport unavailable (http): server returned empty response body"},
      {testing_support::Reply{400, {}, ""}, "transport unavailable (http): server returned empty error response"},
      {testing_support::Reply{502, {}, "bad gateway"}, "transport unavailable (http): the auth response does not decode: "},
  };
  const std::string text = login_section(server.http_url(), "t1", "old", expiry(5), "rt");
  for (const auto& c : cases) {
    write_file(store.path(), text, 0600);
    server.script("POST", "/auth/token", {c.reply});
    auto r = renewer();
    auto token = on_blocking_pool([&] { return r.renew(); });
    ASSERT_FALSE(token.has_value()) << c.display;
    EXPECT_TRUE(token.error().display().starts_with(c.display)) << token.error().display();
    EXPECT_EQ(read_file(store.path()), text);  // a failure leaves the file as it was
  }
}

TEST_F(SavedLoginTest, LoggedOutCorruptAndNoRuntime) {
  write_file(store.path(), login_section(server.http_url(), "other", "x", expiry(5), "rt"), 0600);
  auto gone = renewer().renew();
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error().display(),
            "saved user login cannot be used (logged_out): the saved login was removed; run `tolm auth login`");

  write_file(store.path(), login_section(server.http_url(), "t1", "x", expiry(5), "rt"), 0600);
  auto outside = renewer().renew();  // a stale token, called outside the runtime
  ASSERT_FALSE(outside.has_value());
  EXPECT_EQ(outside.error().display(),
            "saved user login cannot be used (refresh_refused): saved login renewal needs the client's async runtime");
  EXPECT_TRUE(server.requests().empty());

  // TOML that parses but does not decode, and text that is not TOML at all.
  const std::pair<std::string, std::string> corrupt_cases[] = {
      {"[[logins]]\norigin = \"o\"\n", " has saved logins that do not decode"},
      {"not = = toml", " is not valid TOML"},
  };
  for (const auto& [file, detail] : corrupt_cases) {
    write_file(store.path(), file, 0600);
    auto corrupt = renewer().renew();
    ASSERT_FALSE(corrupt.has_value()) << file;
    EXPECT_EQ(corrupt.error().display(), "saved user login cannot be used (corrupt): " + store.path() + detail);
    auto read = read_saved_logins(store);
    ASSERT_FALSE(read.has_value()) << file;
    EXPECT_EQ(read.error().saved_login_reason(), SavedLoginReason::Corrupt);
    EXPECT_EQ(read.error().display(), "saved user login cannot be used (corrupt): " + store.path() + detail);
  }
}

TEST_F(SavedLoginTest, SaveAndRemoveFollowTheKeyingRules) {
  write_file(store.path(), "# top\n[default]\napi_key = \"k\"\n", 0600);
  ASSERT_TRUE(save_login(store, login("https://a", "x", "1", clock.now())).has_value());
  ASSERT_TRUE(save_login(store, login("https://a", "y", "2", clock.now())).has_value());
  ASSERT_TRUE(save_login(store, login("https://a", "x", "3", clock.now())).has_value());
  auto logins = read_saved_logins(store);
  ASSERT_TRUE(logins.has_value());
  ASSERT_EQ(logins->size(), 2u);
  EXPECT_EQ((*logins)[0].tenant_key, "y");
  EXPECT_EQ((*logins)[1].access_token.view(), "3");  // saved last, stands last

  auto removed = remove_saved_login(store, "https://a", "y");
  ASSERT_TRUE(removed.has_value());
  ASSERT_TRUE(removed->has_value());
  EXPECT_EQ((*removed)->access_token.view(), "2");
  auto none = remove_saved_login(store, "https://a", "y");
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  ASSERT_TRUE(remove_saved_login(store, "https://a", "x").has_value());
  // With no login left the key is gone; the default profile and the comment stay.
  EXPECT_EQ(read_file(store.path()), "# top\n[default]\napi_key = \"k\"\n");
}

TEST_F(SavedLoginTest, MissingFileAndDirectory) {
  auto empty = read_saved_logins(StoreFile{tmp / "absent", "credentials.toml"});
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  ASSERT_TRUE(save_login(StoreFile{tmp / "new/conf", "credentials.toml"}, login("https://a", "x", "1", clock.now()))
                  .has_value());
  EXPECT_EQ(testing::file_mode(tmp / "new/conf") & 0777, 0700u);
  EXPECT_EQ(read_saved_logins(StoreFile{tmp / "new/conf", "credentials.toml"})->size(), 1u);
}

}  // namespace
}  // namespace tolm::client
