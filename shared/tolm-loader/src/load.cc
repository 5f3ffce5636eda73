// The loader entry: workspace, files, defaults, references, checks, order.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "fs_util.h"
#include "sites.h"
#include "tree_walk.h"
#include "tolm/loader/loader.h"
#include "tolm/loader/paths.h"
#include "tolm/verify/binding_checks.h"

namespace tolm::loader {

namespace fs = std::filesystem;
using detail::ReferenceSite;
using error::ErrorKind;

namespace {

struct PathHash {
  std::size_t operator()(const fs::path& p) const { return std::hash<std::string>()(p.native()); }
};
using KnownFiles = std::unordered_map<fs::path, spec::CardRef, PathHash>;

Diagnostic config_failure(const WorkspaceConfigError& e, const fs::path& start) {
  return make_diagnostic(ErrorKind::LoaderConfigLoadFailed, e.display(), start);
}

bool card_file_name(const fs::path& name) {
  const std::string& s = name.native();
  std::size_t dot = s.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  std::string_view ext = std::string_view(s).substr(dot + 1);
  return ext == "yaml" || ext == "yml";
}

// The card files below `dir`: entries named *.yaml or *.yml that stay inside the root.
std::optional<Diagnostic> collect_card_files(const fs::path& dir, const fs::path& root, std::vector<fs::path>& out) {
  return detail::walk_tree(dir, [&](const fs::path& entry, fs::file_status) -> std::optional<Diagnostic> {
    if (!card_file_name(entry.filename())) return std::nullopt;
    auto canonical = canonicalize_in_workspace(root, entry);
    if (!canonical) return std::move(canonical.error());
    out.push_back(std::move(*canonical));
    return std::nullopt;
  });
}

// The resolving pass over one card's sites.
class Resolver {
 public:
  Resolver(const fs::path& root, KnownFiles& known, std::vector<Diagnostic>& diagnostics, const TolmConfig& config)
      : root_(root), known_(known), diagnostics_(diagnostics), config_(config) {}

  // Resolves the sites of `card` (of depth `depth`); the cards read from referenced files
  // are returned in the order loaded.
  std::vector<LoadedCard> resolve(LoadedCard& card, std::size_t depth) {
    holder_ = &card;
    depth_ = depth;
    fresh_.clear();
    detail::visit_reference_sites(card.spec, [&](const ReferenceSite& site) { visit(site); });
    return std::move(fresh_);
  }

 private:
  void error(ErrorKind kind, std::string message, fs::path path) {
    diagnostics_.push_back(make_diagnostic(kind, std::move(message), std::move(path)));
  }

  void visit(const ReferenceSite& site) {
    if (spec::CardRef* ref = site.card_ref()) {
      if (!ref->space) ref->space = holder_->metadata.space;
      return;
    }
    const std::string* written = site.path();
    if (!written) return;  // inline
    const fs::path& holding = holder_->path;
    if (depth_ >= kMaxPathReferenceDepth) {
      error(ErrorKind::LoaderInvalidEnvelope,
            fmt::format("Path reference depth exceeds the maximum of {}", kMaxPathReferenceDepth), holding);
      return;
    }
    fs::path target;
    if (written->starts_with('/')) {
      auto canonical = detail::canonical_text(*written);
      if (!canonical) {
        diagnostics_.push_back(io_diagnostic(holding, std::move(canonical.error())));
        return;
      }
      diagnostics_.push_back(make_diagnostic(ErrorKind::LoaderPathAbsoluteAdvisory, "absolute path breaks portability",
                                             holding, codec::Object{{"absolute", true}}, Severity::Warning));
      // Every file the loader reads stays inside the workspace, absolute references too.
      if (!detail::path_within(root_, *canonical)) {
        diagnostics_.push_back(path_escape_diagnostic(holding));
        return;
      }
      target = std::move(*canonical);
    } else {
      auto resolved = resolve_workspace_path(root_, holding, *written);
      if (!resolved) {
        diagnostics_.push_back(std::move(resolved.error()));
        return;
      }
      target = std::move(*resolved);
    }
    if (auto it = known_.find(target); it != known_.end()) {
      site.set_sibling(it->second);
      return;
    }
    auto cards = read_card_file(target, root_);
    if (!cards) {
      for (Diagnostic& d : cards.error()) diagnostics_.push_back(std::move(d));
      error(ErrorKind::LoaderInvalidEnvelope,
            fmt::format("referenced card failed to parse: {}", detail::display_path(target)), holding);
      return;
    }
    if (cards->size() != 1) {
      error(ErrorKind::LoaderInvalidEnvelope,
            (cards->empty() ? "Referenced file is empty: " : "Referenced file contains multiple cards: ") + *written,
            holding);
      return;
    }
    apply_workspace_defaults_to_cards(*cards, config_);
    auto ref = card_ref_for_path_reference(cards->front());
    if (!ref) {
      diagnostics_.push_back(std::move(ref.error()));
      return;
    }
    known_.emplace(target, *ref);
    fresh_.push_back(std::move(cards->front()));
    site.set_sibling(std::move(*ref));
  }

