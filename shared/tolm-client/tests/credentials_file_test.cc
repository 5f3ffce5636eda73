#include "tolm/client/credentials_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/temp_dir.h"

namespace tolm::client {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

UtcDateTime at(std::string_view text) { return *codec::parse_rfc3339(text); }

TEST(ExpiryForms, WrittenForms) {
  struct Case {
    std::string_view instant;
    std::string_view profile;
    std::string_view login;
  };
  const Case cases[] = {
      {"2026-01-02T03:04:05Z", "2026-01-02T03:04:05+00:00", "2026-01-02T03:04:05Z"},
      {"2026-01-02T03:04:05.25Z", "2026-01-02T03:04:05.250+00:00", "2026-01-02T03:04:05.250Z"},
      {"2026-01-02T03:04:05.000001Z", "2026-01-02T03:04:05.000001+00:00", "2026-01-02T03:04:05.000001Z"},
      {"2026-01-02T03:04:05.000000001Z", "2026-01-02T03:04:05.000000001+00:00", "2026-01-02T03:04:05.000000001Z"},
      {"2030-01-01T02:00:00+02:00", "2030-01-01T00:00:00+00:00", "2030-01-01T00:00:00Z"},
      {"1969-12-31T23:59:59Z", "1969-12-31T23:59:59+00:00", "1969-12-31T23:59:59Z"},
      {"2016-12-31T23:59:60Z", "2016-12-31T23:59:60+00:00", "2016-12-31T23:59:60Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_profile_expiry(at(c.instant)), c.profile) << c.instant;
    EXPECT_EQ(format_login_expiry(at(c.instant)), c.login) << c.instant;
  }
  // Beyond the four-digit years: the latest instant RFC 3339 can write.
  EXPECT_EQ(format_login_expiry(kLatestExpiry), "9999-12-31T23:59:59.999999999Z");
}

TEST(DefaultProfileFile, Reads) {
  auto f = read_default_profile_file(
      "top = 1\n[default]\napi_key = \"k\"\naccess_token = \"t\"\naccess_expires_at = \"2030-01-01 02:00:00.5+0200\"\n"
      "client_id = \"x\"\n[[logins]]\nfoo = 1\n");
  ASSERT_TRUE(f.has_value()) << f.error().to_string();
  ASSERT_TRUE(f->profile.has_value());
  EXPECT_EQ(f->profile->api_key->view(), "k");
  EXPECT_EQ(f->profile->access_token->view(), "t");
  EXPECT_EQ(format_login_expiry(*f->profile->access_expires_at), "2030-01-01T00:00:00.500Z");
  auto inline_table = read_default_profile_file("default = { api_key = \"k\" }\n");
  ASSERT_TRUE(inline_table.has_value());
  EXPECT_EQ(inline_table->profile->api_key->view(), "k");
  EXPECT_FALSE(read_default_profile_file("")->profile.has_value());
}

TEST(DefaultProfileFile, Refusals) {
  const std::string_view cases[] = {
      "default = \"x\"\n",
      "[default]\napi_key = 1\n",
      "[default]\naccess_expires_at = 2030-01-01T00:00:00Z\n",
      "[default]\naccess_expires_at = \"2030-01-01T00:00:00\"\n",
      "[default]\naccess_expires_at = 5\n",
  };
  for (auto text : cases) EXPECT_FALSE(read_default_profile_file(text).has_value()) << text;
}

TEST(DefaultApiKey, Cases) {
  struct Case {
    std::string_view text;
    std::optional<std::string_view> key;
    bool corrupt = false;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"[default]\napi_key = \"\"\n", std::nullopt},
      {"[default]\nclient_id = \"c\"\n", std::nullopt},
      {"[default]\napi_key = \"tolm_sk_1\"\nclient_id = \"c\"\n", "tolm_sk_1"},
      {"[[logins]]\nx = 1\n[default]\napi_key = \"k\"\n", "k"},
      {"default = \"x\"\n", std::nullopt, true},
      {"[default]\napi_key = \"k\"\naccess_expires_at = 2030-01-01T00:00:00Z\n", std::nullopt, true},
  };
  for (const auto& c : cases) {
    auto doc = TomlDocument::parse(std::string(c.text));
    ASSERT_TRUE(doc.has_value());
    auto key = default_api_key(*doc);
    if (c.corrupt) {
      ASSERT_FALSE(key.has_value()) << c.text;
      EXPECT_EQ(key.error().display(),
                "saved user login cannot be used (corrupt): credentials.toml has an invalid default profile");
      continue;
    }
    ASSERT_TRUE(key.has_value()) << c.text;
    if (c.key) {
      ASSERT_TRUE(key->has_value()) << c.text;
      EXPECT_EQ((*key)->view(), *c.key);
    } else {
      EXPECT_FALSE(key->has_value()) << c.text;
    }
  }
}

TEST(ReadDefaultApiKey, UnderTheLock) {
  TempDir tmp;
  auto env = EnvSource::from_map({{"TOLM_CONFIG_HOME", tmp / "conf"}});
  auto none = read_default_api_key(env);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  EXPECT_EQ(testing::file_mode(tmp / "conf") & 0777, 0700u);  // created by the lock

  write_file(tmp / "conf/credentials.toml", "[default]\napi_key = \"k\"\n", 0600);
  auto key = read_default_api_key(env);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ((*key)->view(), "k");

  write_file(tmp / "conf/config.toml", "not toml =\n", 0600);
  auto bad = read_default_api_key(env);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().detail(), tmp / "conf/config.toml" + " is not valid TOML");

