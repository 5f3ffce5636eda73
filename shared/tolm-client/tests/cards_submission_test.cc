// Card client failure values and the submission builder (hashing against the manifest).
#include <gtest/gtest.h>

#include "support/run.h"
#include "support/temp_dir.h"
#include "tolm/client/cards/card_client_error.h"
#include "tolm/client/cards/digest.h"
#include "tolm/client/cards/submission.h"
#include "tolm/codec/sink.h"
#include "tolm/runtime/runtime.h"

namespace tolm::client::cards {
namespace {

using testing::TempDir;
using testing::write_file;

using testing::run;

TEST(CardClientError, TextsNestAsTheyAre) {
  struct Case {
    CardClientError error;
    std::string text;
  };
  const Case cases[] = {
      {ArtifactTransferError{IoFailure{"background task failed"}},
       "artifact transfer failed: artifact filesystem operation failed: background task failed"},
      {IoFailure{"background task failed"}, "local artifact processing failed: background task failed"},
      {ArtifactTransferError{transfer::MissingETag{3}},
       "artifact transfer failed: multipart part 3 response did not include an ETag"},
      {ArtifactTransferError{transfer::VerifyFailed{"A", 10, "B", 9}},
       "artifact transfer failed: artifact verification failed: expected A / 10 bytes, got B / 9 bytes"},
      {ArtifactTransferError{transfer::Transport{"upload"}},
       "artifact transfer failed: artifact transfer transport failed during upload"},
      {ArtifactTransferError{transfer::PlanMismatch{"x", "y"}},
       "artifact transfer failed: upload plan mismatch: expected x, got y"},
      {client_failure::Wire{"w"}, "wire serialization failed: w"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.text(), c.text);
}

TEST(CardClientError, ConversionToTolmError) {
  struct Case {
    CardClientError error;
    std::string code;
    std::string text;
  };
  auto tolm = TolmError::make(error::ErrorKind::RegistryInvalidCardSpec, "kept", codec::Value(codec::Object{}));
  const Case cases[] = {
      {tolm, "TOLM_REGISTRY_400_INVALID_CARD_SPEC", "[TOLM_REGISTRY_400_INVALID_CARD_SPEC] kept"},
      {ArtifactTransferError{tolm}, "TOLM_REGISTRY_400_INVALID_CARD_SPEC", "[TOLM_REGISTRY_400_INVALID_CARD_SPEC] kept"},
      {IoFailure{"disk on fire"}, "TOLM_REGISTRY_400_UPLOAD_INTERRUPTED",
       "[TOLM_REGISTRY_400_UPLOAD_INTERRUPTED] local artifact materialization failed"},
      {ArtifactTransferError{transfer::MissingETag{3}}, "TOLM_STORAGE_500_BACKEND",
       "backend storage operation failed: multipart part 3 response omitted ETag"},
      {ArtifactTransferError{transfer::PlanMismatch{"a", "b"}}, "TOLM_STORAGE_500_BACKEND",
       "backend storage operation failed: invalid upload plan: expected a, got b"},
      {ArtifactTransferError{transfer::Transport{"upload"}}, "TOLM_STORAGE_500_BACKEND",
       "backend storage operation failed: artifact transfer failed"},
      {ArtifactTransferError{transfer::SizeMismatch{15, 9}}, "TOLM_STORAGE_400_SIZE_MISMATCH", ""},
      {client_failure::Query{"q"}, "TOLM_SPEC_500_INTERNAL",
       "[TOLM_SPEC_500_INTERNAL] registry list query serialization failed"},
  };
  for (const auto& c : cases) {
    auto e = card_client_error_to_tolm_error(c.error);
    EXPECT_EQ(e.code(), c.code) << c.error.text();
    if (!c.text.empty()) {
      EXPECT_EQ(e.to_text(), c.text);
    }
  }
  auto verify = card_client_error_to_tolm_error(ArtifactTransferError{transfer::VerifyFailed{"A", 10, "B", 9}});
  EXPECT_EQ(verify.code(), "TOLM_REGISTRY_507_ARTIFACT_VERIFY_FAILED");
  EXPECT_EQ(codec::to_json(verify.details()),
            R"({"expected_sha256":"A","actual_sha256":"B","expected_size":10,"actual_size":9})");
}

CardSubmission card_with(std::vector<ArtifactManifestEntry> artifacts) {
  CardSubmission s;
  s.envelope.metadata.name = "churn";
  s.envelope.metadata.artifact_hash = "stale";
  s.artifacts = std::move(artifacts);
  return s;
}

TEST(BuildCardSubmission, CompletesSortsAndHashesTheManifest) {
  TempDir dir;
  write_file(dir / "a", "hello");
  write_file(dir / "b", "");
  LocalArtifactSources files = {{"a.bin", dir / "a"}, {"dir/b.txt", dir / "b"}};
  auto built = run(build_card_submission(
      {card_with({{"dir/b.txt", std::nullopt, std::nullopt, "text/plain"}, {"a.bin", std::nullopt, 5, std::nullopt}}),
       card_with({})},
      files));
  ASSERT_TRUE(built) << built.error().text();
  const auto& arts = built->submissions[0].artifacts;
  ASSERT_EQ(arts.size(), 2u);
  EXPECT_EQ(arts[0].relative_path, "a.bin");
  EXPECT_EQ(arts[0].sha256, sha256_base64("hello"));
  EXPECT_EQ(arts[1].size_bytes, 0u);
  EXPECT_EQ(arts[1].sha256, "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
  std::string canonical = R"([{"content_type":null,"relative_path":"a.bin","sha256":")" + sha256_base64("hello") +
                          R"(","size_bytes":5},{"content_type":"text/plain","relative_path":"dir/b.txt","sha256":"47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=","size_bytes":0}])";
  EXPECT_EQ(built->submissions[0].envelope.metadata.artifact_hash, blake3_hex(canonical));
  EXPECT_EQ(built->submissions[1].envelope.metadata.artifact_hash, std::nullopt);
  EXPECT_EQ(built->sources, files);
}

