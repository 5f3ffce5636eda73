// Reading and writing a card-like document of about 2 MB in its JSON and YAML forms, and
// reading one object of 80,000 members. The RapidJSON runs parse the same bytes into its
// own document, as a yardstick for our JSON text reader.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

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

}  // namespace

BENCHMARK_MAIN();
