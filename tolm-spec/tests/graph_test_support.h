// Small builders shared by the card graph tests.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "tolm/graph/submission_graph.h"
#include "tolm/spec/card_ref.h"

namespace tolm::spec {

// Readable test failures: the text form of a reference.
inline void PrintTo(const CardRef& ref, std::ostream* os) { *os << card_ref_text(ref); }

}  // namespace tolm::spec

namespace tolm::graph::testing {

inline spec::CardRef card(spec::CardKind kind, std::string name,
                          std::optional<std::string> space = std::string("team"),
                          std::string version = "1.0.0",
                          std::optional<std::string> uid = std::nullopt) {
  return spec::CardRef{kind, std::move(name), std::move(version), std::move(space), std::move(uid)};
}

inline SubmissionEdge edge(const spec::CardRef& dependent, const spec::CardRef& dependency) {
  return SubmissionEdge{dependent, dependency};
}

inline const std::string kUidA = "0190a6e4-7b1c-7cde-8f00-00000000000a";
inline const std::string kUidB = "0190a6e4-7b1c-7cde-8f00-00000000000b";

}  // namespace tolm::graph::testing
