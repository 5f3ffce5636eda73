#include "tolm/semver/grammar.h"

#include <gtest/gtest.h>

namespace tolm::semver {
namespace {

TEST(ParseVersion, AcceptsTheGrammar) {
  struct Case {
    std::string_view text;
    Version version;
  };
  const Case cases[] = {
      {"0.0.0", {0, 0, 0, "", ""}},
      {"1.2.3", {1, 2, 3, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.2.3-alpha.1+sha.5114f85", {1, 2, 3, "alpha.1", "sha.5114f85"}},
      {"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
      {"1.0.0-x.7.z.92", {1, 0, 0, "x.7.z.92", ""}},
      {"1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},
      {"1.0.0+001", {1, 0, 0, "", "001"}},
      {"1.0.0+21AF26D3----117B344092BD", {1, 0, 0, "", "21AF26D3----117B344092BD"}},
      {"1.0.0-alpha0.valid", {1, 0, 0, "alpha0.valid", ""}},
      {"1.0.0-0A.is.legal", {1, 0, 0, "0A.is.legal", ""}},
      {"18446744073709551615.0.0", {18446744073709551615ull, 0, 0, "", ""}},
  };
  for (const auto& c : cases) {
    auto v = parse_version(c.text);
    ASSERT_TRUE(v.has_value()) << c.text << ": " << v.error().message();
    EXPECT_EQ(*v, c.version) << c.text;
  }
}

TEST(ParseVersion, RefusesWithPositionNamingMessages) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const Case cases[] = {
      {"", "unexpected end of input while parsing major version number"},
      {"1", "unexpected end of input while parsing major version number"},
      {"1.", "unexpected end of input while parsing minor version number"},
      {"1.2", "unexpected end of input while parsing minor version number"},
      {"1.2.", "unexpected end of input while parsing patch version number"},
      {"v1.2.3", "unexpected character 'v' while parsing major version number"},
      {" 1.2.3", "unexpected character ' ' while parsing major version number"},
      {"1.2.3 ", "unexpected character ' ' after patch version number"},
      {"1..3", "unexpected character '.' while parsing minor version number"},
      {"1.2.x", "unexpected character 'x' while parsing patch version number"},
      {"1x.2.3", "unexpected character 'x' after major version number"},
      {"1.2x.3", "unexpected character 'x' after minor version number"},
      {"1.2.3.4", "unexpected character '.' after patch version number"},
      {"01.2.3", "invalid leading zero in major version number"},
      {"1.02.3", "invalid leading zero in minor version number"},
      {"1.2.00", "invalid leading zero in patch version number"},
      {"1.2.3-01", "invalid leading zero in pre-release identifier"},
      {"1.2.3-a.00.b", "invalid leading zero in pre-release identifier"},
      {"18446744073709551616.0.0", "value of major version number exceeds u64::MAX"},
      {"0.99999999999999999999.0", "value of minor version number exceeds u64::MAX"},
      {"0.0.99999999999999999999", "value of patch version number exceeds u64::MAX"},
      {"1.2.3-", "empty identifier segment in pre-release identifier"},
      {"1.2.3-a..b", "empty identifier segment in pre-release identifier"},
      {"1.2.3-a.", "empty identifier segment in pre-release identifier"},
      {"1.2.3-+b", "empty identifier segment in pre-release identifier"},
      {"1.2.3+", "empty identifier segment in build metadata"},
      {"1.2.3+a..b", "empty identifier segment in build metadata"},
      {"1.2.3-a_b", "unexpected character '_' after pre-release identifier"},
      {"1.2.3-$", "unexpected character '$' while parsing pre-release identifier"},
      {"1.2.3+a+b", "unexpected character '+' after build metadata"},
      {"1.2.3+\xC3\xA9", "unexpected character '\xC3\xA9' while parsing build metadata"},
      {std::string_view("1.2.3-a\0", 8), "unexpected character '\\0' after pre-release identifier"},
      {"1.2.3-a\n", "unexpected character '\\n' after pre-release identifier"},
      {"1.2.3-a'", "unexpected character '\\'' after pre-release identifier"},
  };
  for (const auto& c : cases) {
    auto v = parse_version(c.text);
    ASSERT_FALSE(v.has_value()) << c.text;
    EXPECT_EQ(v.error().message(), c.message) << c.text;
  }
}

TEST(CheckRequirement, Accepts) {
  for (std::string_view text :
       {"1", "1.0", "0", "18446744073709551615", "1.2.3", "=1.2.3", ">1", ">=1.2", "<2", "<=2.0.0",
        "~1.2", "^0.3", "^ 1.2", "*", "1.*", "1.x", "1.X.*", "1.2.*", ">=1.2, <2", ">=1.2,<2",
        "1.2.3-rc.1", "1.2.3+build.5", "1.2.3-rc.1+b", " 1 ", "=1.2.3-0"}) {
    auto r = check_requirement(text);
    EXPECT_TRUE(r.has_value()) << text << ": " << r.error().message();
  }
}

TEST(CheckRequirement, Refuses) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const Case cases[] = {
      {"", "unexpected end of input while parsing major version number"},
      {"   ", "unexpected end of input while parsing major version number"},
      {"01", "invalid leading zero in major version number"},
      {"1.01", "invalid leading zero in minor version number"},
      {"18446744073709551616", "value of major version number exceeds u64::MAX"},
      {"1.", "unexpected end of input while parsing minor version number"},
      {"1 2", "expected comma after major version number, found '2'"},
      {"1.2.3 4", "expected comma after patch version number, found '4'"},
      {"1.2.3-a b", "expected comma after pre-release identifier, found 'b'"},
      {"1,", "unexpected end of input while parsing major version number"},
      {"1.*.3", "unexpected character in patch version number"},
      {"*.1", "unexpected character in minor version number"},
      {">=*", "unexpected character '*' while parsing major version number"},
      {"1x", "unexpected character 'x' after major version number"},
      {"1.2-alpha", "unexpected character '-' after minor version number"},
      {"=>1", "unexpected character '>' while parsing major version number"},
      {"v1", "unexpected character 'v' while parsing major version number"},
      {"1.2.3-", "empty identifier segment in pre-release identifier"},
      {"1.2.3- ,2", "empty identifier segment in pre-release identifier"},
      {"1.2.3.4", "unexpected character '.' after patch version number"},
  };
  for (const auto& c : cases) {
    auto r = check_requirement(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error().message(), c.message) << c.text;
  }
}

TEST(PositionName, AllPositions) {
  EXPECT_EQ(position_name(Position::Major), "major version number");
  EXPECT_EQ(position_name(Position::Minor), "minor version number");
  EXPECT_EQ(position_name(Position::Patch), "patch version number");
  EXPECT_EQ(position_name(Position::PreRelease), "pre-release identifier");
  EXPECT_EQ(position_name(Position::BuildMetadata), "build metadata");
}

}  // namespace
}  // namespace tolm::semver
