#include "tolm/client/hydrate/hydrate.h"

#include <fstream>
#include <system_error>
#include <utility>

#include "tolm/client/cards/card_client_error.h"
#include "tolm/client/cards/download.h"
#include "tolm/client/cards/reads.h"
#include "tolm/client/file_bytes.h"
#include "tolm/runtime/runtime.h"
#include "tolm/client/utf8.h"
#include "tolm/codec/define.h"
#include "tolm/codec/try.h"
#include "tolm/codec/yaml_codec.h"
#include "tolm/spec/artifact_path.h"
#include "tolm/spec/identifier.h"

namespace tolm::client {
namespace fs = std::filesystem;
using error::ErrorKind;
using error::TolmError;

namespace {


TolmError io_failure() {
  return TolmError::make(ErrorKind::RegistryUploadInterrupted, "local artifact materialization failed",
                         codec::Value(codec::Object()));
}

TolmError destination_error(std::string message, const fs::path& destination) {
  codec::Object d;
  d.set("destination", path_value(destination));
  return TolmError::make(ErrorKind::RegistryInvalidCardSpec, std::move(message), codec::Value(std::move(d)));
}

// Writes one YAML file of the bundle, creating its directory.
template <class T>
std::expected<void, TolmError> write_yaml_file(const fs::path& path, const T& value) {
  if (!path.has_parent_path()) {
    codec::Object d;
    d.set("path", path_value(path));
    return std::unexpected(
        TolmError::make(ErrorKind::Internal, "hydration output path has no parent", codec::Value(std::move(d))));
  }
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return std::unexpected(io_failure());
  auto text = codec::encode_yaml(value);
  if (!text) {
    codec::Object d;
    d.set("path", path_value(path));
    d.set("error", codec::Value(text.error().message));
    return std::unexpected(
        TolmError::make(ErrorKind::Internal, "failed to serialize hydrated bundle YAML", codec::Value(std::move(d))));
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << *text;
  out.close();
  if (!out) return std::unexpected(io_failure());
  return {};
}

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

// Whether an existing destination directory may be replaced: it is empty, or holds a
// bundle manifest of this format.
bool replaceable_destination(const fs::path& destination) {
  std::error_code ec;
  if (fs::is_empty(destination, ec) && !ec) return true;
  const fs::path manifest = destination / std::string(kHydratedBundleManifestFile);
  if (fs::symlink_status(manifest, ec).type() != fs::file_type::regular || ec) return false;
  auto bytes = read_whole_file(manifest);
  if (!bytes) return false;
  auto record = read_hydrated_bundle_manifest(*bytes);
  return record && record->api_version == kHydratedBundleApiVersion;
}

}  // namespace

// ---- aliases and paths ------------------------------------------------------------

TolmError card_spec_error(std::string message, const spec::CardRef& ref) {
  codec::Object d;
  d.set("card_ref", codec::encode_value(ref));
  return TolmError::make(ErrorKind::RegistryInvalidCardSpec, std::move(message), codec::Value(std::move(d)));
}

std::expected<void, TolmError> check_hydration_alias(std::string_view alias) {
  if (check_bundle_alias(alias)) return {};
  codec::Object d;
  d.set("alias", text_value(alias));
  return std::unexpected(TolmError::make(ErrorKind::RegistryInvalidCardSpec, "relationship alias is not a safe bundle path",
                                         codec::Value(std::move(d))));
}

std::expected<void, TolmError> register_bundle_alias(std::map<std::string, std::string>& registry,
                                                     const std::string& alias, const std::string& card_key) {
  TOLM_TRY(check_hydration_alias(alias));
  auto [it, inserted] = registry.emplace(alias, card_key);
  if (inserted || it->second == card_key) return {};
  codec::Object d;
  d.set("alias", text_value(alias));
  return std::unexpected(TolmError::make(ErrorKind::RegistryInvalidCardSpec,
                                         "relationship aliases identify conflicting Cards", codec::Value(std::move(d))));
}

std::string derived_alias(const spec::CardRef& ref) {
  return ref.space.value_or("default") + "-" + std::string(spec::card_kind_name(ref.kind)) + "-" + ref.name + "-" +
         ref.version;
}

std::expected<std::string, TolmError> hydration_relative_path(const fs::path& root, const fs::path& path) {
  if (!path_lies_below(path, root)) {
    codec::Object d;
    d.set("path", path_value(path));
    d.set("root", path_value(root));
    return std::unexpected(TolmError::make(ErrorKind::RegistryInvalidCardSpec, "hydrated path escaped bundle destination",
                                           codec::Value(std::move(d))));
  }
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r) {
    if (!r->empty()) ++p;
  }
  std::string out;
  for (; p != path.end(); ++p) {
    if (p->empty()) continue;
    if (!out.empty()) out += '/';
    out += lossy_utf8(p->native());
  }
  return out;
}

// ---- the walk ---------------------------------------------------------------------

namespace {

// The exact identity the registry answered with; a response without a version or space
// is not a resolved card.
std::optional<spec::CardRef> response_identity(const card::CardHelper& card) {
  const auto& m = card.metadata;
  if (!m.version || !m.space) return std::nullopt;
  return spec::CardRef{card.kind, m.name, m.version->text, m.space, m.uid};
}

struct Walk {
  HydrationRegistry& registry;
  std::map<std::string, std::string> alias_registry;
  std::map<std::string, bool> finished;  // absent: not entered; false: in progress
  std::map<std::string, HydratedCardRecord> records;
  std::optional<std::pair<std::string, card::CardHelper>> prefetched;

