// Hydrating a card graph into a bundle and loading the bundle back, against an in-memory
// registry: round trips in both modes, the walk's refusals, download verification, the
// destination rules and the loader's checks of a bundle changed on disk.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "support/temp_dir.h"
#include "tolm/cardspec/card_spec.h"
#include "tolm/client/cards/digest.h"
#include "tolm/client/hydrate/hydrate.h"
#include "tolm/client/state/offline_state.h"
#include "tolm/client/state/validated_bundle.h"
#include "tolm/codec/sink.h"
#include "tolm/codec/source.h"
#include "tolm/codec/yaml_codec.h"
#include "tolm/graph/projection.h"

namespace tolm::client {
namespace hydration_test {

namespace fs = std::filesystem;
using spec::CardKind;

std::string digest_of(std::string_view bytes) { return cards::sha256_base64(bytes); }

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_text(const fs::path& p, std::string_view text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

const std::string kSvcUid = "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a01";
const std::string kModelUid = "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a02";
const std::string kDataUid = "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a03";

spec::CardRef ref(CardKind kind, std::string name, std::optional<std::string> uid, std::string space = "team") {
  return spec::CardRef{kind, std::move(name), "1.0.0", std::move(space), std::move(uid)};
}

std::string ref_json(const spec::CardRef& r) { return codec::to_json(codec::encode_value(r)); }

const char* kModelSpec = R"({"interface": {"kind": "Torch", "meta": {"framework_version": "2.3.0",
  "save_format": "Safetensors"}}, "task_type": "Regression",
  "signature": {"inputs": [{"name": "x", "dtype": "float32"}], "outputs": [{"name": "y", "dtype": "int64"}]},
  "sample_input": {"kind": "Numpy"}, "card_refs": [REFS]})";

// A registry in memory: cards by key, inventories and payloads by uid.
class MemoryRegistry : public HydrationRegistry {
 public:
  struct Stored {
    InventoryArtifact entry;
    std::string bytes;
  };

  // Adds a card whose relationships are the projection of its spec.
  void add(const spec::CardRef& r, std::string spec_json, std::vector<Stored> artifacts = {}) {
    card::CardHelper card;
    card.kind = r.kind;
    card.metadata.name = r.name;
    card.metadata.version = semver::RegisterPathVersion{semver::RegisterPathVersion::Form::Pin, r.version};
    card.metadata.space = r.space;
    card.metadata.uid = r.uid;
    card.spec = *codec::parse_json(spec_json);
    auto typed = cardspec::read_card_spec(r.kind, card.spec);
    EXPECT_TRUE(typed) << (typed ? "" : typed.error().message);
    if (typed) card.relationships = graph::project_relationships(*typed);
    cards[spec::card_ref_text(r)] = std::move(card);
    if (r.uid) inventories[*r.uid] = std::move(artifacts);
  }

  std::expected<card::CardHelper, error::TolmError> get_card(const spec::CardRef& r) override {
    ++reads;
    auto it = cards.find(spec::card_ref_text(r));
    if (it == cards.end()) {
      return std::unexpected(error::TolmError::make(error::ErrorKind::NotFound, "no such card"));
    }
    return it->second;
  }
  std::expected<std::vector<InventoryArtifact>, error::TolmError> list_artifacts(const std::string& uid) override {
    std::vector<InventoryArtifact> out;
    for (const auto& s : inventories[uid]) out.push_back(s.entry);
    return out;
  }
  std::expected<void, error::TolmError> download_artifact(const std::string& uid, const InventoryArtifact& a,
                                                          const fs::path& target) override {
    for (const auto& s : inventories[uid]) {
      if (s.entry.relative_path == a.relative_path) write_text(target, s.bytes);
    }
    return {};
  }

  std::map<std::string, card::CardHelper> cards;
  std::map<std::string, std::vector<Stored>> inventories;
  int reads = 0;
};

MemoryRegistry::Stored artifact(std::string path, std::string bytes) {
  return {InventoryArtifact{std::move(path), digest_of(bytes), bytes.size(), "application/octet-stream"}, bytes};
}

