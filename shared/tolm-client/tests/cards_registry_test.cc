// The registration saga, registry reads, downloads and deletion against the fake
// platform's in-memory registry, over each upload protocol and with injected faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "fake_platform/fake_platform.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "tolm/client/cards/digest.h"
#include "tolm/client/cards/download.h"
#include "tolm/client/cards/reads.h"
#include "tolm/client/cards/saga.h"
#include "tolm/client/cards/upload.h"
#include "tolm/codec/sink.h"
#include "tolm/runtime/runtime.h"

namespace tolm::client::cards {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;
using testing_support::FakePlatform;
using testing_support::Recorded;

using testing::run;

std::string pattern(std::size_t n, int seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed) % 251);
  return s;
}

card::CardHelper envelope(std::string name) {
  card::CardHelper c;
  c.api_version = "tolm/v1";
  c.kind = spec::CardKind::Model;
  c.metadata.name = std::move(name);
  c.metadata.version = card::VersionSelector{card::VersionSelector::Form::Pin, "1.0.0"};
  c.metadata.space = "team-a";
  c.spec = codec::Value(codec::Object{});
  return c;
}

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok()) << server.failure();
    auto c = client_from_arguments(EnvSource::from_map({{"TOLM_CONFIG_HOME", dir / "conf"}}), server.http_url(),
                                   std::nullopt, Secret("tok"));
    ASSERT_TRUE(c) << c.error().display();
    // A stalled store gives up after a second, not two minutes.
    auto transport = std::make_shared<HttpTransport>(*c->transport);
    transport->external_inactivity_limit = std::chrono::milliseconds(1000);
    c->transport = transport;
    handle = CardsHandle{*c};
    files = {{"a.bin", pattern(11, 1)}, {"dir/b.bin", pattern(1, 2)}, {"c.bin", pattern(2000, 3)}};
    for (const auto& [path, bytes] : files) {
      std::string local = dir / ("src-" + std::to_string(std::hash<std::string>{}(path)));
      write_file(local, bytes);
      request.sources[path] = local;
    }
    CardSubmission model{envelope("churn-model"), {}};
    for (const auto& [path, bytes] : files) model.artifacts.push_back({path, std::nullopt, std::nullopt, "application/octet-stream"});
    request.submissions.push_back(model);
  }

  void configure(std::string_view config) { ASSERT_TRUE(server.registry(config)) << server.failure(); }

  std::expected<RegistrationReceipt, TolmError> register_with(std::optional<std::string> key = std::nullopt) {
    auto out = run(run_cards_registration_saga(handle.client, request, std::move(key)));
    if (!out) return std::unexpected(card_client_error_to_tolm_error(std::move(out.error())));
    return std::move(*out);
  }

  // Registry requests of the saga (presigned store requests included), in order.
  std::vector<Recorded> saga_requests() {
    std::vector<Recorded> out;
    for (auto& r : server.requests()) {
      if (r.path.starts_with("/v1/cards") || r.path.starts_with("/__store/")) out.push_back(std::move(r));
    }
    return out;
  }

  FakePlatform server;
  TempDir dir;
  CardsHandle handle;
  std::map<std::string, std::string> files;
  RegistrationRequest request;
};

