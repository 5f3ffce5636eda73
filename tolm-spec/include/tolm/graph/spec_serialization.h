// SpecSerializationError: a spec that cannot be written as canonical JSON. It carries the
// JSON writer's error and displays as
//   "spec serialization failed: <message>"            (no position)
//   "spec serialization failed: <message> at line L column C"
//
// Plain value; safe from any thread.
#pragma once

#include <cstddef>
#include <string>

#include <fmt/format.h>

#include "tolm/codec/sink.h"

namespace tolm::graph {

struct SpecSerializationError {
  std::string message;    // the JSON writer's own message
  std::size_t line = 0;   // 1-based; 0 when the writer reports no position
  std::size_t column = 0;

  static SpecSerializationError from(const codec::WriteError& error) { return {error.message}; }

  std::string text() const;
  friend bool operator==(const SpecSerializationError&, const SpecSerializationError&) = default;
};

}  // namespace tolm::graph

template <>
struct fmt::formatter<tolm::graph::SpecSerializationError> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  auto format(const tolm::graph::SpecSerializationError& e, fmt::format_context& ctx) const {
    std::string text = e.text();
    return std::copy(text.begin(), text.end(), ctx.out());
  }
};
