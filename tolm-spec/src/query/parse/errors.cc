#include "query/parse/errors.h"

#include <fmt/format.h>

namespace tolm::query::detail {

using error::ErrorKind;
using error::TolmError;

TolmError syntax_error(std::string message, std::uint64_t offset, std::string_view expected,
                       std::string_view found) {
  return TolmError::make(ErrorKind::QueryInvalidSyntax, std::move(message),
                         codec::Object{{"offset", codec::Value(offset)},
                                       {"expected", codec::Value(expected)},
                                       {"found", codec::Value(found)}});
}

TolmError too_complex(std::string_view cap, std::uint64_t actual, std::uint64_t limit) {
  std::string message;
  if (cap == "input_length") {
    message = fmt::format("query string length {} exceeds max {}", actual, limit);
  } else if (cap == "predicate_count") {
    message = fmt::format("query has {} predicates; max is {}", actual, limit);
  } else {
    message = fmt::format("query nesting depth {} exceeds max {}", actual, limit);
  }
  return TolmError::make(ErrorKind::QueryTooComplex, std::move(message),
                         codec::Object{{"cap", codec::Value(cap)},
                                       {"actual", codec::Value(actual)},
                                       {"limit", codec::Value(limit)}});
}

TolmError empty_group_error() {
  return TolmError::make(ErrorKind::QueryInvalidField,
                         "empty boolean group (and/or with no children)",
                         codec::Object{{"reason", "empty_group"}});
}

}  // namespace tolm::query::detail
