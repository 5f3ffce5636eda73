// The shared fake platform server: scripts, recording and form decoding.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include "fake_platform/fake_platform.h"

namespace testing_support {
namespace {

struct Answer {
  CURLcode rc;
  long status;
  std::string body;
};

std::size_t collect(char* data, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

Answer post(const std::string& url, const std::string& body) {
  CURL* curl = curl_easy_init();
  Answer a{CURLE_OK, 0, {}};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &a.body);
  a.rc = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &a.status);
  curl_easy_cleanup(curl);
  return a;
}

TEST(FakePlatform, ScriptsRepliesInOrderAndRecords) {
  FakePlatform server;
  ASSERT_TRUE(server.ok()) << server.failure();
  ASSERT_TRUE(server.script("POST", "/auth/token", {json_reply("{\"n\":1}", 503), json_reply("{\"n\":2}")}));
  auto a = post(server.http_url() + "/auth/token", "a=1");
  auto b = post(server.http_url() + "/auth/token", "a=2");
  auto c = post(server.http_url() + "/auth/token", "a=3");  // the last reply repeats
  EXPECT_EQ(a.status, 503);
  EXPECT_EQ(b.body, "{\"n\":2}");
  EXPECT_EQ(c.status, 200);
  auto unscripted = post(server.http_url() + "/auth/device_authorization", "x");
  EXPECT_EQ(unscripted.status, 404);

  auto seen = server.requests("/auth/token");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[2].body, "a=3");
  EXPECT_EQ(seen[0].header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(server.requests().size(), 4u);
  ASSERT_TRUE(server.reset());
  EXPECT_TRUE(server.requests().empty());
}

TEST(FakePlatform, ExhaustedScriptAndClosedConnection) {
  FakePlatform server;
  ASSERT_TRUE(server.ok()) << server.failure();
  ASSERT_TRUE(server.script("POST", "/x", {json_reply("{}")}, /*repeat_last=*/false));
  EXPECT_EQ(post(server.http_url() + "/x", "").status, 200);
  EXPECT_EQ(post(server.http_url() + "/x", "").status, 599);
  Reply close;
  close.action = Action::close;
  ASSERT_TRUE(server.script("POST", "/y", {close}));
  EXPECT_NE(post(server.http_url() + "/y", "").rc, CURLE_OK);
}

TEST(FakePlatform, RecordsQueryAndBytesAsSent) {
  FakePlatform server;
  ASSERT_TRUE(server.ok()) << server.failure();
  ASSERT_TRUE(server.script("POST", "/b", {Reply{201, {{"X-Tag", "t"}}, std::string("\xE9\x00z", 3)}}));
  auto a = post(server.http_url() + "/b?k=v", "\xC3\xA9");
  EXPECT_EQ(a.status, 201);
  EXPECT_EQ(a.body, std::string("\xE9\x00z", 3));
  auto seen = server.requests("/b");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/b?k=v");
  EXPECT_EQ(seen[0].query, "k=v");
  EXPECT_EQ(seen[0].body, "\xC3\xA9");
  EXPECT_NE(server.requests_json().find("\"target\": \"/b?k=v\""), std::string::npos);
}

TEST(FakePlatform, FormDecoding) {
  auto pairs = parse_form("a=1&b=x+y%3A%26&c=&d");
  ASSERT_EQ(pairs.size(), 4u);
  EXPECT_EQ(pairs[1], (std::pair<std::string, std::string>{"b", "x y:&"}));
  EXPECT_EQ(pairs[2].second, "");
  EXPECT_EQ(pairs[3].first, "d");
}

}  // namespace
}  // namespace testing_support