std::string service_spec(const std::vector<std::pair<std::string, spec::CardRef>>& components) {
  std::string out = R"({"components": [)";
  for (std::size_t i = 0; i < components.size(); ++i) {
    out += (i ? "," : "") + std::string(R"({"alias": ")") + components[i].first + R"(", "ref": )" +
           ref_json(components[i].second) + "}";
  }
  return out + "]}";
}

std::string model_spec(const std::vector<spec::CardRef>& refs = {}) {
  std::string list;
  for (std::size_t i = 0; i < refs.size(); ++i) list += (i ? "," : "") + ref_json(refs[i]);
  std::string s = kModelSpec;
  s.replace(s.find("REFS"), 4, list);
  return s;
}

const spec::CardRef kSvc = ref(CardKind::Service, "svc-main", kSvcUid);
const spec::CardRef kModel = ref(CardKind::Model, "churn", kModelUid);

// A Service whose one component is a Model with two artifacts.
MemoryRegistry graph_registry() {
  MemoryRegistry r;
  r.add(kSvc, service_spec({{"model", kModel}}));
  r.add(kModel, model_spec(), {artifact("weights/model.bin", "weights!"), artifact("config.json", "{}")});
  return r;
}

std::string error_line(const error::TolmError& e) { return e.to_text() + " " + codec::to_json(e.details()); }

// Names left in a directory, sorted.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Hydration, CompleteRoundTripLoadsTheSameCardsAndArtifacts) {
  testing::TempDir tmp;
  MemoryRegistry registry = graph_registry();
  const fs::path dest = fs::path(tmp.path()) / "state";
  auto summary = hydrate(registry, kSvc, dest, HydrationMode::Complete);
  ASSERT_TRUE(summary) << error_line(summary.error());
  EXPECT_EQ(summary->card_count, 2u);
  EXPECT_EQ(summary->artifact_count, 2u);
  EXPECT_EQ(summary->downloaded_artifact_count, 2u);
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"state"});  // no staging or backup left
  EXPECT_EQ(read_text(dest / "cards/model/artifacts/weights/model.bin"), "weights!");
  EXPECT_TRUE(fs::is_regular_file(dest / "aliases/root.yaml"));

  auto bundle = load_hydrated_bundle(dest);
  ASSERT_TRUE(bundle) << error_line(bundle.error());
  const ValidatedBundle& b = **bundle;
  EXPECT_EQ(b.root_key, spec::card_ref_text(kSvc));
  EXPECT_EQ(b.cards.size(), 2u);
  for (const auto& [key, card] : registry.cards) {
    ASSERT_TRUE(b.cards.contains(key)) << key;
    EXPECT_EQ(b.cards.at(key).envelope, card) << key;
  }
  EXPECT_EQ((std::map<std::string, std::string>{{"model", spec::card_ref_text(kModel)},
                                                {"root", spec::card_ref_text(kSvc)}}),
            b.aliases);
  const auto& artifacts = b.artifacts.at(spec::card_ref_text(kModel));
  ASSERT_EQ(artifacts.size(), 2u);
  EXPECT_EQ(artifacts[0].relative_path, "weights/model.bin");
  EXPECT_EQ(artifacts[0].sha256, digest_of("weights!"));
  EXPECT_EQ(artifacts[0].size_bytes, 8u);
  EXPECT_EQ(artifacts[0].local_path, fs::canonical(dest / "cards/model/artifacts/weights/model.bin"));
  EXPECT_TRUE(b.artifact_dirs.contains(spec::card_ref_text(kModel)));
  EXPECT_FALSE(b.artifact_dirs.contains(spec::card_ref_text(kSvc)));
  EXPECT_EQ(b.typed.models.size(), 1u);

  auto stored = to_stored_artifact_entries(artifacts);
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)[1], (cards::StoredArtifactEntry{"config.json", digest_of("{}"), 2, "application/octet-stream"}));

  // Lookups.
  EXPECT_EQ(*resolve_hydrated_alias(b, "model"), kModel);
  auto unknown = alias_card_ref_key(b, "Nope\"");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(error_line(unknown.error()),
            R"([TOLM_SDK_404_UNKNOWN_ALIAS] TolmState alias "Nope\"" is not known {"alias":"Nope\"","available_aliases":["model","root"]})");
  auto not_agent = resolve_agent_with_prompt(b, "model");
  ASSERT_FALSE(not_agent);
  EXPECT_EQ(not_agent.error().code(), "TOLM_SDK_400_CARD_KIND_MISMATCH");
  EXPECT_EQ(not_agent.error().message(), "alias `model` is not a Agent Card");
  auto missing = find_hydrated_artifacts_by_key(b, "team/Model/churn@1.0.0");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "validated CardRef key points to missing artifacts");
}

