// Shared by the YAML reader tests: readable failures of a YAML error.
#pragma once

#include <ostream>

#include "tolm/codec/yaml.h"

namespace tolm::codec::yaml {

inline void PrintTo(const Error& e, std::ostream* os) {
  *os << e.message;
  if (e.mark) *os << " @" << e.mark->line << ":" << e.mark->column << "+" << e.mark->offset;
}

}  // namespace tolm::codec::yaml