  write_file(tmp / "conf/config.toml", "", 0600);
  chmod((tmp / "conf/credentials.toml").c_str(), 0644);
  auto unsafe = read_default_api_key(env);
  ASSERT_FALSE(unsafe.has_value());
  EXPECT_EQ(unsafe.error().saved_login_reason(), SavedLoginReason::UnsafeStore);

  auto no_home = read_default_api_key(EnvSource::from_map({}));
  ASSERT_FALSE(no_home.has_value());
  EXPECT_EQ(no_home.error().display(),
            "config validation failed: config_home: set TOLM_CONFIG_HOME, XDG_CONFIG_HOME, or HOME");
}

TEST(StoreDefaultProfileToken, WritesBesideTheMatchingKey) {
  TempDir tmp;
  std::string dir = tmp / "conf";
  testing::make_dir(dir, 0700);
  StoreFile file{dir, "credentials.toml"};
  const std::string original =
      "# my credentials\n"
      "[default]\n"
      "api_key = \"tolm_sk_abc\"  # local server\n"
      "client_id = \"x\"\n"
      "\n"
      "[[logins]]\n"
      "origin = \"https://a\"\n";
  write_file(file.path(), original, 0600);
  auto expires = at("2026-01-02T03:04:05Z");
  ASSERT_TRUE(store_default_profile_token(file, "tolm_sk_abc", "tok1", expires).has_value());
  EXPECT_EQ(read_file(file.path()),
            "# my credentials\n"
            "[default]\n"
            "api_key = \"tolm_sk_abc\"  # local server\n"
            "access_token = \"tok1\"\n"
            "access_expires_at = \"2026-01-02T03:04:05+00:00\"\n"
            "client_id = \"x\"\n"
            "\n"
            "[[logins]]\n"
            "origin = \"https://a\"\n");
  // A second token replaces both values in place.
  ASSERT_TRUE(store_default_profile_token(file, "tolm_sk_abc", "tok2", at("2026-01-02T03:04:05.25Z")).has_value());
  auto text = read_file(file.path());
  EXPECT_NE(text.find("access_token = \"tok2\"\naccess_expires_at = \"2026-01-02T03:04:05.250+00:00\"\nclient_id"),
            std::string::npos)
      << text;

  // Another key: nothing is written (the file is not even replaced).
  struct stat before {};
  stat(file.path().c_str(), &before);
  ASSERT_TRUE(store_default_profile_token(file, "tolm_sk_other", "tok3", expires).has_value());
  struct stat after {};
  stat(file.path().c_str(), &after);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(read_file(file.path()), text);

  // An inline default table is edited inside its braces.
  write_file(file.path(), "default = { api_key = \"k\" }\n", 0600);
  ASSERT_TRUE(store_default_profile_token(file, "k", "t", expires).has_value());
  EXPECT_EQ(read_file(file.path()),
            "default = { api_key = \"k\", access_token = \"t\", access_expires_at = \"2026-01-02T03:04:05+00:00\" }\n");
  EXPECT_EQ(testing::file_mode(file.path()), 0600u);
}

TEST(CredentialsFileView, ReadsOnlyTheKey) {
  auto f = read_credentials_file(
      "[default]\napi_key = \"k\"\naccess_expires_at = 2030-01-01T00:00:00Z\n[[logins]]\nanything = 1\n");
  ASSERT_TRUE(f.has_value()) << f.error().to_string();
  EXPECT_TRUE(f->has_default);
  EXPECT_EQ(f->api_key->view(), "k");
  auto none = read_credentials_file("[[logins]]\norigin = \"o\"\n");
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_default);
  auto no_key = read_credentials_file("[default]\n");
  ASSERT_TRUE(no_key.has_value());
  EXPECT_TRUE(no_key->has_default);
  EXPECT_FALSE(no_key->api_key.has_value());
  auto wrong = read_credentials_file("default = 1\n");
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().to_string(), "invalid type: integer `1`, expected struct DefaultProfile at line 1 column 11");
  EXPECT_FALSE(read_credentials_file("[default]\napi_key = 1\n").has_value());
}