TEST(Hydration, MetadataOnlyBundleRecordsInventoriesAndIsRefusedAsState) {
  testing::TempDir tmp;
  MemoryRegistry registry = graph_registry();
  const fs::path dest = fs::path(tmp.path()) / "meta";
  auto summary = hydrate(registry, kSvc, dest, HydrationMode::Metadata);
  ASSERT_TRUE(summary) << error_line(summary.error());
  EXPECT_EQ(summary->artifact_count, 2u);
  EXPECT_EQ(summary->downloaded_artifact_count, 0u);
  EXPECT_FALSE(summary->complete);
  EXPECT_FALSE(fs::exists(dest / "cards/model/artifacts"));
  auto manifest = read_hydrated_bundle_manifest(read_text(dest / "metadata.yaml"));
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->hydration, HydrationMode::Metadata);
  EXPECT_EQ(manifest->cards[0].aliases, std::vector<std::string>{"model"});  // ascending key order
  EXPECT_FALSE(manifest->cards[0].artifacts[0].local_path);
  auto loaded = load_hydrated_bundle(dest);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().code(), "TOLM_SDK_400_UNHYDRATED_ARTIFACT");
  EXPECT_EQ(loaded.error().message(), "hydrated bundle contains metadata only and cannot be used as runtime state");
}

TEST(Hydration, WalkRefusalsNameTheirCard) {
  const spec::CardRef no_uid = ref(CardKind::Model, "churn", std::nullopt);
  struct Case {
    const char* name;
    std::function<void(MemoryRegistry&)> setup;
    std::string expected;
  };
  const std::string svc_json = ref_json(kSvc);
  const std::string model_json = ref_json(kModel);
  const std::vector<Case> cases = {
      {"cycle back to the root",
       [&](MemoryRegistry& r) {
         r.add(kSvc, service_spec({{"model", kModel}}));
         r.add(kModel, model_spec({kSvc}));
       },
       "[TOLM_REGISTRY_400_INVALID_CARD_SPEC] card relationship graph contains a cycle {\"card_ref\":" + svc_json + "}"},
      {"untyped outbound relations",
       [&](MemoryRegistry& r) {
         r.add(kSvc, service_spec({}));
         r.cards[spec::card_ref_text(kSvc)].relationships.outbound = {"team/Model/churn@1.0.0"};
       },
       "[TOLM_REGISTRY_400_INVALID_CARD_SPEC] server returned untyped outbound relationships; graph closure is "
       "unsafe {\"card_ref\":" + svc_json + "}"},
      {"alias root taken by another card",
       [&](MemoryRegistry& r) {
         r.add(kSvc, service_spec({{"root", kModel}}));
         r.add(kModel, model_spec());
       },
       "[TOLM_REGISTRY_400_INVALID_CARD_SPEC] relationship aliases identify conflicting Cards {\"alias\":\"root\"}"},
      {"unsafe alias",
       [&](MemoryRegistry& r) {
         r.add(kSvc, service_spec({{"a b", kModel}}));
         r.add(kModel, model_spec());
       },
       "[TOLM_REGISTRY_400_INVALID_CARD_SPEC] relationship alias is not a safe bundle path {\"alias\":\"a b\"}"},
      {"reference without uid",
       [&](MemoryRegistry& r) {
         r.add(kSvc, service_spec({{"model", no_uid}}));
         r.add(no_uid, model_spec());
       },
       "[TOLM_REGISTRY_400_INVALID_CARD_SPEC] hydration requires UID-bearing relationship references "
       "{\"card_ref\":" + ref_json(no_uid) + "}"},
      {"response of another identity",
       [&](MemoryRegistry& r) {
         r.add(kSvc, service_spec({{"model", kModel}}));
         r.add(kModel, model_spec());
         r.cards[spec::card_ref_text(kModel)].metadata.name = "other";
       },
       "[TOLM_REGISTRY_400_INVALID_CARD_SPEC] related Card response did not match its exact reference "
       "{\"card_ref\":" + model_json + "}"},
  };
  for (const auto& c : cases) {
    testing::TempDir tmp;
    MemoryRegistry registry;
    c.setup(registry);
    const fs::path dest = fs::path(tmp.path()) / "state";
    auto result = hydrate(registry, kSvc, dest, HydrationMode::Complete);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(error_line(result.error()), c.expected) << c.name;
    EXPECT_TRUE(fs::is_empty(tmp.path())) << c.name;  // nothing written
  }
}