  const fs::path& root_;
  KnownFiles& known_;
  std::vector<Diagnostic>& diagnostics_;
  const TolmConfig& config_;
  LoadedCard* holder_ = nullptr;
  std::size_t depth_ = 0;
  std::vector<LoadedCard> fresh_;
};

void check_reference_site(const LoadedCard& card, std::vector<Diagnostic>& out, const ReferenceSite& site) {
  if (site.path()) {
    out.push_back(make_diagnostic(ErrorKind::RegistryUnresolvedPathRef,
                                  fmt::format("unresolved path reference at {}", site.field), card.path,
                                  codec::Object{{"field", site.field}}));
  } else if (const spec::CardRef* ref = site.card_ref()) {
    if (ref->uid) {
      out.push_back(make_diagnostic(ErrorKind::LoaderInvalidEnvelope,
                                    fmt::format("reference at {} must omit server-managed uid", site.field), card.path));
    } else if (!ref->space) {
      out.push_back(make_diagnostic(ErrorKind::LoaderInvalidEnvelope,
                                    fmt::format("reference has no resolved space at {}", site.field), card.path));
    }
  }
}

std::vector<verify::BindingLocation> binding_locations(const cardspec::CardSpec& spec) {
  if (const auto* a = std::get_if<agent::AgentSpec>(&spec)) return verify::verification_binding_locations(*a);
  if (const auto* s = std::get_if<service::ServiceSpec>(&spec)) return verify::verification_binding_locations(*s);
  if (const auto* v = std::get_if<verify::VerifierSpec>(&spec)) return verify::verification_binding_locations(*v);
  return {};
}

// Per card: binding locations, drift rules, the check pass over its sites.
void check_card(const LoadedCard& card, std::vector<Diagnostic>& out) {
  std::vector<verify::BindingLocation> misplaced;
  for (auto& location : binding_locations(card.spec)) {
    if (!location.valid_location) misplaced.push_back(std::move(location));
  }
  for (const error::TolmError& e : verify::collect_binding_site_errors(std::move(misplaced)))
    out.push_back(make_diagnostic(e.kind(), e.message(), card.path));
  if (auto drift = check_drift_verifier(card)) out.push_back(std::move(*drift));
  cardspec::CardSpec copy = card.spec;
  detail::visit_reference_sites(copy, [&](const ReferenceSite& site) { check_reference_site(card, out, site); });
}

// Reads the entry's card files; the diagnostics of all of them on any failure.
std::expected<std::vector<LoadedCard>, std::vector<Diagnostic>> read_entry(const fs::path& entry,
                                                                          const fs::path& root) {
  std::error_code ec;
  fs::file_status status = fs::status(entry, ec);
  if (!ec && fs::is_regular_file(status)) return read_card_file(entry, root);
  if (ec || !fs::is_directory(status)) {
    return std::unexpected(std::vector<Diagnostic>{
        make_diagnostic(ErrorKind::LoaderIo, "loader entry is neither a file nor a directory", entry)});
  }
  std::vector<fs::path> files;
  if (auto stop = collect_card_files(entry, root, files)) return std::unexpected(std::vector<Diagnostic>{*stop});
  std::sort(files.begin(), files.end(), detail::path_order_less);
  std::vector<LoadedCard> cards;
  std::vector<Diagnostic> diagnostics;
  for (const fs::path& file : files) {
    auto read = read_card_file(file, root);
    if (!read) {
      for (Diagnostic& d : read.error()) diagnostics.push_back(std::move(d));
    } else {
      for (LoadedCard& c : *read) cards.push_back(std::move(c));
    }
  }
  if (!diagnostics.empty()) return std::unexpected(std::move(diagnostics));
  return cards;
}

}  // namespace

std::expected<LoadResult, std::vector<Diagnostic>> load_cards(const fs::path& path) {
  using Failure = std::unexpected<std::vector<Diagnostic>>;
  auto one = [](Diagnostic d) { return Failure(std::vector<Diagnostic>{std::move(d)}); };

  auto entry = canonicalize_for_loader(path);
  if (!entry) return one(std::move(entry.error()));
  std::error_code ec;
  fs::path start = fs::is_directory(*entry, ec) ? *entry : entry->parent_path();
  if (start.empty()) start = *entry;

  auto found = TolmConfig::discover(start);
  if (!found) return one(config_failure(found.error(), start));
  TolmConfig config;
  if (*found) {
    auto read = TolmConfig::from_file(**found);
    if (!read) return one(config_failure(read.error(), start));
    config = std::move(*read);
  }
  fs::path root_dir = config.path && config.path->has_parent_path() ? config.path->parent_path() : start;
  auto root = canonicalize_for_loader(root_dir);
  if (!root) return one(std::move(root.error()));

  auto read = read_entry(*entry, *root);
  if (!read) return Failure(std::move(read.error()));
  std::vector<LoadedCard> cards = std::move(*read);

  apply_workspace_defaults_to_cards(cards, config);
  KnownFiles known;
  std::unordered_map<fs::path, std::size_t, PathHash> depths;
  std::unordered_set<fs::path, PathHash> listed;
  for (const LoadedCard& card : cards) {
    if (auto ref = card_ref_for_path_reference(card)) known.insert_or_assign(card.path, std::move(*ref));
    depths.emplace(card.path, 0);
    listed.insert(card.path);
  }

  std::vector<Diagnostic> diagnostics;
  Resolver resolver(*root, known, diagnostics, config);
  for (std::size_t i = 0; i < cards.size(); ++i) {
    auto d = depths.find(cards[i].path);
    std::size_t depth = d == depths.end() ? 0 : d->second;
    std::vector<LoadedCard> fresh = resolver.resolve(cards[i], depth);
    for (LoadedCard& card : fresh) {
      if (!listed.insert(card.path).second) continue;
      depths.emplace(card.path, depth + 1);
      cards.push_back(std::move(card));
    }
  }

  std::vector<Diagnostic> later = check_duplicate_identities(cards);
  for (const LoadedCard& card : cards) check_card(card, later);
  for (auto* rule : {&check_artifacts_load_alone, &check_duplicate_artifact_paths}) {
    for (Diagnostic& d : rule(cards)) later.push_back(std::move(d));
  }
  for (Diagnostic& d : later) diagnostics.push_back(std::move(d));

  std::vector<std::size_t> order;
  if (auto ordered = order_loaded_cards(cards)) {
    order = std::move(*ordered);
  } else {
    diagnostics.push_back(std::move(ordered.error()));
  }
  if (has_error(diagnostics)) return Failure(std::move(diagnostics));

  LoadResult result;
  result.workspace_root = std::move(*root);
  result.diagnostics = std::move(diagnostics);
  for (std::size_t at : order) {
    auto s = card_to_graph_submission(cards[at]);
    if (!s) return one(std::move(s.error()));  // ordering wrote every spec already
    result.submissions.push_back({std::move(*s), cards[at].path});
  }
  return result;
}

}  // namespace tolm::loader
