#include "tolm/cli/cli_checks.h"

#include "tolm/client/text.h"
#include "tolm/query/parse.h"

namespace tolm::cli {

CliError release_unverified_error() {
  return CliError::server_release_unverified(
      client::cat({kReleaseChecksumsFile, " is not signed by the Tolm release key"}));
}

std::expected<std::optional<query::QueryExpr>, CliError> parse_list_filter(
    const std::optional<std::string>& text) {
  if (!text) return std::optional<query::QueryExpr>();
  auto parsed = query::parse_query(*text);
  if (!parsed) {
    std::string reason;
    error::display_tolm_error(parsed.error(), reason);
    return std::unexpected(CliError::invalid_argument("filter", *text, std::move(reason)));
  }
  return std::optional<query::QueryExpr>(std::move(*parsed));
}

std::optional<client::Secret> into_secret_text(std::optional<std::string> text) {
  if (!text) return std::nullopt;
  // Secret::take copies into a buffer of exactly the text's length and wipes the source.
  return client::Secret::take(*text);
}

bool protocol_at_least_2026_07_28(const std::optional<std::string>& version) {
  if (!version) return false;
  return std::string_view(*version).compare(kMcpProtocol20260728) >= 0;
}

}  // namespace tolm::cli