TEST_F(Registry, EachProtocolRegistersToActiveUnderOneKeyAndDownloadsBack) {
  for (std::string protocol : {"single_put", "multipart", "azure_block_blob", "local_fs"}) {
    SCOPED_TRACE(protocol);
    ASSERT_TRUE(server.reset());
    configure(R"({"protocol": ")" + protocol + R"(", "part_size": 64})");
    auto receipt = register_with();
    ASSERT_TRUE(receipt) << receipt.error().to_text();
    ASSERT_EQ(receipt->outcomes.size(), 1u);
    EXPECT_EQ(receipt->outcomes[0].status, CardStatus::Active);
    EXPECT_EQ(receipt->root.name, "churn-model");

    std::set<std::string> keys;
    bool saw_store = false;
    for (const auto& r : saga_requests()) {
      bool presigned = r.path.starts_with("/__store/");
      saw_store |= presigned;
      if (r.method != "GET") keys.insert(r.header("Idempotency-Key"));
      // Credentials go to the platform's own origin only, never to presigned storage.
      EXPECT_EQ(!r.header("x-tolm-access-token").empty(), !presigned) << r.method << " " << r.target;
      if (r.path.ends_with("/complete") && !r.path.starts_with("/v1/cards/upload/")) {
        EXPECT_EQ(r.body, "null");
      }
    }
    if (protocol != "local_fs") {
      EXPECT_TRUE(saw_store);
      ASSERT_EQ(keys.size(), 1u) << *keys.begin();
      EXPECT_TRUE(keys.begin()->starts_with("card-registration-"));
      EXPECT_EQ(keys.begin()->size(), 54u);
    }
    for (const auto& r : server.requests()) {
      if (!r.path.starts_with("/v1/cards/upload/") || !r.path.ends_with("/complete")) continue;
      if (protocol == "single_put" || protocol == "local_fs") {
        EXPECT_EQ(r.body, R"({"protocol":"single_put","data":{}})");
      }
      if (protocol == "azure_block_blob" && r.body.find("\"block_count\":1}") != std::string::npos) {
        EXPECT_EQ(r.body, R"({"protocol":"azure_block_blob","data":{"block_count":1}})");
      }
    }

    // Reads: by uid, the inventory, and the whole card downloaded back.
    const std::string uid = *receipt->outcomes[0].card_ref.uid;
    auto got = run(get_card_exact(handle.client, selector::ByUid{spec::CardKind::Model, uid, "team-a", "churn-model", "1.0.0"}));
    ASSERT_TRUE(got) << got.error().text();
    auto inventory = run(list_card_artifacts(handle.client, uid));
    ASSERT_TRUE(inventory) << inventory.error().text();
    EXPECT_EQ(inventory->artifacts.size(), 3u);
    fs::path out = fs::path(dir.path()) / ("out-" + protocol);
    auto downloaded = run(download_card_artifacts(handle, uid, out));
    ASSERT_TRUE(downloaded) << downloaded.error().to_text();
    for (const auto& [path, bytes] : files) EXPECT_EQ(testing::read_file((out / path).string()), bytes) << path;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      EXPECT_FALSE(e.path().filename().string().starts_with(".tolm-artifacts-"));
    }
  }
}

TEST_F(Registry, TheSameKeyRunsTheSameSagaAgain) {
  configure(R"({"protocol": "multipart", "part_size": 64})");
  std::string key = new_registration_key();
  auto first = register_with(key);
  ASSERT_TRUE(first) << first.error().to_text();
  auto second = register_with(key);
  ASSERT_TRUE(second) << second.error().to_text();
  EXPECT_EQ(first->root, second->root);
  EXPECT_EQ(second->outcomes[0].status, CardStatus::Active);
  EXPECT_EQ(second->outcomes[0].card_ref, first->outcomes[0].card_ref);
  auto third = register_with();  // a new key: the registry finds the card already active
  ASSERT_TRUE(third) << third.error().to_text();
  EXPECT_EQ(third->outcomes[0].outcome, RegistrationOutcomeKind::IdempotentNoop);
}

TEST_F(Registry, InjectedFaultsEndInTheirErrors) {
  // One artifact, so that the faults of a route meet its requests in a known order.
  request.sources = {{"c.bin", request.sources.at("c.bin")}};
  std::erase_if(request.submissions[0].artifacts, [](const auto& a) { return a.relative_path != "c.bin"; });
  struct Case {
    std::string config;
    std::string code;  // empty: the registration succeeds
    std::string message;
  };
  const Case cases[] = {
      {R"({"protocol": "multipart", "part_size": 64, "faults": {"part_put": [{"status": 403}, {"status": 503}, "pass"]}})",
       "", ""},
      {R"({"protocol": "multipart", "part_size": 64, "faults": {"part_put": [{"status": 403}, {"status": 403}, {"status": 403}]}})",
       "TOLM_STORAGE_503_PRESIGN_EXPIRED", ""},
      {R"({"protocol": "multipart", "part_size": 64, "faults": {"part_put": [{"status": 404}]}})",
       "TOLM_STORAGE_500_BACKEND", "backend storage operation failed: backend returned HTTP 404"},
      {R"({"protocol": "multipart", "part_size": 64, "faults": {"part_put": [{"status": 200}]}})",
       "TOLM_STORAGE_500_BACKEND", "backend storage operation failed: multipart part 1 response omitted ETag"},
      {R"({"protocol": "single_put", "faults": {"single_put": [{"status": 503}]}})", "TOLM_STORAGE_503_BACKEND_UNAVAILABLE",
       ""},
      {R"({"protocol": "azure_block_blob", "part_size": 64, "faults": {"azure_put": [{"status": 403}]}})",
       "TOLM_STORAGE_503_PRESIGN_EXPIRED", ""},
      {R"({"protocol": "local_fs", "faults": {"local_put": [{"status": 404, "body": "{\"code\": \"TOLM_REGISTRY_404_CARD_NOT_FOUND\", \"detail\": \"gone\"}"}]}})",
       "TOLM_REGISTRY_404_CARD_NOT_FOUND", ""},
      {R"({"protocol": "single_put", "faults": {"upload_complete": [{"status": 200, "body": "{}"}]}})",
       "TOLM_SPEC_500_INTERNAL", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    ASSERT_TRUE(server.reset());
    configure(c.config);
    auto receipt = register_with();
    if (c.code.empty()) {
      EXPECT_TRUE(receipt) << receipt.error().to_text();
      continue;
    }
    ASSERT_FALSE(receipt);
    EXPECT_EQ(receipt.error().code(), c.code) << receipt.error().to_text();
    if (!c.message.empty()) {
      EXPECT_EQ(receipt.error().message(), c.message);
    }
  }
}

