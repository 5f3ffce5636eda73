// The text of newly minted UUIDv7 identifiers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "tolm/spec/identifier.h"

namespace tolm::spec {
namespace {

std::uint64_t now_millis() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

TEST(NewUuidV7String, LayoutAndClock) {
  const std::uint64_t before = now_millis();
  const std::string uid = new_uuid_v7_string();
  const std::uint64_t after = now_millis();

  ASSERT_EQ(uid.size(), 36u);
  for (std::size_t i = 0; i < uid.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(uid[i], '-') << uid;
    } else {
      EXPECT_NE(std::string("0123456789abcdef").find(uid[i]), std::string::npos) << uid;
    }
  }
  EXPECT_EQ(uid[14], '7') << uid;
  // The variant bits 10: the first digit of the fourth group is 8, 9, a or b.
  EXPECT_NE(std::string("89ab").find(uid[19]), std::string::npos) << uid;

  // The first 12 hex digits are the Unix time in milliseconds.
  const std::string millis_hex = uid.substr(0, 8) + uid.substr(9, 4);
  const std::uint64_t millis = std::stoull(millis_hex, nullptr, 16);
  EXPECT_GE(millis, before);
  EXPECT_LE(millis, after);

  EXPECT_TRUE(is_uuid_v7(uid).has_value()) << uid;
  EXPECT_NE(new_uuid_v7_string(), new_uuid_v7_string());
}

}  // namespace
}  // namespace tolm::spec
