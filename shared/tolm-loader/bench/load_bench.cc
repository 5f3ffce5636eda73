// Loading a workspace of 2,000 card files: 1,999 tool cards in nested directories (every
// tenth with a !file body) and one audit card that names them all by path, so every stage
// runs: the walk, YAML reading, defaults, path references, checks and the submission order.
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tolm/loader/loader.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCards = 2000;

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

struct Workspace {
  fs::path root;
  Workspace() {
    std::string tmpl = (fs::temp_directory_path() / "tolm-loader-bench-XXXXXX").string();
    root = fs::path(::mkdtemp(tmpl.data()));
    fs::create_directories(root / ".git");
    write(root / "tolm.toml", "[defaults]\nspace = \"bench\"\nlabels = { owner = \"perf\" }\n");
    std::string refs;
    for (int i = 0; i < kCards - 1; ++i) {
      std::string group = "tools/group-" + std::to_string(i / 100);
      std::string rel = group + "/tool-" + std::to_string(i) + ".yaml";
      if (i % 100 == 0) write(root / group / "body.txt", std::string(2000, 'x'));
      std::string details = i % 10 == 0 ? ", details: {inline: {type: str, value: !file body.txt}}" : "";
      write(root / rel, "apiVersion: tolm/v1\nkind: Mcp\nmetadata:\n  name: tool-" + std::to_string(i) +
                            "\n  version: 1.0.0\n  labels: {team: perf}\nspec: {server_name: srv-" + std::to_string(i) +
                            ", scopes: [read, write]" + details + "}\n");
      refs += (i ? ", " : "") + rel;
    }
    write(root / "audit.yaml",
          "apiVersion: tolm/v1\nkind: Audit\nmetadata: {name: review, version: 1.0.0}\nspec: {subject_refs: [" + refs +
              "]}\n");
  }
  ~Workspace() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

void BM_LoadWorkspace(benchmark::State& state) {
  static Workspace w;
  for (auto _ : state) {
    auto r = tolm::loader::load_cards(w.root);
    if (!r || r->submissions.size() != kCards) {
      state.SkipWithError(r ? "the workspace loaded the wrong number of cards" : r.error().front().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * kCards);
  state.SetLabel("items = cards");
}
BENCHMARK(BM_LoadWorkspace)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