  struct Entry {
    bool exit = false;
    spec::CardRef ref;
    std::string alias;
    std::string key;
  };
  std::vector<Entry> stack;

  std::expected<std::pair<card::CardHelper, std::vector<InventoryArtifact>>, TolmError> fetch(
      const spec::CardRef& ref, const std::string& key) {
    card::CardHelper card;
    if (prefetched && prefetched->first == key) {
      card = std::move(prefetched->second);
      prefetched.reset();
    } else {
      TOLM_ASSIGN_OR_RETURN(card, registry.get_card(ref));
    }
    auto identity = response_identity(card);
    if (!identity) return std::unexpected(card_spec_error("related Card response did not match its exact reference", ref));
    if (identity->kind != ref.kind || identity->name != ref.name || identity->version != ref.version ||
        identity->space != ref.space) {
      return std::unexpected(card_spec_error("related Card response did not match its exact reference", ref));
    }
    if (!identity->uid && !ref.uid) {
      return std::unexpected(card_spec_error("hydration requires UID-bearing relationship references", ref));
    }
    if (identity->uid != ref.uid) {
      return std::unexpected(card_spec_error("related Card response did not match its exact reference", ref));
    }
    TOLM_ASSIGN_OR_RETURN(auto inventory, registry.list_artifacts(*ref.uid));
    return std::pair{std::move(card), std::move(inventory)};
  }

