// Small single-step decisions of the command line and the MCP proxy, named so that the
// owning operations can call them:
//
//   release_signature_error(check)        a failed release-signature check becomes the
//                                         command line's release-unverified error
//   parse_list_filter(text)               the `filter` option of `list`: no filter, a query,
//                                         or the invalid-argument error naming "filter"
//   into_secret_text(text)                a trusted issuer's client secret moved into a
//                                         buffer of exactly its length, the source wiped
//   declares_tasks_extension(caps)        whether an MCP peer declares the tasks extension
//   protocol_at_least_2026_07_28(version) whether a negotiated MCP protocol version is
//                                         that date's or later
//
// Pure functions apart from the wiping; safe from any thread.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "tolm/cli/cli_error.h"
#include "tolm/client/secret.h"
#include "tolm/query/expr.h"

namespace tolm::cli {

// The checksum list whose signature the server installer verifies.
inline constexpr std::string_view kReleaseChecksumsFile = "checksums.txt";
// The extension identifier of MCP tasks, matched byte for byte.
inline constexpr std::string_view kMcpTasksExtension = "io.modelcontextprotocol/tasks";
// The first MCP protocol version with the behaviour the proxy tests for.
inline constexpr std::string_view kMcpProtocol20260728 = "2026-07-28";

// The release-unverified error: "checksums.txt is not signed by the Tolm release key".
// Nothing of the failed check is part of it.
CliError release_unverified_error();

// Success passes through; a failed signature check (whatever its error) becomes
// release_unverified_error(), and the verifier's error is dropped.
template <class E>
std::expected<void, CliError> release_signature_error(const std::expected<void, E>& check) {
  if (check) return {};
  return std::unexpected(release_unverified_error());
}

// An absent option gives no filter. A present text (even an empty one) goes whole to the
// query parser; its refusal becomes CliError::invalid_argument("filter", the text as
// typed, the parser error's text form "[CODE] message").
std::expected<std::optional<query::QueryExpr>, CliError> parse_list_filter(
    const std::optional<std::string>& text);

// Nothing gives nothing; a text (even an empty one) is copied into a Secret of exactly
// its length and the source buffer is overwritten with zeros before it is released.
std::optional<client::Secret> into_secret_text(std::optional<std::string> text);

// Whether an extension map holds exactly the key "io.modelcontextprotocol/tasks".
template <class ExtensionMap>
bool has_tasks_extension(const ExtensionMap& extensions) {
  return extensions.find(std::string(kMcpTasksExtension)) != extensions.end();
}

// An absent capabilities record, or one whose `extensions` map is absent, gives false;
// otherwise whether that map has the tasks extension. The record is consumed.
// `Capabilities` has a member `extensions`: an optional map keyed by extension id text.
template <class Capabilities>
bool declares_tasks_extension(std::optional<Capabilities> capabilities) {
  if (!capabilities || !capabilities->extensions) return false;
  return has_tasks_extension(*capabilities->extensions);
}

// An absent version gives false; otherwise whether the version text sorts at or after
// "2026-07-28" byte-wise (over the shorter length, the shorter text first when equal),
// so dates of the form YYYY-MM-DD compare chronologically.
bool protocol_at_least_2026_07_28(const std::optional<std::string>& version);

}  // namespace tolm::cli
