#include <gtest/gtest.h>

#include <string>

#include "tolm/client/cards/registry_wire.h"
#include "tolm/codec/sink.h"

namespace tolm::client::cards {
namespace {

// Sizes of upload plans are written back as they were read, negative ones included, down
// to the smallest signed 64-bit integer.
TEST(PlanSizeText, WrittenBackAsRead) {
  for (std::string text : {"0", "7", "18446744073709551615", "-1", "-9223372036854775807",
                           "-9223372036854775808"}) {
    auto size = codec::decode_json<PlanSize>(text);
    ASSERT_TRUE(size) << text;
    EXPECT_EQ(size->negative, text.starts_with("-")) << text;
    auto back = codec::encode_json(*size);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(*back, text);
    EXPECT_EQ(codec::to_json(codec::encode_value(*size)), text);
  }
}

}  // namespace
}  // namespace tolm::client::cards
