#include "tolm/semver/version.h"

#include <gtest/gtest.h>

namespace tolm::semver {
namespace {

TEST(ParseSemverVersion, ReturnsTheTextUnchanged) {
  for (std::string_view text : {"1.2.3", "0.0.0", "1.2.3-alpha.1+sha.5114f85", "0.1.0"}) {
    auto v = parse_semver_version(text);
    ASSERT_TRUE(v.has_value()) << text;
    EXPECT_EQ(*v, text);
    auto owned = parse_version_string(std::string(text));
    ASSERT_TRUE(owned.has_value()) << text;
    EXPECT_EQ(*owned, text);
  }
}

TEST(ParseSemverVersion, RefusalTexts) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const Case cases[] = {
      {"", "empty version string"},
      {"v1.2.3", "invalid semantic version: unexpected character 'v' while parsing major version number"},
      {" 1.2.3", "invalid semantic version: unexpected character ' ' while parsing major version number"},
      {"1.2", "invalid semantic version: unexpected end of input while parsing minor version number"},
      {"01.2.3", "invalid semantic version: invalid leading zero in major version number"},
      {"18446744073709551616.0.0",
       "invalid semantic version: value of major version number exceeds u64::MAX"},
  };
  for (const auto& c : cases) {
    auto v = parse_semver_version(c.text);
    ASSERT_FALSE(v.has_value()) << c.text;
    EXPECT_EQ(semver_error_fmt(v.error()), c.message) << c.text;
    auto owned = parse_version_string(std::string(c.text));
    ASSERT_FALSE(owned.has_value()) << c.text;
    EXPECT_EQ(owned.error(), v.error()) << c.text;
  }
  EXPECT_EQ(parse_semver_version("").error().kind, SemverError::Kind::EmptyVersion);
  EXPECT_EQ(parse_semver_version("1.2").error().kind, SemverError::Kind::Invalid);
}

TEST(ParseVersionRequirement, ResultsAndTexts) {
  EXPECT_EQ(parse_version_requirement(">=1.2, <2").value(), ">=1.2, <2");
  EXPECT_EQ(parse_version_requirement("1").value(), "1");
  EXPECT_EQ(semver_error_fmt(parse_version_requirement("").error()), "empty version string");
  EXPECT_EQ(semver_error_fmt(parse_version_requirement("01").error()),
            "invalid semantic version range: invalid leading zero in major version number");
  EXPECT_EQ(parse_version_requirement("01").error().kind, SemverError::Kind::InvalidRange);
}

TEST(ParseRegisterPathVersion, Forms) {
  using Form = RegisterPathVersion::Form;
  struct Case {
    std::string_view text;
    Form form;
  };
  const Case cases[] = {
      {"1.4.2", Form::Pin},   {"1.4.2-rc.1+build.5", Form::Pin}, {"0.0.0", Form::Pin},
      {"1", Form::Partial},   {"1.0", Form::Partial},            {"0", Form::Partial},
      {"10.20", Form::Partial},
  };
  for (const auto& c : cases) {
    auto v = parse_register_path_version(c.text);
    ASSERT_TRUE(v.has_value()) << c.text << ": " << semver_error_fmt(v.error());
    EXPECT_EQ(v->form, c.form) << c.text;
    EXPECT_EQ(v->text, c.text);
  }
}

TEST(ParseRegisterPathVersion, Refusals) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  constexpr std::string_view kNotRepresentable =
      "version range is not bound-representable: register-path version must be a triple pin "
      "or bare partial";
  const Case cases[] = {
      {"", kNotRepresentable},
      {"1.x", kNotRepresentable},
      {"^1", kNotRepresentable},
      {"1.", kNotRepresentable},
      {".1", kNotRepresentable},
      {"1..0", kNotRepresentable},
      {"1.0.0.0", kNotRepresentable},
      {"1.2.x", kNotRepresentable},
      {"v1", kNotRepresentable},
      {" 1", kNotRepresentable},
      {"01", "invalid semantic version range: invalid leading zero in major version number"},
      {"1.00", "invalid semantic version range: invalid leading zero in minor version number"},
      {"18446744073709551616",
       "invalid semantic version range: value of major version number exceeds u64::MAX"},
  };
  for (const auto& c : cases) {
    auto v = parse_register_path_version(c.text);
    ASSERT_FALSE(v.has_value()) << c.text;
    EXPECT_EQ(semver_error_fmt(v.error()), c.message) << c.text;
  }
  EXPECT_EQ(parse_register_path_version("").error(),
            SemverError::not_representable(kRegisterPathReason));
}

TEST(SemverError, DebugForm) {
  EXPECT_EQ(semver_error_debug(SemverError::empty_version()), "EmptyVersion");
  EXPECT_EQ(semver_error_debug(SemverError::not_representable(kRegisterPathReason)),
            "NotRepresentable { reason: \"register-path version must be a triple pin or bare "
            "partial\" }");
  EXPECT_EQ(semver_error_debug(parse_semver_version("1.2").error()),
            "Invalid { source: \"unexpected end of input while parsing minor version number\" }");
  EXPECT_EQ(semver_error_debug(parse_version_requirement("01").error()),
            "InvalidRange { source: \"invalid leading zero in major version number\" }");
}

}  // namespace
}  // namespace tolm::semver
