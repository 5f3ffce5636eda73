#include "tolm/cli/operator_connection_body.h"

#include "read_bytes.h"
#include "tolm/client/text.h"
#include "tolm/client/utf8.h"
#include "tolm/codec/try.h"

namespace tolm::cli {

std::expected<std::string, CliError> read_operator_connection_body_text(std::string_view argument,
                                                                        std::istream& standard_input) {
  // Bound in place (`auto&&`): the text is wiped where it was read.
  TOLM_ASSIGN_OR_RETURN(auto&& bytes, argument == "-" ? detail::read_whole_standard_input(standard_input)
                                                      : detail::read_whole_file(std::string(argument)));
  if (!client::is_valid_utf8(bytes)) {
    client::wipe_string(bytes);
    return std::unexpected(CliError::io("the body is not valid UTF-8 text"));
  }
  return std::move(bytes);
}

CliError operator_connection_body_error(std::string_view argument, const codec::ReadError& error) {
  std::string message = "an operator connection request body";
  if (error.has_position()) {
    message = client::cat({message, " (mismatch at line ", std::to_string(error.line), " column ",
                   std::to_string(error.column), ")"});
  }
  return CliError::invalid_argument("body-file", client::lossy_utf8(argument), std::move(message));
}

}  // namespace tolm::cli
