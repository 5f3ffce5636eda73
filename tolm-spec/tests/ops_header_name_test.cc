#include "tolm/ops/header_name.h"

#include <gtest/gtest.h>

#include <string>

namespace tolm::ops {
namespace {

TEST(AuthHeaderName, AcceptedNamesComeBackLowerCased) {
  struct Case {
    std::string name;
    std::string result;
  };
  const Case cases[] = {
      {"X-Api-Key", "x-api-key"},
      {"x-api-key", "x-api-key"},
      {"!x~", "!x~"},
      {"A#$%&'*+-.^_`|~9", "a#$%&'*+-.^_`|~9"},
      {std::string(128, 'K'), std::string(128, 'k')},
      {"x-forwarded", "x-forwarded"},
      {"sec", "sec"},
      {"secret", "secret"},
      {"tea", "tea"},
      {"hostname", "hostname"},
      {"content-encoding", "content-encoding"},
      {"proxy", "proxy"},
      {"tolm", "tolm"},
  };
  for (const auto& c : cases) {
    auto r = validate_auth_header_name(c.name);
    ASSERT_TRUE(r) << c.name << ": " << r.error().message;
    EXPECT_EQ(*r, c.result);
    // The canonical form is accepted again, unchanged.
    EXPECT_EQ(validate_auth_header_name(*r), *r);
  }
}

TEST(AuthHeaderName, Refused) {
  struct Case {
    std::string name;
    std::string_view message;
  };
  const Case cases[] = {
      {"", kInvalidFieldName},
      {std::string(129, 'a'), kInvalidFieldName},
      {"x api key", kInvalidFieldName},
      {"x:key", kInvalidFieldName},
      {"x/key", kInvalidFieldName},
      {"x\"key", kInvalidFieldName},
      {"x\tkey", kInvalidFieldName},
      {"kl\xc3\xa9", kInvalidFieldName},
      {"Authorization", kReservedHeader},
      {"AUTHORIZATION", kReservedHeader},
      {"TE", kReservedHeader},
      {"hOsT", kReservedHeader},
      {"Content-Type", kReservedHeader},
      {"X-Forwarded-For", kReservedHeader},
      {"x-forwarded-", kReservedHeader},
      {"sec-", kReservedHeader},
      {"Sec-Fetch-Mode", kReservedHeader},
      {"Proxy-Anything", kReservedHeader},
      {"tolm-request-id", kReservedHeader},
      {"Tolm-Tenant", kReservedHeader},
  };
  for (const auto& c : cases) {
    auto r = validate_auth_header_name(c.name);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().field, "auth.header");
    EXPECT_EQ(r.error().message, c.message) << c.name;
  }
  EXPECT_EQ(validate_auth_header_name("Cookie").error().reader_text(),
            "gateway field auth.header is invalid: names a reserved or security-sensitive header");
}

}  // namespace
}  // namespace tolm::ops
