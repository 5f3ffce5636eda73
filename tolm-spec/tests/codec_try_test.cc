#include "tolm/codec/try.h"

#include <expected>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace codec_try_test {

struct Narrow {
  std::string text;
};
struct Wide {
  std::string text;
  Wide(Narrow n) : text("wide: " + n.text) {}  // NOLINT: converts on purpose
};

std::expected<std::unique_ptr<int>, Narrow> make(bool ok) {
  if (!ok) return std::unexpected(Narrow{"no"});
  return std::make_unique<int>(7);
}

std::expected<void, Narrow> check(bool ok) {
  if (!ok) return std::unexpected(Narrow{"refused"});
  return {};
}

std::expected<int, Wide> twice(bool make_ok, bool check_ok) {
  TOLM_ASSIGN_OR_RETURN(auto p, make(make_ok));  // a move-only value moves out
  TOLM_TRY(check(check_ok));
  int n = 0;
  TOLM_ASSIGN_OR_RETURN(n, std::expected<int, Narrow>(*p));  // into an existing variable
  return n * 2;
}

TEST(TryMacros, ValuesPassAndErrorsReturnConverted) {
  EXPECT_EQ(twice(true, true), 14);
  auto a = twice(false, true);
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error().text, "wide: no");
  auto b = twice(true, false);
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().text, "wide: refused");
}

TEST(TryMacros, ExpressionEvaluatedOnce) {
  int calls = 0;
  auto once = [&]() -> std::expected<int, Narrow> {
    ++calls;
    return 1;
  };
  auto f = [&]() -> std::expected<int, Narrow> {
    TOLM_ASSIGN_OR_RETURN(auto v, once());
    TOLM_TRY(once());
    return v;
  };
  EXPECT_EQ(f(), 1);
  EXPECT_EQ(calls, 2);
}

}  // namespace codec_try_test
