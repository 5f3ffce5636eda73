// The card-file loader: one path (a card file of any extension, or a directory walked for
// .yaml and .yml files) turned into the checked, ordered submission set of a registration,
// or into every problem that stops it.
//
//   auto loaded = load_cards("cards/");               // LoadResult or the diagnostics
//   if (!loaded) report(load_error_into_tolm_error(std::move(loaded.error())));
//   auto prepared = prepare_submission(std::move(*loaded));   // artifacts checked too
//
// Stages, in order: workspace discovery (tolm.toml above the path; its directory is the
// workspace root), file collection and reading (every YAML document one card envelope),
// workspace defaults and the fallback space "default", path references followed up to 8
// files deep and turned into sibling references, the per-card and cross-card checks, and
// the submission order through the card graph with the root last. Once the files are read
// nothing stops early: the load fails at its end when any diagnostic is an error. Every
// file the loader opens lies inside the workspace root.
//
// Synchronous, single-threaded, no state between calls; reads the file system only.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tolm/cardspec/card_spec.h"
#include "tolm/card/envelope.h"
#include "tolm/loader/diagnostic.h"
#include "tolm/loader/raw_envelope.h"
#include "tolm/loader/workspace.h"

namespace tolm::loader {

// One card read from one YAML document.
struct LoadedCard {
  card::Metadata metadata;
  cardspec::CardSpec spec;
  std::filesystem::path path;  // the file, as passed to read_card_file (canonical)
  std::string api_version;
  std::vector<ArtifactManifestEntry> artifacts;
  spec::CardKind kind = spec::CardKind::Data;
};

// The card graph's input record of one card: what registration submits.
struct GraphSubmission {
  std::string api_version;
  spec::CardKind kind = spec::CardKind::Data;
  card::Metadata metadata;
  codec::Value spec;  // the typed spec written back as JSON
  std::vector<ArtifactManifestEntry> artifacts;
  friend bool operator==(const GraphSubmission&, const GraphSubmission&) = default;
};

struct LoadedSubmission {
  GraphSubmission submission;
  std::filesystem::path path;  // the card's file
  friend bool operator==(const LoadedSubmission&, const LoadedSubmission&) = default;
};

struct LoadResult {
  std::vector<LoadedSubmission> submissions;  // submission order, root last
  std::vector<Diagnostic> diagnostics;        // warnings only
  std::filesystem::path workspace_root;
};

std::expected<LoadResult, std::vector<Diagnostic>> load_cards(const std::filesystem::path& path);

// The cards of one file, in document order, or all of its diagnostics.
std::expected<std::vector<LoadedCard>, std::vector<Diagnostic>> read_card_file(
    const std::filesystem::path& path, const std::filesystem::path& workspace_root);

// ---- the rules the entry applies, for callers and tests ----

// The space given to a card that has none after the workspace defaults.
inline constexpr std::string_view kSystemFallbackSpace = "default";

// The workspace defaults, then the fallback space, for every card.
void apply_workspace_defaults_to_cards(std::vector<LoadedCard>& cards, const TolmConfig& config);

// The sibling reference under which a card file can be named by a path reference: an
// exact version pin and a space are required.
std::expected<spec::CardRef, Diagnostic> card_ref_for_path_reference(const LoadedCard& card);

// How many path references deep the loader follows.
inline constexpr std::size_t kMaxPathReferenceDepth = 8;

// The card graph's input record of a card, or the diagnostic of a spec that cannot be
// written as JSON.
std::expected<GraphSubmission, Diagnostic> card_to_graph_submission(const LoadedCard& card);

// Submission order (positions in `cards`), or the one diagnostic of the first failure.
std::expected<std::vector<std::size_t>, Diagnostic> order_loaded_cards(const std::vector<LoadedCard>& cards);

// The cross-card rules of one load.
std::vector<Diagnostic> check_duplicate_identities(const std::vector<LoadedCard>& cards);
std::vector<Diagnostic> check_artifacts_load_alone(const std::vector<LoadedCard>& cards);
std::vector<Diagnostic> check_duplicate_artifact_paths(const std::vector<LoadedCard>& cards);

// The drift rules of a Verifier card whose implementation is drift; nothing otherwise.
std::optional<Diagnostic> check_drift_verifier(const LoadedCard& card);

// ---- after a successful load ----

struct PreparedSubmission {
  std::vector<GraphSubmission> submissions;
  // relative_path as written -> canonical file, in byte order of the relative path.
  std::map<std::string, std::filesystem::path> artifacts;
};

// Refuses a load holding an error; checks that every artifact file exists inside the
// workspace, is a regular readable file and that no relative path repeats.
std::expected<PreparedSubmission, std::vector<Diagnostic>> prepare_submission(LoadResult result);

}  // namespace tolm::loader
