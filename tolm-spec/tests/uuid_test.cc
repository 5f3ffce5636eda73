#include "tolm/spec/uuid.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tolm::spec {
namespace {

TEST(UuidText, FormsParseToTheSameValue) {
  const auto reference = parse_uuid_text("0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b");
  ASSERT_TRUE(reference.has_value());
  EXPECT_EQ(reference->version(), 7u);
  for (std::string_view text : {"0190A4B2C3D47E8F9A0B1C2D3E4F5A6B",
                                "{0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b}",
                                "urn:uuid:0190a4b2-c3d4-7e8f-9a0b-1C2D3E4F5A6B"}) {
    auto uuid = parse_uuid_text(text);
    ASSERT_TRUE(uuid.has_value()) << text;
    EXPECT_EQ(*uuid, *reference) << text;
  }
  EXPECT_EQ(uuid_to_string(*reference), "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b");
  EXPECT_EQ(parse_uuid_text("550e8400-e29b-41d4-a716-446655440000")->version(), 4u);
}

TEST(UuidText, RefusesOtherShapes) {
  for (std::string_view text : {"", "0190a4b2-c3d4-7e8f-9a0b1c2d3e4f5a6b-",
                                "{0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b]",
                                "urn:uuid-0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b",
                                "0190a4b2+c3d4-7e8f-9a0b-1c2d3e4f5a6b", "0x90a4b2c3d47e8f9a0b1c2d3e4f5a6b"}) {
    EXPECT_FALSE(parse_uuid_text(text).has_value()) << text;
  }
}

TEST(UuidV7, LayoutFromParts) {
  const std::array<std::uint8_t, 10> random = {0xff, 0xff, 0xff, 0xff, 0xff,
                                               0xff, 0xff, 0xff, 0xff, 0xff};
  const Uuid uuid = uuid_v7_from_parts(0x0190a4b2c3d4ull, random);
  EXPECT_EQ(uuid_to_string(uuid), "0190a4b2-c3d4-7fff-bfff-ffffffffffff");
  const std::array<std::uint8_t, 10> zeros{};
  EXPECT_EQ(uuid_to_string(uuid_v7_from_parts(0, zeros)), "00000000-0000-7000-8000-000000000000");
}

TEST(UuidV7, MintedFromTheClock) {
  const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const Uuid uuid = new_uuid_v7();
  const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  std::uint64_t millis = 0;
  for (int i = 0; i < 6; ++i) millis = (millis << 8) | uuid.bytes[i];
  EXPECT_GE(millis, static_cast<std::uint64_t>(before));
  EXPECT_LE(millis, static_cast<std::uint64_t>(after));
  EXPECT_EQ(uuid.version(), 7u);
  EXPECT_EQ(uuid.bytes[8] & 0xC0, 0x80);
}

}  // namespace
}  // namespace tolm::spec
