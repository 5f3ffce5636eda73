// Loading a hydrated bundle back into memory: every card it lists is read and checked
// against the manifest and its own copies, the card set is checked as a whole (duplicates,
// aliases, references, relationships, the root and reachability from it), and the result
// is an immutable, lookup-ready ValidatedBundle with typed holders for the Data, Model,
// Prompt and Agent cards.
//
//   auto bundle = load_hydrated_bundle(path);          // opens metadata.yaml, validates
//   if (!bundle) return std::unexpected(bundle.error());
//   auto key = alias_card_ref_key(**bundle, "model");  // alias -> card key
//
// Every refusal is a TolmError of kind TOLM_SDK_400_INVALID_STATE_BUNDLE (unless stated
// otherwise) with a fixed message and details whose keys keep their listed order; the
// first failing check ends the load and nothing of it survives. Card keys are the text
// form of a CardRef ("space/Kind/name@version#uid"), ordered as byte strings.
//
// Everything here is synchronous and read-only; a ValidatedBundle is never changed after
// it is built, so any number of threads may read one at the same time.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolm/agent/agent_card.h"
#include "tolm/card/envelope.h"
#include "tolm/cardspec/card_spec.h"
#include "tolm/client/cards/registry_wire.h"
#include "tolm/client/documents/hydrated_bundle.h"
#include "tolm/error/tolm_error.h"
#include "tolm/spec/card_ref.h"

namespace tolm::client {

// A card envelope with its spec read by the card's kind.
struct TypedEnvelope {
  card::CardHelper envelope;
  cardspec::CardSpec spec;
};

// One card as read back from a bundle.
struct LoadedCard {
  std::string key;
  TypedEnvelope envelope;
  spec::CardRef card_ref;  // exact: version pin, space and uid present
  std::vector<std::string> aliases;  // manifest order
  std::vector<HydratedArtifact> artifacts;  // inventory order
  std::optional<std::filesystem::path> artifact_dir;  // only with at least one artifact
};

// The typed holders of the kinds that have one. A holder owns its own copy of the
// envelope.
struct TypedCardSet {
  std::map<std::string, agent::AgentCard> agents;
  std::map<std::string, TypedEnvelope> prompts;
  std::map<std::string, TypedEnvelope> models;
  std::map<std::string, TypedEnvelope> data;
};

struct ValidatedBundle {
  std::string root_key;
  spec::CardRef root;
  std::map<std::string, TypedEnvelope> cards;
  std::map<std::string, spec::CardRef> card_refs;
  std::map<std::string, std::string> aliases;  // alias -> card key
  std::map<std::string, std::vector<std::string>> card_aliases;  // sorted per card
  std::map<std::string, std::vector<HydratedArtifact>> artifacts;
  std::map<std::string, std::string> artifact_dirs;
  TypedCardSet typed;
};

// ---------------------------------------------------------------------------------------
// Reading and validating.

// The exact CardRef of an envelope: "hydrated Card is missing an exact version pin",
// "... a resolved space", "... its required UID" {path}, in that order.
std::expected<spec::CardRef, error::TolmError> exact_card_ref(const card::CardHelper& envelope,
                                                              const std::filesystem::path& card_path);

// The envelope identity object: kind, name, version, space, uid (null where absent).
codec::Value envelope_card_ref_json(const card::CardHelper& envelope);

// Reads one card of the manifest: its three files, their agreement with each other and
// with the manifest, its artifact payloads, artifact directory and alias files.
std::expected<LoadedCard, error::TolmError> read_hydrated_card(const std::filesystem::path& bundle,
                                                               const HydratedCardManifest& entry);

// Reads every card and checks the set; ends in build_validated_bundle.
std::expected<ValidatedBundle, error::TolmError> validate_hydrated_bundle(const std::filesystem::path& bundle,
                                                                          HydratedBundleManifest manifest);

// Moves the accepted cards into the bundle's maps and builds the typed holders:
// "validated root key points to a missing Card" {root}.
std::expected<ValidatedBundle, error::TolmError> build_validated_bundle(
    spec::CardRef root, std::vector<LoadedCard> cards, std::map<std::string, std::string> aliases);

// The holders of the Data, Model, Prompt and Agent cards, then every Agent's prompt
// binding. "failed to construct typed {Kind} Card from validated bundle envelope"
// {card_ref, kind, reason}.
std::expected<TypedCardSet, error::TolmError> build_typed_card_set(
    const std::map<std::string, TypedEnvelope>& cards);

// An Agent bound to the Prompt card it pins; borrowed from the set.
struct AgentPromptBinding {
  const agent::AgentCard* agent = nullptr;
  spec::CardRef prompt_ref;
  const TypedEnvelope* prompt = nullptr;
};

std::expected<AgentPromptBinding, error::TolmError> bind_agent_prompt(const TypedCardSet& set,
                                                                      const std::string& agent_key);
// By alias; an alias of another kind fails with TOLM_SDK_400_CARD_KIND_MISMATCH
// "alias `{alias}` is not a Agent Card".
std::expected<AgentPromptBinding, error::TolmError> resolve_agent_with_prompt(const ValidatedBundle& bundle,
                                                                              std::string_view alias);

// Opens the directory and its manifest, then validates; the shared, immutable result.
std::expected<std::shared_ptr<const ValidatedBundle>, error::TolmError> load_hydrated_bundle(
    const std::filesystem::path& path);

// ---------------------------------------------------------------------------------------
// Lookups over a loaded bundle.

// TOLM_SDK_404_UNKNOWN_ALIAS "TolmState alias \"x\" is not known" {alias, available_aliases}.
std::expected<std::string, error::TolmError> alias_card_ref_key(const ValidatedBundle& bundle,
                                                                std::string_view alias);
std::expected<spec::CardRef, error::TolmError> resolve_hydrated_alias(const ValidatedBundle& bundle,
                                                                      std::string_view alias);
std::expected<spec::CardRef, error::TolmError> find_hydrated_card_by_key(const ValidatedBundle& bundle,
                                                                         std::string_view key);
struct CardRefWithDirectory {
  spec::CardRef card_ref;
  std::optional<std::string> artifact_dir;
};
std::expected<CardRefWithDirectory, error::TolmError> card_ref_with_artifact_directory(
    const ValidatedBundle& bundle, std::string_view key);
std::expected<const std::vector<std::string>*, error::TolmError> card_aliases_by_key(const ValidatedBundle& bundle,
                                                                                     std::string_view key);
std::expected<const TypedEnvelope*, error::TolmError> card_envelope_by_key(const ValidatedBundle& bundle,
                                                                           std::string_view key);
std::expected<const std::vector<HydratedArtifact>*, error::TolmError> find_hydrated_artifacts_by_key(
    const ValidatedBundle& bundle, std::string_view key);
std::expected<std::string, error::TolmError> hydrated_card_uid(const spec::CardRef& ref);

// The registry's form of the verified artifacts, in order; a relative path the artifact
// path rule refuses ends it with TOLM_REGISTRY_400_UNRESOLVED_PATH_REF.
std::expected<std::vector<cards::StoredArtifactEntry>, error::TolmError> to_stored_artifact_entries(
    const std::vector<HydratedArtifact>& artifacts);

}  // namespace tolm::client