  std::expected<void, TolmError> visit(const spec::CardRef& ref, const std::string& alias) {
    const std::string key = spec::card_ref_text(ref);
    TOLM_TRY(register_bundle_alias(alias_registry, alias, key));
    if (auto state = finished.find(key); state != finished.end()) {
      if (!state->second) return std::unexpected(card_spec_error("card relationship graph contains a cycle", ref));
      records.at(key).aliases.insert(alias);
      return {};
    }
    finished[key] = false;
    TOLM_ASSIGN_OR_RETURN(auto node, fetch(ref, key));
    const auto& rel = node.first.relationships;
    if (!rel.outbound.empty() && rel.outbound_refs.empty()) {
      return std::unexpected(
          card_spec_error("server returned untyped outbound relationships; graph closure is unsafe", ref));
    }
    stack.push_back(Entry{true, {}, {}, key});
    for (auto it = rel.outbound_refs.rbegin(); it != rel.outbound_refs.rend(); ++it) {
      const spec::CardRef& child = it->ref;
      std::string child_alias = it->alias ? *it->alias : derived_alias(child);
      TOLM_TRY(check_hydration_alias(child_alias));
      const std::string child_key = spec::card_ref_text(child);
      TOLM_TRY(register_bundle_alias(alias_registry, child_alias, child_key));
      auto state = finished.find(child_key);
      if (state == finished.end()) {
        stack.push_back(Entry{false, child, std::move(child_alias), {}});
      } else if (!state->second) {
        return std::unexpected(card_spec_error("card relationship graph contains a cycle", child));
      } else {
        records.at(child_key).aliases.insert(std::move(child_alias));
      }
    }
    records.emplace(key, HydratedCardRecord{ref, std::move(node.first), std::move(node.second), {alias}});
    return {};
  }
};

}  // namespace

std::expected<HydratedGraph, TolmError> walk_card_graph(HydrationRegistry& registry, const spec::CardRef& root) {
  Walk walk{registry, {}, {}, {}, {}, {}};
  TOLM_ASSIGN_OR_RETURN(auto root_card, registry.get_card(root));
  auto identity = response_identity(root_card);
  if (!identity) return std::unexpected(card_spec_error("related Card response did not match its exact reference", root));
  const spec::CardRef root_ref = *identity;
  walk.prefetched.emplace(spec::card_ref_text(root_ref), std::move(root_card));
  walk.stack.push_back(Walk::Entry{false, root_ref, "root", {}});
  while (!walk.stack.empty()) {
    Walk::Entry entry = std::move(walk.stack.back());
    walk.stack.pop_back();
    if (entry.exit) {
      walk.finished[entry.key] = true;
      continue;
    }
    TOLM_TRY(walk.visit(entry.ref, entry.alias));
  }
  HydratedGraph graph{root_ref, {}};
  graph.cards.reserve(walk.records.size());
  for (auto& [key, record] : walk.records) graph.cards.push_back(std::move(record));
  return graph;
}

// ---- the writer -------------------------------------------------------------------

std::expected<BundleCounts, TolmError> write_hydrated_bundle(const HydratedGraph& graph, const fs::path& bundle_root,
                                                             HydrationMode mode, HydrationRegistry* registry) {
  HydratedBundleManifest manifest;
  manifest.api_version = std::string(kHydratedBundleApiVersion);
  manifest.hydration = mode;
  manifest.root = graph.root;
  manifest.cards.reserve(graph.cards.size());
  BundleCounts counts;

  for (const auto& record : graph.cards) {
    if (record.aliases.empty()) return std::unexpected(card_spec_error("hydrated Card has no bundle alias", record.card_ref));
    const std::string& dir_alias = *record.aliases.begin();
    TOLM_TRY(check_hydration_alias(dir_alias));
    const fs::path card_dir = bundle_root / "cards" / dir_alias;
    const fs::path card_file = card_dir / "card.yaml";
    const fs::path relationships_file = card_dir / "relationships.yaml";
    const fs::path inventory_file = card_dir / "artifacts.yaml";
    TOLM_TRY(write_yaml_file(card_file, record.card));
    TOLM_TRY(write_yaml_file(relationships_file, record.card.relationships));

    std::vector<HydratedArtifactManifest> artifacts;
    artifacts.reserve(record.artifacts.size());
    for (const auto& artifact : record.artifacts) {
      if (!spec::check_artifact_relative_path(artifact.relative_path)) {
        return std::unexpected(card_spec_error("artifact path is not confined to the hydrated bundle", record.card_ref));
      }
      HydratedArtifactManifest entry{artifact.relative_path, artifact.sha256,
                                     static_cast<std::int64_t>(artifact.size_bytes), artifact.content_type,
                                     std::nullopt};
      if (mode == HydrationMode::Complete) {
        if (registry == nullptr) {
          return std::unexpected(card_spec_error("complete hydration is missing its download display", record.card_ref));
        }
        const fs::path local = card_dir / "artifacts" / fs::path(artifact.relative_path);
        if (!path_lies_below(local, bundle_root)) {
          return std::unexpected(card_spec_error("artifact path escaped hydration staging", record.card_ref));
        }
        std::error_code ec;
        fs::create_directories(local.parent_path(), ec);
        if (ec) return std::unexpected(io_failure());
        if (!record.card_ref.uid) {
          return std::unexpected(card_spec_error("artifact-bearing Card is missing its UID", record.card_ref));
        }
        TOLM_TRY(registry->download_artifact(*record.card_ref.uid, artifact, local));
        // The payload is checked here whatever the download did: its size and digest must
        // be the inventory's before the bundle can be published.
        const std::uintmax_t size = fs::file_size(local, ec);
        auto digest = ec ? std::expected<std::string, TolmError>(std::unexpected(io_failure()))
                         : artifact_payload_digest(local);
        if (!digest || size != artifact.size_bytes || *digest != artifact.sha256) {
          codec::Object d;
          d.set("card_ref", codec::encode_value(record.card_ref));
          d.set("relative_path", text_value(artifact.relative_path));
          return std::unexpected(TolmError::make(ErrorKind::RegistryArtifactVerifyFailed,
                                                 "downloaded artifact did not match the server declaration",
                                                 codec::Value(std::move(d))));
        }
        ++counts.downloaded_artifact_count;
        TOLM_ASSIGN_OR_RETURN(auto relative, hydration_relative_path(bundle_root, local));
        entry.local_path = std::move(relative);
      }
      artifacts.push_back(std::move(entry));
    }
    TOLM_TRY(write_yaml_file(inventory_file, artifacts));

    TOLM_ASSIGN_OR_RETURN(auto card_path, hydration_relative_path(bundle_root, card_file));
    for (const auto& alias : record.aliases) {
      TOLM_TRY(check_hydration_alias(alias));  // every alias becomes a file name
      TOLM_TRY(write_yaml_file(bundle_root / "aliases" / (alias + ".yaml"),
                               AliasRecord{alias, record.card_ref, card_path}));
    }
    HydratedCardManifest card_manifest;
    card_manifest.aliases.assign(record.aliases.begin(), record.aliases.end());
    card_manifest.card_ref = record.card_ref;
    card_manifest.card_path = std::move(card_path);
    TOLM_ASSIGN_OR_RETURN(card_manifest.relationships_path, hydration_relative_path(bundle_root, relationships_file));
    TOLM_ASSIGN_OR_RETURN(card_manifest.artifact_inventory_path, hydration_relative_path(bundle_root, inventory_file));
    counts.artifact_count += artifacts.size();
    card_manifest.artifacts = std::move(artifacts);
    manifest.cards.push_back(std::move(card_manifest));
  }
  manifest.card_count = manifest.cards.size();
  manifest.artifact_count = counts.artifact_count;
  manifest.downloaded_artifact_count = counts.downloaded_artifact_count;
  TOLM_TRY(write_yaml_file(bundle_root / std::string(kHydratedBundleManifestFile), manifest));
  return counts;
}

// ---- staging and publication ------------------------------------------------------

StagingPaths staging_paths(const fs::path& destination) {
  std::vector<fs::path> parts;
  bool first = true;
  for (const auto& part : destination) {
    if (part.empty() || (part == "." && !first)) continue;
    parts.push_back(part);
    first = false;
  }
  StagingPaths out{".", "tolm-state"};
  if (parts.empty() || (parts.size() == 1 && destination.has_root_directory())) return out;
  fs::path parent;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) parent /= parts[i];
  out.parent = parent.empty() ? fs::path(".") : parent;
  const fs::path& last = parts.back();
  const std::string name = last.native();
  if (last != "." && last != ".." && !last.has_root_directory() && lossy_utf8(name) == name) out.bundle_name = name;
  return out;
}

