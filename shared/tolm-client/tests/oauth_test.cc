#include "tolm/client/oauth.h"

#include <gtest/gtest.h>

#include "fake_platform/fake_platform.h"
#include "tolm/runtime/runtime.h"

namespace tolm::client {
namespace {

using codec::Object;
using codec::Value;
using testing_support::FakePlatform;
using testing_support::json_reply;
using testing_support::parse_form;
using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(TokenRequestForm, PairsInOrderAndEncoded) {
  struct Case {
    TokenGrant grant;
    std::string_view form;
  };
  const Case cases[] = {
      {JwtBearer{Secret("a b+c:d"), "acme"},
       "client_id=tolm-cli&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer&assertion=a+b%2Bc%3Ad"
       "&tenant=acme"},
      {JwtBearer{Secret("x"), std::nullopt},
       "client_id=tolm-cli&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer&assertion=x"},
      {TokenExchange{Secret("tolm_sk_1"), TokenType::ApiKey, std::nullopt, std::nullopt, std::nullopt},
       "client_id=tolm-cli&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Atoken-exchange&subject_token="
       "tolm_sk_1&subject_token_type=urn%3Atolm%3Aoauth%3Atoken-type%3Aapi_key"},
      {TokenExchange{Secret("s"), TokenType::AccessToken, Secret("a"), TokenType::AccessToken, TokenAudience::Tessary},
       "client_id=tolm-cli&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Atoken-exchange&subject_token=s"
       "&subject_token_type=urn%3Aietf%3Aparams%3Aoauth%3Atoken-type%3Aaccess_token&actor_token=a"
       "&actor_token_type=urn%3Aietf%3Aparams%3Aoauth%3Atoken-type%3Aaccess_token&audience=tessary"},
      {TokenExchange{Secret("s"), TokenType::AccessToken, std::nullopt, TokenType::ApiKey, TokenAudience::Tolm},
       "client_id=tolm-cli&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Atoken-exchange&subject_token=s"
       "&subject_token_type=urn%3Aietf%3Aparams%3Aoauth%3Atoken-type%3Aaccess_token"
       "&actor_token_type=urn%3Atolm%3Aoauth%3Atoken-type%3Aapi_key&audience=tolm"},
      {RefreshTokenGrant{Secret("r&=\xC3\xA9*-._~")},
       "client_id=tolm-cli&grant_type=refresh_token&refresh_token=r%26%3D%C3%A9*-._%7E"},
      {DeviceCode{Secret("dc")}, "client_id=tolm-cli&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code"
                                 "&device_code=dc"},
      {AuthorizationCode{Secret("c"), Secret("http://l/cb"), Secret("v")},
       "client_id=tolm-cli&grant_type=authorization_code&code=c&redirect_uri=http%3A%2F%2Fl%2Fcb&code_verifier=v"},
  };
  for (const auto& c : cases) EXPECT_EQ(token_request_form(c.grant).view(), c.form);
  // The form decodes back to the exact secret.
  auto pairs = parse_form(token_request_form(JwtBearer{Secret("a&b=c+d e\xC3\xA9"), std::nullopt}).view());
  EXPECT_EQ(pairs[2], (std::pair<std::string, std::string>{"assertion", "a&b=c+d e\xC3\xA9"}));
}

TEST(TokenResponse, Reads) {
  auto r = read_token_response(
      R"({"access_token":"at","token_type":"Bearer","expires_in":3600,"refresh_token":"rt",)"
      R"("issued_token_type":"urn:tolm:oauth:token-type:api_key","scope":"x"})");
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  EXPECT_EQ(r->access_token.view(), "at");
  EXPECT_EQ(r->expires_in, 3600u);
  EXPECT_EQ(r->refresh_token->view(), "rt");
  EXPECT_EQ(r->issued_token_type, TokenType::ApiKey);

  const std::string_view accepted[] = {
      R"({"access_token":"a","token_type":"Bearer","expires_in":0})",
      R"({"access_token":"a","token_type":"bearer","expires_in":0,"refresh_token":null,"issued_token_type":null})",
      R"({"access_token":"a","token_type":{"Bearer":null},"expires_in":18446744073709551615})",
      R"(["a","Bearer",5,null,"urn:ietf:params:oauth:token-type:access_token"])",
      " {\"access_token\":\"a\",\"token_type\":\"BEARER\",\"expires_in\":1}\n",
  };
  for (auto body : accepted) EXPECT_TRUE(read_token_response(body).has_value()) << body;

  struct Refused {
    std::string_view body;
    std::string_view message;  // empty: any
  };
  const Refused refused[] = {
      {R"({"access_token":"a","token_type":"mac","expires_in":1})",
       "unknown variant `mac`, expected `Bearer` at line 1 column 38"},
      {R"({"access_token":"a","token_type":"Bearer","expires_in":-1})", ""},
      {R"({"access_token":"a","token_type":"Bearer","expires_in":1.5})", ""},
      {R"({"access_token":"a","token_type":"Bearer","expires_in":1e3})", ""},
      {R"({"access_token":"a","token_type":"Bearer"})", "missing field `expires_in` at line 1 column 42"},
      {R"({"access_token":"a","access_token":"b","token_type":"Bearer","expires_in":1})",
       "duplicate field `access_token` at line 1 column 34"},
      {R"({"access_token":"a","token_type":"Bearer","expires_in":1,"issued_token_type":"urn:x"})", ""},
      {R"({"access_token":"a","token_type":"Bearer","expires_in":1} x)", "trailing characters at line 1 column 59"},
      {R"(["a","Bearer",5,null])", ""},
      {R"(["a","Bearer",5,null,null,null])", ""},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& c : refused) {
    auto out = read_token_response(c.body);
    ASSERT_FALSE(out.has_value()) << c.body;
    if (!c.message.empty()) {
      EXPECT_EQ(out.error().to_string(), c.message);
    }
  }
}

TEST(StandardTokenResponse, ReadsAndNarrows) {
  auto s = read_standard_token_response(R"({"access_token":"a","token_type":"Bearer","scope":"x  y"})");
  ASSERT_TRUE(s.has_value()) << s.error().to_string();
  EXPECT_EQ(s->token_type, "bearer");
  EXPECT_EQ(*s->scope, (std::vector<std::string>{"x", "", "y"}));
  auto narrowed = token_response_from_standard(std::move(*s));
  EXPECT_EQ(narrowed.expires_in, 0u);
  EXPECT_EQ(narrowed.access_token.view(), "a");
  EXPECT_FALSE(narrowed.issued_token_type.has_value());
  auto mac = read_standard_token_response(R"({"access_token":"a","token_type":"MAC","expires_in":5,"refresh_token":"r"})");
  ASSERT_TRUE(mac.has_value());
  EXPECT_EQ(mac->token_type, "mac");
  EXPECT_EQ(token_response_from_standard(std::move(*mac)).refresh_token->view(), "r");
}

TEST(AuthErrorFromBody, OAuthBodiesAndFallbacks) {
  struct Case {
    std::string_view body;
    std::string_view code;
    std::string_view message;
    Value details;
  };
  const Case cases[] = {
      {R"({"error":"slow_down"})", "TOLM_AUTH_400_DEVICE_AUTHORIZATION", "the authorization server refused the request",
       Value(Object{{"error", "slow_down"}})},
      {R"({"error":"invalid_grant","error_description":"expired","error_uri":"https://x"})",
       "TOLM_AUTH_401_INVALID_TOKEN", "expired", Value(Object{{"error", "invalid_grant"}})},
      {R"({"error":"invalid_grant","error_description":""})", "TOLM_AUTH_401_INVALID_TOKEN", "",
       Value(Object{{"error", "invalid_grant"}})},
      {R"({"error":"invalid_request","error_description":null})", "TOLM_SPEC_400_VALIDATION",
       "the authorization server refused the request", Value(Object{{"error", "invalid_request"}})},
      {R"({"error":"invalid_grant","error":"invalid_client"})", "TOLM_AUTH_401_UNAUTHENTICATED",
       "the authorization server refused the request", Value(Object{{"error", "invalid_client"}})},
      {R"(["access_denied"])", "TOLM_AUTH_400_DEVICE_AUTHORIZATION", "the authorization server refused the request",
       Value(Object{{"error", "access_denied"}})},
      {R"(["server_error","boom"])", "TOLM_SPEC_500_INTERNAL", "boom", Value(Object{{"error", "server_error"}})},
      {R"({"error":"temporarily_unavailable"})", "TOLM_AUTH_503_VERIFY_UNAVAILABLE",
       "the authorization server refused the request", Value(Object{{"error", "temporarily_unavailable"}})},
      {R"({"error":"unsupported_grant_type"})", "TOLM_AUTH_400_UNSUPPORTED_GRANT_TYPE",
       "the authorization server refused the request", Value(Object{{"error", "unsupported_grant_type"}})},
      // Not OAuth bodies: the problem reading, here with no usable code.
      {R"({"error":"Slow_down"})", "TOLM_SPEC_502_UPSTREAM_FAILURE", "server error: ",
       Value(Object{{"original_code", ""}, {"original_details", Value(Object{})}})},
      {R"({"error":"invalid_scope"})", "TOLM_SPEC_502_UPSTREAM_FAILURE", "server error: ",
       Value(Object{{"original_code", ""}, {"original_details", Value(Object{})}})},
      {R"({"error":"invalid_grant","error_description":5})", "TOLM_SPEC_502_UPSTREAM_FAILURE", "server error: ",
       Value(Object{{"original_code", ""}, {"original_details", Value(Object{})}})},
      {R"([])", "TOLM_SPEC_502_UPSTREAM_FAILURE", "server error: ",
       Value(Object{{"original_code", ""}, {"original_details", Value(Object{})}})},
      {R"(["access_denied","a","b"])", "TOLM_SPEC_502_UPSTREAM_FAILURE", "server error: ",
       Value(Object{{"original_code", ""}, {"original_details", Value(Object{})}})},
      {R"({"code":"TOLM_AUTH_401_INVALID_TOKEN","detail":"bad token","details":[1]})", "TOLM_AUTH_401_INVALID_TOKEN",
       "bad token", Value(codec::Array{1})},
      {R"({"code":5,"detail":"d"})", "TOLM_SPEC_502_UPSTREAM_FAILURE", "server error: d",
       Value(Object{{"original_code", ""}, {"original_details", Value(Object{})}})},
  };
  for (const auto& c : cases) {
    AuthFailure f = auth_error_from_body(c.body);
    ASSERT_TRUE(std::holds_alternative<error::TolmError>(f)) << c.body;
    const auto& e = std::get<error::TolmError>(f);
    EXPECT_EQ(e.code(), c.code) << c.body;
    EXPECT_EQ(e.message(), c.message) << c.body;
    EXPECT_EQ(e.details(), c.details) << c.body;
  }
  for (std::string_view body : {"", "not json", R"({"error":"slow_down"} trailing)"}) {
    AuthFailure f = auth_error_from_body(body);
    ASSERT_TRUE(std::holds_alternative<ClientAuthError>(f)) << body;
    const auto& e = std::get<ClientAuthError>(f);
    EXPECT_EQ(e.transport(), "http");
    EXPECT_TRUE(e.detail().starts_with("the auth response does not decode: ")) << e.detail();
  }
}

TEST(BuildAuthClient, EndpointsAtTheOrigin) {
  auto a = build_auth_client("https://Tolm.Example.com/api/", 1500);
  ASSERT_TRUE(a.has_value()) << a.error().display();
  EXPECT_EQ((*a)->origin, "https://tolm.example.com");
  EXPECT_EQ((*a)->client_id, "tolm-cli");
  EXPECT_EQ((*a)->token_url, "https://tolm.example.com/auth/token");
  EXPECT_EQ((*a)->device_authorization_url, "https://tolm.example.com/auth/device_authorization");
  EXPECT_EQ((*a)->timeout, std::chrono::milliseconds(1500));
  EXPECT_EQ((*a)->http->options().max_redirects, 0);

  auto cleartext = build_auth_client("http://10.1.2.3:8080", 30000);
  ASSERT_FALSE(cleartext.has_value());
  EXPECT_EQ(cleartext.error().reason(), "remote cleartext HTTP is not allowed; use https:// or a loopback host");
}

class TokenRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok()) << server.failure();
    auto a = build_auth_client(server.http_url() + "/some/path", 10000);
    ASSERT_TRUE(a.has_value()) << a.error().display();
    auth = *a;
  }
  FakePlatform server;
  std::shared_ptr<const AuthClient> auth;
};