TEST(Hydration, DiamondReadsEachCardOnceAndKeepsEveryAlias) {
  const spec::CardRef data = ref(CardKind::Data, "rows", kDataUid, "");
  MemoryRegistry registry;
  const spec::CardRef m2 = ref(CardKind::Model, "second", "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a04");
  registry.add(kSvc, service_spec({{"first", kModel}, {"second", m2}}));
  registry.add(kModel, model_spec({m2}));
  registry.add(m2, model_spec());
  auto graph = walk_card_graph(registry, kSvc);
  ASSERT_TRUE(graph) << error_line(graph.error());
  EXPECT_EQ(registry.reads, 3);  // every card once: the root's first read is reused when it is visited
  ASSERT_EQ(graph->cards.size(), 3u);
  // Card key order: churn, second, svc-main.
  EXPECT_EQ(graph->cards[1].aliases, (std::set<std::string>{"second", "team-Model-second-1.0.0"}));
  EXPECT_EQ(graph->cards[2].aliases, std::set<std::string>{"root"});
  EXPECT_EQ(derived_alias(data), "-Data-rows-1.0.0");
  EXPECT_EQ(derived_alias(ref(CardKind::Model, "m", std::nullopt)), "team-Model-m-1.0.0");
}

TEST(Hydration, VerificationFailurePublishesNothing) {
  testing::TempDir tmp;
  MemoryRegistry registry = graph_registry();
  const fs::path dest = fs::path(tmp.path()) / "state";
  ASSERT_TRUE(hydrate(registry, kSvc, dest, HydrationMode::Complete));
  const std::string before = read_text(dest / "metadata.yaml");
  registry.inventories[kModelUid][0].bytes = "tampered";  // same size, other digest
  auto again = hydrate(registry, kSvc, dest, HydrationMode::Complete);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code(), "TOLM_REGISTRY_507_ARTIFACT_VERIFY_FAILED");
  EXPECT_EQ(again.error().message(), "downloaded artifact did not match the server declaration");
  EXPECT_EQ(read_text(dest / "metadata.yaml"), before);
  EXPECT_EQ(read_text(dest / "cards/model/artifacts/weights/model.bin"), "weights!");
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"state"});
  registry.inventories[kModelUid][0].bytes = "short";  // another size
  auto sized = hydrate(registry, kSvc, dest, HydrationMode::Complete);
  ASSERT_FALSE(sized);
  EXPECT_EQ(sized.error().code(), "TOLM_REGISTRY_507_ARTIFACT_VERIFY_FAILED");
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"state"});
}

TEST(Hydration, DestinationIsReplacedOnlyWhenEmptyOrAPreviousBundle) {
  testing::TempDir tmp;
  const fs::path base(tmp.path());
  MemoryRegistry registry = graph_registry();

  // A project folder, or a folder with anything but a bundle manifest, is refused and kept.
  write_text(base / "project/main.py", "print(1)\n");
  write_text(base / "other/metadata.yaml", "apiVersion: something/else\n");
  for (const char* name : {"project", "other"}) {
    auto r = hydrate(registry, kSvc, base / name, HydrationMode::Complete);
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(error_line(r.error()),
              "[TOLM_REGISTRY_400_INVALID_CARD_SPEC] hydration destination is neither empty nor a hydrated bundle "
              "{\"destination\":\"" + (base / name).string() + "\"}");
  }
  EXPECT_EQ(read_text(base / "project/main.py"), "print(1)\n");
  write_text(base / "file", "x");
  auto file = hydrate(registry, kSvc, base / "file", HydrationMode::Complete);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().message(), "hydration destination is not a directory");
  EXPECT_EQ(names_in(base), (std::vector<std::string>{"file", "other", "project"}));

  // An empty directory, then a previous bundle, are replaced.
  fs::create_directory(base / "empty");
  ASSERT_TRUE(hydrate(registry, kSvc, base / "empty", HydrationMode::Metadata));
  ASSERT_TRUE(hydrate(registry, kSvc, base / "empty", HydrationMode::Complete));
  EXPECT_TRUE(load_hydrated_bundle(base / "empty"));

  // A link to a previous bundle: the link is replaced, its target keeps its content.
  ASSERT_TRUE(hydrate(registry, kSvc, base / "target", HydrationMode::Metadata));
  const std::string target_manifest = read_text(base / "target/metadata.yaml");
  fs::create_directory_symlink(base / "target", base / "link");
  ASSERT_TRUE(hydrate(registry, kSvc, base / "link", HydrationMode::Complete));
  EXPECT_FALSE(fs::is_symlink(base / "link"));
  EXPECT_EQ(read_text(base / "target/metadata.yaml"), target_manifest);
  EXPECT_TRUE(load_hydrated_bundle(base / "link"));
  EXPECT_EQ(names_in(base), (std::vector<std::string>{"empty", "file", "link", "other", "project", "target"}));
}

