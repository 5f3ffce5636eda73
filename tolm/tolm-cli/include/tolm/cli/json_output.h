// The command line's JSON output: one document (or list) as indented JSON followed by a
// line feed, written whole while the process's output lock is held, so that no other
// output of the process interleaves with it.
//
//   if (auto r = print_json_pretty(view); !r) return std::unexpected(r.error());
//
// The text is two-space indented, members in their written order, ": " after each key,
// empty containers as {} and [], strings escaped as JSON requires (control characters
// as \b \f \n \r \t or \u00XX, everything else, "/" and non-ASCII included, unchanged).
#pragma once

#include <expected>
#include <iostream>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

#include "tolm/cli/cli_error.h"
#include "tolm/codec/describe.h"

namespace tolm::cli {

// The lock every printer of this folder holds while it writes to standard output.
std::mutex& standard_output_lock();

// Writes `text` and one line feed to `out` under standard_output_lock(), then flushes.
// A write failure stops the writing (what was written stays written) and gives
// CliError::output with the failure's text.
std::expected<void, CliError> write_output_line(std::ostream& out, std::string_view text);

// The value as indented JSON, then a line feed, on `out`. A value the JSON writer cannot
// represent gives CliError::output with the writer's text, and nothing is written.
template <class T>
std::expected<void, CliError> print_json_pretty(const T& value, std::ostream& out = std::cout) {
  codec::JsonTextSink sink(codec::JsonTextOptions{.pretty = true});
  codec::write(sink, value);
  if (sink.error()) return std::unexpected(CliError::output(sink.error()->message));
  return write_output_line(out, sink.text());
}

}  // namespace tolm::cli
