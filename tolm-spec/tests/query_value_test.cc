#include "tolm/query/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tolm::query {
namespace {

QueryTimestamp at(std::int64_t seconds, std::uint32_t nanos) {
  return {std::chrono::sys_seconds{std::chrono::seconds{seconds}}, nanos};
}

TEST(QueryValueText, Values) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    QueryValue value;
    std::string text;
  } cases[] = {
      {std::string("prod"), "\"prod\""},
      {std::string(""), "\"\""},
      {std::string("a\tb\"c\\d\ne\rf"), R"("a\tb\"c\\d\ne\rf")"},
      // Other control and non-ASCII characters are written as they are.
      {std::string("\x01\x7f\xc3\xa9"), "\"\x01\x7f\xc3\xa9\""},
      {std::int64_t{0}, "0"},
      {std::int64_t{-42}, "-42"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
      {0.1, "0.1"},
      {2.0, "2.0"},
      {-0.5, "-0.5"},
      {1.0, "1.0"},
      {0.25, "0.25"},
      {-2.0, "-2.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.5, "1.5"},
      {1e20, "100000000000000000000.0"},
      {1.5e-7, "0.00000015"},
      {123456.789, "123456.789"},
      {kInf, "inf"},
      {-kInf, "-inf"},
      {std::nan(""), "nan"},
      {true, "true"},
      {false, "false"},
      {QueryDuration{250}, "250ns"},
      {QueryDuration{0}, "0ns"},
      {QueryDuration{5'000'000'000}, "5000000000ns"},
      // 2024-03-01T12:00:05.250 UTC
      {at(1709294405, 250'000'000), "\"2024-03-01T12:00:05.250+00:00\""},
      {at(1709294405, 0), "\"2024-03-01T12:00:05+00:00\""},
      {at(1709294405, 123'456'000), "\"2024-03-01T12:00:05.123456+00:00\""},
      {at(1709294405, 5), "\"2024-03-01T12:00:05.000000005+00:00\""},
      // A leap second: 2016-12-31T23:59:59 with a nanosecond field past one second.
      {at(1483228799, 1'000'000'000), "\"2016-12-31T23:59:60+00:00\""},
      {at(0, 0), "\"1970-01-01T00:00:00+00:00\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(query_value_text(c.value), c.text) << c.text;
  }
}

TEST(QueryValueText, FloatsReadBackExactly) {
  for (const double d : {0.1, 1.0 / 3.0, 5e-324, 1.7976931348623157e308, 2.2250738585072014e-308,
                         123456789012345678.0, -9.87654321e-5}) {
    const std::string text = query_value_text(d);
    EXPECT_EQ(text.find('e'), std::string::npos) << text;
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), d) << text;
  }
}

TEST(QueryValueText, Lists) {
  EXPECT_EQ(query_list_text({}), "[]");
  const std::vector<QueryValue> mixed = {std::int64_t{1}, std::string("a"), true};
  EXPECT_EQ(query_list_text(mixed), "[1, \"a\", true]");
  const std::vector<QueryValue> one = {QueryDuration{1}};
  EXPECT_EQ(query_list_text(one), "[1ns]");
}

TEST(QueryValueText, EscapeQueryString) {
  EXPECT_EQ(escape_query_string("plain"), "plain");
  EXPECT_EQ(escape_query_string("\\\"\n\t\r"), R"(\\\"\n\t\r)");
  EXPECT_EQ(escape_query_string(std::string_view("a\0b", 3)), std::string_view("a\0b", 3));
}

TEST(QueryKeyPath, BareOrQuoted) {
  const struct {
    const char* key;
    const char* text;
  } cases[] = {
      {"team", "team"},
      {"env", "env"},
      {"team.io/owner", "team.io/owner"},
      {"_x-1/y", "_x-1/y"},
      {"a.b.c", "a.b.c"},
      {"and", "and"},
      {"team name", "\"team name\""},
      {".x", "\".x\""},
      {"x.", "\"x.\""},
      {"a..x", "\"a..x\""},
      {"", "\"\""},
      {"1abc", "\"1abc\""},
      {"a.1", "\"a.1\""},
      {"-a", "\"-a\""},
      {"a\"b", R"("a\"b")"},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(query_key_path_text(c.key), c.text) << c.key;
    EXPECT_EQ(is_bare_key_path(c.key), c.text[0] != '"') << c.key;
  }
}

}  // namespace
}  // namespace tolm::query
