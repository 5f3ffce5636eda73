// Wall-clock time of the token code, injectable so that expiry decisions are testable
// without waiting.
//
//   Clock clock = system_clock();                    // the real UTC clock
//   Clock fixed = [] { return some_instant; };       // a test clock
//   bool stale = needs_renewal(cached.expires_at, clock());
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "tolm/codec/timestamp.h"

namespace tolm::client {

using codec::UtcDateTime;
using Clock = std::function<UtcDateTime()>;

// The current UTC time, nanosecond precision.
UtcDateTime system_now();
Clock system_clock();

// The latest expiry the token code represents, 262142-12-31T23:59:59.999999999 UTC: a
// token that expires then never needs renewal.
inline constexpr UtcDateTime kLatestExpiry{std::chrono::sys_seconds(std::chrono::seconds(8210266876799)),
                                          999'999'999u};

// `t` moved by whole seconds (negative moves back); clamped to kLatestExpiry.
UtcDateTime add_seconds(UtcDateTime t, std::int64_t seconds);

// True when `now` is at or past `expires_at` minus `margin_seconds`.
bool expires_within(UtcDateTime expires_at, UtcDateTime now, std::int64_t margin_seconds);

}  // namespace tolm::client
