// Problem documents: the JSON form of an error in the shape of an HTTP problem-details
// body. The system writes its own with TolmError::to_problem_json; `TolmProblem` is the
// typed form of one received from a peer (the terminal frame of a query stream carries
// one as its error).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tolm/codec/error.h"
#include "tolm/codec/value.h"

namespace tolm::error {

// The problem-type base URI: a document's "type" is this text immediately followed by the
// code, e.g. "https://docs.tolm.dev/problems/TOLM_SPEC_400_VALIDATION".
inline constexpr std::string_view kProblemTypeBase = "https://docs.tolm.dev/problems/";

// A received problem document. All seven members are required.
struct TolmProblem {
  std::string type;
  std::string title;
  std::uint16_t status = 0;
  std::string detail;
  std::string code;
  codec::Value details;
  std::string remediation;

  // Reads a document (the value is consumed): an object with the seven keys in any
  // order, each once, and no other key; or an array of exactly the seven values in this
  // order. "status" is an integer from 0 to 65535; "details" any value, null included.
  // tolm/error/error_codec.h offers the same reader over any source.
  static codec::ReadResult<TolmProblem> from_json(codec::Value v);

  bool operator==(const TolmProblem&) const = default;
};

}  // namespace tolm::error