TEST(Hydration, StagingNamesFollowTheDestination) {
  struct Case {
    const char* destination;
    const char* parent;
    const char* name;
  };
  for (const Case& c : {Case{"out/state", "out", "state"}, Case{"state", ".", "state"},
                        Case{"out/..", "out", "tolm-state"}, Case{"", ".", "tolm-state"},
                        Case{"/", ".", "tolm-state"}, Case{"./a//b/", "./a", "b"}}) {
    auto p = staging_paths(c.destination);
    EXPECT_EQ(p.parent, fs::path(c.parent)) << c.destination;
    EXPECT_EQ(p.bundle_name, c.name) << c.destination;
  }
}

// A complete bundle written to a directory, for the loader's checks.
fs::path written_bundle(const testing::TempDir& tmp, MemoryRegistry& registry) {
  const fs::path dest = fs::path(tmp.path()) / "ws";
  auto r = hydrate(registry, kSvc, dest, HydrationMode::Complete);
  EXPECT_TRUE(r) << (r ? "" : error_line(r.error()));
  return dest;
}

TEST(Hydration, LoaderRefusesBundlesChangedOnDisk) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"payload digest", [](const fs::path& b) { write_text(b / "cards/model/artifacts/config.json", "[]"); },
       "hydrated artifact payload digest does not match its inventory"},
      {"payload size", [](const fs::path& b) { write_text(b / "cards/model/artifacts/config.json", "{ }"); },
       "hydrated artifact payload size does not match its inventory"},
      {"symlinked card file",
       [](const fs::path& b) {
         fs::rename(b / "cards/model/card.yaml", b / "card-copy.yaml");
         fs::create_symlink(b / "card-copy.yaml", b / "cards/model/card.yaml");
       },
       "hydrated bundle projection is not a regular file"},
      {"directory leading out",
       [](const fs::path& b) {
         fs::rename(b / "cards/model", b.parent_path() / "ws2");
         fs::create_directory_symlink(b.parent_path() / "ws2", b / "cards/model");
       },
       "hydrated bundle path escapes its root"},
      {"relationships reordered",
       [](const fs::path& b) { write_text(b / "cards/root/relationships.yaml", "outbound: [x]\n"); },
       "hydrated relationship projection does not match its Card envelope"},
      {"alias file of another card",
       [](const fs::path& b) { fs::copy_file(b / "aliases/root.yaml", b / "aliases/model.yaml",
                                             fs::copy_options::overwrite_existing); },
       "hydrated alias projection does not match its Card manifest"},
  };
  for (const auto& c : cases) {
    testing::TempDir tmp;
    MemoryRegistry registry = graph_registry();
    const fs::path bundle = written_bundle(tmp, registry);
    c.change(bundle);
    auto loaded = load_hydrated_bundle(bundle);
    ASSERT_FALSE(loaded) << c.name;
    EXPECT_EQ(loaded.error().code(), "TOLM_SDK_400_INVALID_STATE_BUNDLE") << c.name;
    EXPECT_EQ(loaded.error().message(), c.message) << c.name << ": " << error_line(loaded.error());
  }
  EXPECT_FALSE(path_lies_below("/ws2/cards", "/ws"));
  EXPECT_TRUE(path_lies_below("/ws/cards", "/ws/"));
}

TEST(Hydration, LoaderRefusesUnreachableCardsInKeyOrder) {
  testing::TempDir tmp;
  MemoryRegistry registry = graph_registry();
  auto graph = walk_card_graph(registry, kSvc);
  ASSERT_TRUE(graph);
  const spec::CardRef orphan_b = ref(CardKind::Model, "zeta", "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a05");
  const spec::CardRef orphan_a = ref(CardKind::Model, "alpha", "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a06");
  registry.add(orphan_b, model_spec());
  registry.add(orphan_a, model_spec());
  for (const auto& o : {orphan_b, orphan_a}) {
    graph->cards.push_back(HydratedCardRecord{o, registry.cards.at(spec::card_ref_text(o)), {}, {o.name}});
  }
  const fs::path dir = fs::path(tmp.path()) / "b";
  fs::create_directory(dir);
  ASSERT_TRUE(write_hydrated_bundle(*graph, dir, HydrationMode::Complete, &registry));
  auto loaded = load_hydrated_bundle(dir);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(error_line(loaded.error()),
            "[TOLM_SDK_400_INVALID_STATE_BUNDLE] hydrated bundle contains Cards unreachable from its root {\"root\":" +
                ref_json(kSvc) + ",\"unreachable\":[\"" + spec::card_ref_text(orphan_a) + "\",\"" +
                spec::card_ref_text(orphan_b) + "\"]}");
}