TEST_F(Registry, ARegistrationAnswerWithoutOutcomesIsNoSuccess) {
  configure("{}");
  request.sources.clear();
  request.submissions[0].artifacts.clear();
  ASSERT_TRUE(server.script("POST", "/v1/cards", {testing_support::json_reply(
      R"({"root": {"kind": "Model", "name": "churn-model", "version": "1.0.0", "space": "team-a"}, "outcomes": [], "upload_plans": []})")}));
  auto receipt = register_with();
  ASSERT_FALSE(receipt);
  EXPECT_EQ(receipt.error().code(), "TOLM_REGISTRY_507_ARTIFACT_VERIFY_FAILED");
  EXPECT_EQ(receipt.error().message(), "registration did not reach Active state");
}

TEST_F(Registry, AbsurdPlansAreRefusedBeforeAnyByteMoves) {
  configure("{}");
  std::string local = request.sources.at("a.bin").string();  // 11 bytes
  struct Case {
    UploadPlan plan;
    std::string message;
  };
  auto multipart = [](std::int64_t count, std::int64_t size) {
    plan::Multipart m;
    m.part_count = PlanSize{static_cast<std::uint64_t>(count < 0 ? -count : count), count < 0};
    m.part_size_bytes = PlanSize{static_cast<std::uint64_t>(size < 0 ? -size : size), size < 0};
    return UploadPlan(m);
  };
  plan::SinglePut bad_header{"http://127.0.0.1:1/x", {{"x-a", "v\r\nInjected: 1"}}, 0};
  plan::SinglePut bad_name{"http://127.0.0.1:1/x", {{"bad name", "v"}}, 0};
  plan::AzureBlockBlob azure{"http://127.0.0.1:1/x?sv=1", PlanSize{0, false}, PlanSize{1, false}};
  const Case cases[] = {
      {multipart(0, 5), "multipart part count and size must be positive"},
      {multipart(3, -5), "multipart part count and size must be positive"},
      {multipart(12, 1), "multipart plan has more parts than the artifact has bytes"},
      {multipart(1, static_cast<std::int64_t>(1) << 62), ""},  // one part, buffer bounded by the file
      {bad_header, "upload plan header is not a valid HTTP header"},
      {bad_name, "upload plan header is not a valid HTTP header"},
      {azure, "Azure block count and size must be positive"},
  };
  for (const auto& c : cases) {
    UploadContext ctx;
    ctx.idempotency_key = "k";
    ctx.part_url_minter = [this](std::uint32_t n) -> boost::asio::awaitable<std::expected<std::string, ArtifactTransferError>> {
      co_return server.http_url() + "/__store/none/" + std::to_string(n);
    };
    auto out = run(execute_upload_plan(handle.client, c.plan, UploadSource{local, 11}, ctx));
    ASSERT_FALSE(out);
    auto e = artifact_transfer_error_to_tolm_error(out.error());
    if (c.message.empty()) {
      // The huge part was read as the 11 bytes the file has, then refused by the store.
      EXPECT_EQ(e.code(), "TOLM_STORAGE_500_BACKEND") << e.to_text();
      continue;
    }
    EXPECT_EQ(e.message(), "backend storage operation failed: " + c.message);
  }
  EXPECT_TRUE(saga_requests().empty() || saga_requests().size() == 1);
}