TEST_F(TokenRequestTest, PostsTheFormAndReadsTheAnswer) {
  server.script("POST", "/auth/token",
                {json_reply(R"({"access_token":"minted","token_type":"Bearer","expires_in":60,"refresh_token":"r"})")});
  auto res = request_token_blocking(*auth, kTokenPath, JwtBearer{Secret("w t"), "acme"});
  ASSERT_TRUE(res.has_value()) << display(res.error());
  EXPECT_EQ(res->access_token.view(), "minted");
  EXPECT_EQ(res->expires_in, 60u);

  auto seen = server.requests("/auth/token");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen[0].header("Accept"), "application/json");
  EXPECT_FALSE(seen[0].has_header("x-tolm-access-token"));
  EXPECT_FALSE(seen[0].has_header("Authorization"));
  EXPECT_EQ(parse_form(seen[0].body),
            (Pairs{{"client_id", "tolm-cli"},
                   {"grant_type", "urn:ietf:params:oauth:grant-type:jwt-bearer"},
                   {"assertion", "w t"},
                   {"tenant", "acme"}}));
  EXPECT_NE(seen[0].body.find("assertion=w+t"), std::string::npos);
}

TEST_F(TokenRequestTest, FailureAnswers) {
  struct Case {
    testing_support::Reply reply;
    std::string expect;  // a TolmError code, or the start of a client error's display
  };
  testing_support::Reply redirect{302, {{"Location", server.http_url() + "/elsewhere"}}, R"({"error":"invalid_request"})"};
  const Case cases[] = {
      {json_reply(R"({"error":"invalid_grant","access_token":"x","token_type":"Bearer","expires_in":1})", 400),
       "TOLM_AUTH_401_INVALID_TOKEN"},
      {testing_support::Reply{204, {}, ""}, "transport unavailable (http): the auth response does not decode: EOF while parsing"},
      {json_reply(R"({"access_token":"x","token_type":"mac","expires_in":1})"),
       "transport unavailable (http): the auth response does not decode: unknown variant `mac`"},
      {redirect, "TOLM_SPEC_400_VALIDATION"},
      {testing_support::Reply{500, {}, "<html>oops</html>"}, "transport unavailable (http): the auth response does not decode: "},
  };
  for (const auto& c : cases) {
    server.script("POST", "/auth/token", {c.reply});
    auto res = request_token_blocking(*auth, kTokenPath, RefreshTokenGrant{Secret("r")});
    ASSERT_FALSE(res.has_value()) << c.expect;
    if (c.expect.starts_with("TOLM_")) {
      ASSERT_TRUE(std::holds_alternative<error::TolmError>(res.error())) << display(res.error());
      EXPECT_EQ(std::get<error::TolmError>(res.error()).code(), c.expect);
    } else {
      EXPECT_TRUE(display(res.error()).starts_with(c.expect)) << display(res.error());
    }
  }
  EXPECT_TRUE(server.requests("/elsewhere").empty());  // the redirect was not followed
}

