#include "tolm/client/clock.h"

namespace tolm::client {

UtcDateTime system_now() {
  auto now = std::chrono::system_clock::now();
  auto secs = std::chrono::floor<std::chrono::seconds>(now);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now - secs).count();
  return UtcDateTime{std::chrono::sys_seconds(secs.time_since_epoch()), static_cast<std::uint32_t>(nanos)};
}

Clock system_clock() { return [] { return system_now(); }; }

UtcDateTime add_seconds(UtcDateTime t, std::int64_t seconds) {
  const std::int64_t base = t.seconds.time_since_epoch().count();
  const std::int64_t latest = kLatestExpiry.seconds.time_since_epoch().count();
  if (seconds > 0 && base > latest - seconds) return kLatestExpiry;
  UtcDateTime out{std::chrono::sys_seconds(std::chrono::seconds(base + seconds)), t.nanos};
  return out > kLatestExpiry ? kLatestExpiry : out;
}

bool expires_within(UtcDateTime expires_at, UtcDateTime now, std::int64_t margin_seconds) {
  // now >= expires_at - margin, computed as now + margin >= expires_at so that an expiry
  // near the start of time cannot underflow.
  UtcDateTime shifted{now.seconds + std::chrono::seconds(margin_seconds), now.nanos};
  return shifted >= expires_at;
}

}  // namespace tolm::client
