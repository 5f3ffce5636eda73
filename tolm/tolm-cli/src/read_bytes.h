// Whole-input reads of the command line's document readers.
#pragma once

#include <expected>
#include <filesystem>
#include <istream>
#include <string>

#include "tolm/cli/cli_error.h"

namespace tolm::cli::detail {

// All bytes of the file; a failure is CliError::io with the system's text.
std::expected<std::string, CliError> read_whole_file(const std::filesystem::path& path);

// All bytes of standard input (the given stream), read under a process-wide lock.
std::expected<std::string, CliError> read_whole_standard_input(std::istream& standard_input);

}  // namespace tolm::cli::detail
