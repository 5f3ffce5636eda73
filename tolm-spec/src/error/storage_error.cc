#include "tolm/error/storage_error.h"

#include <array>
#include <tuple>
#include <utility>

#include "error/nested_payload.h"
#include "tolm/codec/try.h"
#include "tolm/error/error_codec.h"

namespace tolm::error {
namespace {

// clang-format off
constexpr std::array<CatalogueEntry, 22> kStorageEntries = {{
    // name, wire name, code, title, status,
    //  remediation
    // 0
    {"TenantPathMismatch", "tenant_path_mismatch", "TOLM_STORAGE_400_TENANT_PATH_MISMATCH",
     "Tenant path validation rejected upload init", 400,
     "Ensure relative_path contains no `..`, no leading `/`, and only [A-Za-z0-9._-] characters."},
    // 1
    {"ArtifactTooLarge", "artifact_too_large", "TOLM_STORAGE_400_ARTIFACT_TOO_LARGE",
     "Artifact size exceeds backend capacity", 400,
     "Split the artifact into multiple cards or use a backend with higher per-object limits."},
    // 2
    {"Sha256Invalid", "sha256_invalid", "TOLM_STORAGE_400_SHA256_INVALID",
     "Invalid SHA-256 in upload init", 400,
     "Recompute SHA-256 of the artifact and base64-encode the 32-byte digest."},
    // 3
    {"SizeInvalid", "size_invalid", "TOLM_STORAGE_400_SIZE_INVALID",
     "Invalid expected_size_bytes", 400,
     "Pass a u64 byte length that matches the actual file size."},
    // 4
    {"Sha256Mismatch", "sha256_mismatch", "TOLM_STORAGE_400_SHA256_MISMATCH",
     "Stored object SHA-256 does not match expected_sha256", 400,
     "Recompute the SHA-256 of the artifact bytes and retry."},
    // 5
    {"SizeMismatch", "size_mismatch", "TOLM_STORAGE_400_SIZE_MISMATCH",
     "Stored object byte length does not match expected_size_bytes", 400,
     "Verify the file size you reported in upload_init matches the bytes you uploaded."},
    // 6
    {"InvalidUploadId", "invalid_upload_id", "TOLM_STORAGE_400_INVALID_UPLOAD_ID",
     "Upload id not recognised", 400,
     "Use the upload_id returned by POST /v1/cards/upload/init."},
    // 7
    {"InvalidUri", "invalid_uri", "TOLM_STORAGE_400_INVALID_URI",
     "Source URI failed to parse", 400,
     "Pass an absolute URI with a scheme and authority recognised by the configured backend."},
    // 8
    {"TenantPrefixInvalid", "tenant_prefix_invalid", "TOLM_STORAGE_400_TENANT_PREFIX_INVALID",
     "Source URI tenant prefix is not a UUIDv7", 400,
     "Object URIs must start with the caller's data_tenant_id."},
    // 9
    {"TenantPathForeign", "tenant_path_foreign", "TOLM_STORAGE_403_UPLOAD_FOREIGN_TENANT",
     "Upload belongs to a different tenant", 403,
     "Authenticate with a token whose data_tenant_id matches the upload's tenant prefix."},
    // 10
    {"ObjectNotFound", "object_not_found", "TOLM_STORAGE_404_OBJECT_NOT_FOUND",
     "Object not found in backend", 404,
     "Verify card_uid and relative_path; re-upload if the object was deleted."},
    // 11
    {"UploadNotFound", "upload_not_found", "TOLM_STORAGE_404_UPLOAD_NOT_FOUND",
     "Upload id not found", 404,
     "Use the upload_id returned by POST /v1/cards/upload/init."},
    // 12
    {"UploadNotPending", "upload_not_pending", "TOLM_STORAGE_409_UPLOAD_NOT_PENDING",
     "Cannot complete or abort a terminal upload", 409,
     "Inspect upload status; only pending uploads can be completed or aborted."},
    // 13
    {"EncryptionMissing", "encryption_missing", "TOLM_STORAGE_409_ENCRYPTION_MISSING",
     "Server-side encryption verification failed", 409,
     "Configure backend server-side encryption and retry."},
    // 14
    {"PreconditionFailed", "precondition_failed", "TOLM_STORAGE_412_PRECONDITION",
     "Object changed during download", 412,
     "Delete the partial file and re-issue download init for a fresh URL."},
    // 15
    {"RangeNotSatisfiable", "range_not_satisfiable", "TOLM_STORAGE_416_RANGE_NOT_SATISFIABLE",
     "Source changed mid-download", 416,
     "Delete the partial file and sidecar, then re-download."},
    // 16
    {"Backend", "backend", "TOLM_STORAGE_500_BACKEND",
     "Backend storage operation failed", 500,
     "Retry the operation. If failures persist, check backend dashboard and storage server logs."},
    // 17
    {"ConfigInvalid", "config_invalid", "TOLM_STORAGE_500_CONFIG_INVALID",
     "Storage settings invalid", 500,
     "Inspect server startup logs; fix the named env var and restart."},
    // 18
    {"CredentialChain", "credential_chain", "TOLM_STORAGE_500_CREDENTIAL_CHAIN",
     "Backend credential chain failed", 500,
     "Verify backend credentials are reachable in the server environment."},
    // 19
    {"LifecycleMissing", "lifecycle_missing", "TOLM_STORAGE_500_LIFECYCLE_MISSING",
     "S3 lifecycle missing required rule", 500,
     "Apply the recommended lifecycle policy for incomplete multipart uploads."},
    // 20
    {"PresignExpired", "presign_expired", "TOLM_STORAGE_503_PRESIGN_EXPIRED",
     "Presigned URL expired", 503,
     "Call upload part-url or download init to obtain a fresh URL and retry."},
    // 21
    {"BackendUnavailable", "backend_unavailable", "TOLM_STORAGE_503_BACKEND_UNAVAILABLE",
     "Backend transiently unavailable", 503,
     "Retry with exponential backoff."},
}};

// The text form of each kind; "{}" takes the next field in wire order.
constexpr std::array<std::string_view, 22> kStorageDisplay = {{
    "tenant path validation rejected upload: {}",  // 0 TenantPathMismatch
    "artifact size {} exceeds backend limit {}",  // 1 ArtifactTooLarge
    "expected_sha256 is not a valid base64 SHA-256: {}",  // 2 Sha256Invalid
    "expected_size_bytes is invalid: {}",  // 3 SizeInvalid
    "sha256 mismatch: expected {}, computed {}",  // 4 Sha256Mismatch
    "size mismatch: expected {}, stored {}",  // 5 SizeMismatch
    "invalid upload_id: {}",  // 6 InvalidUploadId
    "invalid source uri: {}",  // 7 InvalidUri
    "source uri tenant prefix invalid: {}",  // 8 TenantPrefixInvalid
    "upload belongs to a different tenant",  // 9 TenantPathForeign
    "object not found at {}",  // 10 ObjectNotFound
    "upload not found",  // 11 UploadNotFound
    "upload is not pending",  // 12 UploadNotPending
    "encryption required but backend HEAD did not advertise SSE",  // 13 EncryptionMissing
    "object precondition failed during read",  // 14 PreconditionFailed
    "range not satisfiable",  // 15 RangeNotSatisfiable
    "backend storage operation failed: {}",  // 16 Backend
    "storage settings invalid at boot: {}",  // 17 ConfigInvalid
    "backend {} credential chain returned no credentials",  // 18 CredentialChain
    "S3 bucket lifecycle missing AbortIncompleteMultipartUpload rule",  // 19 LifecycleMissing
    "presigned URL refused as expired: {}",  // 20 PresignExpired
    "backend transiently unavailable: status {}",  // 21 BackendUnavailable
}};
// clang-format on

static_assert(detail::table_is_consistent(kStorageEntries));

}  // namespace

namespace detail {

template <>
struct BareField<storage::SizeInvalid> {
  static constexpr auto fields = std::tuple{codec::field("0", &storage::SizeInvalid::size)};
};

}  // namespace detail
}  // namespace tolm::error

