// The request body files of the command line's operator-connection create and update
// commands. The body carries the connection's secret, so it only ever comes from a file
// or from standard input, never from an argument value.
//
//   auto request = read_operator_connection_body<CreateOperatorConnectionRequest>(args.body_file);
//   if (!request) return std::unexpected(request.error());   // nothing was sent
//
// The argument "-" (exactly that one byte) reads standard input to its end; anything
// else names a file. A read failure, or bytes that are not UTF-8, is CliError::io. The
// text is read as one YAML document (JSON reads the same way; a repeated key is refused)
// into the request type; a refusal is CliError::invalid_argument("body-file", the
// argument, message) with the message
//   "an operator connection request body (mismatch at line L column C)"
// when the reader places the failure (1-based), and without the parenthesis otherwise.
// The reader's own text is dropped, so nothing of the body (its secret included) is
// ever shown. The views the commands get back print with print_json_pretty
// (json_output.h).
#pragma once

#include <expected>
#include <iostream>
#include <istream>
#include <string>
#include <string_view>

#include "tolm/cli/cli_error.h"
#include "tolm/client/secret.h"
#include "tolm/codec/error.h"
#include "tolm/client/documents/yaml_document.h"
#include "tolm/codec/try.h"

namespace tolm::cli {

// The body's text: standard input for "-", else the file's bytes; UTF-8 required.
std::expected<std::string, CliError> read_operator_connection_body_text(std::string_view argument,
                                                                        std::istream& standard_input);

// The invalid-argument error of a body that does not read as its request.
CliError operator_connection_body_error(std::string_view argument, const codec::ReadError& error);

// Reads the body named by `argument` as a `Request` (the create or the update request).
template <class Request>
std::expected<Request, CliError> read_operator_connection_body(std::string_view argument,
                                                               std::istream& standard_input = std::cin) {
  TOLM_ASSIGN_OR_RETURN(auto&& text, read_operator_connection_body_text(argument, standard_input));  // wiped in place
  auto request = client::decode_single_yaml_document<Request>(text);
  client::wipe_string(text);
  if (!request) return std::unexpected(operator_connection_body_error(argument, request.error()));
  return std::move(*request);
}

}  // namespace tolm::cli
