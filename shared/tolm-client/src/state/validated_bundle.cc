#include "tolm/client/state/validated_bundle.h"

#include <algorithm>
#include <set>

#include "tolm/client/utf8.h"
#include "tolm/codec/sink.h"
#include "tolm/codec/try.h"
#include "tolm/graph/projection.h"
#include "tolm/graph/walk.h"
#include "tolm/spec/artifact_path.h"

namespace tolm::client {
namespace {

namespace fs = std::filesystem;
using error::ErrorKind;
using error::TolmError;

codec::Value ref_json(const spec::CardRef& ref) { return codec::encode_value(ref); }

TolmError invalid(std::string message, codec::Object details) {
  return TolmError::make(ErrorKind::SdkInvalidStateBundle, std::move(message), codec::Value(std::move(details)));
}

codec::Object owner_ref_details(const char* first, codec::Value a, const char* second, codec::Value b) {
  codec::Object d;
  d.set(first, std::move(a));
  d.set(second, std::move(b));
  return d;
}

codec::Object key_details(std::string_view key) {
  codec::Object d;
  d.set("card_ref_key", text_value(key));
  return d;
}

// ---- one card ----------------------------------------------------------------------

std::expected<TypedEnvelope, TolmError> read_card_file(const fs::path& path) {
  TOLM_ASSIGN_OR_RETURN(auto helper, read_bundle_yaml<card::CardHelper>(path));
  if (helper.api_version != card::default_api_version()) {
    return std::unexpected(invalid_bundle_yaml(path, "expected apiVersion tolm/v1, got " + helper.api_version));
  }
  auto spec = cardspec::read_card_spec(helper.kind, helper.spec);
  if (!spec) return std::unexpected(invalid_bundle_yaml(path, spec.error().message));
  return TypedEnvelope{std::move(helper), std::move(*spec)};
}

// ---- holders -----------------------------------------------------------------------

TolmError typed_card_error(const card::CardHelper& envelope, const TolmError& cause) {
  const std::string kind(spec::card_kind_name(envelope.kind));
  codec::Object d;
  d.set("card_ref", envelope_card_ref_json(envelope));
  d.set("kind", codec::Value(kind));
  d.set("reason", codec::Value(cause.to_text()));
  return invalid("failed to construct typed " + kind + " Card from validated bundle envelope", std::move(d));
}

// The holder of a Data, Model or Prompt card: the same kind's spec, an exact version pin
// and, for a Prompt, its space and uid.
std::expected<TypedEnvelope, TolmError> typed_holder(const TypedEnvelope& source, ErrorKind kind,
                                                     std::string_view holder, bool needs_identity) {
  const std::string name(spec::card_kind_name(source.envelope.kind));
  auto fail = [&](std::string message) { return std::unexpected(TolmError::make(kind, std::move(message))); };
  if (source.envelope.api_version != card::default_api_version() || source.spec.kind() != source.envelope.kind) {
    return fail(std::string(holder) + " envelope must use apiVersion tolm/v1 and kind " + name);
  }
  const auto& version = source.envelope.metadata.version;
  if (!version || version->form != semver::RegisterPathVersion::Form::Pin) {
    return fail(std::string(holder) + " envelope missing resolved version pin");
  }
  if (needs_identity && !source.envelope.metadata.space) {
    return fail(std::string(holder) + " envelope missing space in metadata");
  }
  if (needs_identity && !source.envelope.metadata.uid) {
    return fail(std::string(holder) + " envelope missing uid in metadata");
  }
  return TypedEnvelope(source);
}

}  // namespace

std::expected<spec::CardRef, TolmError> exact_card_ref(const card::CardHelper& envelope, const fs::path& card_path) {
  auto fail = [&](const char* message) {
    codec::Object d;
    d.set("path", path_value(card_path));
    return std::unexpected(invalid(message, std::move(d)));
  };
  const auto& m = envelope.metadata;
  if (!m.version || m.version->form != semver::RegisterPathVersion::Form::Pin) {
    return fail("hydrated Card is missing an exact version pin");
  }
  if (!m.space) return fail("hydrated Card is missing a resolved space");
  if (!m.uid) return fail("hydrated Card is missing its required UID");
  return spec::CardRef{envelope.kind, m.name, m.version->text, m.space, m.uid};
}

codec::Value envelope_card_ref_json(const card::CardHelper& envelope) {
  const auto& m = envelope.metadata;
  auto optional = [](const std::optional<std::string>& v) { return v ? codec::Value(*v) : codec::Value(); };
  codec::Object o;
  o.set("kind", codec::Value(std::string(spec::card_kind_name(envelope.kind))));
  o.set("name", codec::Value(m.name));
  o.set("version", m.version ? codec::Value(m.version->text) : codec::Value());
  o.set("space", optional(m.space));
  o.set("uid", optional(m.uid));
  return codec::Value(std::move(o));
}

std::expected<LoadedCard, TolmError> read_hydrated_card(const fs::path& bundle, const HydratedCardManifest& entry) {
  TOLM_ASSIGN_OR_RETURN(auto card_path, resolve_bundle_file(bundle, entry.card_path));
  TOLM_ASSIGN_OR_RETURN(auto relationships_path, resolve_bundle_file(bundle, entry.relationships_path));
  TOLM_ASSIGN_OR_RETURN(auto inventory_path, resolve_bundle_file(bundle, entry.artifact_inventory_path));

  TOLM_ASSIGN_OR_RETURN(auto envelope, read_card_file(card_path));
  TOLM_ASSIGN_OR_RETURN(auto relationships, read_bundle_yaml<card::Relationships>(relationships_path));
  TOLM_ASSIGN_OR_RETURN(auto inventory, read_bundle_yaml<std::vector<HydratedArtifactManifest>>(inventory_path));

  if (relationships != envelope.envelope.relationships) {
    return std::unexpected(invalid("hydrated relationship projection does not match its Card envelope",
                                   owner_ref_details("card_path", path_value(card_path), "relationships_path",
                                                     path_value(relationships_path))));
  }
  if (inventory != entry.artifacts) {
    return std::unexpected(invalid("hydrated artifact inventory projection does not match its manifest",
                                   owner_ref_details("card_path", path_value(card_path), "inventory_path",
                                                     path_value(inventory_path))));
  }

  TOLM_ASSIGN_OR_RETURN(auto card_ref, exact_card_ref(envelope.envelope, card_path));
  if (card_ref != entry.card_ref) {
    codec::Object d;
    d.set("card_path", path_value(card_path));
    d.set("manifest_card_ref", ref_json(entry.card_ref));
    d.set("actual_card_ref", ref_json(card_ref));
    return std::unexpected(invalid("hydrated Card envelope does not match its manifest CardRef", std::move(d)));
  }

  std::vector<HydratedArtifact> artifacts;
  artifacts.reserve(entry.artifacts.size());
  for (const auto& item : entry.artifacts) {
    TOLM_ASSIGN_OR_RETURN(auto verified, verify_artifact_entry(bundle, item));
    artifacts.push_back(std::move(verified));
  }

  std::optional<fs::path> artifact_dir;
  if (!artifacts.empty()) {
    if (!card_path.has_parent_path() || card_path.parent_path() == card_path) {
      codec::Object d;
      d.set("path", path_value(card_path));
      return std::unexpected(invalid("hydrated Card path has no parent directory", std::move(d)));
    }
    TOLM_ASSIGN_OR_RETURN(auto canonical_root, resolve_bundle_directory(bundle));
    TOLM_ASSIGN_OR_RETURN(auto relative, bundle_relative_path(canonical_root, card_path.parent_path() / "artifacts"));
    TOLM_ASSIGN_OR_RETURN(auto dir, resolve_bundle_directory_entry(canonical_root, relative));
    for (const auto& artifact : artifacts) {
      const fs::path expected = dir / fs::path(artifact.relative_path);
      if (!std::equal(expected.begin(), expected.end(), artifact.local_path.begin(), artifact.local_path.end())) {
        codec::Object d;
        d.set("relative_path", text_value(artifact.relative_path));
        d.set("local_path", path_value(artifact.local_path));
        d.set("artifact_dir", path_value(dir));
        return std::unexpected(invalid("hydrated artifact payload is outside its Card artifact directory", std::move(d)));
      }
    }
    artifact_dir = std::move(dir);
  }

  for (const auto& alias : entry.aliases) {
    TOLM_TRY(check_bundle_alias(alias));
    TOLM_ASSIGN_OR_RETURN(auto alias_path, resolve_bundle_file(bundle, "aliases/" + alias + ".yaml"));
    TOLM_ASSIGN_OR_RETURN(auto record, read_bundle_yaml<AliasRecord>(alias_path));
    if (record.alias != alias || record.card_ref != card_ref || record.card_path != entry.card_path) {
      codec::Object d;
      d.set("alias", text_value(alias));
      d.set("alias_path", path_value(alias_path));
      d.set("card_ref", ref_json(card_ref));
      return std::unexpected(invalid("hydrated alias projection does not match its Card manifest", std::move(d)));
    }
  }

  LoadedCard loaded;
  loaded.key = spec::card_ref_text(card_ref);
  loaded.envelope = std::move(envelope);
  loaded.card_ref = std::move(card_ref);
  loaded.aliases = entry.aliases;
  loaded.artifacts = std::move(artifacts);
  loaded.artifact_dir = std::move(artifact_dir);
  return loaded;
}

std::expected<ValidatedBundle, TolmError> validate_hydrated_bundle(const fs::path& bundle,
                                                                   HydratedBundleManifest manifest) {
  std::vector<LoadedCard> cards;
  std::set<std::string> keys;
  std::map<std::string, std::string> aliases;

  // Reading, entry by entry.
  for (const auto& entry : manifest.cards) {
    TOLM_ASSIGN_OR_RETURN(auto card, read_hydrated_card(bundle, entry));
    if (!keys.insert(card.key).second) {
      codec::Object d;
      d.set("card_ref", ref_json(card.card_ref));
      return std::unexpected(invalid("hydrated bundle contains a duplicate CardRef", std::move(d)));
    }
    for (const auto& alias : card.aliases) {
      auto [it, inserted] = aliases.emplace(alias, card.key);
      if (!inserted) {
        codec::Object d;
        d.set("alias", text_value(alias));
        d.set("existing_card_ref_key", text_value(it->second));
        d.set("incoming_card_ref_key", text_value(card.key));
        return std::unexpected(invalid("hydrated bundle contains a conflicting alias", std::move(d)));
      }
    }
    cards.push_back(std::move(card));
  }

  // Spec references and relationships, card by card.
  for (const auto& card : cards) {
    const codec::Value owner = envelope_card_ref_json(card.envelope.envelope);
    const std::string* first_path = nullptr;
    const spec::CardRef* first_sibling = nullptr;
    std::vector<const spec::CardRef*> refs;
    graph::visit_spec_references(card.envelope.spec, [&](const graph::SpecReferenceSite& site) {
      if (site.form == graph::RefForm::Path && !first_path) first_path = site.path;
      if (site.form == graph::RefForm::Sibling && !first_sibling) first_sibling = site.card;
      if (site.form == graph::RefForm::Card) refs.push_back(site.card);
    });
    if (first_path) {
      return std::unexpected(invalid("hydrated Card contains an unresolved path reference",
                                     owner_ref_details("card_ref", owner, "path", text_value(*first_path))));
    }
    if (first_sibling) {
      codec::Object d = owner_ref_details("owner", owner, "card_ref", ref_json(*first_sibling));
      d.set("reference_form", codec::Value(std::string("sibling")));
      return std::unexpected(invalid("hydrated Card contains a registration-only sibling reference", std::move(d)));
    }
    for (const spec::CardRef* ref : refs) {
      if (!ref->uid) {
        return std::unexpected(invalid("hydrated Card reference is missing its required UID",
                                       owner_ref_details("card_ref", ref_json(*ref), "owner", owner)));
      }
      if (!keys.contains(spec::card_ref_text(*ref))) {
        return std::unexpected(invalid("hydrated Card spec reference is absent from the graph",
                                       owner_ref_details("card_ref", ref_json(*ref), "owner", owner)));
      }
    }
    const card::Relationships projected = graph::project_relationships(card.envelope.spec);
    const auto& rel = card.envelope.envelope.relationships;
    if (rel.outbound != projected.outbound || rel.outbound_refs != projected.outbound_refs) {
      codec::Object d;
      d.set("owner", owner);
      return std::unexpected(invalid("hydrated relationship projection does not match its resolved Card spec", std::move(d)));
    }
    for (const auto& edge : rel.outbound_refs) {
      if (!edge.ref.uid) {
        return std::unexpected(invalid("hydrated relationship is missing its required UID",
                                       owner_ref_details("owner", owner, "card_ref", ref_json(edge.ref))));
      }
      const std::string key = spec::card_ref_text(edge.ref);
      if (!keys.contains(key)) {
        return std::unexpected(invalid("hydrated relationship target is absent from the graph",
                                       owner_ref_details("owner", owner, "card_ref", ref_json(edge.ref))));
      }
      if (edge.alias) {
        auto it = aliases.find(*edge.alias);
        if (it == aliases.end() || it->second != key) {
          codec::Object d = owner_ref_details("owner", owner, "alias", text_value(*edge.alias));
          d.set("card_ref", ref_json(edge.ref));
          return std::unexpected(invalid("hydrated relationship alias does not resolve to its CardRef", std::move(d)));
        }
      }
    }
  }

  // The root.
  const std::string root_key = spec::card_ref_text(manifest.root);
  auto root_card = std::find_if(cards.begin(), cards.end(), [&](const LoadedCard& c) { return c.key == root_key; });
  if (root_card == cards.end()) {
    codec::Object d;
    d.set("root", ref_json(manifest.root));
    return std::unexpected(invalid("hydrated bundle root is not present in its Card set", std::move(d)));
  }
  if (root_card->card_ref != manifest.root || root_card->envelope.envelope.kind != spec::CardKind::Service) {
    codec::Object d;
    d.set("root", ref_json(manifest.root));
    d.set("actual", ref_json(root_card->card_ref));
    d.set("actual_kind", codec::Value(std::string(spec::card_kind_name(root_card->envelope.envelope.kind))));
    return std::unexpected(invalid("hydrated bundle root identity or kind does not match its manifest", std::move(d)));
  }

  // Reachability, depth first from the root.
  std::map<std::string_view, const LoadedCard*> index;
  for (const auto& card : cards) index[card.key] = &card;
  std::set<std::string> visited;
  std::vector<std::string> stack{root_key};
  while (!stack.empty()) {
    std::string key = std::move(stack.back());
    stack.pop_back();
    if (visited.contains(key)) continue;
    auto it = index.find(key);
    visited.insert(std::move(key));
    if (it == index.end()) continue;
    for (const auto& edge : it->second->envelope.envelope.relationships.outbound_refs) {
      stack.push_back(spec::card_ref_text(edge.ref));
    }
  }
  if (visited.size() != index.size()) {
    codec::Array unreachable;
    for (const auto& [key, card] : index) {
      if (!visited.contains(std::string(key))) unreachable.push_back(text_value(key));
    }
    codec::Object d;
    d.set("root", ref_json(manifest.root));
    d.set("unreachable", codec::Value(std::move(unreachable)));
    return std::unexpected(invalid("hydrated bundle contains Cards unreachable from its root", std::move(d)));
  }
  index.clear();

  return build_validated_bundle(std::move(manifest.root), std::move(cards), std::move(aliases));
}

std::expected<ValidatedBundle, TolmError> build_validated_bundle(spec::CardRef root, std::vector<LoadedCard> cards,
                                                                 std::map<std::string, std::string> aliases) {
  ValidatedBundle out;
  out.root_key = spec::card_ref_text(root);
  for (auto& card : cards) {
    out.card_refs.insert_or_assign(card.key, std::move(card.card_ref));
    out.cards.insert_or_assign(card.key, std::move(card.envelope));
    std::sort(card.aliases.begin(), card.aliases.end());
    out.card_aliases.insert_or_assign(card.key, std::move(card.aliases));
    if (card.artifact_dir) out.artifact_dirs.insert_or_assign(card.key, card.artifact_dir->native());
    out.artifacts.insert_or_assign(std::move(card.key), std::move(card.artifacts));
  }
  cards.clear();
  if (!out.cards.contains(out.root_key)) {
    codec::Object d;
    d.set("root", ref_json(root));
    return std::unexpected(invalid("validated root key points to a missing Card", std::move(d)));
  }
  TOLM_ASSIGN_OR_RETURN(auto typed, build_typed_card_set(out.cards));
  out.root = std::move(root);
  out.aliases = std::move(aliases);
  out.typed = std::move(typed);
  return out;
}

std::expected<TypedCardSet, TolmError> build_typed_card_set(const std::map<std::string, TypedEnvelope>& cards) {
  TypedCardSet set;
  for (const auto& [key, card] : cards) {
    const card::CardHelper& envelope = card.envelope;
    auto hold = [&](std::map<std::string, TypedEnvelope>& into, ErrorKind kind, std::string_view holder,
                    bool needs_identity) -> std::expected<void, TolmError> {
      auto built = typed_holder(card, kind, holder, needs_identity);
      if (!built) return std::unexpected(typed_card_error(envelope, built.error()));
      into.emplace(key, std::move(*built));
      return {};
    };
    switch (envelope.kind) {
      case spec::CardKind::Agent: {
        auto holder = agent::validate_agent_card_envelope(envelope);
        if (!holder) return std::unexpected(typed_card_error(envelope, holder.error()));
        set.agents.emplace(key, std::move(*holder));
        break;
      }
      case spec::CardKind::Prompt:
        TOLM_TRY(hold(set.prompts, ErrorKind::Validation, "PromptCard", true));
        break;
      case spec::CardKind::Model:
        TOLM_TRY(hold(set.models, ErrorKind::ModelValidation, "ModelCard", false));
        break;
      case spec::CardKind::Data:
        TOLM_TRY(hold(set.data, ErrorKind::DataValidation, "DataCard", false));
        break;
      default:
        break;
    }
  }
  for (const auto& [key, agent] : set.agents) {
    TOLM_TRY(bind_agent_prompt(set, key));
  }
  return set;
}

std::expected<AgentPromptBinding, TolmError> bind_agent_prompt(const TypedCardSet& set, const std::string& agent_key) {
  auto agent = set.agents.find(agent_key);
  if (agent == set.agents.end()) {
    codec::Object d = key_details(agent_key);
    d.set("expected_kind", codec::Value(std::string("Agent")));
    return std::unexpected(invalid("validated typed Card map is missing its exact CardRef entry", std::move(d)));
  }
  const spec::CardRef* pinned = agent->second.spec.prompt.card();
  if (!pinned) {
    return std::unexpected(
        invalid("Agent Prompt has no registered Prompt Card identity; re-register and rehydrate", key_details(agent_key)));
  }
  auto prompt = set.prompts.find(spec::card_ref_text(*pinned));
  if (prompt == set.prompts.end()) {
    codec::Object d = key_details(agent_key);
    d.set("card_ref", ref_json(*pinned));
    return std::unexpected(invalid("Agent prompt target is missing or is not a Prompt Card", std::move(d)));
  }
  return AgentPromptBinding{&agent->second, *pinned, &prompt->second};
}

std::expected<AgentPromptBinding, TolmError> resolve_agent_with_prompt(const ValidatedBundle& bundle,
                                                                       std::string_view alias) {
  TOLM_ASSIGN_OR_RETURN(auto key, alias_card_ref_key(bundle, alias));
  TOLM_ASSIGN_OR_RETURN(auto ref, find_hydrated_card_by_key(bundle, key));
  if (ref.kind == spec::CardKind::Agent) return bind_agent_prompt(bundle.typed, key);
  codec::Object d;
  d.set("alias", text_value(alias));
  d.set("expected_kind", codec::Value(std::string("Agent")));
  d.set("actual_kind", codec::Value(std::string(spec::card_kind_name(ref.kind))));
  d.set("card_ref", ref_json(ref));
  return std::unexpected(TolmError::make(ErrorKind::SdkCardKindMismatch,
                                         "alias `" + std::string(alias) + "` is not a Agent Card",
                                         codec::Value(std::move(d))));
}

std::expected<std::shared_ptr<const ValidatedBundle>, TolmError> load_hydrated_bundle(const fs::path& path) {
  TOLM_ASSIGN_OR_RETURN(auto opened, open_hydrated_manifest(path));
  TOLM_ASSIGN_OR_RETURN(auto bundle, validate_hydrated_bundle(opened.root, std::move(opened.manifest)));
  return std::make_shared<const ValidatedBundle>(std::move(bundle));
}

// ---- lookups -----------------------------------------------------------------------

std::expected<std::string, TolmError> alias_card_ref_key(const ValidatedBundle& bundle, std::string_view alias) {
  auto it = bundle.aliases.find(std::string(alias));
  if (it != bundle.aliases.end()) return it->second;
  std::string quoted;
  codec::append_json_string(quoted, alias);
  codec::Array available;
  for (const auto& [name, key] : bundle.aliases) available.push_back(text_value(name));
  codec::Object d;
  d.set("alias", text_value(alias));
  d.set("available_aliases", codec::Value(std::move(available)));
  return std::unexpected(TolmError::make(ErrorKind::SdkUnknownAlias, "TolmState alias " + quoted + " is not known",
                                         codec::Value(std::move(d))));
}

std::expected<spec::CardRef, TolmError> resolve_hydrated_alias(const ValidatedBundle& bundle, std::string_view alias) {
  TOLM_ASSIGN_OR_RETURN(auto key, alias_card_ref_key(bundle, alias));
  auto it = bundle.card_refs.find(key);
  if (it == bundle.card_refs.end()) {
    codec::Object d;
    d.set("alias", text_value(alias));
    d.set("card_ref_key", text_value(key));
    return std::unexpected(invalid("validated alias points to a missing Card reference", std::move(d)));
  }
  return it->second;
}

namespace {
template <class Map>
auto find_by_key(const Map& map, std::string_view key, const char* message)
    -> std::expected<const typename Map::mapped_type*, TolmError> {
  auto it = map.find(std::string(key));
  if (it == map.end()) return std::unexpected(invalid(message, key_details(key)));
  return &it->second;
}
}  // namespace

std::expected<spec::CardRef, TolmError> find_hydrated_card_by_key(const ValidatedBundle& bundle, std::string_view key) {
  TOLM_ASSIGN_OR_RETURN(auto ref, find_by_key(bundle.card_refs, key, "validated CardRef key points to a missing reference"));
  return *ref;
}

std::expected<CardRefWithDirectory, TolmError> card_ref_with_artifact_directory(const ValidatedBundle& bundle,
                                                                                std::string_view key) {
  TOLM_ASSIGN_OR_RETURN(auto ref, find_hydrated_card_by_key(bundle, key));
  auto dir = bundle.artifact_dirs.find(std::string(key));
  return CardRefWithDirectory{std::move(ref),
                              dir == bundle.artifact_dirs.end() ? std::nullopt : std::optional(dir->second)};
}

std::expected<const std::vector<std::string>*, TolmError> card_aliases_by_key(const ValidatedBundle& bundle,
                                                                              std::string_view key) {
  return find_by_key(bundle.card_aliases, key, "validated CardRef key points to missing aliases");
}

std::expected<const TypedEnvelope*, TolmError> card_envelope_by_key(const ValidatedBundle& bundle, std::string_view key) {
  return find_by_key(bundle.cards, key, "validated CardRef key points to a missing Card");
}

std::expected<const std::vector<HydratedArtifact>*, TolmError> find_hydrated_artifacts_by_key(
    const ValidatedBundle& bundle, std::string_view key) {
  return find_by_key(bundle.artifacts, key, "validated CardRef key points to missing artifacts");
}

std::expected<std::string, TolmError> hydrated_card_uid(const spec::CardRef& ref) {
  if (ref.uid) return *ref.uid;
  codec::Object d;
  d.set("card_ref", ref_json(ref));
  return std::unexpected(invalid("a hydrated Card reference carries no UID", std::move(d)));
}

std::expected<std::vector<cards::StoredArtifactEntry>, TolmError> to_stored_artifact_entries(
    const std::vector<HydratedArtifact>& artifacts) {
  std::vector<cards::StoredArtifactEntry> out;
  out.reserve(artifacts.size());
  for (const auto& a : artifacts) {
    auto checked = spec::check_artifact_relative_path(a.relative_path);
    if (!checked) {
      return std::unexpected(TolmError::make(ErrorKind::RegistryUnresolvedPathRef, checked.error().to_string(),
                                             codec::Value(codec::Object())));
    }
    out.push_back(cards::StoredArtifactEntry{std::move(*checked), a.sha256, a.size_bytes, a.content_type});
  }
  return out;
}

}  // namespace tolm::client