namespace tolm::codec {

// The payloads that carry fields, in wire order. Unknown keys inside "data" are skipped.
template <>
struct Record<error::storage::TenantPathMismatch> {
  using S = error::storage::TenantPathMismatch;
  static constexpr std::string_view name = "variant TolmStorageError::TenantPathMismatch";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("detail", &S::detail));
};

template <>
struct Record<error::storage::ArtifactTooLarge> {
  using S = error::storage::ArtifactTooLarge;
  static constexpr std::string_view name = "variant TolmStorageError::ArtifactTooLarge";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("actual", &S::actual), field("limit", &S::limit));
};

template <>
struct Record<error::storage::Sha256Invalid> {
  using S = error::storage::Sha256Invalid;
  static constexpr std::string_view name = "variant TolmStorageError::Sha256Invalid";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("detail", &S::detail));
};

template <>
struct Record<error::storage::Sha256Mismatch> {
  using S = error::storage::Sha256Mismatch;
  static constexpr std::string_view name = "variant TolmStorageError::Sha256Mismatch";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("expected", &S::expected), field("actual", &S::actual));
};

template <>
struct Record<error::storage::SizeMismatch> {
  using S = error::storage::SizeMismatch;
  static constexpr std::string_view name = "variant TolmStorageError::SizeMismatch";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("expected", &S::expected), field("actual", &S::actual));
};

