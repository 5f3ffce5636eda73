#include "tolm/error/storage_error.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>
#include <string>

#include "tolm/codec/source.h"
#include "tolm/error/error_codec.h"

namespace tolm::error {
namespace error_storage_test {

codec::Value json(std::string_view text) {
  auto v = codec::parse_json(text);
  EXPECT_TRUE(v) << text;
  return v ? std::move(*v) : codec::Value();
}

struct Case {
  TolmStorageError error;
  std::string_view code;
  std::uint16_t status;
  std::string_view text;
  std::string_view details;  // JSON text
};

// One row per kind, in kind order.
const Case kCases[] = {
    {storage::TenantPathMismatch{"has ../x"}, "TOLM_STORAGE_400_TENANT_PATH_MISMATCH", 400,
     "tenant path validation rejected upload: has ../x",
     R"({"variant":"tenant_path_mismatch","data":{"detail":"has ../x"}})"},
    {storage::ArtifactTooLarge{.actual = 12, .limit = 10}, "TOLM_STORAGE_400_ARTIFACT_TOO_LARGE",
     400, "artifact size 12 exceeds backend limit 10",
     R"({"variant":"artifact_too_large","data":{"actual":12,"limit":10}})"},
    {storage::Sha256Invalid{"not base64"}, "TOLM_STORAGE_400_SHA256_INVALID", 400,
     "expected_sha256 is not a valid base64 SHA-256: not base64",
     R"({"variant":"sha256_invalid","data":{"detail":"not base64"}})"},
    {storage::SizeInvalid{0}, "TOLM_STORAGE_400_SIZE_INVALID", 400,
     "expected_size_bytes is invalid: 0", R"({"variant":"size_invalid","data":0})"},
    {storage::Sha256Mismatch{.expected = "abc", .actual = "def"},
     "TOLM_STORAGE_400_SHA256_MISMATCH", 400, "sha256 mismatch: expected abc, computed def",
     R"({"variant":"sha256_mismatch","data":{"expected":"abc","actual":"def"}})"},
    {storage::SizeMismatch{.expected = 5, .actual = 4}, "TOLM_STORAGE_400_SIZE_MISMATCH", 400,
     "size mismatch: expected 5, stored 4",
     R"({"variant":"size_mismatch","data":{"expected":5,"actual":4}})"},
    {storage::InvalidUploadId{"not a tlu_ id"}, "TOLM_STORAGE_400_INVALID_UPLOAD_ID", 400,
     "invalid upload_id: not a tlu_ id",
     R"({"variant":"invalid_upload_id","data":{"reason":"not a tlu_ id"}})"},
    {storage::InvalidUri{"no scheme"}, "TOLM_STORAGE_400_INVALID_URI", 400,
     "invalid source uri: no scheme", R"({"variant":"invalid_uri","data":{"detail":"no scheme"}})"},
    {storage::TenantPrefixInvalid{"x"}, "TOLM_STORAGE_400_TENANT_PREFIX_INVALID", 400,
     "source uri tenant prefix invalid: x",
     R"({"variant":"tenant_prefix_invalid","data":{"detail":"x"}})"},
    {storage::TenantPathForeign{}, "TOLM_STORAGE_403_UPLOAD_FOREIGN_TENANT", 403,
     "upload belongs to a different tenant", R"({"variant":"tenant_path_foreign"})"},
    {storage::ObjectNotFound{"t/c/model.bin"}, "TOLM_STORAGE_404_OBJECT_NOT_FOUND", 404,
     "object not found at t/c/model.bin",
     R"({"variant":"object_not_found","data":{"storage_path":"t/c/model.bin"}})"},
    {storage::UploadNotFound{}, "TOLM_STORAGE_404_UPLOAD_NOT_FOUND", 404, "upload not found",
     R"({"variant":"upload_not_found"})"},
    {storage::UploadNotPending{}, "TOLM_STORAGE_409_UPLOAD_NOT_PENDING", 409,
     "upload is not pending", R"({"variant":"upload_not_pending"})"},
    {storage::EncryptionMissing{}, "TOLM_STORAGE_409_ENCRYPTION_MISSING", 409,
     "encryption required but backend HEAD did not advertise SSE",
     R"({"variant":"encryption_missing"})"},
    {storage::PreconditionFailed{}, "TOLM_STORAGE_412_PRECONDITION", 412,
     "object precondition failed during read", R"({"variant":"precondition_failed"})"},
    {storage::RangeNotSatisfiable{}, "TOLM_STORAGE_416_RANGE_NOT_SATISFIABLE", 416,
     "range not satisfiable", R"({"variant":"range_not_satisfiable"})"},
    {storage::Backend{"timeout"}, "TOLM_STORAGE_500_BACKEND", 500,
     "backend storage operation failed: timeout",
     R"({"variant":"backend","data":{"detail":"timeout"}})"},
    {storage::ConfigInvalid{"TOLM_BUCKET unset"}, "TOLM_STORAGE_500_CONFIG_INVALID", 500,
     "storage settings invalid at boot: TOLM_BUCKET unset",
     R"({"variant":"config_invalid","data":{"detail":"TOLM_BUCKET unset"}})"},
    {storage::CredentialChain{"s3"}, "TOLM_STORAGE_500_CREDENTIAL_CHAIN", 500,
     "backend s3 credential chain returned no credentials",
     R"({"variant":"credential_chain","data":{"backend":"s3"}})"},
    {storage::LifecycleMissing{}, "TOLM_STORAGE_500_LIFECYCLE_MISSING", 500,
     "S3 bucket lifecycle missing AbortIncompleteMultipartUpload rule",
     R"({"variant":"lifecycle_missing"})"},
    {storage::PresignExpired{"X-Amz-Expires"}, "TOLM_STORAGE_503_PRESIGN_EXPIRED", 503,
     "presigned URL refused as expired: X-Amz-Expires",
     R"({"variant":"presign_expired","data":{"detail":"X-Amz-Expires"}})"},
    {storage::BackendUnavailable{503}, "TOLM_STORAGE_503_BACKEND_UNAVAILABLE", 503,
     "backend transiently unavailable: status 503",
     R"({"variant":"backend_unavailable","data":{"status":503}})"},
};

TEST(StorageError, EveryKindHasItsCatalogueRowTextAndDetails) {
  ASSERT_EQ(std::size(kCases), kStorageErrorKindCount);
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(c.code);
    EXPECT_EQ(static_cast<std::size_t>(c.error.kind()), i);
    EXPECT_EQ(c.error.code(), c.code);
    EXPECT_EQ(c.error.status(), c.status);
    EXPECT_EQ(c.error.to_text(), c.text);
    EXPECT_EQ(fmt::format("{}", c.error), c.text);
    EXPECT_EQ(c.error.details_json(), json(c.details));
    EXPECT_FALSE(c.error.title().empty());
    EXPECT_TRUE(c.error.remediation().ends_with('.'));
  }
}

TEST(StorageError, DetailsReadBackToTheSameError) {
  for (const Case& c : kCases) {
    auto back = TolmStorageError::from_details_json(c.error.details_json());
    ASSERT_TRUE(back) << c.code << ": " << back.error().message;
    EXPECT_EQ(*back, c.error) << c.code;
  }
}

TEST(StorageError, TextsStartLowerCaseAndNeverEndWithAFullStop) {
  for (const Case& c : kCases) {
    EXPECT_NE(c.text.back(), '.');
    bool capital = std::isupper(static_cast<unsigned char>(c.text.front()));
    EXPECT_EQ(capital, c.error.kind() == StorageErrorKind::LifecycleMissing) << c.text;
  }
}

TEST(StorageError, CatalogueRowsOfNote) {
  TolmStorageError e = storage::TenantPathMismatch{"d"};
  EXPECT_EQ(e.title(), "Tenant path validation rejected upload init");
  EXPECT_EQ(e.remediation(),
            "Ensure relative_path contains no `..`, no leading `/`, and only [A-Za-z0-9._-] "
            "characters.");
  TolmStorageError retry = storage::BackendUnavailable{502};
  EXPECT_EQ(retry.title(), "Backend transiently unavailable");
  EXPECT_EQ(retry.remediation(), "Retry with exponential backoff.");
  EXPECT_EQ(retry.status(), 503);  // the kind's status, whatever the backend said
}

TEST(StorageError, CodeListsInKindOrder) {
  std::vector<std::string_view> codes = storage_error_codes();
  ASSERT_EQ(codes.size(), 22u);
  EXPECT_EQ(codes.front(), "TOLM_STORAGE_400_TENANT_PATH_MISMATCH");
  EXPECT_EQ(codes.back(), "TOLM_STORAGE_503_BACKEND_UNAVAILABLE");
  EXPECT_EQ(codes, TolmStorageError::all_codes());
  for (std::size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(codes[i], kCases[i].code);
  EXPECT_EQ(std::set<std::string_view>(codes.begin(), codes.end()).size(), 22u);
}

TEST(StorageError, ReaderRefusals) {
  struct Refusal {
    std::string_view json;
    std::string_view message;
  };
  const Refusal cases[] = {
      {R"("upload_not_found")",
       "invalid type: string \"upload_not_found\", expected "
       "adjacently tagged enum TolmStorageError"},
      {R"({"data":1})", "missing field `variant`"},
      {R"({"variant":"UploadNotFound"})",
       "unknown variant `UploadNotFound`, expected one of `tenant_path_mismatch`, "
       "`artifact_too_large`, `sha256_invalid`, `size_invalid`, `sha256_mismatch`, "
       "`size_mismatch`, `invalid_upload_id`, `invalid_uri`, `tenant_prefix_invalid`, "
       "`tenant_path_foreign`, `object_not_found`, `upload_not_found`, `upload_not_pending`, "
       "`encryption_missing`, `precondition_failed`, `range_not_satisfiable`, `backend`, "
       "`config_invalid`, `credential_chain`, `lifecycle_missing`, `presign_expired`, "
       "`backend_unavailable`"},
      {R"({"variant":"backend"})", "missing field `data`"},
      {R"({"variant":"backend","data":{}})", "missing field `detail`"},
      {R"({"variant":"backend","data":"x"})",
       "invalid type: string \"x\", expected struct variant TolmStorageError::Backend"},
      {R"({"variant":"size_invalid","data":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"variant":"size_invalid","data":1.5})",
       "invalid type: floating point `1.5`, expected u64"},
      {R"({"variant":"backend_unavailable","data":{"status":70000}})",
       "invalid value: integer `70000`, expected u16"},
      {R"({"variant":"artifact_too_large","data":{"actual":"12","limit":10}})",
       "invalid type: string \"12\", expected u64"},
  };
  for (const Refusal& r : cases) {
    auto e = TolmStorageError::from_details_json(json(r.json));
    ASSERT_FALSE(e) << r.json;
    EXPECT_EQ(e.error().message, r.message) << r.json;
  }
}

TEST(StorageError, ReaderAcceptsNullDataForKindsWithoutPayload) {
  auto e =
      TolmStorageError::from_details_json(json(R"({"variant":"upload_not_found","data":null})"));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kind(), StorageErrorKind::UploadNotFound);
}

TEST(StorageError, ReadsFromTextThroughTheSharedEngine) {
  auto e = codec::decode_json<TolmStorageError>(
      R"({"data": {"limit": 10, "actual": 12}, "variant": "artifact_too_large"})");
  ASSERT_TRUE(e) << e.error().to_string();
  EXPECT_EQ(*e, TolmStorageError(storage::ArtifactTooLarge{.actual = 12, .limit = 10}));
  EXPECT_EQ(codec::encode_value(*e), e->details_json());
}

}  // namespace error_storage_test
}  // namespace tolm::error
