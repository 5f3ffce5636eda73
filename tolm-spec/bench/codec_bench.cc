// Reading and writing a card-like document of about 2 MB in its JSON and YAML forms, and
// reading one object of 80,000 members. The RapidJSON runs parse the same bytes into its
// own document, as a yardstick for our JSON text reader. After the runs, PyYAML's C loader
// and C dumper (when python3 has them) load the same YAML bytes and dump what they loaded,
// as a yardstick for our YAML reader and writer.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "tolm/card/envelope.h"
#include "tolm/codec/sink.h"
#include "tolm/codec/source.h"
#include "tolm/codec/yaml_codec.h"

namespace {

using namespace tolm;

card::CardHelper make_card() {
  card::CardHelper e;
  e.kind = spec::CardKind::Data;
  e.metadata.name = "large-card";
  e.metadata.space = "team-a";
  for (int i = 0; i < 20; ++i) e.metadata.labels["label-" + std::to_string(i)] = "value";
  codec::Array columns;
  for (int i = 0; i < 6000; ++i) {
    codec::Object col;
    col.push_back("name", codec::Value("column_" + std::to_string(i)));
    col.push_back("dtype", codec::Value(i % 2 ? "int64" : "large_utf8"));
    col.push_back("nullable", codec::Value(i % 3 == 0));
    col.push_back("shape", codec::Value(codec::Array{codec::Value(codec::Object{
                               {"kind", codec::Value("Fixed")}, {"value", codec::Value(i)}})}));
    col.push_back("extra", codec::Value(codec::Object{{"description", codec::Value("a column of the table")},
                                                      {"ratio", codec::Value(i * 0.25)}}));
    columns.push_back(codec::Value(std::move(col)));
  }
  e.spec = codec::Value(codec::Object{{"schema", codec::Value(codec::Object{{"columns", codec::Value(std::move(columns))}})}});
  return e;
}

const card::CardHelper& card_fixture() {
  static const card::CardHelper c = make_card();
  return c;
}
const std::string& json_fixture() {
  static const std::string s = *card::envelope_pretty_json(card_fixture());
  return s;
}
const std::string& yaml_fixture() {
  static const std::string s = *card::envelope_yaml(card_fixture());
  return s;
}

// One object of 80,000 members, about 1.3 MB.
const std::string& wide_fixture() {
  static const std::string s = [] {
    codec::Object o;
    for (int i = 0; i < 80000; ++i) o.push_back("member_" + std::to_string(i), codec::Value(i));
    return codec::to_json_pretty(codec::Value(std::move(o)));
  }();
  return s;
}

void parse_ours(benchmark::State& state, const std::string& text) {
  for (auto _ : state) benchmark::DoNotOptimize(codec::parse_json(text));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void parse_rapidjson(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    rapidjson::Document d;
    d.Parse(text.data(), text.size());
    if (d.HasParseError()) state.SkipWithError("RapidJSON could not parse the text");
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_ParseJsonText(benchmark::State& state) { parse_ours(state, json_fixture()); }
BENCHMARK(BM_ParseJsonText);

void BM_ParseJsonTextRapidJson(benchmark::State& state) { parse_rapidjson(state, json_fixture()); }
BENCHMARK(BM_ParseJsonTextRapidJson);

void BM_ParseWideObject(benchmark::State& state) { parse_ours(state, wide_fixture()); }
BENCHMARK(BM_ParseWideObject);

void BM_ParseWideObjectRapidJson(benchmark::State& state) { parse_rapidjson(state, wide_fixture()); }
BENCHMARK(BM_ParseWideObjectRapidJson);

void BM_ReadCardFromJsonText(benchmark::State& state) {
  const std::string& text = json_fixture();
  for (auto _ : state) benchmark::DoNotOptimize(codec::decode_json<card::CardHelper>(text));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadCardFromJsonText);

void BM_WriteCardPrettyJson(benchmark::State& state) {
  const auto& c = card_fixture();
  for (auto _ : state) benchmark::DoNotOptimize(card::envelope_pretty_json(c));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(json_fixture().size()));
}
BENCHMARK(BM_WriteCardPrettyJson);

void BM_WriteCanonicalJson(benchmark::State& state) {
  const codec::Value v = codec::encode_value(card_fixture());
  for (auto _ : state) benchmark::DoNotOptimize(codec::to_canonical_json(v));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(json_fixture().size()));
}
BENCHMARK(BM_WriteCanonicalJson);

void BM_ReadCardFromYaml(benchmark::State& state) {
  const std::string& text = yaml_fixture();
  for (auto _ : state) benchmark::DoNotOptimize(codec::decode_yaml<card::CardHelper>(text));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadCardFromYaml);

void BM_WriteCardYaml(benchmark::State& state) {
  const auto& c = card_fixture();
  for (auto _ : state) benchmark::DoNotOptimize(card::envelope_yaml(c));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(yaml_fixture().size()));
}
BENCHMARK(BM_WriteCardYaml);

// ---- PyYAML beside our YAML reader and writer ----------------------------------------

