#include "tolm/query/request_error.h"

#include <gtest/gtest.h>

namespace tolm::query {
namespace {

TEST(QueryRequestError, Texts) {
  using E = QueryRequestError;
  const struct {
    E error;
    const char* text;
  } cases[] = {
      {{E::Empty{"sql"}}, "sql must not be empty"},
      {{E::TooLarge{65536, "sql"}}, "sql exceeds its maximum of 65536"},
      {{E::TooLarge{0, "params"}}, "params exceeds its maximum of 0"},
      {{E::InvalidTerminal{"stream ended without a result"}},
       "invalid query terminal: stream ended without a result"},
      {{E::NonFiniteParam{2}}, "params[2] must be a finite number"},
      {{E::NonFiniteParam{0}}, "params[0] must be a finite number"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.text(), c.text);
    EXPECT_EQ(fmt::format("{}", c.error), c.text);
  }
  EXPECT_EQ((E{E::Empty{"sql"}}), (E{E::Empty{"sql"}}));
  EXPECT_NE((E{E::Empty{"sql"}}), (E{E::InvalidTerminal{"sql"}}));
}

}  // namespace
}  // namespace tolm::query
