#include "tolm/codec/timestamp.h"

#include <gtest/gtest.h>

namespace tolm::codec {
namespace {

TEST(Timestamp, ParseAndFormat) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"2024-05-01T12:00:00Z", "2024-05-01T12:00:00Z"},
      {"2024-05-01T12:00:00.5Z", "2024-05-01T12:00:00.500Z"},
      {"2024-05-01T12:00:00.000001Z", "2024-05-01T12:00:00.000001Z"},
      {"2024-05-01T12:00:00.123456789Z", "2024-05-01T12:00:00.123456789Z"},
      {"2024-05-01T12:00:00.000Z", "2024-05-01T12:00:00Z"},
      {"2024-05-01t14:30:00+02:30", "2024-05-01T12:00:00Z"},
      {"2024-05-01T00:00:00-01:00", "2024-05-01T01:00:00Z"},
      {"2016-12-31T23:59:60Z", "2016-12-31T23:59:60Z"},
      {"0001-01-01T00:00:00z", "0001-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    auto t = parse_rfc3339(c.in);
    ASSERT_TRUE(t) << c.in << ": " << t.error();
    EXPECT_EQ(format_rfc3339(*t), c.out) << c.in;
  }
}

TEST(Timestamp, Refusals) {
  struct Case {
    const char* in;
    const char* error;
  };
  const Case cases[] = {
      {"2024-05-01", "premature end of input"},
      {"2024-05-01T12:00:00", "premature end of input"},
      {"2024-05-01X12:00:00Z", "input contains invalid characters"},
      {"2024-13-01T12:00:00Z", "input is out of range"},
      {"2024-02-30T12:00:00Z", "input is out of range"},
      {"2024-05-01T12:00:00Zx", "trailing input"},
  };
  for (const auto& c : cases) {
    auto t = parse_rfc3339(c.in);
    ASSERT_FALSE(t) << c.in;
    EXPECT_EQ(t.error(), c.error) << c.in;
  }
  auto r = decode_json<UtcDateTime>("\"soon\"");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "input contains invalid characters at line 1 column 6");
}

TEST(Timestamp, WideYearsCarrySign) {
  UtcDateTime t;
  t.seconds = std::chrono::sys_seconds(std::chrono::seconds(253402300800LL));  // 10000-01-01
  EXPECT_EQ(format_rfc3339(t), "+10000-01-01T00:00:00Z");
}

}  // namespace
}  // namespace tolm::codec
