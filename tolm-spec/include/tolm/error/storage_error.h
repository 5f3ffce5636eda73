// Artifact storage errors: the 22 ways an artifact storage operation fails (upload
// initialisation checks, completing, aborting and reading back uploads and objects, and the
// object-store backend itself). A `TolmStorageError` travels inside `TolmError` as the
// payload of its `Storage` kind, which takes its code, title, status, remediation, text
// and details from here.
//
// Values are regular (deep copies, cheap moves); all operations are pure and may be called
// from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "tolm/codec/error.h"
#include "tolm/codec/value.h"
#include "tolm/error/common.h"

namespace tolm::error {

// The kinds in their fixed order; the numeric value is the kind's position.
enum class StorageErrorKind : std::uint8_t {
  TenantPathMismatch,   // 0
  ArtifactTooLarge,     // 1
  Sha256Invalid,        // 2
  SizeInvalid,          // 3
  Sha256Mismatch,       // 4
  SizeMismatch,         // 5
  InvalidUploadId,      // 6
  InvalidUri,           // 7
  TenantPrefixInvalid,  // 8
  TenantPathForeign,    // 9
  ObjectNotFound,       // 10
  UploadNotFound,       // 11
  UploadNotPending,     // 12
  EncryptionMissing,    // 13
  PreconditionFailed,   // 14
  RangeNotSatisfiable,  // 15
  Backend,              // 16
  ConfigInvalid,        // 17
  CredentialChain,      // 18
  LifecycleMissing,     // 19
  PresignExpired,       // 20
  BackendUnavailable,   // 21
};

inline constexpr std::size_t kStorageErrorKindCount = 22;

// One payload struct per kind, named after it; fields in wire order.
namespace storage {

struct TenantPathMismatch {
  std::string detail;
  bool operator==(const TenantPathMismatch&) const = default;
};

struct ArtifactTooLarge {
  std::uint64_t actual = 0;
  std::uint64_t limit = 0;
  bool operator==(const ArtifactTooLarge&) const = default;
};

struct Sha256Invalid {
  std::string detail;
  bool operator==(const Sha256Invalid&) const = default;
};

struct SizeInvalid {
  // Written bare: this field is the whole "data" value.
  std::uint64_t size = 0;
  bool operator==(const SizeInvalid&) const = default;
};

struct Sha256Mismatch {
  std::string expected;
  std::string actual;
  bool operator==(const Sha256Mismatch&) const = default;
};

struct SizeMismatch {
  std::uint64_t expected = 0;
  std::uint64_t actual = 0;
  bool operator==(const SizeMismatch&) const = default;
};

struct InvalidUploadId {
  std::string reason;
  bool operator==(const InvalidUploadId&) const = default;
};

struct InvalidUri {
  std::string detail;
  bool operator==(const InvalidUri&) const = default;
};

struct TenantPrefixInvalid {
  std::string detail;
  bool operator==(const TenantPrefixInvalid&) const = default;
};

struct TenantPathForeign {
  bool operator==(const TenantPathForeign&) const = default;
};

struct ObjectNotFound {
  std::string storage_path;
  bool operator==(const ObjectNotFound&) const = default;
};

struct UploadNotFound {
  bool operator==(const UploadNotFound&) const = default;
};

struct UploadNotPending {
  bool operator==(const UploadNotPending&) const = default;
};

struct EncryptionMissing {
  bool operator==(const EncryptionMissing&) const = default;
};

struct PreconditionFailed {
  bool operator==(const PreconditionFailed&) const = default;
};

struct RangeNotSatisfiable {
  bool operator==(const RangeNotSatisfiable&) const = default;
};

struct Backend {
  std::string detail;
  bool operator==(const Backend&) const = default;
};

struct ConfigInvalid {
  std::string detail;
  bool operator==(const ConfigInvalid&) const = default;
};

struct CredentialChain {
  std::string backend;
  bool operator==(const CredentialChain&) const = default;
};

struct LifecycleMissing {
  bool operator==(const LifecycleMissing&) const = default;
};

struct PresignExpired {
  std::string detail;
  bool operator==(const PresignExpired&) const = default;
};

struct BackendUnavailable {
  std::uint16_t status = 0;
  bool operator==(const BackendUnavailable&) const = default;
};

}  // namespace storage

// An artifact storage error: one kind with its payload.
//
//   TolmStorageError e = storage::ArtifactTooLarge{.actual = 12, .limit = 10};
//   e.code();      // "TOLM_STORAGE_400_ARTIFACT_TOO_LARGE"
//   e.to_text();   // "artifact size 12 exceeds backend limit 10"
class TolmStorageError : public NestedError<TolmStorageError, StorageErrorKind,
    std::variant<storage::TenantPathMismatch, storage::ArtifactTooLarge, storage::Sha256Invalid,
                   storage::SizeInvalid, storage::Sha256Mismatch, storage::SizeMismatch,
                   storage::InvalidUploadId, storage::InvalidUri, storage::TenantPrefixInvalid,
                   storage::TenantPathForeign, storage::ObjectNotFound, storage::UploadNotFound,
                   storage::UploadNotPending, storage::EncryptionMissing,
                   storage::PreconditionFailed, storage::RangeNotSatisfiable, storage::Backend,
                   storage::ConfigInvalid, storage::CredentialChain, storage::LifecycleMissing,
                   storage::PresignExpired, storage::BackendUnavailable>> {
 public:
  using NestedError::NestedError;

  // The text form: the kind's message with its fields in place; no code, title or
  // bracket. "backend transiently unavailable: status 503".
  void append_text(std::string& out) const;

  // The details object: {"variant": wire name} and, for a kind with a payload, "data"
  // (the bare number of `SizeInvalid`, else an object of the fields in wire order).
  codec::Value details_json() const;
  // Reads the details form back (the value is consumed), with the refusals of the shared
  // reader: an object with "variant" and, for a kind with a payload, "data"; other keys
  // are refused. tolm/error/error_codec.h offers the same reader over any source.
  static codec::ReadResult<TolmStorageError> from_details_json(codec::Value v);

  // The catalogue row of a kind. Never fails.
  static const CatalogueEntry& entry(StorageErrorKind kind);
  // The 22 codes in kind order, as a new list.
  static std::vector<std::string_view> all_codes();

  bool operator==(const TolmStorageError&) const = default;
};

// The 22 storage codes in kind order, from "TOLM_STORAGE_400_TENANT_PATH_MISMATCH" to
// "TOLM_STORAGE_503_BACKEND_UNAVAILABLE"; a new list on every call. A caller that wants to
// know whether a text is a storage code compares it with the entries.
std::vector<std::string_view> storage_error_codes();

}  // namespace tolm::error

// Formats as the text form: fmt::format("{}", e) == e.to_text().
template <>
struct fmt::formatter<tolm::error::TolmStorageError> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  auto format(const tolm::error::TolmStorageError& e, fmt::format_context& ctx) const {
    std::string text = e.to_text();
    return std::copy(text.begin(), text.end(), ctx.out());
  }
};
