// The command line's gateway documents in and out: the `--file` loaders of the `put`
// subcommands and the printers of what the server answers.
//
//   auto policy = load_fallback_policy_document(args.file);   // a path, or "-" for stdin
//   if (!policy) return std::unexpected(policy.error());      // nothing was sent
//   ...
//   return print_fallback_policy(stored);                      // indented JSON + "\n"
//
// Loading: the path "-" (compared by path components, so "-/" too, but not "./-") reads
// standard input to its end, any other path the whole file. A read failure is
// CliError::io. A document that does not decode is CliError::invalid_argument("--file",
// the path as shown, reason), whose reason names only the failure's category and
// position, never the reader's message or any content of the document:
//
//   "JSON matching this command's request contract (decode failed at line 1, column 58)"
//   "a readable document (...)" / "a complete JSON document (...)" / "well-formed JSON (...)"
//
// Printing: see json_output.h. The views of credentials and deployments print with
// print_json_pretty as well (a single view, or the list in the order received).
#pragma once

#include <expected>
#include <filesystem>
#include <iostream>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "tolm/cli/cli_error.h"
#include "tolm/client/documents/gateway_credential.h"
#include "tolm/client/documents/gateway_governance.h"
#include "tolm/client/documents/gateway_policy.h"
#include "tolm/cli/json_output.h"

namespace tolm::cli {

// Whether a `--file` path means standard input: its components, with repeated and
// trailing separators and "." components after the first dropped, are exactly "-".
bool is_standard_input_path(const std::filesystem::path& path);

// All bytes of standard input (read to its end under a process-wide lock) when the path
// means it, otherwise all bytes of the file. A failure is CliError::io with the system's
// text.
std::expected<std::string, CliError> read_document_source(const std::filesystem::path& path,
                                                          std::istream& standard_input = std::cin);

// CliError::invalid_argument("--file", the path in its display form (invalid UTF-8
// replaced by U+FFFD), reason).
CliError invalid_document_error(const std::filesystem::path& path, std::string_view reason);

// The category's text: "JSON matching this command's request contract", "a readable
// document", "a complete JSON document" or "well-formed JSON".
std::string_view decode_category_text(client::DocumentDecodeCategory category);

// The category's text, then " (decode failed at line L, column C)".
std::string document_decode_reason(const client::DocumentDecodeError& error);

// The four loaders of the `put` subcommands.
std::expected<client::ProviderCredentialWrite, CliError> load_credential_document(
    const std::filesystem::path& path, std::istream& standard_input = std::cin);
std::expected<client::GatewayFallbackPolicy, CliError> load_fallback_policy_document(
    const std::filesystem::path& path, std::istream& standard_input = std::cin);
std::expected<client::GatewayGovernancePolicy, CliError> load_governance_policy_document(
    const std::filesystem::path& path, std::istream& standard_input = std::cin);
std::expected<client::GatewayCapturePolicyWrite, CliError> load_capture_policy_document(
    const std::filesystem::path& path, std::istream& standard_input = std::cin);

// The printers of the policy documents (results of `get` and `put`).
std::expected<void, CliError> print_capture_policy(const client::GatewayCapturePolicy& policy,
                                                   std::ostream& out = std::cout);
std::expected<void, CliError> print_fallback_policy(const client::GatewayFallbackPolicy& policy,
                                                    std::ostream& out = std::cout);
std::expected<void, CliError> print_governance_policy(const client::GatewayGovernancePolicy& policy,
                                                      std::ostream& out = std::cout);

}  // namespace tolm::cli
