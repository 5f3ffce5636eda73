#include "tolm/client/errors/oauth_error_code.h"

#include <gtest/gtest.h>

#include <string>

#include "tolm/codec/source.h"

namespace tolm::client::errors {
namespace errors_oauth_code_test {

codec::Value json(std::string_view text) {
  auto v = codec::parse_json(text);
  EXPECT_TRUE(v) << text;
  return v ? std::move(*v) : codec::Value();
}

TEST(OAuthErrorCode, ReadsTheThirteenCodes) {
  EXPECT_EQ(oauth_error_code_from_value(json(R"("slow_down")")), OAuthErrorCode::SlowDown);
  EXPECT_EQ(oauth_error_code_from_value(json(R"("authorization_pending")")),
            OAuthErrorCode::AuthorizationPending);
  EXPECT_EQ(oauth_error_code_from_value(json(R"("temporarily_unavailable")")),
            OAuthErrorCode::TemporarilyUnavailable);
  EXPECT_EQ(oauth_error_code_from_value(json(R"({"expired_token": null})")),
            OAuthErrorCode::ExpiredToken);
  // Every code read from its wire text gives back the same text.
  for (std::size_t i = 0; i < kOAuthErrorCodeTexts.size(); ++i) {
    auto code = oauth_error_code_from_value(codec::Value(kOAuthErrorCodeTexts[i]));
    ASSERT_TRUE(code) << kOAuthErrorCodeTexts[i];
    EXPECT_EQ(static_cast<std::size_t>(*code), i);
    EXPECT_EQ(oauth_error_code_text(*code), kOAuthErrorCodeTexts[i]);
  }
}

TEST(OAuthErrorCode, RefusesEverythingElse) {
  for (std::string_view bad :
       {R"("invalid_scope")", R"("")", R"("Slow_down")", R"("SLOW_DOWN")", R"(" slow_down")",
        R"("slow_down ")", R"({"expired_token": 1})", R"({"expired_token": {}})", "{}",
        R"({"expired_token": null, "slow_down": null})", "null", "true", "400",
        R"(["invalid_grant"])"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(oauth_error_code_from_value(json(bad)));
  }
}

}  // namespace errors_oauth_code_test
}  // namespace tolm::client::errors