namespace {
fs::path sibling(const StagingPaths& paths, std::string_view what) {
  return paths.parent / ("." + paths.bundle_name + std::string(what) + spec::new_uuid_v7_string());
}
}  // namespace

std::expected<fs::path, TolmError> prepare_staging(const fs::path& destination) {
  const StagingPaths paths = staging_paths(destination);
  std::error_code ec;
  fs::create_directories(paths.parent, ec);
  if (ec) return std::unexpected(io_failure());
  fs::file_status status = fs::status(destination, ec);
  if (ec && status.type() != fs::file_type::not_found) return std::unexpected(io_failure());
  if (status.type() != fs::file_type::not_found) {
    if (status.type() != fs::file_type::directory) {
      return std::unexpected(destination_error("hydration destination is not a directory", destination));
    }
    if (!replaceable_destination(destination)) {
      return std::unexpected(
          destination_error("hydration destination is neither empty nor a hydrated bundle", destination));
    }
  }
  const fs::path staging = sibling(paths, ".staging-");
  if (!fs::create_directory(staging, ec) || ec) return std::unexpected(io_failure());
  return staging;
}

std::expected<void, TolmError> publish_staging(const fs::path& staging, const fs::path& destination) {
  std::error_code ec;
  const fs::file_type type = fs::symlink_status(destination, ec).type();
  const bool exists = !ec && type != fs::file_type::not_found;
  if (!exists) {
    fs::rename(staging, destination, ec);
    if (ec) {
      remove_quietly(staging);
      return std::unexpected(io_failure());
    }
    return {};
  }
  const fs::path backup = sibling(staging_paths(destination), ".previous-");
  // A link at the destination is moved aside as a link: its target is never touched.
  fs::rename(destination, backup, ec);
  if (ec) {
    remove_quietly(staging);
    return std::unexpected(io_failure());
  }
  fs::rename(staging, destination, ec);
  if (!ec) {
    remove_quietly(backup);
    return {};
  }
  const TolmError publication = io_failure();
  std::error_code rollback;
  fs::rename(backup, destination, rollback);
  remove_quietly(staging);
  if (!rollback) return std::unexpected(publication);
  codec::Object d;
  d.set("publication_error", codec::Value(publication.to_text()));
  d.set("rollback_error", codec::Value("local artifact processing failed: " + rollback.message()));
  d.set("destination", path_value(destination));
  d.set("backup", path_value(backup));
  return std::unexpected(
      TolmError::make(ErrorKind::Internal, "hydration publication and rollback failed", codec::Value(std::move(d))));
}

