#include "tolm/client/http_settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tolm::client {
namespace {

TEST(CheckHttpConfig, AcceptedUrls) {
  struct Case {
    std::string_view url;
    std::string_view origin;
  };
  const Case cases[] = {
      {"https://Tolm.Example.com:443/api?x#y", "https://tolm.example.com"},
      {"https://tolm.example.com:8443/", "https://tolm.example.com:8443"},
      {"http://localhost:8080/path", "http://localhost:8080"},
      {"http://LOCALHOST", "http://localhost"},
      {"http://127.0.0.2", "http://127.0.0.2"},
      {"http://127.1:9000", "http://127.0.0.1:9000"},
      {"http://[::1]:9000", "http://[::1]:9000"},
  };
  for (const auto& c : cases) {
    auto origin = check_http_config({std::string(c.url), 30000});
    ASSERT_TRUE(origin.has_value()) << c.url << ": " << origin.error().display();
    EXPECT_EQ(*origin, c.origin);
  }
  EXPECT_EQ(server_origin("https://a.example/"), "https://a.example");
}

TEST(CheckHttpConfig, RefusedUrls) {
  constexpr std::string_view kCleartext = "remote cleartext HTTP is not allowed; use https:// or a loopback host";
  struct Case {
    std::string url;
    std::uint64_t timeout_ms;
    std::string field;
    std::string reason;  // a prefix for the parser's texts
  };
  const Case cases[] = {
      {"", 0, "http_config.base_url", "must not be empty"},
      {"https://a.example", 0, "http_config.timeout_ms", "must be at least 1"},
      {"relative/path", 30000, "http_config.base_url", "not an absolute URL: "},
      {"http://10.0.0.5:8080", 30000, "http_config.base_url", std::string(kCleartext)},
      {"http://localhost.example.com", 30000, "http_config.base_url", std::string(kCleartext)},
      {"http://localhost./", 30000, "http_config.base_url", std::string(kCleartext)},
      {"http://[::2]/", 30000, "http_config.base_url", std::string(kCleartext)},
      {"http://user@example.com/", 30000, "http_config.base_url", "scheme http is not https"},
      {"http://user:pw@localhost/", 30000, "http_config.base_url", "origin must not carry userinfo"},
      {"https://user@example.com/", 30000, "http_config.base_url", "origin must not carry userinfo"},
      {"ftp://example.com/", 30000, "http_config.base_url", "scheme ftp is not https"},
      {"mailto:a@example.com", 30000, "http_config.base_url", "origin must have a host"},
      {"localhost:8080", 30000, "http_config.base_url", "origin must have a host"},
  };
  for (const auto& c : cases) {
    auto r = check_http_config({c.url, c.timeout_ms});
    ASSERT_FALSE(r.has_value()) << c.url;
    EXPECT_EQ(r.error().kind(), ClientAuthError::Kind::ConfigInvalid);
    EXPECT_EQ(r.error().field(), c.field) << c.url;
    if (c.reason.ends_with(": ")) {
      EXPECT_TRUE(r.error().reason().starts_with(c.reason)) << c.url << ": " << r.error().reason();
    } else {
      EXPECT_EQ(r.error().reason(), c.reason) << c.url;
    }
  }
}

TEST(TlsProvider, InstallsOnceAndRemembersAFailure) {
  TlsProviderState ok;
  std::atomic<int> installs{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      EXPECT_TRUE(ok.ensure([&]() -> std::optional<std::string> {
                      ++installs;
                      return std::nullopt;
                    })
                      .has_value());
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(installs.load(), 1);

  TlsProviderState conflict;
  auto failing = [&]() -> std::optional<std::string> {
    ++installs;
    return std::string("a conflicting TLS provider is installed");
  };
  for (int i = 0; i < 2; ++i) {
    auto r = conflict.ensure(failing);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().display(), "transport unavailable (http): a conflicting TLS provider is installed");
  }
  EXPECT_EQ(installs.load(), 2);  // never retried
  EXPECT_TRUE(ensure_tls_provider().has_value());
}

}  // namespace
}  // namespace tolm::client
