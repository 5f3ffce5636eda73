#include "tolm/kesp/ids.h"

#include <gtest/gtest.h>

#include <string>

namespace tolm::kesp {
namespace {

TEST(TraceId, ParsesEitherCaseAndPrintsLowerCase) {
  auto lower = parse_trace_id("4bf92f3577b34da6a3ce929d0e0e4736");
  auto upper = parse_trace_id("4BF92F3577B34DA6A3CE929D0E0E4736");
  ASSERT_TRUE(lower.has_value());
  ASSERT_TRUE(upper.has_value());
  EXPECT_EQ(*lower, *upper);
  EXPECT_EQ(lower->bytes[0], 0x4b);
  EXPECT_EQ(lower->bytes[15], 0x36);
  EXPECT_EQ(trace_id_to_hex(*upper), "4bf92f3577b34da6a3ce929d0e0e4736");
}

TEST(SpanId, ParsesAndPrints) {
  auto id = parse_span_id("00000000000000A1");
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(span_id_to_hex(*id), "00000000000000a1");
  auto last = parse_span_id("0000000000000001");
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(span_id_to_hex(*last), "0000000000000001");
}

TEST(Ids, RefusalMessages) {
  struct Case {
    bool trace;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {true, std::string(31, 'a'), "trace_id hex length must be 32, got 31"},
      {true, std::string(33, 'a'), "trace_id hex length must be 32, got 33"},
      {true, "", "trace_id hex length must be 32, got 0"},
      {true, "4bf92f35-77b3-4da6-a3ce-929d0e0e4736", "trace_id hex length must be 32, got 36"},
      {true, "0x" + std::string(30, 'a'), "invalid hex character: 'x'"},
      {true, std::string(32, '0'), "trace_id all-zero is the OTel invalid sentinel"},
      {true, std::string(31, '0') + "g", "invalid hex character: 'g'"},
      {true, " " + std::string(31, 'a'), "invalid hex character: ' '"},
      // The lead byte of a two-byte character is reported on its own, as U+00C3.
      {true, std::string(30, '0') + "\xC3\xA9", "invalid hex character: '\xC3\x83'"},
      {true, std::string(30, '0') + "\xC2\x85", "invalid hex character: '\xC3\x82'"},
      {true, std::string(31, '0') + "\x85", "invalid hex character: '\\u{85}'"},
      {true, std::string(31, '0') + "\t", "invalid hex character: '\\t'"},
      {true, std::string(31, '0') + "'", "invalid hex character: '\\''"},
      {true, std::string(31, '0') + "\\", "invalid hex character: '\\\\'"},
      {true, std::string(31, '0') + std::string(1, '\0'), "invalid hex character: '\\0'"},
      {false, std::string(15, 'a'), "span_id hex length must be 16, got 15"},
      {false, std::string(17, 'a'), "span_id hex length must be 16, got 17"},
      {false, std::string(16, '0'), "span_id all-zero is the OTel invalid sentinel"},
      {false, std::string(15, '0') + "z", "invalid hex character: 'z'"},
  };
  for (const auto& c : cases) {
    if (c.trace) {
      auto r = parse_trace_id(c.text);
      ASSERT_FALSE(r.has_value()) << c.text;
      EXPECT_EQ(r.error().message(), c.message) << c.text;
    } else {
      auto r = parse_span_id(c.text);
      ASSERT_FALSE(r.has_value()) << c.text;
      EXPECT_EQ(r.error().message(), c.message) << c.text;
    }
  }
}

TEST(SpanId, FromBytes) {
  const std::array<std::uint8_t, 8> zeros{};
  auto refused = span_id_from_bytes(zeros);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "span_id all-zero is the OTel invalid sentinel");
  const std::array<std::uint8_t, 8> bytes = {0, 0, 0, 0, 0, 0, 0, 0xab};
  auto id = span_id_from_bytes(bytes);
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(span_id_to_hex(*id), "00000000000000ab");
}

}  // namespace
}  // namespace tolm::kesp
