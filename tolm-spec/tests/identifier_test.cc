#include "tolm/spec/identifier.h"

#include <gtest/gtest.h>

#include <string>

namespace tolm::spec {
namespace {

constexpr std::string_view kTokenText = "identifier must match [a-z][a-z0-9_-]{2,63}";
constexpr std::string_view kUuidText = "identifier must be a UUIDv7";
constexpr std::string_view kSlugText = "tenant slug must match [a-z0-9][a-z0-9_-]{0,62}";

TEST(IdentifierError, DisplayAndDebug) {
  struct Case {
    IdentifierError error;
    std::string_view display;
    std::string_view debug;
  };
  const Case cases[] = {
      {IdentifierError::InvalidToken, kTokenText, "InvalidToken"},
      {IdentifierError::InvalidUuid7, kUuidText, "InvalidUuid7"},
      {IdentifierError::InvalidTenantSlug, kSlugText, "InvalidTenantSlug"},
      {IdentifierError::InvalidOpaque, "opaque identifier is invalid", "InvalidOpaque"},
      {IdentifierError::InvalidModelId,
       "model identifier must be 1..=255 UTF-8 bytes without control characters",
       "InvalidModelId"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message(c.error), c.display);
    EXPECT_EQ(debug_name(c.error), c.debug);
  }
  EXPECT_EQ(sizeof(IdentifierError), 1u);
  EXPECT_EQ(static_cast<int>(IdentifierError::InvalidModelId), 4);
  EXPECT_EQ(identifier_rule_error(false), IdentifierError::InvalidToken);
  EXPECT_EQ(identifier_rule_error(true), IdentifierError::InvalidUuid7);
}

TEST(IsValidIdentifier, Table) {
  struct Case {
    std::string text;
    std::size_t min;
    bool ok;
  };
  const Case cases[] = {
      {"abc", 3, true},
      {std::string(64, 'a'), 3, true},
      {"abc-", 3, true},
      {"a_1", 3, true},
      {"churn-model", 3, true},
      {"ab", 3, false},
      {std::string(65, 'a'), 3, false},
      {"abC", 3, false},
      {"1abc", 3, false},
      {"-abc", 3, false},
      {"_abc", 3, false},
      {"ab c", 3, false},
      {"ab\xC3\xA9", 3, false},  // non-ASCII letter
      {"", 3, false},
      {"a", 1, true},
      {"x1", 1, true},
      {"", 1, false},
      {"A", 1, false},
      {std::string(65, 'a'), 1, false},
  };
  for (const auto& c : cases) {
    auto r = is_valid_identifier(c.text, c.min);
    EXPECT_EQ(r.has_value(), c.ok) << c.text << " min " << c.min;
    if (!r) {
      EXPECT_EQ(r.error(), IdentifierError::InvalidToken);
    }
  }
}

TEST(Uuid7Rule, AcceptsEveryTextFormAndKeepsTheText) {
  for (std::string_view text : {
           "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b",
           "0190A4B2-C3D4-7E8F-9A0B-1C2D3E4F5A6B",
           "0190a4b2c3d47e8f9a0b1c2d3e4f5a6b",
           "{0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b}",
           "urn:uuid:0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b",
           "urn:uuid:0190A4B2-C3D4-7E8F-9A0B-1C2D3E4F5A6B",
           "0190a4b2-c3d4-7e8f-0a0b-1c2d3e4f5a6b",  // variant bits are not looked at
       }) {
    EXPECT_TRUE(is_uuid_v7(text).has_value()) << text;
    auto uid = parse_uuid_v7(text);
    ASSERT_TRUE(uid.has_value()) << text;
    EXPECT_EQ(uid->str(), text);
  }
}

TEST(Uuid7Rule, Refusals) {
  for (std::string_view text : {
           "",
           "0190a4b2-c3d4-4e8f-9a0b-1c2d3e4f5a6b",           // version 4
           "URN:UUID:0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b",  // upper-case URN prefix
           "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6",            // short
           "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b0",          // long
           "0190a4b2c3d4-7e8f-9a0b-1c2d3e4f5a6b-",           // hyphens misplaced
           "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6g",           // not hex
           "(0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b)",
           " 0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b",
           "{0190a4b2c3d47e8f9a0b1c2d3e4f5a6b}",
       }) {
    auto r = parse_uuid_v7(text);
    ASSERT_FALSE(r.has_value()) << text;
    EXPECT_EQ(r.error(), IdentifierError::InvalidUuid7);
    EXPECT_FALSE(is_uuid_v7(text).has_value()) << text;
  }
  EXPECT_EQ(message(parse_uuid_v7("x").error()), kUuidText);
}

TEST(Uuid7Rule, MintedUidsPassTheRule) {
  for (int i = 0; i < 16; ++i) {
    const std::string uid = new_uuid_v7_string();
    ASSERT_EQ(uid.size(), 36u);
    EXPECT_EQ(uid[14], '7');
    EXPECT_EQ(uid.find_first_not_of("0123456789abcdef-"), std::string::npos) << uid;
    EXPECT_TRUE(is_uuid_v7(uid).has_value()) << uid;
  }
  EXPECT_NE(new_uuid_v7_string(), new_uuid_v7_string());
}

TEST(ParseConnectionId, GivesTheBytes) {
  auto id = parse_connection_id("{0190A4B2-C3D4-7E8F-9A0B-1C2D3E4F5A6B}");
  ASSERT_TRUE(id.has_value());
  const std::array<std::uint8_t, 16> expected = {0x01, 0x90, 0xa4, 0xb2, 0xc3, 0xd4, 0x7e, 0x8f,
                                                 0x9a, 0x0b, 0x1c, 0x2d, 0x3e, 0x4f, 0x5a, 0x6b};
  EXPECT_EQ(*id, expected);
  EXPECT_EQ(parse_connection_id("0190a4b2-c3d4-4e8f-9a0b-1c2d3e4f5a6b").error(),
            IdentifierError::InvalidUuid7);
}

TEST(TenantSlug, Table) {
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {"0acme", true},  {"a_b-c", true},   {std::string(63, 'a'), true},  {"a", true},
      {"7", true},      {"", false},       {"-acme", false},              {"Acme", false},
      {"ac.me", false}, {"_acme", false},  {std::string(64, 'a'), false}, {"acme ", false},
  };
  for (const auto& c : cases) {
    auto r = is_valid_tenant_slug(c.text);
    EXPECT_EQ(r.has_value(), c.ok) << c.text;
    auto parsed = parse_tenant_slug(c.text);
    EXPECT_EQ(parsed.has_value(), c.ok) << c.text;
    if (parsed) {
      EXPECT_EQ(*parsed, c.text);
    } else {
      EXPECT_EQ(message(parsed.error()), kSlugText);
    }
  }
}

TEST(ModelId, Table) {
  struct Case {
    std::string text;
    bool ok;
  };
  std::string two_byte_128;
  for (int i = 0; i < 128; ++i) two_byte_128 += "\xC3\xA9";
  const Case cases[] = {
      {"gpt 4o (preview)", true},
      {std::string(255, 'm'), true},
      {"mod\xC3\xA8le", true},
      {"a\xC2\xA0" "b", true},  // U+00A0
      {std::string(256, 'm'), false},
      {"", false},
      {"a\tb", false},
      {"a\x7F" "b", false},       // DEL
      {"a\xC2\x85" "b", false},   // U+0085
      {"a\xC2\x9F" "b", false},   // U+009F
      {std::string("a\0b", 3), false},
      {two_byte_128, false},      // 256 bytes
      {"a\xFF" "b", false},       // not UTF-8
  };
  for (const auto& c : cases) {
    auto r = is_valid_model_id(c.text);
    EXPECT_EQ(r.has_value(), c.ok) << c.text;
    if (!r) {
      EXPECT_EQ(r.error(), IdentifierError::InvalidModelId);
    }
  }
}

TEST(ProjectLocation, Table) {
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {"my-Project_01", true}, {std::string(128, 'p'), true}, {"us-central1", true},
      {"my.project", false},   {"", false},                   {std::string(129, 'p'), false},
      {"a b", false},          {"caf\xC3\xA9", false},
  };
  for (const auto& c : cases) {
    auto r = validate_project_location(c.text);
    EXPECT_EQ(r.has_value(), c.ok) << c.text;
    if (r) {
      EXPECT_EQ(*r, c.text);
    } else {
      EXPECT_EQ(r.error().field, "adapter.vertex");
      EXPECT_EQ(r.error().to_string(),
                "gateway field adapter.vertex is invalid: project and location must be "
                "1..=128 ASCII alphanumerics, '-' or '_'");
    }
  }
}

TEST(TextNewtypes, DebugFormsAndOrdering) {
  EXPECT_EQ(CardName("churn-model").debug_string(), "CardName(\"churn-model\")");
  EXPECT_EQ(SpaceName("team-a").debug_string(), "SpaceName(\"team-a\")");
  EXPECT_EQ(CardUid("{ABC}").debug_string(), "CardUid(\"{ABC}\")");
  EXPECT_LT(CardName("abc"), CardName("abd"));
  EXPECT_EQ(CardName("abc").view(), "abc");
}

}  // namespace
}  // namespace tolm::spec