// Times yaml.load(text, Loader=yaml.CLoader) and yaml.dump(obj, Dumper=yaml.CDumper) of the
// loaded object, each run several times for at least a second; prints the median of each
// in nanoseconds, or one "skip" line saying why nothing was timed.
constexpr const char* kPyYamlScript = R"(import sys, time
try:
    import yaml
    from yaml import CLoader, CDumper
except ImportError as e:
    print("skip", e)
    sys.exit(0)
text = open(sys.argv[1], encoding="utf-8").read()
def median(op):
    times = []
    start = time.perf_counter()
    while len(times) < 5 or (time.perf_counter() - start < 1.0 and len(times) < 50):
        t = time.perf_counter_ns()
        out = op()
        times.append(time.perf_counter_ns() - t)
    times.sort()
    return times[len(times) // 2], out
load_ns, obj = median(lambda: yaml.load(text, Loader=CLoader))
dump_ns, dumped = median(lambda: yaml.dump(obj, Dumper=CDumper))
print("version", yaml.__version__)
print("load_ns", load_ns)
print("dump_ns", dump_ns)
print("dump_bytes", len(dumped.encode("utf-8")))
)";

struct PyYamlFigures {
  std::map<std::string, std::string> lines;  // first word -> the rest
  std::optional<std::string> skipped;        // why nothing was timed
};

// Runs the script over the YAML fixture in a temporary directory, removed afterwards.
PyYamlFigures run_pyyaml() {
  PyYamlFigures out;
  std::string dir_template = (std::filesystem::temp_directory_path() / "tolm-bench-XXXXXX").string();
  if (mkdtemp(dir_template.data()) == nullptr) {
    out.skipped = "no temporary directory";
    return out;
  }
  const std::filesystem::path dir = dir_template;
  if (dir.string().find('\'') != std::string::npos) {
    std::filesystem::remove(dir);
    out.skipped = "the temporary directory's name holds a quote";
    return out;
  }
  std::ofstream(dir / "card.yaml", std::ios::binary) << yaml_fixture();
  std::ofstream(dir / "pyyaml.py", std::ios::binary) << kPyYamlScript;
  std::string cmd = "python3 '" + (dir / "pyyaml.py").string() + "' '" + (dir / "card.yaml").string() + "' 2>&1";
  std::string output;
  int status = -1;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    status = pclose(p);
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    auto space = line.find(' ');
    if (space != std::string::npos) out.lines[line.substr(0, space)] = line.substr(space + 1);
  }
  if (auto it = out.lines.find("skip"); it != out.lines.end()) {
    out.skipped = it->second;
  } else if (status != 0 || !out.lines.contains("load_ns") || !out.lines.contains("dump_ns")) {
    out.skipped = "python3 failed: " + output.substr(0, 300);
  }
  return out;
}

// Keeps the real time per iteration of our YAML runs (the median when runs are repeated)
// while the console shows every run.
class YamlFigures : public benchmark::ConsoleReporter {
 public:
  // The library's own defaults: colours on a terminal only, counters in line.
  YamlFigures() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

  std::map<std::string, double> ns;  // run name -> real time per iteration

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string& name = run.run_name.function_name;
      if (name != "BM_ReadCardFromYaml" && name != "BM_WriteCardYaml") continue;
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      bool single = run.run_type == Run::RT_Iteration && run.iterations > 0 && !medians_.contains(name);
      if (!median && !single) continue;
      if (median) medians_.insert(name);
      double per_unit = run.time_unit == benchmark::kNanosecond    ? 1.0
                        : run.time_unit == benchmark::kMicrosecond ? 1e3
                        : run.time_unit == benchmark::kMillisecond ? 1e6
                                                                   : 1e9;
      ns[name] = run.GetAdjustedRealTime() * per_unit;
    }
    ConsoleReporter::ReportRuns(runs);
  }

 private:
  std::set<std::string> medians_;
};

void compare_with_pyyaml(const std::map<std::string, double>& ours) {
  if (ours.empty()) return;  // the YAML runs were filtered out
  double mb = static_cast<double>(yaml_fixture().size()) / 1e6;
  std::printf("\nYAML of %.2f MB beside PyYAML's C loader and dumper on the same text:\n", mb);
  PyYamlFigures py = run_pyyaml();
  if (py.skipped) {
    std::printf("  comparison skipped: %s\n", py.skipped->c_str());
    return;
  }
  std::printf("  PyYAML %s\n", py.lines["version"].c_str());
  auto line = [&](const char* what, const char* run, const char* key, const char* theirs) {
    auto it = ours.find(run);
    double their_ns = std::strtod(py.lines[key].c_str(), nullptr);
    if (it == ours.end() || their_ns <= 0) return;
    std::printf("  %s: ours %.1f ms (%.1f MB/s), %s %.1f ms (%.1f MB/s): %.1f times faster\n", what,
                it->second / 1e6, mb * 1e9 / it->second, theirs, their_ns / 1e6, mb * 1e9 / their_ns,
                their_ns / it->second);
  };
  line("read", "BM_ReadCardFromYaml", "load_ns", "yaml.load with CLoader");
  line("write", "BM_WriteCardYaml", "dump_ns", "yaml.dump with CDumper of the loaded object");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  YamlFigures reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  compare_with_pyyaml(reporter.ns);
  return 0;
}