TEST_F(Registry, DownloadFaultsEndInTheirErrorsAndLeaveNothingBehind) {
  configure(R"({"protocol": "single_put"})");
  auto receipt = register_with();
  ASSERT_TRUE(receipt) << receipt.error().to_text();
  const std::string uid = *receipt->outcomes[0].card_ref.uid;
  struct Case {
    std::string faults;
    std::string code;
  };
  const Case cases[] = {
      {R"({"download_get": [{"status": 200, "body": "wrong bytes"}]})", "TOLM_REGISTRY_507_ARTIFACT_VERIFY_FAILED"},
      {R"({"download_get": [{"status": 404}]})", "TOLM_STORAGE_500_BACKEND"},
      {R"({"download_get": [{"status": 503}]})", "TOLM_STORAGE_503_BACKEND_UNAVAILABLE"},
      {R"({"download_init": [{"status": 200, "body": "{\"plan\": {\"get_url\": \"/x\", \"ttl_secs\": 0}, \"size_bytes\": 3, \"sha256\": \"x\"}"}]})",
       "TOLM_REGISTRY_507_ARTIFACT_VERIFY_FAILED"},
      {R"({"download_init": [{"status": 200, "body": "{\"plan\": {\"get_url\": \"http://elsewhere.invalid/v1/cards/download/local?x\", \"ttl_secs\": 0}, \"size_bytes\": 11, \"sha256\": \"SHA\"}"}]})",
       "TOLM_REGISTRY_507_ARTIFACT_VERIFY_FAILED"},
      {R"({"inventory": [{"status": 200, "body": "{\"artifacts\": [{\"relative_path\": \"a.bin\", \"sha256\": \"x\", \"size_bytes\": -1, \"content_type\": null}]}"}]})",
       "TOLM_SPEC_500_INTERNAL"},
      {R"({"download_get": [{"status": 200, "body": "abc", "action": "stall_body"}]})", "TOLM_STORAGE_500_BACKEND"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faults);
    // The registry keeps its cards; only its faults change (the store is rebuilt below).
    fs::path out = fs::path(dir.path()) / "dl" / "card";
    auto rerun = [&](const std::string& faults) {
      ASSERT_TRUE(server.reset());
      configure(R"({"protocol": "single_put", "faults": )" + faults + "}");
      auto again = register_with();
      ASSERT_TRUE(again) << again.error().to_text();
      auto done = run(download_card_artifacts(handle, *again->outcomes[0].card_ref.uid, out));
      ASSERT_FALSE(done);
      EXPECT_EQ(done.error().code(), c.code) << done.error().to_text();
    };
    rerun(c.faults);
    EXPECT_FALSE(fs::exists(out));
    for (const auto& e : fs::directory_iterator(fs::path(dir.path()) / "dl")) {
      ADD_FAILURE() << "left behind: " << e.path();
    }
  }
  (void)uid;
}

TEST_F(Registry, OnlyTheOwnOriginGetsTheToken) {
  for (std::string mode : {"presigned", "local"}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(server.reset());
    configure(R"({"protocol": "single_put", "download": ")" + mode + R"("})");
    auto receipt = register_with();
    ASSERT_TRUE(receipt) << receipt.error().to_text();
    const std::string uid = *receipt->outcomes[0].card_ref.uid;
    auto inv = run(list_card_artifacts(handle.client, uid));
    ASSERT_TRUE(inv);
    auto n = run(download_card_artifact(handle.client, uid, inv->artifacts[0], dir / "one.bin", nullptr));
    ASSERT_TRUE(n) << n.error().text();
    int gets = 0;
    for (const auto& r : server.requests()) {
      if (r.path.starts_with("/__store/get/")) {
        ++gets;
        EXPECT_TRUE(r.header("x-tolm-access-token").empty());  // storage on another origin
      }
      if (r.path == "/v1/cards/download/local") {
        ++gets;
        EXPECT_EQ(r.header("x-tolm-access-token"), "Bearer tok");
      }
    }
    EXPECT_EQ(gets, 1);
  }
}

