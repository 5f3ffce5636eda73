// The load-time checks: defaults and path-reference identity of a card, the cross-card
// rules, and the drift rules of a drift Verifier.
#include <map>
#include <set>
#include <tuple>

#include <fmt/format.h>

#include "fs_util.h"
#include "tolm/loader/loader.h"
#include "tolm/semver/version.h"
#include "tolm/verify/drift_checks.h"

namespace tolm::loader {

namespace fs = std::filesystem;
using error::ErrorKind;

void apply_workspace_defaults_to_cards(std::vector<LoadedCard>& cards, const TolmConfig& config) {
  for (LoadedCard& card : cards) {
    apply_defaults_to_metadata(config, card.metadata, card.kind);
    if (!card.metadata.space) card.metadata.space = std::string(kSystemFallbackSpace);
  }
}

std::expected<spec::CardRef, Diagnostic> card_ref_for_path_reference(const LoadedCard& card) {
  const auto& version = card.metadata.version;
  if (!version || version->form != semver::RegisterPathVersion::Form::Pin) {
    return std::unexpected(make_diagnostic(ErrorKind::LoaderInvalidEnvelope,
                                           "Path references require an exact metadata.version pin", card.path));
  }
  if (!card.metadata.space) {
    return std::unexpected(make_diagnostic(ErrorKind::LoaderInvalidEnvelope,
                                           "Path references require metadata.space or a workspace default",
                                           card.path));
  }
  return spec::CardRef{card.kind, card.metadata.name, version->text, card.metadata.space, std::nullopt};
}

std::vector<Diagnostic> check_duplicate_identities(const std::vector<LoadedCard>& cards) {
  using Identity = std::tuple<spec::CardKind, std::optional<std::string>, std::string, std::optional<std::string>>;
  std::map<Identity, fs::path> first;
  std::vector<Diagnostic> out;
  for (const LoadedCard& card : cards) {
    std::optional<std::string> version;
    if (card.metadata.version) version = card.metadata.version->text;
    Identity id{card.kind, card.metadata.space, card.metadata.name, version};
    auto [it, inserted] = first.try_emplace(std::move(id), card.path);
    if (inserted) continue;
    out.push_back(make_diagnostic(
        ErrorKind::LoaderInvalidEnvelope,
        fmt::format("duplicate card identity for {}/{}/{} (first authored at {})",
                    card.metadata.space.value_or("<missing-space>"), spec::card_kind_name(card.kind),
                    card.metadata.name, detail::display_path(it->second)),
        card.path));
  }
  return out;
}

std::vector<Diagnostic> check_artifacts_load_alone(const std::vector<LoadedCard>& cards) {
  std::vector<Diagnostic> out;
  if (cards.size() <= 1) return out;
  for (const LoadedCard& card : cards) {
    if (card.artifacts.empty()) continue;
    out.push_back(make_diagnostic(ErrorKind::RegistryHeavyArtifactNotSoleSubmission,
                                  "a submission with artifacts must be loaded alone", card.path,
                                  codec::Object{{"artifact_count", card.artifacts.size()},
                                                {"submission_count", cards.size()}}));
  }
  return out;
}

namespace {

// Equal, or one names a directory holding the other.
bool artifact_paths_conflict(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (a.size() > b.size()) std::swap(a, b);
  return b.starts_with(a) && b[a.size()] == '/';
}

}  // namespace

std::vector<Diagnostic> check_duplicate_artifact_paths(const std::vector<LoadedCard>& cards) {
  std::vector<std::pair<std::string, const LoadedCard*>> recorded;
  std::vector<Diagnostic> out;
  for (const LoadedCard& card : cards) {
    for (const ArtifactManifestEntry& entry : card.artifacts) {
      const std::string& path = entry.relative_path;
      for (const auto& [other, owner] : recorded) {
        if (!artifact_paths_conflict(path, other)) continue;
        out.push_back(make_diagnostic(ErrorKind::LoaderInvalidEnvelope,
                                      fmt::format("duplicate artifact path {} conflicts with {} (first authored at {})",
                                                  path, other, detail::display_path(owner->path)),
                                      card.path));
        break;
      }
      auto same = std::find_if(recorded.begin(), recorded.end(), [&](const auto& r) { return r.first == path; });
      if (same != recorded.end()) {
        same->second = &card;
      } else {
        recorded.emplace_back(path, &card);
      }
    }
  }
  return out;
}

std::optional<Diagnostic> check_drift_verifier(const LoadedCard& card) {
  const auto* verifier = std::get_if<verify::VerifierSpec>(&card.spec);
  if (!verifier) return std::nullopt;
  const auto* drift = verifier->implementation.drift();
  if (!drift) return std::nullopt;
  auto ok = verify::check_drift_spec(*drift);
  if (ok) return std::nullopt;
  return diagnostic_from_error(verify::to_tolm_error(ok.error()), card.path);
}

}  // namespace tolm::loader
