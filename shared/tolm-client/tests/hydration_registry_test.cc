// Hydration against the fake platform's loopback registry: a Service whose component is a
// Model with artifacts is registered, hydrated in both modes and loaded back.
#include <gtest/gtest.h>

#include <filesystem>

#include "fake_platform/fake_platform.h"
#include "support/temp_dir.h"
#include "tolm/client/cards/reads.h"
#include "tolm/client/cards/saga.h"
#include "tolm/client/hydrate/hydrate.h"
#include "tolm/client/state/validated_bundle.h"
#include "tolm/codec/sink.h"
#include "tolm/codec/source.h"
#include "tolm/runtime/runtime.h"

namespace tolm::client {
namespace hydration_registry_test {

namespace fs = std::filesystem;
using testing::TempDir;
using testing_support::FakePlatform;

card::CardHelper envelope(spec::CardKind kind, std::string name, std::string_view spec_json) {
  card::CardHelper c;
  c.kind = kind;
  c.metadata.name = std::move(name);
  c.metadata.version = card::VersionSelector{card::VersionSelector::Form::Pin, "1.0.0"};
  c.metadata.space = "team-a";
  c.spec = *codec::parse_json(spec_json);
  return c;
}

constexpr std::string_view kModelSpec = R"({"interface": {"kind": "Torch", "meta": {"framework_version": "2.3.0",
  "save_format": "Safetensors"}}, "task_type": "Regression",
  "signature": {"inputs": [{"name": "x", "dtype": "float32"}], "outputs": [{"name": "y", "dtype": "int64"}]},
  "sample_input": {"kind": "Numpy"}})";

TEST(HydrationAgainstRegistry, ServiceAndModelRoundTripInBothModes) {
  FakePlatform server;
  ASSERT_TRUE(server.ok()) << server.failure();
  ASSERT_TRUE(server.registry(R"({"protocol": "single_put"})")) << server.failure();
  TempDir dir;
  auto client = client_from_arguments(EnvSource::from_map({{"TOLM_CONFIG_HOME", dir / "conf"}}), server.http_url(),
                                      std::nullopt, Secret("tok"));
  ASSERT_TRUE(client) << client.error().display();
  auto rt = runtime::shared_runtime();
  ASSERT_TRUE(rt);
  auto register_one = [&](cards::RegistrationRequest request) -> spec::CardRef {
    auto out = runtime::block_on(**rt, cards::run_cards_registration_saga(*client, std::move(request), std::nullopt));
    EXPECT_TRUE(out && *out) << (out && !*out ? out->error().text() : "");
    return out && *out ? (*out)->outcomes.at(0).card_ref : spec::CardRef{};
  };

  const std::map<std::string, std::string> files = {{"weights/model.bin", std::string(3000, 'w')},
                                                    {"config.json", "{\"a\": 1}"}};
  cards::RegistrationRequest model{{{envelope(spec::CardKind::Model, "churn", kModelSpec), {}}}, {}};
  for (const auto& [path, bytes] : files) {
    const std::string local = dir / ("src-" + std::to_string(model.sources.size()));
    testing::write_file(local, bytes);
    model.sources[path] = local;
    model.submissions[0].artifacts.push_back({path, std::nullopt, std::nullopt, "application/octet-stream"});
  }
  const spec::CardRef model_ref = register_one(std::move(model));
  ASSERT_TRUE(model_ref.uid);
  const std::string service_spec = R"({"components": [{"alias": "model", "ref": )" +
                                   codec::to_json(codec::encode_value(model_ref)) + "}]}";
  const spec::CardRef service_ref = register_one(
      cards::RegistrationRequest{{{envelope(spec::CardKind::Service, "svc-main", service_spec), {}}}, {}});
  ASSERT_TRUE(service_ref.uid);

  ClientHydrationRegistry registry(*client);
  const fs::path complete = fs::path(dir.path()) / "complete";
  auto summary = hydrate(registry, service_ref, complete, HydrationMode::Complete);
  ASSERT_TRUE(summary) << summary.error().to_text() << " " << codec::to_json(summary.error().details());
  EXPECT_EQ(summary->card_count, 2u);
  EXPECT_EQ(summary->downloaded_artifact_count, 2u);
  auto loaded = load_hydrated_bundle(complete);
  ASSERT_TRUE(loaded) << loaded.error().to_text() << " " << codec::to_json(loaded.error().details());
  for (const auto& ref : {service_ref, model_ref}) {
    auto got = runtime::block_on(**rt, cards::get_card_exact(*client, cards::selector::Exact{ref}));
    ASSERT_TRUE(got && *got);
    EXPECT_EQ((*loaded)->cards.at(spec::card_ref_text(ref)).envelope, (*got)->card);
  }
  const auto& artifacts = (*loaded)->artifacts.at(spec::card_ref_text(model_ref));
  ASSERT_EQ(artifacts.size(), 2u);
  for (const auto& a : artifacts) EXPECT_EQ(testing::read_file(a.local_path.string()), files.at(a.relative_path));

  const fs::path metadata = fs::path(dir.path()) / "metadata";
  auto meta = hydrate(registry, service_ref, metadata, HydrationMode::Metadata);
  ASSERT_TRUE(meta) << meta.error().to_text();
  EXPECT_EQ(meta->artifact_count, 2u);
  EXPECT_EQ(meta->downloaded_artifact_count, 0u);
  auto manifest = read_hydrated_bundle_manifest(testing::read_file((metadata / "metadata.yaml").string()));
  ASSERT_TRUE(manifest);
  auto complete_manifest = read_hydrated_bundle_manifest(testing::read_file((complete / "metadata.yaml").string()));
  ASSERT_TRUE(complete_manifest);
  ASSERT_EQ(manifest->cards.size(), complete_manifest->cards.size());
  for (std::size_t i = 0; i < manifest->cards.size(); ++i) {
    EXPECT_EQ(manifest->cards[i].card_ref, complete_manifest->cards[i].card_ref);
    EXPECT_EQ(manifest->cards[i].aliases, complete_manifest->cards[i].aliases);
  }
}

}  // namespace hydration_registry_test
}  // namespace tolm::client
