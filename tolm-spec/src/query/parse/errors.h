// The structured errors of the query tokenizer and parser.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tolm/error/tolm_error.h"

namespace tolm::query::detail {

// TOLM_QUERY_400_INVALID_SYNTAX with details {offset, expected, found}.
error::TolmError syntax_error(std::string message, std::uint64_t offset,
                              std::string_view expected, std::string_view found);

// TOLM_QUERY_400_TOO_COMPLEX with details {cap, actual, limit} and the cap's message;
// `cap` is "input_length", "predicate_count" or "depth".
error::TolmError too_complex(std::string_view cap, std::uint64_t actual, std::uint64_t limit);

// TOLM_QUERY_400_INVALID_FIELD for an And or Or without children.
error::TolmError empty_group_error();

}  // namespace tolm::query::detail
