#include "tolm/spec/card_kind.h"

#include <gtest/gtest.h>

namespace tolm::spec {
namespace {

TEST(CardKind, NamesRoundTripInOrder) {
  for (std::size_t i = 0; i < kCardKindCount; ++i) {
    auto kind = static_cast<CardKind>(i);
    auto parsed = parse_card_kind_name(card_kind_name(kind));
    ASSERT_TRUE(parsed.has_value()) << card_kind_name(kind);
    EXPECT_EQ(*parsed, kind);
  }
  EXPECT_EQ(card_kind_name(CardKind::Data), "Data");
  EXPECT_EQ(card_kind_name(CardKind::External), "External");
}

TEST(CardKind, ParsingIsExactAndCaseSensitive) {
  for (std::string_view text : {"data", "DATA", " Data", "Data ", "", "Unknown"}) {
    EXPECT_FALSE(parse_card_kind_name(text).has_value()) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace tolm::spec