TEST_F(Registry, ReadsListLatestAndDelete) {
  configure("{}");
  auto receipt = register_with();
  ASSERT_TRUE(receipt) << receipt.error().to_text();
  const auto ref = receipt->outcomes[0].card_ref;
  ListCardsQuery query;
  query.kind = spec::CardKind::Model;
  query.space = "team-a";
  auto page = run(list_cards(handle, query));
  ASSERT_TRUE(page) << page.error().to_text();
  ASSERT_EQ(page->items.size(), 1u);
  EXPECT_EQ(page->items[0].card_uid, *ref.uid);
  auto latest = run(resolve_latest_card(handle, spec::CardKind::Model, "team-a", "churn-model"));
  ASSERT_TRUE(latest) << latest.error().to_text();
  EXPECT_EQ(*latest, ref);

  // A reference with a uid is read by uid and compared whole.
  auto other = ref;
  other.name = "other-model";
  auto mismatch = run(get_card_exact(handle.client, selector::Exact{other}));
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(card_client_error_to_tolm_error(mismatch.error()).code(), "TOLM_REGISTRY_400_CARD_REF_UID_NOT_RESOLVABLE_HERE");
  auto no_space = ref;
  no_space.space.reset();
  auto refused = run(get_card_exact(handle.client, selector::Exact{no_space}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(card_client_error_to_tolm_error(refused.error()).message(), "exact CardRef is missing its resolved space");

  auto unversioned = run(delete_card(handle, selector::Named{spec::CardKind::Model, "team-a", "churn-model", {}}));
  ASSERT_FALSE(unversioned);
  EXPECT_EQ(unversioned.error().code(), "TOLM_REGISTRY_400_VERSION_REQUIRED");
  auto wrong_name = run(delete_card(handle, selector::ByUid{spec::CardKind::Model, *ref.uid, {}, "other-model", {}}));
  ASSERT_FALSE(wrong_name);
  auto deleted = run(delete_card(handle, selector::Exact{ref}));
  ASSERT_TRUE(deleted) << deleted.error().to_text();
  auto gone = run(get_card_exact(handle.client, selector::ByUid{spec::CardKind::Model, *ref.uid, {}, {}, {}}));
  ASSERT_FALSE(gone);
  EXPECT_EQ(card_client_error_to_tolm_error(gone.error()).code(), "TOLM_REGISTRY_404_CARD_NOT_FOUND");
}

TEST(ListCardsPath, KeysInTheirOrderFormEncoded) {
  EXPECT_EQ(list_cards_path({}), "/v1/cards?include_prerelease=false");
  ListCardsQuery all{.kind = spec::CardKind::Prompt, .space = "team a", .name = "x/y", .version_range = ">=1",
                     .status = CardStatus::Active, .filter = "name = 'a'", .include_prerelease = true, .limit = -5,
                     .cursor = "c*"};
  EXPECT_EQ(list_cards_path(all),
            "/v1/cards?kind=Prompt&space=team+a&name=x%2Fy&version_range=%3E%3D1&status=active&filter=name+%3D+%27a%27"
            "&include_prerelease=true&limit=-5&cursor=c*");
}

TEST(ResponseRequestId, OnlyVisibleAscii) {
  EXPECT_EQ(response_request_id({{"Tolm-Request-Id", "  "}}), "  ");
  EXPECT_EQ(response_request_id({{"tolm-request-id", "a\x7f"}}), std::nullopt);
  EXPECT_EQ(response_request_id({}), std::nullopt);
}

TEST(TransferProgress, SilentWhenNotATerminalAndBarsComeAndGo) {
  TempDir dir;
  int fd = ::open((dir / "tty").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  {
    auto silent = TransferProgress::create_for(fd, false);
    silent->add("a", 10);
    silent->update("a", 5, 10);
    silent->update("missing", 1, std::nullopt);
    EXPECT_EQ(silent->bars(), 1u);
    silent->finish("a", true);
    silent->finish_all();
    EXPECT_EQ(silent->bars(), 0u);
  }
  EXPECT_EQ(testing::read_file(dir / "tty"), "");
  auto drawing = TransferProgress::create_for(fd, true);
  drawing->add("model.bin", 10);
  drawing->finish("model.bin", true);
  drawing->finish_all();
  ::close(fd);
  EXPECT_NE(testing::read_file(dir / "tty").find("model.bin failed"), std::string::npos);
}

}  // namespace
}  // namespace tolm::client::cards

namespace tolm::client::cards {
namespace {

// The saga's checks of the registry's answers, against scripted answers.
class SagaAnswers : public Registry {
 protected:
  static constexpr const char* kUid = "0190b2a4-5c3e-7abc-8def-0123456789ab";
  static constexpr const char* kOtherUid = "0190b2a4-5c3e-7abc-8def-0123456789ac";

  std::string ref(std::string_view name = "churn-model", std::optional<std::string_view> uid = kUid) {
    std::string r = R"({"kind": "Model", "name": ")" + std::string(name) +
                    R"(", "version": "1.0.0", "space": "team-a")";
    if (uid) r += R"(, "uid": ")" + std::string(*uid) + "\"";
    return r + "}";
  }
  std::string outcome(std::string_view status, std::string_view name = "churn-model", std::string_view uid = kUid) {
    return R"({"card_ref": )" + ref(name, uid) + R"(, "spec_hash": "h", "status": ")" + std::string(status) +
           R"(", "outcome": "registered"})";
  }
  // A plan entry whose single PUT goes to the scripted store.
  std::string entry(std::string_view path, int n) {
    std::string id = "tlu_0190b2a4-5c3e-7abc-8def-00000000000" + std::to_string(n);
    EXPECT_TRUE(server.script("PUT", "/__store/" + id, {testing_support::Reply{200, {{"ETag", "\"e\""}}, ""}}));
    EXPECT_TRUE(server.script("POST", "/v1/cards/upload/" + id + "/complete",
                              {testing_support::json_reply(
                                  R"({"stored": {"storage_path": "p", "sha256": "s", "size_bytes": 1, "content_type": null, "created_at": "t", "sse_marker": null}})")}));
    return R"({"relative_path": ")" + std::string(path) + R"(", "upload_id": ")" + id +
           R"(", "plan": {"protocol": "single_put", "data": {"put_url": ")" + server.http_url() + "/__store/" + id +
           R"(", "ttl_secs": 60}}})";
  }
  void create_answer(std::string outcomes, std::string plans) {
    ASSERT_TRUE(server.script("POST", "/v1/cards", {testing_support::json_reply(
        R"({"root": )" + ref() + R"(, "outcomes": [)" + outcomes + R"(], "upload_plans": [)" + plans + "]}")}));
  }
  void complete_answer(std::string outcomes) {
    ASSERT_TRUE(server.script("POST", std::string("/v1/cards/") + kUid + "/complete",
                              {testing_support::json_reply(R"({"root": )" + ref() + R"(, "outcomes": [)" + outcomes +
                                                           R"(], "upload_plans": []})")}));
  }
  std::string plan(std::string entries, std::optional<std::string_view> uid = kUid) {
    return R"({"card_ref": )" + ref("churn-model", uid) + R"(, "entries": [)" + entries + "]}";
  }
  std::size_t count(std::string_view prefix) {
    std::size_t n = 0;
    for (const auto& r : server.requests()) n += r.path.starts_with(prefix);
    return n;
  }
};

