#include "tolm/spec/decimal.h"

#include <gtest/gtest.h>

#include <string>

namespace tolm::spec {
namespace {

TEST(NormalizeNonNegativeDecimal, CanonicalForms) {
  struct Case {
    std::string text;
    std::string canonical;
  };
  const Case cases[] = {
      {"0", "0"},         {"000", "0"},     {"00.0", "0"},       {"0.000", "0"},
      {"007.500", "7.5"}, {"12.0", "12"},   {"10", "10"},        {"0.10", "0.1"},
      {"1.05", "1.05"},   {"100", "100"},   {"0.0001", "0.0001"},
      {std::string(64, '9'), std::string(64, '9')},
      {"1." + std::string(62, '0'), "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = normalize_non_negative_decimal(c.text);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, c.canonical);
  }
}

TEST(NormalizeNonNegativeDecimal, RefusalsAllGiveTheOneFailure) {
  const std::string refused[] = {
      "",    ".5",   "5.",  "1.2.3", "+1",  "-1",  "1e3", "1,5", " 1",
      "1 ",  "1. 5", "١",   "0x10",  ".",   "..",  "1..2",
      std::string(65, '1'),
      "1." + std::string(63, '0'),  // 65 bytes: the point counts too
  };
  for (const auto& text : refused) {
    SCOPED_TRACE(text);
    auto got = normalize_non_negative_decimal(text);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().field, "decimal");
    EXPECT_EQ(got.error().reason, "must be a non-negative decimal");
  }
}

}  // namespace
}  // namespace tolm::spec
