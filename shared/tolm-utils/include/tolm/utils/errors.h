// Structured errors built at the Python boundary, with one shape each.
//
//   invalid_field_error("name", "expected a provider deployment name")
//     -> TOLM_SPEC_400_VALIDATION "name is invalid: expected a provider deployment name",
//        details {"field": "name", "reason": "expected a provider deployment name"}
//   internal_boundary_error("query stream lock poisoned")
//     -> TOLM_SPEC_500_INTERNAL, details {"boundary": "tessary_python"}
//   json_conversion_error(read_error), local_io_error(io_error), ...
//     -> TOLM_SPEC_500_INTERNAL with a fixed message and the wrapped text as "source"
//
// Thread-safe; no Python involved (see py/tolm_error.h for the Python-exception forms).
#pragma once

#include <string>
#include <string_view>
#include <system_error>

#include "tolm/codec/error.h"
#include "tolm/error/tolm_error.h"
#include "tolm/utils/fs.h"

namespace tolm::utils {

using error::TolmError;

// "{field} is invalid: {reason}", details "field" then "reason".
TolmError invalid_field_error(std::string_view field, std::string_view reason);
// The reason is the reader's text, with " at line L column C" when it has a position.
TolmError invalid_field_error(std::string_view field, const codec::ReadError& reason);

TolmError internal_boundary_error(std::string message);

// The internal errors wrapping a lower-level failure, its text kept as "source".
TolmError downcast_error(std::string_view type_check_text);  // "Python object downcast failed"
TolmError class_borrow_error(std::string_view text);         // "Python class borrow failed"
TolmError json_conversion_error(const codec::ReadError& error);  // "JSON conversion failed"
TolmError local_io_error(const std::error_code& error);          // "local IO failed"
TolmError local_io_error(const LocalFsError& error);

}  // namespace tolm::utils