template <>
struct Record<error::storage::InvalidUploadId> {
  using S = error::storage::InvalidUploadId;
  static constexpr std::string_view name = "variant TolmStorageError::InvalidUploadId";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("reason", &S::reason));
};

template <>
struct Record<error::storage::InvalidUri> {
  using S = error::storage::InvalidUri;
  static constexpr std::string_view name = "variant TolmStorageError::InvalidUri";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("detail", &S::detail));
};

template <>
struct Record<error::storage::TenantPrefixInvalid> {
  using S = error::storage::TenantPrefixInvalid;
  static constexpr std::string_view name = "variant TolmStorageError::TenantPrefixInvalid";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("detail", &S::detail));
};

template <>
struct Record<error::storage::ObjectNotFound> {
  using S = error::storage::ObjectNotFound;
  static constexpr std::string_view name = "variant TolmStorageError::ObjectNotFound";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("storage_path", &S::storage_path));
};

template <>
struct Record<error::storage::Backend> {
  using S = error::storage::Backend;
  static constexpr std::string_view name = "variant TolmStorageError::Backend";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("detail", &S::detail));
};

template <>
struct Record<error::storage::ConfigInvalid> {
  using S = error::storage::ConfigInvalid;
  static constexpr std::string_view name = "variant TolmStorageError::ConfigInvalid";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("detail", &S::detail));
};

template <>
struct Record<error::storage::CredentialChain> {
  using S = error::storage::CredentialChain;
  static constexpr std::string_view name = "variant TolmStorageError::CredentialChain";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("backend", &S::backend));
};

template <>
struct Record<error::storage::PresignExpired> {
  using S = error::storage::PresignExpired;
  static constexpr std::string_view name = "variant TolmStorageError::PresignExpired";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("detail", &S::detail));
};

template <>
struct Record<error::storage::BackendUnavailable> {
  using S = error::storage::BackendUnavailable;
  static constexpr std::string_view name = "variant TolmStorageError::BackendUnavailable";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("status", &S::status));
};

// SizeInvalid's data is its one value, bare.
template <>
struct Codec<error::storage::SizeInvalid> {
  static ReadResult<error::storage::SizeInvalid> read(Source& src) {
    TOLM_ASSIGN_OR_RETURN(auto v, Codec<std::uint64_t>::read(src));
    return error::storage::SizeInvalid{std::move(v)};
  }
  static void write(Sink& sink, const error::storage::SizeInvalid& v) { sink.uint64(v.size); }
};

// The details form: adjacently tagged, "variant" then "data".
template <>
struct Union<error::TolmStorageError::Payload> {
  static constexpr std::string_view name = "TolmStorageError";
  static constexpr Tagging tagging = Tagging::Adjacent;
  static constexpr UnionOptions options{.tag = "variant", .content = "data"};
  static constexpr std::array<std::string_view, 22> names =
      error::detail::wire_names_of(error::kStorageEntries);
};

ReadResult<error::TolmStorageError> Codec<error::TolmStorageError>::read(Source& src) {
  TOLM_ASSIGN_OR_RETURN(auto payload, Codec<error::TolmStorageError::Payload>::read(src));
  return std::visit([](auto&& p) { return error::TolmStorageError(std::move(p)); },
                    std::move(payload));
}

void Codec<error::TolmStorageError>::write(Sink& sink, const error::TolmStorageError& e) {
  Codec<error::TolmStorageError::Payload>::write(sink, e.payload());
}

}  // namespace tolm::codec

namespace tolm::error {
namespace {

static_assert(std::variant_size_v<TolmStorageError::Payload> == 22);
static_assert(detail::templates_match<TolmStorageError::Payload>(kStorageDisplay,
                                                                 std::make_index_sequence<22>{}));

}  // namespace

const CatalogueEntry& TolmStorageError::entry(StorageErrorKind kind) {
  return kStorageEntries[static_cast<std::size_t>(kind)];
}

void TolmStorageError::append_text(std::string& out) const {
  detail::append_display(out, payload_, kStorageDisplay);
}

codec::Value TolmStorageError::details_json() const {
  return codec::encode_value(payload_);
}

codec::ReadResult<TolmStorageError> TolmStorageError::from_details_json(codec::Value v) {
  return codec::decode_value<TolmStorageError>(std::move(v));
}

std::vector<std::string_view> TolmStorageError::all_codes() {
  std::vector<std::string_view> codes;
  codes.reserve(kStorageEntries.size());
  for (const CatalogueEntry& e : kStorageEntries) codes.push_back(e.code);
  return codes;
}

std::vector<std::string_view> storage_error_codes() {
  return TolmStorageError::all_codes();
}

}  // namespace tolm::error