namespace {

// Runs one registry operation to its end on the shared runtime.
template <class T>
std::expected<T, TolmError> block_on_registry(boost::asio::awaitable<std::expected<T, cards::CardClientError>> op) {
  auto rt = runtime::shared_runtime();
  if (!rt) return std::unexpected(TolmError::make(ErrorKind::Internal, rt.error().text()));
  auto out = runtime::block_on(**rt, std::move(op));
  if (!out) return std::unexpected(TolmError::make(ErrorKind::Internal, out.error().text()));
  if (!*out) return std::unexpected(cards::card_client_error_to_tolm_error(std::move(out->error())));
  return std::move(**out);
}

}  // namespace

std::expected<card::CardHelper, TolmError> ClientHydrationRegistry::get_card(const spec::CardRef& ref) {
  TOLM_ASSIGN_OR_RETURN(auto response, block_on_registry(cards::get_card_exact(client_, cards::selector::Exact{ref})));
  return std::move(response.card);
}

std::expected<std::vector<InventoryArtifact>, TolmError> ClientHydrationRegistry::list_artifacts(
    const std::string& card_uid) {
  TOLM_ASSIGN_OR_RETURN(auto inventory, block_on_registry(cards::list_card_artifacts(client_, card_uid)));
  return std::move(inventory.artifacts);
}

std::expected<void, TolmError> ClientHydrationRegistry::download_artifact(const std::string& card_uid,
                                                                          const InventoryArtifact& artifact,
                                                                          const fs::path& target) {
  TOLM_TRY(block_on_registry(cards::download_card_artifact(client_, card_uid, artifact, target, nullptr)));
  return {};
}

std::expected<HydrationSummary, TolmError> hydrate(HydrationRegistry& registry, const spec::CardRef& root,
                                                   const fs::path& destination, HydrationMode mode) {
  TOLM_ASSIGN_OR_RETURN(auto graph, walk_card_graph(registry, root));
  TOLM_ASSIGN_OR_RETURN(auto staging, prepare_staging(destination));
  auto counts = write_hydrated_bundle(graph, staging, mode, mode == HydrationMode::Complete ? &registry : nullptr);
  if (!counts) {
    remove_quietly(staging);
    return std::unexpected(std::move(counts.error()));
  }
  TOLM_TRY(publish_staging(staging, destination));
  return HydrationSummary{std::move(graph.root), destination, graph.cards.size(), counts->artifact_count,
                          counts->downloaded_artifact_count, mode == HydrationMode::Complete};
}

}  // namespace tolm::client
