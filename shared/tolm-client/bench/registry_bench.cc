// Hashing and uploading one 1 GiB artifact to the fake platform's registry on the
// loopback interface. Not a test: it prints figures.
//
//   build/shared/tolm-client/tolm-client-bench [size in MiB, default 1024]
//
// 1. SHA-256 of the file as the submission builder computes it, beside `openssl dgst
//    -sha256` on the same file (best of three runs each).
// 2. The registration of a card holding the file through the single-PUT plan: the
//    upload alone (the PUT streamed from disk), and the whole saga.
// The file lives in /tmp and is removed at the end.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fake_platform/fake_platform.h"
#include "tolm/client/cards/saga.h"
#include "tolm/client/cards/submission.h"
#include "tolm/client/cards/upload.h"
#include "tolm/runtime/runtime.h"

namespace {

using namespace tolm::client;
using BenchClock = std::chrono::steady_clock;

double seconds_since(BenchClock::time_point t) { return std::chrono::duration<double>(BenchClock::now() - t).count(); }

template <class T>
T run(boost::asio::awaitable<T> op) {
  auto rt = tolm::runtime::shared_runtime();
  return std::move(*tolm::runtime::block_on(**rt, std::move(op)));
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mib = argc > 1 ? std::stoull(argv[1]) : 1024;
  const std::uint64_t size = mib << 20;
  const std::string path = "/tmp/tolm-registry-bench-" + std::to_string(::getpid()) + ".bin";
  {
    std::ofstream out(path, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::uint64_t i = 0; i < mib; ++i) {
      for (std::size_t j = 0; j < block.size(); j += 64) block[j] = static_cast<char>(i * 31 + j);
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  const double gb = static_cast<double>(size) / 1e9;

  double ours = 1e9, theirs = 1e9;
  for (int i = 0; i < 3; ++i) {
    auto t = BenchClock::now();
    auto h = cards::hash_local_file(path);
    ours = std::min(ours, seconds_since(t));
    if (!h) return std::fprintf(stderr, "hash failed: %s\n", h.error().text.c_str()), 1;
    t = BenchClock::now();
    std::string cmd = "openssl dgst -sha256 " + path + " > /dev/null";
    if (std::system(cmd.c_str()) != 0) return std::fprintf(stderr, "openssl failed\n"), 1;
    theirs = std::min(theirs, seconds_since(t));
  }
  std::printf("SHA-256 of %llu MiB: %.2f GB/s (openssl dgst: %.2f GB/s, %.0f%%)\n",
              static_cast<unsigned long long>(mib), gb / ours, gb / theirs, 100.0 * theirs / ours);

  testing_support::FakePlatform server;
  if (!server.ok() || !server.registry(R"({"protocol": "single_put"})")) {
    return std::fprintf(stderr, "fake platform: %s\n", server.failure().c_str()), 1;
  }
  auto client = client_from_arguments(EnvSource::from_map({{"TOLM_CONFIG_HOME", "/nonexistent"}}), server.http_url(),
                                      std::nullopt, Secret("tok"));
  if (!client) return std::fprintf(stderr, "client: %s\n", client.error().display().c_str()), 1;

  // The upload alone: one streamed PUT of the file to the store.
  {
    cards::plan::SinglePut put{"http://localhost:" + server.http_url().substr(server.http_url().rfind(':') + 1) +
                                   "/__store/put/none",
                               {},
                               900};
    cards::UploadContext ctx;
    ctx.idempotency_key = "bench";
    auto t = BenchClock::now();
    auto out = run(cards::execute_upload_plan(*client, put, cards::UploadSource{path, size}, ctx));
    double s = seconds_since(t);
    // The store answers 404 for an upload it did not plan, after reading every byte.
    std::printf("upload (streamed PUT to the loopback store): %.2f GB/s (%s)\n", gb / s,
                out ? "accepted" : "store answered as expected for an unplanned upload");
  }
  // The whole saga: hash, create, upload, complete.
  {
    cards::RegistrationRequest req;
    cards::CardSubmission card;
    card.envelope.api_version = "tolm/v1";
    card.envelope.kind = tolm::spec::CardKind::Model;
    card.envelope.metadata.name = "bench-model";
    card.envelope.metadata.version = tolm::card::VersionSelector{tolm::card::VersionSelector::Form::Pin, "1.0.0"};
    card.envelope.metadata.space = "bench";
    card.envelope.spec = tolm::codec::Value(tolm::codec::Object{});
    card.artifacts.push_back({"model.bin", std::nullopt, std::nullopt, std::nullopt});
    req.submissions.push_back(card);
    req.sources["model.bin"] = path;
    auto t = BenchClock::now();
    auto receipt = run(cards::run_cards_registration_saga(*client, req));
    double s = seconds_since(t);
    if (!receipt) return std::fprintf(stderr, "saga: %s\n", receipt.error().text().c_str()), 1;
    std::printf("registration saga (hash + create + upload + complete): %.2f s, %.2f GB/s\n", s, gb / s);
  }
  std::filesystem::remove(path);
  return 0;
}
