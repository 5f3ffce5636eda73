#include "tolm/error/problem.h"

#include <utility>

#include "tolm/error/error_codec.h"

namespace tolm::error {

codec::ReadResult<TolmProblem> TolmProblem::from_json(codec::Value v) {
  return codec::decode_value<TolmProblem>(std::move(v));
}

}  // namespace tolm::error