TEST(Hydration, AliasRules) {
  for (const char* ok : {"root", "my-model", "a.b_c-1", "Data_v2", "..."}) {
    EXPECT_TRUE(check_hydration_alias(ok)) << ok;
    EXPECT_TRUE(check_bundle_alias(ok)) << ok;
  }
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "a b", "a:b", "a@b", "caf\xc3\xa9"}) {
    EXPECT_FALSE(check_hydration_alias(bad)) << bad;
    auto e = check_bundle_alias(bad);
    ASSERT_FALSE(e) << bad;
    EXPECT_EQ(e.error().message(), "hydrated bundle contains an unsafe alias");
  }
  // The writer names files after every alias of a card, so each one is held to the rule.
  {
    testing::TempDir tmp;
    MemoryRegistry source = graph_registry();
    auto graph = walk_card_graph(source, kSvc);
    ASSERT_TRUE(graph);
    graph->cards[0].aliases.insert("model/../../../escape");  // sorts after the directory alias
    auto written = write_hydrated_bundle(*graph, tmp.path(), HydrationMode::Metadata, nullptr);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message(), "relationship alias is not a safe bundle path");
    EXPECT_FALSE(fs::exists(fs::path(tmp.path()).parent_path() / "escape.yaml"));
  }
  std::map<std::string, std::string> registry;
  EXPECT_TRUE(register_bundle_alias(registry, "m", "k1"));
  EXPECT_TRUE(register_bundle_alias(registry, "m", "k1"));
  EXPECT_FALSE(register_bundle_alias(registry, "m", "k2"));
  EXPECT_EQ(registry.at("m"), "k1");
}