TEST_F(TokenRequestTest, DeviceAuthorizationEndpoint) {
  // The device login itself is driven by the command line; the auth client gives it the
  // endpoint at the server's origin.
  server.script("POST", "/auth/device_authorization",
                {json_reply(R"({"device_code":"d","user_code":"U","verification_uri":"https://v","expires_in":600})")});
  auto res = post_auth_form(*auth, auth->device_authorization_url, Secret("client_id=tolm-cli"));
  ASSERT_TRUE(res.has_value()) << res.error().text;
  EXPECT_EQ(res->status, 200);
  auto seen = server.requests("/auth/device_authorization");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].body, "client_id=tolm-cli");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(TokenRequestTest, TransportFailureAndAsyncForm) {
  testing_support::Reply close;
  close.action = testing_support::Action::close;
  server.script("POST", "/auth/token", {close});
  auto res = request_token_blocking(*auth, kTokenPath, DeviceCode{Secret("d")});
  ASSERT_FALSE(res.has_value());
  ASSERT_TRUE(std::holds_alternative<ClientAuthError>(res.error()));
  EXPECT_EQ(std::get<ClientAuthError>(res.error()).kind(), ClientAuthError::Kind::TransportDown);
  EXPECT_EQ(std::get<ClientAuthError>(res.error()).transport(), "http");

  server.script("POST", "/auth/platform/token",
                {json_reply(R"({"access_token":"p","token_type":"Bearer","expires_in":1})")});
  auto rt = runtime::shared_runtime();
  ASSERT_TRUE(rt.has_value());
  TokenGrant grant = TokenExchange{Secret("s"), TokenType::AccessToken, std::nullopt, std::nullopt, std::nullopt};
  auto out = runtime::block_on(**rt, request_token(auth, "/auth/platform/token", std::move(grant)));
  ASSERT_TRUE(out.has_value()) << out.error();
  ASSERT_TRUE(out->has_value());
  EXPECT_EQ((*out)->access_token.view(), "p");
  EXPECT_EQ(server.requests("/auth/platform/token").size(), 1u);
}

}  // namespace
}  // namespace tolm::client
