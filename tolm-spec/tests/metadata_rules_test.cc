#include "tolm/spec/metadata_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tolm::spec {
namespace {

using E = MetadataRuleError;

TEST(MetadataRuleError, Texts) {
  EXPECT_EQ(message(E::InvalidKey),
            "metadata key must match [prefix/]name with DNS-style prefix and qualified name");
  EXPECT_EQ(message(E::InvalidLabelValue),
            "label value must be empty or a qualified string with at most 63 characters");
  EXPECT_EQ(message(E::AnnotationTooLong), "annotation value must be at most 4096 characters");
  EXPECT_EQ(message(E::ReservedPrefix), "metadata key uses a reserved Tolm prefix");
  EXPECT_EQ(message(E::SecretLooking), "metadata must not contain secret-looking keys or values");
  EXPECT_EQ(metadata_rule_read_error(true), E::InvalidLabelValue);
  EXPECT_EQ(metadata_rule_read_error(false), E::InvalidKey);
}

std::string label(std::size_t n) {
  std::string s(n, 'a');
  return s;
}

// A prefix of `n` bytes made of 63-byte labels joined by dots.
std::string prefix_of(std::size_t n) {
  std::string s;
  while (s.size() < n) {
    if (!s.empty()) s += '.';
    s += std::string(std::min<std::size_t>(63, n - s.size()), 'p');
  }
  if (s.back() == '.') s.back() = 'p';
  return s;
}

TEST(KeyRule, Table) {
  struct Case {
    std::string key;
    bool ok;
  };
  const Case cases[] = {
      {"app", true},
      {"example.com/app", true},
      {"Example.COM/App_1.x", true},
      {"a-b.c/x", true},
      {label(63), true},
      {label(64), false},
      {prefix_of(253) + "/x", true},
      {prefix_of(254) + "/x", false},
      {label(64) + ".com/x", false},  // label of 64 bytes
      {"/app", false},
      {"example.com/", false},
      {"a/b/c", false},
      {"-a.com/x", false},
      {"a-.com/x", false},
      {"a_b.com/x", false},
      {"a..b/x", false},
      {".a/x", false},
      {"a./x", false},
      {"app.", false},
      {"app_", false},
      {"_app", false},
      {"", false},
      {"ap p", false},
      {"caf\xC3\xA9", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_qualified_key(c.key), c.ok) << c.key;
  }
}

TEST(LabelValueRule, Table) {
  struct Case {
    std::string value;
    bool ok;
  };
  const Case cases[] = {
      {"", true},         {"rc.2-beta_3", true}, {label(63), true},     {"-a", false},
      {"a-", false},      {label(64), false},    {"caf\xC3\xA9", false}, {"a/b", false},
      {"a b", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_qualified_label_value(c.value), c.ok) << c.value;
  }
}

TEST(SecretDetector, Table) {
  struct Case {
    std::string text;
    bool secret;
  };
  const Case cases[] = {
      {"client_secret", true},
      {"X-Auth-Token", true},
      {"apiKey", true},
      {"db.password", true},
      {"db_password", true},
      {"PASSWD", true},
      {"my credentials here", true},
      {"privateKey", true},
      {"Bearer abc", true},
      {"auth: bearer xyz", true},
      {"-----BEGIN PRIVATE KEY-----", true},
      {"sk-abc123", true},
      {"SK-abc", true},
      {"xoxb-123", true},
      {"ghp_abcdef", true},
      {"x\xC3\xA9token\xC3\xA9y", true},  // non-ASCII separates words
      {"api_key", false},
      {"tokens", false},
      {"secretary", false},
      {"passphrase", false},
      {"ends with bearer", false},
      {"a sk-abc", false},
      {"app", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_secret_looking(c.text), c.secret) << c.text;
  }
}

TEST(FullChecks, KeyOrder) {
  struct Case {
    std::string key;
    std::optional<E> error;
  };
  const Case cases[] = {
      {"example.com/app", std::nullopt},
      {std::string(kReservedKeyPrefix) + "app", E::ReservedPrefix},
      {std::string(kReservedKeyPrefixLong) + "app", E::ReservedPrefix},
      {std::string(kReservedKeyPrefix) + "-bad", E::InvalidKey},
      {std::string(kReservedKeyPrefixLong) + "password", E::ReservedPrefix},
      {"db_password", E::SecretLooking},
      {"example.com/token", E::SecretLooking},
      {"bad key", E::InvalidKey},
  };
  for (const auto& c : cases) {
    auto r = check_metadata_key(c.key);
    if (c.error) {
      ASSERT_FALSE(r.has_value()) << c.key;
      EXPECT_EQ(r.error(), *c.error) << c.key;
    } else {
      ASSERT_TRUE(r.has_value()) << c.key;
      EXPECT_EQ(*r, c.key);
    }
  }
}

TEST(FullChecks, ValuesOrder) {
  EXPECT_EQ(check_label_value("prod").value(), "prod");
  EXPECT_EQ(check_label_value("").value(), "");
  EXPECT_EQ(check_label_value("-x").error(), E::InvalidLabelValue);
  EXPECT_EQ(check_label_value("Bearer x").error(), E::InvalidLabelValue);  // shape first
  EXPECT_EQ(check_label_value("my-token").error(), E::SecretLooking);

  EXPECT_EQ(check_annotation_value(std::string(4096, 'a')).value().size(), 4096u);
  EXPECT_EQ(check_annotation_value(std::string(4097, 'a')).error(), E::AnnotationTooLong);
  std::string two_byte;
  for (int i = 0; i < 2049; ++i) two_byte += "\xC3\xA9";
  EXPECT_EQ(check_annotation_value(two_byte).error(), E::AnnotationTooLong);
  EXPECT_EQ(check_annotation_value("Bearer abc").error(), E::SecretLooking);
  EXPECT_EQ(check_annotation_value("free text: anything goes!").value(),
            "free text: anything goes!");
}

TEST(ReservedPrefixes, AreDomainShapedKeys) {
  EXPECT_TRUE(kReservedKeyPrefixLong.ends_with(kReservedKeyPrefix));
  EXPECT_TRUE(is_qualified_key(std::string(kReservedKeyPrefix) + "x"));
  EXPECT_TRUE(is_qualified_key(std::string(kReservedKeyPrefixLong) + "x"));
}

}  // namespace
}  // namespace tolm::spec