TEST(Hydration, ValidationCoreRefusesInconsistentCardSets) {
  const spec::CardRef absent = ref(CardKind::Data, "rows", kDataUid);
  const spec::CardRef absent_no_uid = ref(CardKind::Data, "rows", std::nullopt);
  const std::string model_key = spec::card_ref_text(kModel);
  struct Case {
    const char* name;
    std::function<void(HydratedGraph&, MemoryRegistry&)> change;
    std::function<void(HydratedBundleManifest&)> edit_manifest;
    std::string expected;
  };
  auto model_with_refs = [](HydratedGraph& g, MemoryRegistry& r, std::vector<spec::CardRef> refs) {
    auto stored = r.inventories.at(kModelUid);
    r.add(kModel, model_spec(refs), std::move(stored));
    g.cards[0].card = r.cards.at(spec::card_ref_text(kModel));
  };
  const std::string owner = R"({"kind":"Model","name":"churn","version":"1.0.0","space":"team","uid":")" + kModelUid + "\"}";
  const std::vector<Case> cases = {
      {"duplicate card",
       [](HydratedGraph& g, MemoryRegistry&) {
         auto copy = g.cards[0];
         copy.aliases = {"dup"};
         g.cards.push_back(copy);
       },
       nullptr, "hydrated bundle contains a duplicate CardRef {\"card_ref\":" + ref_json(kModel) + "}"},
      {"alias listed twice", nullptr,
       [](HydratedBundleManifest& m) { m.cards[0].aliases.push_back("model"); },
       "hydrated bundle contains a conflicting alias {\"alias\":\"model\",\"existing_card_ref_key\":\"" + model_key +
           "\",\"incoming_card_ref_key\":\"" + model_key + "\"}"},
      {"spec reference absent from the graph",
       [&](HydratedGraph& g, MemoryRegistry& r) { model_with_refs(g, r, {absent}); }, nullptr,
       "hydrated Card spec reference is absent from the graph {\"card_ref\":" + ref_json(absent) + ",\"owner\":" +
           owner + "}"},
      {"spec reference without uid",
       [&](HydratedGraph& g, MemoryRegistry& r) { model_with_refs(g, r, {absent_no_uid}); }, nullptr,
       "hydrated Card reference is missing its required UID {\"card_ref\":" + ref_json(absent_no_uid) +
           ",\"owner\":" + owner + "}"},
      {"relationships other than the spec's",
       [](HydratedGraph& g, MemoryRegistry&) { g.cards[0].card.relationships.outbound = {"x"}; }, nullptr,
       "hydrated relationship projection does not match its resolved Card spec {\"owner\":" + owner + "}"},
      {"relationship alias of no card",
       [](HydratedGraph& g, MemoryRegistry&) { g.cards[0].aliases = {"churn"}; }, nullptr,
       "hydrated relationship alias does not resolve to its CardRef {\"owner\":{\"kind\":\"Service\",\"name\":"
       "\"svc-main\",\"version\":\"1.0.0\",\"space\":\"team\",\"uid\":\"" + kSvcUid +
           "\"},\"alias\":\"model\",\"card_ref\":" + ref_json(kModel) + "}"},
      {"root absent",
       [](HydratedGraph& g, MemoryRegistry&) { g.root.uid = kDataUid; }, nullptr,
       "hydrated bundle root is not present in its Card set {\"root\":" +
           ref_json(ref(CardKind::Service, "svc-main", kDataUid)) + "}"},
  };
  for (const auto& c : cases) {
    testing::TempDir tmp;
    MemoryRegistry registry = graph_registry();
    auto graph = walk_card_graph(registry, kSvc);
    ASSERT_TRUE(graph);
    if (c.change) c.change(*graph, registry);
    const fs::path dir = fs::path(tmp.path()) / "b";
    fs::create_directory(dir);
    ASSERT_TRUE(write_hydrated_bundle(*graph, dir, HydrationMode::Complete, &registry)) << c.name;
    if (c.edit_manifest) {
      auto m = read_hydrated_bundle_manifest(read_text(dir / "metadata.yaml"));
      ASSERT_TRUE(m);
      c.edit_manifest(*m);
      write_text(dir / "metadata.yaml", *codec::encode_yaml(*m));
    }
    auto loaded = load_hydrated_bundle(dir);
    ASSERT_FALSE(loaded) << c.name;
    EXPECT_EQ(loaded.error().code(), "TOLM_SDK_400_INVALID_STATE_BUNDLE") << c.name;
    EXPECT_EQ(loaded.error().message() + " " + codec::to_json(loaded.error().details()), c.expected) << c.name;
  }
}

TEST(Hydration, AgentsBindOnlyToPromptCardsOfTheBundle) {
  auto agent = [](std::string prompt) {
    card::CardHelper c;
    c.kind = CardKind::Agent;
    c.metadata.name = "helper";
    c.metadata.version = semver::RegisterPathVersion{semver::RegisterPathVersion::Form::Pin, "1.0.0"};
    c.metadata.space = "team";
    c.metadata.uid = kDataUid;
    c.spec = *codec::parse_json(R"({"prompt": )" + prompt + R"(, "execution_route": {"kind": "native"}})");
    auto typed = cardspec::read_card_spec(CardKind::Agent, c.spec);
    EXPECT_TRUE(typed) << (typed ? "" : typed.error().message);
    return TypedEnvelope{std::move(c), std::move(*typed)};
  };
  const spec::CardRef prompt = ref(CardKind::Prompt, "triage", kSvcUid);
  std::map<std::string, TypedEnvelope> cards;
  cards.emplace("team/Agent/helper@1.0.0#" + kDataUid, agent(ref_json(prompt)));
  auto set = build_typed_card_set(cards);
  ASSERT_FALSE(set);
  EXPECT_EQ(error_line(set.error()),
            "[TOLM_SDK_400_INVALID_STATE_BUNDLE] Agent prompt target is missing or is not a Prompt Card "
            "{\"card_ref_key\":\"team/Agent/helper@1.0.0#" + kDataUid + "\",\"card_ref\":" + ref_json(prompt) + "}");
  EXPECT_EQ(bind_agent_prompt(TypedCardSet{}, "k").error().message(),
            "validated typed Card map is missing its exact CardRef entry");

  auto empty = build_validated_bundle(kSvc, {}, {});
  ASSERT_FALSE(empty);
  EXPECT_EQ(error_line(empty.error()), "[TOLM_SDK_400_INVALID_STATE_BUNDLE] validated root key points to a missing Card "
                                       "{\"root\":" + ref_json(kSvc) + "}");
}