constexpr std::string_view kLogin =
    "[[logins]]\n"
    "origin = \"https://a.example\"\n"
    "tenant_key = \"t1\"\n"
    "access_token = \"at\"\n"
    "access_expires_at = \"2030-01-01T02:00:00+02:00\"\n"
    "refresh_token = \"rt\"\n";

TEST(StoredLogins, Reads) {
  auto logins = read_stored_logins(std::string("[default]\napi_key = \"k\"\n") + std::string(kLogin));
  ASSERT_TRUE(logins.has_value()) << logins.error().to_string();
  ASSERT_EQ(logins->logins.size(), 1u);
  const auto& l = logins->logins[0];
  EXPECT_EQ(l.origin, "https://a.example");
  EXPECT_EQ(l.tenant_key, "t1");
  EXPECT_EQ(l.access_token.view(), "at");
  EXPECT_EQ(l.refresh_token.view(), "rt");
  EXPECT_EQ(format_login_expiry(l.access_expires_at), "2030-01-01T00:00:00Z");
  EXPECT_EQ(summarize(l), (SavedLoginSummary{"https://a.example", "t1", l.access_expires_at}));

  EXPECT_TRUE(read_stored_logins("")->logins.empty());
  EXPECT_TRUE(read_stored_logins("logins = []\n")->logins.empty());
  auto inl = read_stored_logins(
      "logins = [{ origin = \"o\", tenant_key = \"0a\", access_token = \"a\", access_expires_at = "
      "\"2030-01-01T00:00:00Z \", refresh_token = \"r\" }]\n");
  ASSERT_TRUE(inl.has_value()) << inl.error().to_string();
  EXPECT_EQ(inl->logins[0].tenant_key, "0a");
}

TEST(StoredLogins, Refusals) {
  auto with = [](std::string_view from, std::string_view to) {
    std::string text(kLogin);
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {with("refresh_token = \"rt\"\n", "refresh_token = \"rt\"\nscope = \"x\"\n"),
       "unknown field `scope`, expected one of `origin`, `tenant_key`, `access_token`, `access_expires_at`, "
       "`refresh_token` at line 7 column 1"},
      {with("refresh_token = \"rt\"\n", ""), "missing field `refresh_token` at line 1 column 1"},
      {with("\"t1\"", "\"T1\""), "tenant slug must match [a-z0-9][a-z0-9_-]{0,62} at line 3 column 14"},
      {with("\"t1\"", "\"" + std::string(64, 'a') + "\""),
       "tenant slug must match [a-z0-9][a-z0-9_-]{0,62} at line 3 column 14"},
      {with("\"2030-01-01T02:00:00+02:00\"", "2030-01-01T02:00:00+02:00"),
       "invalid type: datetime `2030-01-01T02:00:00+02:00`, expected an RFC 3339 formatted date and time string at "
       "line 5 column 21"},
      {with("\"2030-01-01T02:00:00+02:00\"", "\"2030-01-01T02:00:00\""), ""},
      {with("\"at\"", "1"), "invalid type: integer `1`, expected a string at line 4 column 16"},
      {"logins = 3\n", "invalid type: integer `3`, expected a sequence at line 1 column 10"},
      {"logins = [\"x\"]\n", "invalid type: string \"x\", expected struct SavedLogin at line 1 column 11"},
  };
  for (const auto& c : cases) {
    auto r = read_stored_logins(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    if (!c.message.empty()) {
      EXPECT_EQ(r.error().to_string(), c.message);
    }
  }
}

TEST(StoredLogins, WrittenFormReadsBack) {
  auto logins = read_stored_logins(kLogin);
  ASSERT_TRUE(logins.has_value());
  logins->logins[0].access_expires_at = at("2030-01-01T00:00:00.5Z");
  auto tables = saved_login_tables(logins->logins);
  TomlDocument doc;
  ASSERT_TRUE(doc.set_tables("logins", tables).has_value());
  wipe_tables(tables);
  EXPECT_EQ(doc.text(),
            "[[logins]]\norigin = \"https://a.example\"\ntenant_key = \"t1\"\naccess_token = \"at\"\n"
            "access_expires_at = \"2030-01-01T00:00:00.500Z\"\nrefresh_token = \"rt\"\n");
  auto again = read_stored_logins(doc.text());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->logins[0].access_expires_at, logins->logins[0].access_expires_at);
}

}  // namespace
}  // namespace tolm::client
