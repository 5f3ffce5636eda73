// Loading a complete hydrated bundle of 1,000 cards: a Service root whose 999 components
// are Model cards with one 4 KiB artifact each, written by the bundle writer and then
// loaded back with every check (files, projections, payload digests, aliases, references,
// reachability, typed holders).
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tolm/cardspec/card_spec.h"
#include "tolm/client/cards/digest.h"
#include "tolm/client/hydrate/hydrate.h"
#include "tolm/client/state/validated_bundle.h"
#include "tolm/codec/sink.h"
#include "tolm/codec/source.h"
#include "tolm/graph/projection.h"
#include "tolm/spec/identifier.h"

namespace {

namespace fs = std::filesystem;
using namespace tolm;

constexpr int kCards = 1000;
const std::string kPayload(4096, 'p');

constexpr std::string_view kModelSpec = R"({"interface": {"kind": "Torch", "meta": {"framework_version": "2.3.0",
  "save_format": "Safetensors"}}, "task_type": "Regression",
  "signature": {"inputs": [{"name": "x", "dtype": "float32"}], "outputs": [{"name": "y", "dtype": "int64"}]},
  "sample_input": {"kind": "Numpy"}})";

// Writes every payload from memory.
class PayloadSource : public client::HydrationRegistry {
 public:
  std::expected<card::CardHelper, error::TolmError> get_card(const spec::CardRef&) override {
    return std::unexpected(error::TolmError::make(error::ErrorKind::Internal, "not used"));
  }
  std::expected<std::vector<client::InventoryArtifact>, error::TolmError> list_artifacts(const std::string&) override {
    return std::unexpected(error::TolmError::make(error::ErrorKind::Internal, "not used"));
  }
  std::expected<void, error::TolmError> download_artifact(const std::string&, const client::InventoryArtifact&,
                                                          const fs::path& target) override {
    std::ofstream(target, std::ios::binary) << kPayload;
    return {};
  }
};

client::HydratedCardRecord record(const spec::CardRef& ref, std::string_view spec_json, std::string alias) {
  card::CardHelper c;
  c.kind = ref.kind;
  c.metadata.name = ref.name;
  c.metadata.version = card::VersionSelector{card::VersionSelector::Form::Pin, ref.version};
  c.metadata.space = ref.space;
  c.metadata.uid = ref.uid;
  c.metadata.labels = {{"team", "perf"}};
  c.spec = *codec::parse_json(spec_json);
  c.relationships = graph::project_relationships(*cardspec::read_card_spec(ref.kind, c.spec));
  return client::HydratedCardRecord{ref, std::move(c), {}, {std::move(alias)}};
}

struct Bundle {
  fs::path root;
  Bundle() {
    std::string tmpl = (fs::temp_directory_path() / "tolm-bundle-bench-XXXXXX").string();
    root = fs::path(::mkdtemp(tmpl.data()));
    client::HydratedGraph graph;
    std::string components;
    for (int i = 1; i < kCards; ++i) {
      spec::CardRef ref{spec::CardKind::Model, "model-" + std::to_string(i), "1.0.0", "bench", spec::new_uuid_v7_string()};
      auto r = record(ref, kModelSpec, "m" + std::to_string(i));
      r.artifacts.push_back({"weights.bin", client::cards::sha256_base64(kPayload), kPayload.size(), std::nullopt});
      components += (components.empty() ? "" : ",") + std::string(R"({"alias": "m)") + std::to_string(i) +
                    R"(", "ref": )" + codec::to_json(codec::encode_value(ref)) + "}";
      graph.cards.push_back(std::move(r));
    }
    graph.root = spec::CardRef{spec::CardKind::Service, "svc", "1.0.0", "bench", spec::new_uuid_v7_string()};
    graph.cards.push_back(record(graph.root, R"({"components": [)" + components + "]}", "root"));
    PayloadSource source;
    auto written = client::write_hydrated_bundle(graph, root, client::HydrationMode::Complete, &source);
    if (!written) std::abort();
  }
  ~Bundle() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

void BM_LoadBundle(benchmark::State& state) {
  static Bundle bundle;
  for (auto _ : state) {
    auto loaded = client::load_hydrated_bundle(bundle.root);
    if (!loaded) {
      state.SkipWithError(loaded.error().to_text().c_str());
      break;
    }
    benchmark::DoNotOptimize(loaded);
  }
  state.SetItemsProcessed(state.iterations() * kCards);
  state.counters["us_per_card"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kCards),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_LoadBundle)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
