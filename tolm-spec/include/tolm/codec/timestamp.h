// UTC date-times and their RFC 3339 text.
//
// Parsing accepts "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)" ('t' and 'z' in lower
// case too) and converts offsets to UTC. Second 60 (a leap second) is kept. Formatting
// writes "YYYY-MM-DDTHH:MM:SS[.fff|.ffffff|.fffffffff]Z": the fraction only when it is
// not zero, with the fewest of 3, 6 or 9 digits that hold it exactly; years outside
// 0..9999 carry a sign and at least four digits.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "tolm/codec/describe.h"

namespace tolm::codec {

struct UtcDateTime {
  std::chrono::sys_seconds seconds{};  // UTC, whole seconds since the epoch
  std::uint32_t nanos = 0;             // 0..999'999'999, or up to 1'999'999'999 in a leap second

  friend auto operator<=>(const UtcDateTime&, const UtcDateTime&) = default;
};

// Failure texts: "premature end of input", "input contains invalid characters",
// "input is out of range", "trailing input".
std::expected<UtcDateTime, std::string> parse_rfc3339(std::string_view text);
std::string format_rfc3339(const UtcDateTime& t);

template <>
struct Codec<UtcDateTime> {
  static ReadResult<UtcDateTime> read(Source& src);
  static void write(Sink& sink, const UtcDateTime& t) { sink.timestamp(format_rfc3339(t)); }
};

}  // namespace tolm::codec
