#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tolm/codec/record.h"
#include "tolm/spec/inlineable_ref.h"

namespace tolm::verify::testing {

// A small inline payload that refuses unknown keys, like the real inline specs.
struct Action {
  std::string url;
  friend bool operator==(const Action&, const Action&) = default;
};

}  // namespace tolm::verify::testing

namespace tolm::codec {
template <>
struct Record<verify::testing::Action> {
  static constexpr std::string_view name = "Action";
  static constexpr auto fields = std::make_tuple(field("url", &verify::testing::Action::url));
};
}  // namespace tolm::codec

namespace tolm::verify::testing {
namespace verify_inlineable_ref_test {

using codec::decode_json;
using codec::encode_json;
using Ref = spec::InlineableRef<Action>;

std::string error_of(std::string_view json) {
  auto v = codec::parse_json(json);
  EXPECT_TRUE(v) << json;
  auto r = codec::decode_value<Ref>(std::move(*v));
  return r ? "ok" : r.error().message;
}

TEST(InlineableRef, FormsInTrialOrder) {
  // A valid card reference wins, whatever else the map holds.
  auto card = decode_json<Ref>(
      R"({"kind": "Operator", "name": "page-oncall", "version": "1.0.0", "sibling": 1})");
  ASSERT_TRUE(card);
  ASSERT_NE(card->card(), nullptr);
  EXPECT_EQ(card->card()->name, "page-oncall");
  EXPECT_EQ(card->card_ref(), card->card());

  auto sibling = decode_json<Ref>(
      R"({"note": 1, "sibling": {"kind": "Operator", "name": "page-oncall", "version": "1.0.0"}})");
  ASSERT_TRUE(sibling);
  ASSERT_NE(sibling->sibling(), nullptr);
  EXPECT_EQ(sibling->card_ref(), &sibling->sibling()->sibling);

  auto inline_value = decode_json<Ref>(R"({"url": "https://x"})");
  ASSERT_TRUE(inline_value);
  ASSERT_NE(inline_value->inline_value(), nullptr);
  EXPECT_EQ(inline_value->inline_value()->url, "https://x");
  EXPECT_EQ(inline_value->card_ref(), nullptr);

  // Any string is a path, the empty one and the text form of a card reference included.
  for (const char* text : {R"("")", R"("operators/page.yaml")", R"("team/Operator/page@1.0.0")"}) {
    auto path = decode_json<Ref>(text);
    ASSERT_TRUE(path) << text;
    EXPECT_NE(path->path(), nullptr) << text;
  }
}

TEST(InlineableRef, NoFormFits) {
  for (const char* bad : {"null", "5", "true", R"({"sibling": "x"})", R"({"url": 1})",
                          R"({"url": "u", "extra": 1})", R"([1, 2])",
                          R"([{"kind": "Operator", "name": "abc", "version": "1.0.0"}])"}) {
    EXPECT_EQ(error_of(bad), "data did not match any variant of untagged enum InlineableRef") << bad;
  }
}

TEST(InlineableRef, WrittenInTheFormRead) {
  const char* cases[] = {
      R"({"kind":"Operator","name":"page-oncall","version":"1.0.0","space":"team-a"})",
      R"({"sibling":{"kind":"Operator","name":"page-oncall","version":"1.0.0"}})",
      R"({"url":"u"})",
      R"("ops/page.yaml")",
  };
  for (const char* c : cases) {
    auto r = decode_json<Ref>(c);
    ASSERT_TRUE(r) << c;
    EXPECT_EQ(*encode_json(*r), c);
    Ref copy = *r;  // copies are deep and compare equal
    EXPECT_EQ(copy, *r);
  }
  Ref a = Action{"a"};
  Ref b = Action{"b"};
  EXPECT_NE(a, b);
}

}  // namespace verify_inlineable_ref_test
}  // namespace tolm::verify::testing
