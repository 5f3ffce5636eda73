// A clock for tests: it shows the time it is set to and moves only when told.
#pragma once

#include <memory>
#include <mutex>
#include <string_view>

#include "tolm/client/clock.h"
#include "tolm/codec/timestamp.h"

namespace tolm::client::testing {

class ManualClock {
 public:
  explicit ManualClock(std::string_view rfc3339 = "2030-01-01T00:00:00Z")
      : state_(std::make_shared<State>()) {
    state_->now = *codec::parse_rfc3339(rfc3339);
  }

  UtcDateTime now() const {
    std::lock_guard l(state_->mutex);
    return state_->now;
  }
  void set(UtcDateTime t) {
    std::lock_guard l(state_->mutex);
    state_->now = t;
  }
  void advance(std::int64_t seconds) { set(add_seconds(now(), seconds)); }
  // A point `seconds` from now.
  UtcDateTime in(std::int64_t seconds) const { return add_seconds(now(), seconds); }

  Clock clock() const {
    return [s = state_] {
      std::lock_guard l(s->mutex);
      return s->now;
    };
  }

 private:
  struct State {
    std::mutex mutex;
    UtcDateTime now;
  };
  std::shared_ptr<State> state_;
};

}  // namespace tolm::client::testing
