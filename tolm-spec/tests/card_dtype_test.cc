#include <gtest/gtest.h>

#include <string>

#include "tolm/card/field/dtype.h"
#include "tolm/card/spec_common.h"

namespace tolm::card {
namespace card_dtype_test {

struct Case {
  std::string text;
  bool valid;
};

TEST(Dtype, PlainTypes) {
  const Case cases[] = {
      {"bool", true},
      {"int8", true},
      {"uint64", true},
      {"float16", true},
      {"large_utf8", true},
      {"large_binary", true},
      {"date64", true},
      {"time32[s]", true},
      {"time64[ns]", true},
      {"timestamp[us]", true},
      {"timestamp[ms, tz=UTC]", true},
      {"duration[ns]", true},
      {"time32[us]", false},
      {"timestamp[ms, tz=Europe/Paris]", false},
      {"timestamp[ms,tz=UTC]", false},
      {"string", false},
      {"int", false},
      {"null", false},
      {"Int32", false},
      {"", false},
      {" int32", false},
      {"int32 ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_dtype(c.text), c.valid) << c.text;
}

TEST(Dtype, ParameterisedTypes) {
  const Case cases[] = {
      {"decimal128(38, 10)", true},
      {"decimal256(76,0)", true},
      {"decimal128(5, 5)", true},
      {"decimal128(+10, 2)", true},
      {"decimal128(0, 0)", false},
      {"decimal128(5, 6)", false},
      {"decimal128(10)", false},
      {"decimal128(10, 2, 1)", false},
      {"decimal128(10, -1)", false},
      {"decimal128(38, 10) ", false},
      {"decimal128(99999999999999999999, 1)", false},
      {"list<int32>", true},
      {"large_list<list<utf8>>", true},
      {"list< int32>", false},
      {"list<int32 >", false},
      {"list<>", false},
      {"list<int32>>", false},
      {"list<int32", false},
      {"fixed_size_list<float32, 3>", true},
      {"fixed_size_list<float32, 0>", false},
      {"fixed_size_list<float32>", false},
      {"struct<a: int32, b_2: list<utf8>>", true},
      {"struct< _x :bool >", true},
      {"struct<a: int32, a: utf8>", true},
      {"struct<>", false},
      {"struct<a int32>", false},
      {"struct<1a: int32>", false},
      {"struct<a-b: int32>", false},
      {"struct<a: int32,>", false},
      {"dictionary<int32, utf8>", true},
      {"dictionary<utf8, utf8>", false},
      {"dictionary<int32>", false},
      {"list<struct<ids: large_list<int64>, label: dictionary<int32, utf8>>>", true},
      // The comma of a zoned timestamp splits parameters; a list element is not split.
      {"list<timestamp[ms, tz=UTC]>", true},
      {"struct<t: timestamp[ms, tz=UTC]>", false},
      {"fixed_size_list<timestamp[s, tz=UTC], 2>", false},
      {"dictionary<int32, timestamp[s, tz=UTC]>", false},
      {"map<utf8, int32>", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_dtype(c.text), c.valid) << c.text;
}

TEST(Dtype, DeepNestingIsRefusedNotFollowed) {
  auto nested = [](int depth) {
    std::string t;
    for (int i = 0; i < depth; ++i) t += "list<";
    t += "int8";
    for (int i = 0; i < depth; ++i) t += ">";
    return t;
  };
  EXPECT_TRUE(is_valid_dtype(nested(100)));
  EXPECT_FALSE(is_valid_dtype(nested(129)));
  EXPECT_FALSE(is_valid_dtype(nested(100000)));
}

TEST(SpecCommon, TrimsUnicodeWhiteSpace) {
  EXPECT_EQ(trim_white_space("  a b\t\n"), "a b");
  EXPECT_EQ(trim_white_space("\u00a0\u3000x\u2029"), "x");
  EXPECT_EQ(trim_white_space("\u200bx"), "\u200bx");  // a zero-width space is not white space
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_EQ(trim_white_space("\xff "), "\xff");
}

TEST(SpecCommon, FieldNamesAndRevisions) {
  EXPECT_TRUE(check_field_name("q"));
  EXPECT_TRUE(check_field_name(std::string(64, 'a')));
  const std::string bad_names[] = {"", "Q1", "1q", "a b", std::string(65, 'a')};
  for (const auto& bad : bad_names) {
    auto r = check_field_name(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error(), "identifier must match [a-z][a-z0-9_-]{2,63}");
  }
  EXPECT_TRUE(is_hf_revision("0123abc"));
  EXPECT_TRUE(is_hf_revision(std::string(40, 'f')));
  EXPECT_FALSE(is_hf_revision("0123ab"));
  EXPECT_FALSE(is_hf_revision("0123ABC"));
  EXPECT_FALSE(is_hf_revision(std::string(41, 'a')));
}

}  // namespace card_dtype_test
}  // namespace tolm::card
