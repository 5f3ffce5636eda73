#include "tolm/client/secret.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace tolm::client {
namespace {

TEST(Secret, HoldsCopiesAndClears) {
  Secret a("token-1");
  Secret b = a;
  EXPECT_EQ(b.view(), "token-1");
  EXPECT_NE(static_cast<const void*>(a.view().data()), static_cast<const void*>(b.view().data()));
  a.clear();
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(b.view(), "token-1");
  Secret c = std::move(b);
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(c.view(), "token-1");
  EXPECT_EQ(Secret("").size(), 0u);
}

TEST(Secret, TakeWipesTheSource) {
  std::string text = "refresh-abc";
  const char* buffer = text.data();
  std::size_t cap = text.capacity();
  Secret s = Secret::take(text);
  EXPECT_EQ(s.view(), "refresh-abc");
  EXPECT_TRUE(text.empty());
  // The string kept its buffer, now zeroed.
  ASSERT_EQ(text.data(), buffer);
  for (std::size_t i = 0; i < cap; ++i) EXPECT_EQ(buffer[i], '\0');
}

TEST(Secret, NotPrintable) {
  // No implicit conversion to text: a secret cannot be formatted or concatenated.
  static_assert(!std::is_convertible_v<Secret, std::string>);
  static_assert(!std::is_convertible_v<Secret, std::string_view>);
}

TEST(SecretBuffer, GrowsAndTakes) {
  SecretBuffer buf;
  std::string big(1000, 'x');
  buf.append("ab");
  buf.append(big);
  buf.push_back('c');
  EXPECT_EQ(buf.size(), 1003u);
  Secret s = buf.take();
  EXPECT_EQ(s.size(), 1003u);
  EXPECT_EQ(s.view().substr(0, 3), "abx");
  EXPECT_TRUE(buf.empty());
}

TEST(Secret, CodecReadsAString) {
  auto s = codec::decode_json<Secret>(R"("abc")");
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->view(), "abc");
  auto bad = codec::decode_json<Secret>("1");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message, "invalid type: integer `1`, expected a string");
}

}  // namespace
}  // namespace tolm::client
