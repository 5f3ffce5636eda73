// Hydration: copying a registered card and every card it reaches through typed outbound
// relationships from the registry into a self-contained bundle directory.
//
//   auto summary = hydrate(registry, root_ref, "out/state", HydrationMode::Complete);
//
// walk_card_graph reads the cards depth first, one request at a time, naming each by the
// aliases under which it is reached ("root" for the root, the relationship's alias, or
// space-Kind-name-version). write_hydrated_bundle writes the bundle layout
//
//   metadata.yaml  cards/ALIAS/{card,relationships,artifacts}.yaml  cards/ALIAS/artifacts/P
//   aliases/A.yaml
//
// into a staging directory beside the destination; complete mode downloads every
// artifact and verifies its size and SHA-256 before anything is published. Publication
// renames the staging directory into place, keeping the previous content aside until the
// new bundle stands. A destination that exists is replaced only when it is an empty
// directory or a previous bundle; a symbolic link there is replaced as a link, its target
// never touched. A failed hydration leaves the destination as it was and removes its
// staging directory.
//
// Card-scoped failures are TOLM_REGISTRY_400_INVALID_CARD_SPEC with details {card_ref};
// file-system failures TOLM_REGISTRY_400_UPLOAD_INTERRUPTED "local artifact
// materialization failed".
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tolm/card/envelope.h"
#include "tolm/client/cards/registry_wire.h"
#include "tolm/client/client.h"
#include "tolm/client/documents/hydrated_bundle.h"
#include "tolm/error/tolm_error.h"
#include "tolm/spec/card_ref.h"

namespace tolm::client {

// One stored artifact as the registry's inventory lists it.
using InventoryArtifact = cards::StoredArtifactEntry;

// What hydration needs of the registry: an exact card read, a card's artifact inventory
// and one artifact written to a file. Calls are made one at a time.
class HydrationRegistry {
 public:
  virtual ~HydrationRegistry() = default;
  // The card envelope the registry holds for `ref` (by its uid when it has one).
  virtual std::expected<card::CardHelper, error::TolmError> get_card(const spec::CardRef& ref) = 0;
  virtual std::expected<std::vector<InventoryArtifact>, error::TolmError> list_artifacts(
      const std::string& card_uid) = 0;
  // Writes the artifact's bytes to `target` (created or truncated).
  virtual std::expected<void, error::TolmError> download_artifact(const std::string& card_uid,
                                                                  const InventoryArtifact& artifact,
                                                                  const std::filesystem::path& target) = 0;
};

struct HydratedCardRecord {
  spec::CardRef card_ref;  // exact
  card::CardHelper card;
  std::vector<InventoryArtifact> artifacts;  // registry order
  std::set<std::string> aliases;
};

struct HydratedGraph {
  spec::CardRef root;
  std::vector<HydratedCardRecord> cards;  // ascending card key
};

// ---- aliases and paths ------------------------------------------------------------

// TOLM_REGISTRY_400_INVALID_CARD_SPEC with the message and details {card_ref}.
error::TolmError card_spec_error(std::string message, const spec::CardRef& ref);
// The safe-alias rule: "relationship alias is not a safe bundle path" {alias}.
std::expected<void, error::TolmError> check_hydration_alias(std::string_view alias);
// Registers alias -> card key: "relationship aliases identify conflicting Cards" {alias}.
std::expected<void, error::TolmError> register_bundle_alias(std::map<std::string, std::string>& registry,
                                                            const std::string& alias, const std::string& card_key);
// space (or "default"), kind, name and version joined by "-".
std::string derived_alias(const spec::CardRef& ref);
// The path below `root` with "/" separators: "hydrated path escaped bundle destination".
std::expected<std::string, error::TolmError> hydration_relative_path(const std::filesystem::path& root,
                                                                     const std::filesystem::path& path);

// ---- the three steps ----------------------------------------------------------------

std::expected<HydratedGraph, error::TolmError> walk_card_graph(HydrationRegistry& registry,
                                                               const spec::CardRef& root);

struct BundleCounts {
  std::uint64_t artifact_count = 0;
  std::uint64_t downloaded_artifact_count = 0;
};

// Writes the bundle into `bundle_root`; the registry is used only for downloads.
std::expected<BundleCounts, error::TolmError> write_hydrated_bundle(const HydratedGraph& graph,
                                                                    const std::filesystem::path& bundle_root,
                                                                    HydrationMode mode, HydrationRegistry* registry);

struct HydrationSummary {
  spec::CardRef root;
  std::filesystem::path destination;  // as passed
  std::uint64_t card_count = 0;
  std::uint64_t artifact_count = 0;
  std::uint64_t downloaded_artifact_count = 0;
  bool complete = false;
};

// The hidden sibling names: "." + bundle name + ".staging-" / ".previous-" + a new UUID.
struct StagingPaths {
  std::filesystem::path parent;
  std::string bundle_name;  // "tolm-state" when the destination has no usable last name
};
StagingPaths staging_paths(const std::filesystem::path& destination);

// Creates the parent, checks the destination and creates the staging directory.
std::expected<std::filesystem::path, error::TolmError> prepare_staging(const std::filesystem::path& destination);
// Moves the staging directory into place, with backup and rollback.
std::expected<void, error::TolmError> publish_staging(const std::filesystem::path& staging,
                                                      const std::filesystem::path& destination);

// The registry reached through the platform client: exact reads by uid, inventories and
// downloads verified as they stream. Each call blocks on the shared runtime, so it is made
// from a thread that drives no runtime.
class ClientHydrationRegistry : public HydrationRegistry {
 public:
  explicit ClientHydrationRegistry(Client client) : client_(std::move(client)) {}
  std::expected<card::CardHelper, error::TolmError> get_card(const spec::CardRef& ref) override;
  std::expected<std::vector<InventoryArtifact>, error::TolmError> list_artifacts(const std::string& card_uid) override;
  std::expected<void, error::TolmError> download_artifact(const std::string& card_uid, const InventoryArtifact& artifact,
                                                          const std::filesystem::path& target) override;

 private:
  Client client_;
};

std::expected<HydrationSummary, error::TolmError> hydrate(HydrationRegistry& registry, const spec::CardRef& root,
                                                          const std::filesystem::path& destination, HydrationMode mode);

}  // namespace tolm::client
