#include "tolm/codec/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tolm::codec {
namespace {

TEST(NumberText, FloatLayouts) {
  struct Case {
    double value;
    const char* plain;
    const char* signed_exp;
  };
  const Case cases[] = {
      {0.0, "0.0", "0.0"},
      {-0.0, "-0.0", "-0.0"},
      {1.0, "1.0", "1.0"},
      {3.0, "3.0", "3.0"},
      {100.0, "100.0", "100.0"},
      {0.5, "0.5", "0.5"},
      {-0.5, "-0.5", "-0.5"},
      {0.1, "0.1", "0.1"},
      {123.456, "123.456", "123.456"},
      {123.25, "123.25", "123.25"},
      {0.001, "0.001", "0.001"},
      {0.00025, "0.00025", "0.00025"},
      {0.00001, "0.00001", "0.00001"},
      {0.000001, "1e-6", "1e-6"},
      {1.5e-7, "1.5e-7", "1.5e-7"},
      {1e15, "1000000000000000.0", "1000000000000000.0"},
      {1e16, "1e16", "1e+16"},
      {1e17, "1e17", "1e+17"},
      {2.5e21, "2.5e21", "2.5e+21"},
      {2.5e300, "2.5e300", "2.5e+300"},
      {1e100, "1e100", "1e+100"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308",
       "1.7976931348623157e+308"},
      {5e-324, "5e-324", "5e-324"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_float(c.value, FloatStyle::Plain), c.plain) << c.value;
    EXPECT_EQ(format_float(c.value, FloatStyle::SignedExponent), c.signed_exp) << c.value;
  }
}

TEST(NumberText, Integers) {
  std::string s;
  append_uint(s, 18446744073709551615ull);
  s.push_back(' ');
  append_int(s, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(s, "18446744073709551615 -9223372036854775808");
}

}  // namespace
}  // namespace tolm::codec
