// QueryRequestError: why a telemetry query request, or the stream of its results, was
// refused before or while it ran. Each variant has a fixed text:
//
//   Empty{"sql"}                "sql must not be empty"
//   TooLarge{65536, "sql"}      "sql exceeds its maximum of 65536"
//   InvalidTerminal{"..."}      "invalid query terminal: ..."
//   NonFiniteParam{2}           "params[2] must be a finite number"
//
// The field names and problems are static texts of the caller. Plain values; safe from
// any thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/format.h>

namespace tolm::query {

struct QueryRequestError {
  struct Empty {
    std::string_view field;
    friend bool operator==(const Empty&, const Empty&) = default;
  };
  struct TooLarge {
    std::uint64_t max = 0;
    std::string_view field;
    friend bool operator==(const TooLarge&, const TooLarge&) = default;
  };
  struct InvalidTerminal {
    std::string_view problem;
    friend bool operator==(const InvalidTerminal&, const InvalidTerminal&) = default;
  };
  struct NonFiniteParam {
    std::uint64_t index = 0;
    friend bool operator==(const NonFiniteParam&, const NonFiniteParam&) = default;
  };

  std::variant<Empty, TooLarge, InvalidTerminal, NonFiniteParam> error;

  // The text of the variant (above).
  std::string text() const;

  friend bool operator==(const QueryRequestError&, const QueryRequestError&) = default;
};

}  // namespace tolm::query

// Formats as the text: fmt::format("{}", e) == e.text().
template <>
struct fmt::formatter<tolm::query::QueryRequestError> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  auto format(const tolm::query::QueryRequestError& e, fmt::format_context& ctx) const {
    std::string text = e.text();
    return std::copy(text.begin(), text.end(), ctx.out());
  }
};