TEST_F(SagaAnswers, PlansArePairedWithDeclaredArtifactsBeforeAnyUpload) {
  create_answer(outcome("pending"), plan(entry("a.bin", 1) + "," + entry("c.bin", 2) + "," + entry("x.bin", 3)));
  auto missing = register_with();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "the server did not return an upload plan for a declared artifact");
  EXPECT_EQ(codec::to_json(missing.error().details()), R"({"relative_path":"dir/b.bin"})");
  create_answer(outcome("pending"),
                plan(entry("a.bin", 1) + "," + entry("c.bin", 2) + "," + entry("dir/b.bin", 4) + "," + entry("x.bin", 3)));
  auto unknown = register_with();
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message(), "the server returned an upload plan for an unknown artifact");
  EXPECT_EQ(codec::to_json(unknown.error().details()), R"({"relative_path":"x.bin"})");
  EXPECT_EQ(count("/__store/"), 0u);
}

TEST_F(SagaAnswers, CompletionAnswersAreChecked) {
  struct Case {
    std::optional<std::string_view> plan_uid;
    std::string completion;  // the completion answer's outcomes
    std::string message;
    std::string details;
  };
  const Case cases[] = {
      {std::nullopt, outcome("active"), "server upload plan card reference has no Card UID", "{}"},
      {kUid, outcome("active") + "," + outcome("active", "other-model", kOtherUid),
       "card completion response identity did not match the requested Card",
       std::string(R"({"card_uid":")") + kUid + R"(","outcome_count":2,"matching_count":1,"registered_outcomes":1})"},
      {kUid, outcome("active", "other-model"), "card completion response returned an unrelated outcome", ""},
      {kUid, outcome("failed"), "registration did not reach Active state",
       std::string(R"({"card_uid":")") + kUid + R"(","status":"failed"})"},
      {kUid, outcome("active"), "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ASSERT_TRUE(server.reset());
    std::string all = entry("a.bin", 1) + "," + entry("c.bin", 2) + "," + entry("dir/b.bin", 4);
    create_answer(outcome("pending"), plan(all, c.plan_uid));
    complete_answer(c.completion);
    auto receipt = register_with();
    EXPECT_EQ(count("/__store/"), 3u);  // the uploads ran in every case
    if (c.message.empty()) {
      ASSERT_TRUE(receipt) << receipt.error().to_text();
      EXPECT_EQ(receipt->outcomes[0].status, CardStatus::Active);
      continue;
    }
    ASSERT_FALSE(receipt);
    EXPECT_EQ(receipt.error().message(), c.message);
    if (!c.details.empty()) {
      EXPECT_EQ(codec::to_json(receipt.error().details()), c.details);
    }
    if (!c.plan_uid) {
      EXPECT_EQ(count("/v1/cards/" + std::string(kUid)), 0u);
    }
  }
}

TEST_F(SagaAnswers, AnswersWithoutPlans) {
  // Every outcome already Active: nothing is uploaded or completed.
  create_answer(outcome("active"), "");
  auto noop = register_with();
  ASSERT_TRUE(noop) << noop.error().to_text();
  EXPECT_EQ(count("/__store/") + count("/v1/cards/upload/") + count(std::string("/v1/cards/") + kUid), 0u);
  // A pending card without plans: with artifacts the plans are missing; without, it
  // never became Active.
  create_answer(outcome("pending"), "");
  auto missing = register_with();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "the server did not return an upload plan for a declared artifact");
  request.sources.clear();
  request.submissions[0].artifacts.clear();
  auto pending = register_with();
  ASSERT_FALSE(pending);
  EXPECT_EQ(pending.error().message(), "registration did not reach Active state");
  EXPECT_EQ(codec::to_json(pending.error().details()), std::string(R"({"card_uid":")") + kUid + R"(","status":"pending"})");
}

// The multipart and Azure drivers against a scripted store: part and block layout, and
// the size checks.
TEST_F(SagaAnswers, MultipartAndAzureLayouts) {
  configure("{}");
  ASSERT_TRUE(server.script("PUT", "/__store/p", {testing_support::Reply{200, {{"ETag", "\"q\""}}, ""}}));
  ASSERT_TRUE(server.script("PUT", "/__store/az", {testing_support::Reply{201, {}, ""}}));
  auto file = [&](std::string name, std::size_t n) {
    write_file(dir / name, pattern(n, 9));
    return fs::path(dir / name);
  };
  UploadContext ctx;
  ctx.idempotency_key = "key-1";
  ctx.part_url_minter = [this](std::uint32_t) -> boost::asio::awaitable<std::expected<std::string, ArtifactTransferError>> {
    co_return server.http_url() + "/__store/p";
  };
  auto multipart = [](std::uint64_t count, std::uint64_t size) {
    plan::Multipart m;
    m.part_count = PlanSize{count, false};
    m.part_size_bytes = PlanSize{size, false};
    return UploadPlan(m);
  };
  // 3 x 5 over 11 bytes of known size: parts of 5, 5 and 1.
  auto eleven = run(execute_upload_plan(handle.client, multipart(3, 5), UploadSource{file("f11", 11), 11}, ctx));
  ASSERT_TRUE(eleven) << eleven.error().text();
  auto parts = std::get<completion::Multipart>(**eleven).parts;
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[2], (CompletedPart{3, "\"q\""}));
  std::vector<std::size_t> sizes;
  for (const auto& r : server.requests()) {
    if (r.path == "/__store/p") {
      sizes.push_back(r.body.size());
      EXPECT_EQ(r.header("Idempotency-Key"), "key-1");
    }
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{5, 5, 1}));
  // The size unknown: 9 bytes run out at part 3; 16 bytes leave one over.
  auto nine = run(execute_upload_plan(handle.client, multipart(3, 5), UploadSource{file("f9", 9), std::nullopt}, ctx));
  ASSERT_FALSE(nine);
  EXPECT_EQ(nine.error(), (ArtifactTransferError{transfer::SizeMismatch{15, 9}}));
  auto sixteen = run(execute_upload_plan(handle.client, multipart(3, 5), UploadSource{file("f16", 16), std::nullopt}, ctx));
  ASSERT_FALSE(sixteen);
  EXPECT_EQ(sixteen.error(), (ArtifactTransferError{transfer::SizeMismatch{15, 16}}));
  // No minter: refused before any request.
  UploadContext bare;
  bare.idempotency_key = "k";
  auto no_hook = run(execute_upload_plan(handle.client, multipart(3, 5), UploadSource{file("f11", 11), 11}, bare));
  ASSERT_FALSE(no_hook);
  EXPECT_EQ(no_hook.error(), (ArtifactTransferError{transfer::MissingHook{"part_url_minter"}}));

  // Azure: 4-byte blocks over 10 bytes give blocks of 4, 4 and 2 with ids 000000..000002.
  ASSERT_TRUE(server.reset());
  ASSERT_TRUE(server.script("PUT", "/__store/az", {testing_support::Reply{201, {}, ""}}));
  plan::AzureBlockBlob az{server.http_url() + "/__store/az?sv=1", PlanSize{4, false}, PlanSize{3, false}};
  auto blocks = run(execute_upload_plan(handle.client, az, UploadSource{file("f10", 10), 10}, ctx));
  ASSERT_TRUE(blocks) << blocks.error().text();
  EXPECT_EQ(std::get<completion::AzureBlockBlob>(**blocks).block_count, 3u);
  std::vector<std::string> queries;
  for (const auto& r : server.requests()) queries.push_back(r.query);
  EXPECT_EQ(queries, (std::vector<std::string>{"sv=1&comp=block&blockid=MDAwMDAw", "sv=1&comp=block&blockid=MDAwMDAx",
                                               "sv=1&comp=block&blockid=MDAwMDAy"}));
  auto empty = run(execute_upload_plan(handle.client, az, UploadSource{file("f0", 0), 0}, ctx));
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), (ArtifactTransferError{transfer::SizeMismatch{3, 0}}));
}

}  // namespace
}  // namespace tolm::client::cards

