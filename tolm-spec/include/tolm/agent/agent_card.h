// The native Agent Card and its card envelope, in both directions.
//
//   build_card_envelope_metadata(card)   checks the card's identity (name, version, space,
//                                        uid, in that order) and assembles a complete
//                                        envelope of kind Agent
//   validate_agent_card_envelope(env)    checks that an envelope is an Agent Card
//                                        (apiVersion, kind, spec, version pin, in that
//                                        order) and takes it apart into the native card
//
// Both report the first failed check as the agent validation error: kind AgentValidation
// ("TOLM_AGENT_422_VALIDATION"), the check's text as message, details {"detail": text}.
// Texts are kept exactly as supplied: nothing is trimmed, case-folded or normalised.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "tolm/agent/agent_spec.h"
#include "tolm/card/envelope.h"
#include "tolm/codec/timestamp.h"
#include "tolm/error/tolm_error.h"
#include "tolm/spec/card_ref.h"

namespace tolm::agent {

// The in-memory Agent Card: its agent spec and its identity.
struct AgentCard {
  AgentSpec spec;
  std::string space;    // empty: not given
  std::string name;
  std::string version;  // a full semantic version, as written
  std::string uid;      // empty: the card has no uid
  // The prompt's card reference when the spec names its prompt by reference (directly or
  // as a sibling); filled by validate_agent_card_envelope.
  std::vector<spec::CardRef> cascade_children;
  card::TextMap labels;
  card::TextMap annotations;
  codec::UtcDateTime created_at;  // when the card was taken from its envelope
  friend bool operator==(const AgentCard&, const AgentCard&) = default;
};

// The agent validation error carrying `message`.
error::TolmError agent_validation_error(std::string message);

// The envelope of a native Agent Card: apiVersion "tolm/v1", kind Agent, the identity as
// given (the version as a full-version pin, no uid when empty), copies of labels,
// annotations and spec, no status, empty relationships, and no bump, hashes or origin.
// Labels and annotations are not checked here. The card is left unchanged.
std::expected<card::CardHelper, error::TolmError> build_card_envelope_metadata(const AgentCard& card);

// The native Agent Card of an envelope, which is consumed. The spec is read as an Agent
// spec; a spec that does not read fails with "Agent Card spec must be an Agent spec"
// (the reader's own message is not part of it). Space "default" when absent, uid empty when absent;
// name, space and uid are not checked here; created_at is the current time.
std::expected<AgentCard, error::TolmError> validate_agent_card_envelope(card::CardHelper envelope);

}  // namespace tolm::agent
