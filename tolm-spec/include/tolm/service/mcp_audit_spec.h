// The small, lenient spec bodies of Mcp and Audit cards.
//
// An Mcp card describes an MCP server: its name, its transport, the cards it offers as
// tools, its scopes and free details.
//   {"server_name": "search", "transport": "stdio",
//    "tool_refs": [{"kind": "Agent", "name": "searcher", "version": "1.0.0"}],
//    "scopes": ["read"]}
//
// An Audit card ties subject, policy and evidence cards together.
//   {"subject_refs": ["agents/searcher.yaml"],
//    "policy_refs": [{"sibling": {"kind": "Policy", "name": "no-pii", "version": "1.0.0"}}]}
//
// Both skip unknown keys, read from the sequence of their fields in declaration order too,
// and check no text. Written with absent values and empty lists and maps left out; an
// audit with nothing set is written {}.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tolm/codec/describe.h"
#include "tolm/spec/card_ref.h"
#include "tolm/spec/non_secret_value.h"

namespace tolm::service {

struct McpSpec {
  std::optional<std::string> description;
  std::string server_name;  // required; may be empty
  std::optional<std::string> transport;
  std::vector<spec::Ref> tool_refs;
  std::vector<std::string> scopes;
  spec::NonSecretMap details;
  friend bool operator==(const McpSpec&, const McpSpec&) = default;
};

struct AuditSpec {
  std::optional<std::string> description;
  std::vector<spec::Ref> subject_refs;
  std::vector<spec::Ref> policy_refs;
  std::vector<spec::Ref> evidence_refs;
  spec::NonSecretMap details;
  friend bool operator==(const AuditSpec&, const AuditSpec&) = default;
};

// Readers over a JSON value (consumed).
codec::ReadResult<McpSpec> read_mcp_spec(codec::Value value);
codec::ReadResult<AuditSpec> read_audit_spec(codec::Value value);

}  // namespace tolm::service

namespace tolm::codec {

template <>
struct Record<service::McpSpec> {
  static constexpr std::string_view name = "McpSpec";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("description", &service::McpSpec::description).skip_if_none(),
      field("server_name", &service::McpSpec::server_name),
      field("transport", &service::McpSpec::transport).skip_if_none(),
      field("tool_refs", &service::McpSpec::tool_refs).or_default().skip_if_empty(),
      field("scopes", &service::McpSpec::scopes).or_default().skip_if_empty(),
      field("details", &service::McpSpec::details).or_default().skip_if_empty());
};
TOLM_DECLARE_CODEC(service::McpSpec);

template <>
struct Record<service::AuditSpec> {
  static constexpr std::string_view name = "AuditSpec";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("description", &service::AuditSpec::description).skip_if_none(),
      field("subject_refs", &service::AuditSpec::subject_refs).or_default().skip_if_empty(),
      field("policy_refs", &service::AuditSpec::policy_refs).or_default().skip_if_empty(),
      field("evidence_refs", &service::AuditSpec::evidence_refs).or_default().skip_if_empty(),
      field("details", &service::AuditSpec::details).or_default().skip_if_empty());
};
TOLM_DECLARE_CODEC(service::AuditSpec);

}  // namespace tolm::codec