class CountingWriter : public TessaryWriter {
 public:
  std::expected<void, error::TolmError> drain(bool close) override {
    ++drains;
    if (fail_next) {
      fail_next = false;
      return std::unexpected(error::TolmError::make(error::ErrorKind::Internal, "drain failed"));
    }
    closed = closed || close;
    return {};
  }
  int drains = 0;
  bool closed = false;
  bool fail_next = false;
};

TEST(OfflineState, TessaryPhaseMovesByItsRules) {
  testing::TempDir tmp;
  MemoryRegistry registry = graph_registry();
  auto state = OfflineState::load(written_bundle(tmp, registry));
  ASSERT_TRUE(state) << error_line(state.error());
  auto writer = std::make_shared<CountingWriter>();
  auto connect = [&]() -> std::expected<std::shared_ptr<TessaryWriter>, error::TolmError> { return writer; };
  auto message = [](const auto& r) { return r ? std::string("ok") : r.error().to_text(); };

  EXPECT_EQ(message(state->phase->current_writer()),
            "[TOLM_SDK_400_TESSARY_NOT_STARTED] call start_tessary before observing");
  EXPECT_EQ(message(flush_tessary(*state)), "[TOLM_SDK_400_TESSARY_NOT_STARTED] call start_tessary before observing");
  // A failed connection leaves the state startable; a start during a start is refused.
  auto failing = []() -> std::expected<std::shared_ptr<TessaryWriter>, error::TolmError> {
    return std::unexpected(error::TolmError::make(error::ErrorKind::Internal, "connect failed"));
  };
  EXPECT_EQ(message(start_tessary(*state, failing)), "[TOLM_SPEC_500_INTERNAL] connect failed");
  EXPECT_EQ(state->phase->phase_index(), 0u);
  auto nested = [&]() -> std::expected<std::shared_ptr<TessaryWriter>, error::TolmError> {
    EXPECT_EQ(message(state->phase->current_writer()),
              "[TOLM_SDK_400_TESSARY_NOT_STARTED] call start_tessary before observing");
    EXPECT_EQ(message(start_tessary(*state, connect)),
              "[TOLM_SDK_409_TESSARY_ALREADY_STARTED] this TolmState already started Tessary");
    return writer;
  };
  EXPECT_EQ(message(start_tessary(*state, nested)), "ok");
  EXPECT_EQ(message(start_tessary(*state, connect)),
            "[TOLM_SDK_409_TESSARY_ALREADY_STARTED] this TolmState already started Tessary");
  EXPECT_EQ(state->phase->current_writer()->get(), writer.get());
  EXPECT_EQ(message(flush_tessary(*state)), "ok");
  EXPECT_FALSE(writer->closed);

  // A run opened before the shutdown shares the phase.
  auto run = open_run(*state, "model");
  ASSERT_TRUE(run);
  auto subject = run_subject(*run);
  ASSERT_TRUE(subject);
  EXPECT_EQ(subject->card_uid, kModelUid);
  EXPECT_NE(open_run(*state, "model")->run_id, run->run_id);
  EXPECT_EQ(open_run(*state, "nope").error().code(), "TOLM_SDK_404_UNKNOWN_ALIAS");

  writer->fail_next = true;
  EXPECT_EQ(message(shutdown_tessary(*state)), "[TOLM_SPEC_500_INTERNAL] drain failed");
  EXPECT_EQ(state->phase->phase_index(), 2u);  // still running: a later shutdown retries
  EXPECT_EQ(message(shutdown_tessary(*state)), "ok");
  EXPECT_TRUE(writer->closed);
  EXPECT_EQ(message(shutdown_tessary(*state)), "ok");
  const std::string closed =
      "[TOLM_SDK_409_TESSARY_CLOSED] this TolmState was shut down; create a new state to start again";
  EXPECT_EQ(message(run->phase->current_writer()), closed);
  EXPECT_EQ(message(start_tessary(*state, connect)), closed);
  EXPECT_EQ(writer->drains, 3);

  // A shutdown during a start wins; a never-started state shuts down at once.
  auto fresh = OfflineState{state->index, std::make_shared<TessaryPhaseCell>()};
  auto racing = [&]() -> std::expected<std::shared_ptr<TessaryWriter>, error::TolmError> {
    EXPECT_EQ(message(shutdown_tessary(fresh)), "ok");
    return writer;
  };
  EXPECT_EQ(message(start_tessary(fresh, racing)), closed);
  EXPECT_EQ(fresh.phase->phase_index(), 3u);
}

}  // namespace hydration_test
}  // namespace tolm::client