namespace tolm::client::cards {
namespace {

TEST_F(Registry, RegistersTheCardFilesOfADirectory) {
  configure(R"({"protocol": "multipart", "part_size": 64})");
  fs::path root = fs::path(dir.path()) / "ws";
  fs::create_directories(root / "out");
  write_file((root / "out" / "model.bin").string(), pattern(300, 4));
  write_file((root / "model.yaml").string(),
             "apiVersion: tolm/v1\nkind: Policy\nmetadata:\n  name: weights\n  version: 1.0.0\n  space: team-a\n"
             "spec: {}\nartifacts:\n  - relative_path: out/model.bin\n");
  auto receipt = run(register_from_path_handle_op(handle, root / "model.yaml"));
  ASSERT_TRUE(receipt) << receipt.error().to_text();
  ASSERT_EQ(receipt->outcomes.size(), 1u);
  EXPECT_EQ(receipt->outcomes[0].status, CardStatus::Active);
  // A card file the loader refuses: nothing is sent.
  ASSERT_TRUE(server.reset());
  write_file((root / "bad.yaml").string(), "kind: Policy\nmetadata: {name: x}\n");
  auto refused = run(register_from_path_handle_op(handle, root / "bad.yaml"));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().code().starts_with("TOLM_LOADER_")) << refused.error().to_text();
  EXPECT_TRUE(saga_requests().empty());
}

TEST(KindRegistryErrors, CodesAndTexts) {
  EXPECT_EQ(data_card_uid_required_error().to_text(),
            "[TOLM_DATA_400_VALIDATION] server DataCard response requires a Card UID");
  EXPECT_EQ(model_card_uid_required_error().to_text(),
            "[TOLM_MODEL_400_VALIDATION] server ModelCard response requires a Card UID");
}

}  // namespace
}  // namespace tolm::client::cards

