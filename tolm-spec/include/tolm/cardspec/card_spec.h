// CardSpec: the spec body of a card, read by the card's kind.
//
// A card envelope carries its kind beside its spec, so the spec is held as a JSON value
// until the kind is known; read_card_spec then reads the body of that kind. A top-level
// "type" key of an object spec is dropped first (the last member moves into its place),
// whatever it holds. External has no body and is always refused.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <variant>

#include "tolm/agent/agent_spec.h"
#include "tolm/card/envelope.h"
#include "tolm/card/data_spec.h"
#include "tolm/card/model_spec.h"
#include "tolm/codec/value.h"
#include "tolm/graph/submission.h"
#include "tolm/ops/operator_spec.h"
#include "tolm/ops/trigger_spec.h"
#include "tolm/prompt/engine.h"
#include "tolm/service/artifact_spec.h"
#include "tolm/service/experiment_spec.h"
#include "tolm/service/mcp_audit_spec.h"
#include "tolm/service/policy_spec.h"
#include "tolm/service/service_spec.h"
#include "tolm/source/source_spec.h"
#include "tolm/spec/card_kind.h"
#include "tolm/verify/verifier_spec.h"

namespace tolm::cardspec {

// One alternative per named card kind, in kind order. The Prompt alternative holds the
// prompt compiled from the authored prompt read.
struct CardSpec
    : std::variant<card::data::DataSpec, card::model::ModelSpec, service::ExperimentSpec, prompt::Prompt,
                   agent::AgentSpec, verify::VerifierSpec, service::ServiceSpec,
                   service::PolicySpec, service::McpSpec, service::AuditSpec,
                   service::ArtifactSpec, ops::TriggerSpec, ops::OperatorSpec,
                   source::SourceSpec> {
  using variant::variant;
  // The kind whose body this is.
  spec::CardKind kind() const { return static_cast<spec::CardKind>(index()); }
};

inline constexpr std::string_view kExternalRefused =
    "External is a forward-compatibility variant; use a named card kind";

// Why a card's spec could not be read.
struct CardSpecError {
  enum class Kind : std::uint8_t {
    Invalid,          // the body does not read as its kind's spec
    ExternalRefused,  // the kind is External (kExternalRefused)
  };
  Kind kind;
  // The reader's text, with " at line L column C" only when the reader worked on text.
  std::string message;
  bool operator==(const CardSpecError&) const = default;
};

// Reads the spec of a card of `kind`, consuming the value.
std::expected<CardSpec, CardSpecError> read_card_spec(spec::CardKind kind, codec::Value spec);

// The same, with a failure that names the kind:
// "spec decode failed for kind <Kind>: <message>".
std::expected<CardSpec, graph::SpecDecodeError> read_card_spec_for_kind(spec::CardKind kind,
                                                                         codec::Value spec);

// Writes the body of `spec` at the sink's position (a card writer calls it right after
// the key "spec"), in the keys, order and omissions of the body's own description.
void write_card_spec(codec::Sink& sink, const CardSpec& spec);

// A whole card at the sink's position: apiVersion, kind, metadata, spec (written by
// write_card_spec), relationships (always, {} when empty), status (when set). The
// envelope's own "spec" value is not used. Fails before writing anything when the
// envelope's kind is not the kind of `spec` (such a card would not read back); other
// failures are the sink's.
std::expected<void, codec::WriteError> write_card(codec::Sink& sink, const card::CardHelper& envelope,
                                                  const CardSpec& spec);

// The spec body alone as pretty JSON text: two-space indentation, floats with signed
// exponents, no trailing line feed. Fails on a float that is not finite, so the text
// always reads back, and with the prompt engine's text when a prompt has no authored form.
std::expected<std::string, codec::WriteError> card_spec_pretty_json(const CardSpec& spec);

// A prompt in its authored form (the engine's authored record: "provider", "model", then
// each set field in the record's order), written at the sink's position; a bare prompt
// spec file holds it alone. The engine's failure to give the authored form is the sink's
// failure, with the prompt error's display text.
void write_authored_prompt(codec::Sink& sink, const prompt::Prompt& prompt);

// The same as pretty JSON text in the card layout, no trailing line feed.
std::expected<std::string, codec::WriteError> authored_prompt_pretty_json(const prompt::Prompt& prompt);

// A whole card (write_card) as pretty JSON text. Fails as write_card and
// card_spec_pretty_json do.
std::expected<std::string, codec::WriteError> card_pretty_json(const card::CardHelper& envelope,
                                                               const CardSpec& spec);

// The JSON values of a card reference and an inline operator, for diagnostics: the same
// keys, order, omissions and tagged forms as their written text.
codec::Value card_ref_json_value(const spec::CardRef& ref);
codec::Value operator_spec_json_value(const ops::OperatorSpec& spec);

}  // namespace tolm::cardspec
