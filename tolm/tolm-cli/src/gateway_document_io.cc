#include "tolm/cli/gateway_document_io.h"

#include <vector>

#include "read_bytes.h"
#include "tolm/client/text.h"
#include "tolm/client/utf8.h"
#include "tolm/codec/try.h"

namespace tolm::cli {
namespace {

template <class T>
std::expected<T, CliError> load_document(const std::filesystem::path& path, std::istream& standard_input) {
  TOLM_ASSIGN_OR_RETURN(auto&& bytes, read_document_source(path, standard_input));  // wiped in place below
  auto document = client::decode_gateway_document<T>(bytes);
  // The credential document may carry a managed secret: no copy of the text outlives
  // the read.
  client::wipe_string(bytes);
  if (!document) return std::unexpected(invalid_document_error(path, document_decode_reason(document.error())));
  return std::move(*document);
}

}  // namespace

bool is_standard_input_path(const std::filesystem::path& path) {
  const std::string& text = path.native();
  if (text.empty() || text.front() == '/') return false;
  std::vector<std::string_view> parts;
  std::string_view rest(text);
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty()) continue;
    if (part == "." && !parts.empty()) continue;
    parts.push_back(part);
  }
  return parts.size() == 1 && parts.front() == "-";
}

std::expected<std::string, CliError> read_document_source(const std::filesystem::path& path,
                                                          std::istream& standard_input) {
  if (!is_standard_input_path(path)) return detail::read_whole_file(path);
  return detail::read_whole_standard_input(standard_input);
}

CliError invalid_document_error(const std::filesystem::path& path, std::string_view reason) {
  return CliError::invalid_argument("--file", client::lossy_utf8(path.native()), std::string(reason));
}

std::string_view decode_category_text(client::DocumentDecodeCategory category) {
  switch (category) {
    case client::DocumentDecodeCategory::Contract:
      return "JSON matching this command's request contract";
    case client::DocumentDecodeCategory::Unreadable:
      return "a readable document";
    case client::DocumentDecodeCategory::Incomplete:
      return "a complete JSON document";
    case client::DocumentDecodeCategory::Malformed:
      return "well-formed JSON";
  }
  return "well-formed JSON";
}

std::string document_decode_reason(const client::DocumentDecodeError& error) {
  return client::cat({decode_category_text(error.category), " (decode failed at line ",
              std::to_string(error.error.line), ", column ", std::to_string(error.error.column), ")"});
}

std::expected<client::ProviderCredentialWrite, CliError> load_credential_document(const std::filesystem::path& path,
                                                                          std::istream& standard_input) {
  return load_document<client::ProviderCredentialWrite>(path, standard_input);
}

std::expected<client::GatewayFallbackPolicy, CliError> load_fallback_policy_document(const std::filesystem::path& path,
                                                                             std::istream& standard_input) {
  return load_document<client::GatewayFallbackPolicy>(path, standard_input);
}

std::expected<client::GatewayGovernancePolicy, CliError> load_governance_policy_document(
    const std::filesystem::path& path, std::istream& standard_input) {
  return load_document<client::GatewayGovernancePolicy>(path, standard_input);
}

std::expected<client::GatewayCapturePolicyWrite, CliError> load_capture_policy_document(
    const std::filesystem::path& path, std::istream& standard_input) {
  return load_document<client::GatewayCapturePolicyWrite>(path, standard_input);
}

std::expected<void, CliError> print_capture_policy(const client::GatewayCapturePolicy& policy, std::ostream& out) {
  return write_output_line(out, client::encode_pretty(policy));
}

std::expected<void, CliError> print_fallback_policy(const client::GatewayFallbackPolicy& policy, std::ostream& out) {
  return write_output_line(out, client::encode_pretty(policy));
}

std::expected<void, CliError> print_governance_policy(const client::GatewayGovernancePolicy& policy,
                                                      std::ostream& out) {
  return write_output_line(out, client::encode_pretty(policy));
}

}  // namespace tolm::cli
