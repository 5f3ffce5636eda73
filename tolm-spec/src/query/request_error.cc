#include "tolm/query/request_error.h"

namespace tolm::query {

std::string QueryRequestError::text() const {
  if (const auto* e = std::get_if<Empty>(&error)) {
    return fmt::format("{} must not be empty", e->field);
  }
  if (const auto* e = std::get_if<TooLarge>(&error)) {
    return fmt::format("{} exceeds its maximum of {}", e->field, e->max);
  }
  if (const auto* e = std::get_if<InvalidTerminal>(&error)) {
    return fmt::format("invalid query terminal: {}", e->problem);
  }
  return fmt::format("params[{}] must be a finite number", std::get<NonFiniteParam>(error).index);
}

}  // namespace tolm::query