TEST(BuildCardSubmission, Refusals) {
  TempDir dir;
  write_file(dir / "a", "hello");
  auto hex = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";
  struct Case {
    std::vector<ArtifactManifestEntry> manifest;
    LocalArtifactSources sources;
    std::string code;
    std::string message;
  };
  const Case cases[] = {
      {{{"a", std::nullopt, 4, std::nullopt}}, {{"a", dir / "a"}}, "TOLM_REGISTRY_400_MANIFEST_HASH_MISMATCH",
       "local artifact size does not match its manifest"},
      {{{"a", hex, std::nullopt, std::nullopt}}, {{"a", dir / "a"}}, "TOLM_REGISTRY_400_MANIFEST_HASH_MISMATCH",
       "local artifact digest does not match its manifest"},
      {{{"a", std::nullopt, std::nullopt, std::nullopt}, {"m", std::nullopt, std::nullopt, std::nullopt}},
       {{"a", dir / "a"}, {"z", dir / "a"}}, "TOLM_REGISTRY_400_UPLOAD_INTERRUPTED",
       "a declared artifact has no local source"},
      {{{"a", std::nullopt, std::nullopt, std::nullopt}}, {{"a", dir / "a"}, {"z", dir / "a"}},
       "TOLM_REGISTRY_400_INVALID_ARTIFACT_PATH", "a local artifact source is not declared by any submission"},
      {{{"a", std::nullopt, std::nullopt, std::nullopt}}, {{"a", dir / "missing"}}, "TOLM_REGISTRY_400_UPLOAD_INTERRUPTED",
       "local artifact materialization failed"},
  };
  for (const auto& c : cases) {
    auto built = run(build_card_submission({card_with(c.manifest)}, c.sources));
    ASSERT_FALSE(built) << c.message;
    auto e = card_client_error_to_tolm_error(built.error());
    EXPECT_EQ(e.code(), c.code) << c.message;
    EXPECT_EQ(e.message(), c.message);
  }
  auto size = run(build_card_submission({card_with(cases[0].manifest)}, cases[0].sources));
  EXPECT_EQ(codec::to_json(card_client_error_to_tolm_error(size.error()).details()),
            R"({"relative_path":"a","expected_size_bytes":4,"actual_size_bytes":5})");
}

}  // namespace
}  // namespace tolm::client::cards