namespace tolm::client::cards {
namespace {

TEST_F(Registry, AMissingLocalFileFailsBeforeAnyRequest) {
  configure("{}");
  CardUploadEntry entry{"a.bin", "tlu_0190b2a4-5c3e-7abc-8def-000000000001",
                        plan::SinglePut{server.http_url() + "/__store/put/x", {}, 60}};
  std::vector<TransferReport> reports;
  auto done = run(upload_planned_artifact(handle.client, entry, dir / "missing.bin", std::string("k"),
                                          [&](const TransferReport& r) { reports.push_back(r); }));
  ASSERT_FALSE(done);
  EXPECT_TRUE(done.error().text().starts_with(
      "artifact transfer failed: artifact filesystem operation failed: No such file or directory"))
      << done.error().text();
  EXPECT_EQ(card_client_error_to_tolm_error(done.error()).message(),
            "backend storage operation failed: artifact transfer failed");
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(saga_requests().empty());

  // A file that is there: a start report, then progress up to its size.
  auto ok = run(upload_planned_artifact(handle.client, entry, request.sources.at("c.bin"), std::string("k"),
                                        [&](const TransferReport& r) { reports.push_back(r); }));
  ASSERT_FALSE(ok);  // the registry planned no such upload
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front().kind, TransferReport::Kind::Start);
  EXPECT_EQ(reports.front().total, 2000u);
  EXPECT_EQ(reports.back().bytes, 2000u);
}

}  // namespace
}  // namespace tolm::client::cards
