#include "tolm/graph/spec_serialization.h"

namespace tolm::graph {

std::string SpecSerializationError::text() const {
  std::string out = "spec serialization failed: " + message;
  if (line != 0) out += fmt::format(" at line {} column {}", line, column);
  return out;
}

}  // namespace tolm::graph
