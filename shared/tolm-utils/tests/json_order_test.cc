#include "tolm/utils/json_order.h"

#include <gtest/gtest.h>

namespace tolm::utils {
namespace json_order_test {

using codec::Array;
using codec::Object;
using codec::Value;

std::vector<std::string> keys(const Value& v) {
  std::vector<std::string> out;
  for (const auto& m : v.as_object()) out.push_back(m.key);
  return out;
}

TEST(SortJsonKeys, SortsEveryObjectAtEveryDepth) {
  Value v = Object{{"b", 1}, {"a", Object{{"d", 1}, {"c", 2}}}};
  Value sorted = sort_json_keys(v);
  EXPECT_EQ(keys(sorted), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(keys(*sorted.get("a")), (std::vector<std::string>{"c", "d"}));
}

TEST(SortJsonKeys, KeepsArrayOrderAndSortsObjectsInside) {
  Value v = Array{Object{{"z", 1}, {"y", 2}}, Value(3), Object{{"b", nullptr}, {"a", true}}};
  Value sorted = sort_json_keys(v);
  ASSERT_TRUE(sorted.is_array());
  EXPECT_EQ(keys(sorted.as_array()[0]), (std::vector<std::string>{"y", "z"}));
  EXPECT_EQ(sorted.as_array()[1], Value(3));
  EXPECT_EQ(keys(sorted.as_array()[2]), (std::vector<std::string>{"a", "b"}));
}

TEST(SortJsonKeys, ComparesKeysAsBytes) {
  Value v = Object{{"\xc3\xa9", 1}, {"ab", 2}, {"z", 3}, {"a", 4}, {"Z", 5}};
  EXPECT_EQ(keys(sort_json_keys(v)), (std::vector<std::string>{"Z", "a", "ab", "z", "\xc3\xa9"}));
}

TEST(SortJsonKeys, LeavesScalarsEmptyContainersAndNumberKindsAlone) {
  for (const Value& v : {Value(Object{}), Value(Array{}), Value(nullptr), Value("s"), Value(-3), Value(7u), Value(1.0)})
    EXPECT_EQ(sort_json_keys(v), v);
  Value nums = sort_json_keys(Object{{"f", 1.0}, {"i", -1}, {"u", 1}});
  EXPECT_TRUE(nums.get("f")->is_float());
  EXPECT_TRUE(nums.get("i")->is_int());
  EXPECT_TRUE(nums.get("u")->is_uint());
}

}  // namespace json_order_test
}  // namespace tolm::utils
