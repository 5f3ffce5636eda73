#include "tolm/codec/utf8.h"

#include <gtest/gtest.h>

namespace tolm::codec {
namespace {

TEST(Utf8, ValidityAndReplacement) {
  struct Case {
    std::string_view bytes;
    bool valid;
    std::string_view lossy;
  };
  const Case cases[] = {
      {"", true, ""},
      {"plain/ascii.yaml", true, "plain/ascii.yaml"},
      {"\xc3\xa9t\xc3\xa9", true, "\xc3\xa9t\xc3\xa9"},
      {"\xf0\x9f\x98\x80", true, "\xf0\x9f\x98\x80"},
      {"a\xff" "b", false, "a\xEF\xBF\xBD" "b"},
      {"\xc0\xaf", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},           // overlong
      {"\xed\xa0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xf4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"\xe2\x82" "x", false, "\xEF\xBF\xBD" "x"},  // a broken sequence is one replacement
      {"ab\xe2\x82", false, "ab\xEF\xBF\xBD"},     // so is a truncated one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bytes));
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
    EXPECT_EQ(lossy_utf8(c.bytes), c.lossy);
  }
}

TEST(Utf8, SequenceAt) {
  auto broken = utf8_sequence_at("\xe2\x82x", 0);
  EXPECT_EQ(broken.length, 0u);
  EXPECT_EQ(broken.invalid, 2u);
  EXPECT_FALSE(broken.truncated);
  auto truncated = utf8_sequence_at("ab\xf0\x9f\x98", 2);
  EXPECT_EQ(truncated.length, 0u);
  EXPECT_EQ(truncated.invalid, 3u);
  EXPECT_TRUE(truncated.truncated);
  EXPECT_EQ(utf8_sequence_at("\xf0\x9f\x98\x80", 0).length, 4u);
}

}  // namespace
}  // namespace tolm::codec
