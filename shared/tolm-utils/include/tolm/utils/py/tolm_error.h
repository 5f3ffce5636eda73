// Structured errors and Python exceptions.
//
// A structured error reaches Python as an instance of the exception class its code
// selects (exceptions.h) carrying the problem fields as attributes: `code`, `message`,
// `detail`, `details`, `remediation`, `status`, `title`, `type`; `args` holds the detail
// text. A Python exception that native code receives back becomes a structured error:
// its `code`/`message`/`details` attributes when it has them, else two texts in `args`,
// else the `agent_validation` kind describing the exception.
#pragma once

#include <string>
#include <string_view>

#include "tolm/error/tolm_error.h"
#include "tolm/utils/py/error.h"

namespace tolm::py {

// The exception instance for `error`, or the exception that prevented building it.
// GIL held.
Result<Ref> build_tolm_exception(const TolmError& error);

// The exception to raise for `error`: the instance above, or a RuntimeError "failed to
// construct structured Tolm Python error: {text}" when it cannot be built. This is the
// translation `Error::restore` makes for a structured error: bodies return the
// `TolmError` itself (an `Error` holds one without the GIL) and leave the raising to
// the call wrapper. GIL held.
Error tolm_error_to_pyerr(const TolmError& error);

// The structured error of a raised Python exception; never fails. An `Error` holding a
// structured error gives that error unchanged. An internal failure is not converted: it
// is thrown on as `InternalFailure`. GIL held.
TolmError pyerr_to_tolm_error(const Error& exception);
// The same from a thread that may not hold the GIL.
TolmError pyerr_to_tolm_error_with_gil(const Error& exception);

// The catalogue kind of `code` with `message` and `details`; an unknown code (the codes
// of the nested storage and table errors included) gives `agent_validation` with the
// details {"python_error_code": code}. Never fails.
TolmError tolm_error_from_parts(std::string_view code, std::string message, codec::Value details);

// "{field} is invalid: {python error text}".
TolmError invalid_field_error(std::string_view field, const Error& reason);

}  // namespace tolm::py
