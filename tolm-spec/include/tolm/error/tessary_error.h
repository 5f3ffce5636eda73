// Telemetry-table errors: the closed family of failures of the telemetry-table service
// (ingest, row and Variant value validation, table registration, physical layout and
// compaction settings, query admission, execution, streaming, paging and trace lookup). A
// `TessaryError` travels inside `TolmError` as the payload of its `Kesp` kind, which takes
// its code, title, status, remediation, text and details from here.
//
// Values are regular (deep copies, cheap moves); all operations are pure and may be called
// from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "tolm/codec/error.h"
#include "tolm/codec/value.h"
#include "tolm/error/common.h"

namespace tolm::error {

// Which element of a table's physical-layout declaration is wrong.
enum class PhysicalLayoutField : std::uint8_t {
  Partition,
  Granularity,
  SortKey,
  SortDirection,
  NullOrder,
  BloomColumn,
  TimeColumn,
};

// How a physical-layout element is wrong.
enum class PhysicalLayoutViolation : std::uint8_t {
  Missing,
  Duplicate,
  TooManyKeys,
  UnknownColumn,
  UnsupportedColumn,
  UnsupportedValue,
};

// JSON names (the wire form) and printed names (the text form), indexed by value.
inline constexpr std::array<std::string_view, 7> kPhysicalLayoutFieldNames = {
    "partition",  "granularity",  "sort_key",   "sort_direction",
    "null_order", "bloom_column", "time_column"};
inline constexpr std::array<std::string_view, 7> kPhysicalLayoutFieldPrintedNames = {
    "Partition", "Granularity", "SortKey",   "SortDirection",
    "NullOrder", "BloomColumn", "TimeColumn"};
inline constexpr std::array<std::string_view, 6> kPhysicalLayoutViolationNames = {
    "missing",        "duplicate",          "too_many_keys",
    "unknown_column", "unsupported_column", "unsupported_value"};
inline constexpr std::array<std::string_view, 6> kPhysicalLayoutViolationPrintedNames = {
    "Missing",       "Duplicate",         "TooManyKeys",
    "UnknownColumn", "UnsupportedColumn", "UnsupportedValue"};

constexpr std::string_view physical_layout_field_name(PhysicalLayoutField f) {
  return kPhysicalLayoutFieldNames[static_cast<std::size_t>(f)];
}
constexpr std::string_view physical_layout_field_printed_name(PhysicalLayoutField f) {
  return kPhysicalLayoutFieldPrintedNames[static_cast<std::size_t>(f)];
}
constexpr std::string_view physical_layout_violation_name(PhysicalLayoutViolation v) {
  return kPhysicalLayoutViolationNames[static_cast<std::size_t>(v)];
}
constexpr std::string_view physical_layout_violation_printed_name(PhysicalLayoutViolation v) {
  return kPhysicalLayoutViolationPrintedNames[static_cast<std::size_t>(v)];
}

// The kinds in their fixed order; the numeric value is the kind's index.
enum class TessaryErrorKind : std::uint8_t {
  OracleRoleUnavailable,           // 0
  RunningQueryNotFound,            // 1
  RunningQueryConflict,            // 2
  RunningQueryControlUnavailable,  // 3
  ScribeRoleUnavailable,           // 4
  QueryAdmissionRejected,          // 5
  QueryQueueFull,                  // 6
  QueryResourcesExhausted,         // 7
  QueryMemoryRequestTooLarge,      // 8
  QueryVisibilityUnavailable,      // 9
  QueryTenantInvariant,            // 10
  QueryReconciliationInvariant,    // 11
  QueryPeerSecurity,               // 12
  QueryStreamProtocol,             // 13
  QueryStreamIncomplete,           // 14
  QueryExecutionFailed,            // 15
  IngestAuthentication,            // 16
  IngestProtocol,                  // 17
  SchemaParse,                     // 18
  VariantInvalidJson,              // 19
  VariantNumericOutOfRange,        // 20
  VariantTooDeep,                  // 21
  VariantTooLarge,                 // 22
  UndeclaredField,                 // 23
  UnsupportedType,                 // 24
  ReservedColumn,                  // 25
  ReservedBuiltinWriteDenied,      // 26
  TenantIsolationColumnMissing,    // 27
  TenantBindingMissing,            // 28
  CardScopeDenied,                 // 29
  CardUnresolved,                  // 30
  PrincipalUnresolved,             // 31
  TableNotFound,                   // 32
  FingerprintMismatch,             // 33
  CommitConflict,                  // 34
  DuplicateFailedBatch,            // 35
  StreamMismatch,                  // 36
  MetadataMismatch,                // 37
  CatalogUnreachable,              // 38
  StorageUnreachable,              // 39
  WriterUnavailable,               // 40
  QueryInvalidSql,                 // 41
  QueryTimeout,                    // 42
  QueryResultTooLarge,             // 43
  NoActiveTable,                   // 44
  PayloadTooLarge,                 // 45
  Internal,                        // 46
  SchemaDrift,                     // 47
  PhysicalDrift,                   // 48
  IcebergMissing,                  // 49
  RedactionFailed,                 // 50
  TraceNotFound,                   // 51
  WindowRequired,                  // 52
  FilterInvalid,                   // 53
  PageTokenInvalid,                // 54
  PageSnapshotExpired,             // 55
  QueryForbidden,                  // 56
  IngestBusy,                      // 57
  WalDiskFull,                     // 58
  OtlpRequestMalformed,            // 59
  InvalidPhysicalLayout,           // 60
  PhysicalLayoutMismatch,          // 61
  InvalidCompactionTarget,         // 62
  CompactionTargetMismatch,        // 63
  CompactionTypeMismatch,          // 64
};

inline constexpr std::size_t kTessaryErrorKindCount = 65;

// One payload struct per kind, named after it; fields in wire order.
namespace tessary {

struct OracleRoleUnavailable {
  bool operator==(const OracleRoleUnavailable&) const = default;
};

struct RunningQueryNotFound {
  bool operator==(const RunningQueryNotFound&) const = default;
};

struct RunningQueryConflict {
  bool operator==(const RunningQueryConflict&) const = default;
};

struct RunningQueryControlUnavailable {
  bool operator==(const RunningQueryControlUnavailable&) const = default;
};

struct ScribeRoleUnavailable {
  bool operator==(const ScribeRoleUnavailable&) const = default;
};

struct QueryAdmissionRejected {
  bool operator==(const QueryAdmissionRejected&) const = default;
};

struct QueryQueueFull {
  bool operator==(const QueryQueueFull&) const = default;
};

struct QueryResourcesExhausted {
  bool operator==(const QueryResourcesExhausted&) const = default;
};

struct QueryMemoryRequestTooLarge {
  bool operator==(const QueryMemoryRequestTooLarge&) const = default;
};

struct QueryVisibilityUnavailable {
  bool operator==(const QueryVisibilityUnavailable&) const = default;
};

struct QueryTenantInvariant {
  bool operator==(const QueryTenantInvariant&) const = default;
};

struct QueryReconciliationInvariant {
  bool operator==(const QueryReconciliationInvariant&) const = default;
};

struct QueryPeerSecurity {
  bool operator==(const QueryPeerSecurity&) const = default;
};

struct QueryStreamProtocol {
  bool operator==(const QueryStreamProtocol&) const = default;
};

struct QueryStreamIncomplete {
  bool operator==(const QueryStreamIncomplete&) const = default;
};

struct QueryExecutionFailed {
  bool operator==(const QueryExecutionFailed&) const = default;
};

struct IngestAuthentication {
  std::string message;
  bool operator==(const IngestAuthentication&) const = default;
};

struct IngestProtocol {
  std::string message;
  bool operator==(const IngestProtocol&) const = default;
};

struct SchemaParse {
  std::string detail;
  bool operator==(const SchemaParse&) const = default;
};

struct VariantInvalidJson {
  std::string field;
  std::uint64_t row = 0;
  std::string path;
  bool operator==(const VariantInvalidJson&) const = default;
};

struct VariantNumericOutOfRange {
  std::string field;
  std::uint64_t row = 0;
  std::string path;
  std::string numeric_kind;
  bool operator==(const VariantNumericOutOfRange&) const = default;
};

struct VariantTooDeep {
  std::string field;
  std::uint64_t row = 0;
  std::string path;
  std::uint32_t depth = 0;
  std::uint32_t limit = 0;
  bool operator==(const VariantTooDeep&) const = default;
};

struct VariantTooLarge {
  std::string field;
  std::uint64_t row = 0;
  std::uint64_t bytes = 0;
  std::uint64_t limit = 0;
  bool operator==(const VariantTooLarge&) const = default;
};

struct UndeclaredField {
  std::string field;
  std::uint64_t row = 0;
  bool operator==(const UndeclaredField&) const = default;
};

struct UnsupportedType {
  std::string field;
  std::string data_type;
  bool operator==(const UnsupportedType&) const = default;
};

struct ReservedColumn {
  std::string column;
  bool operator==(const ReservedColumn&) const = default;
};

struct ReservedBuiltinWriteDenied {
  std::string table;
  bool operator==(const ReservedBuiltinWriteDenied&) const = default;
};

struct TenantIsolationColumnMissing {
  std::string table;
  bool operator==(const TenantIsolationColumnMissing&) const = default;
};

struct TenantBindingMissing {
  bool operator==(const TenantBindingMissing&) const = default;
};

struct CardScopeDenied {
  bool operator==(const CardScopeDenied&) const = default;
};

struct CardUnresolved {
  std::string card_ref;
  bool operator==(const CardUnresolved&) const = default;
};

struct PrincipalUnresolved {
  bool operator==(const PrincipalUnresolved&) const = default;
};

struct TableNotFound {
  std::string table;
  bool operator==(const TableNotFound&) const = default;
};

struct FingerprintMismatch {
  std::string table;
  bool operator==(const FingerprintMismatch&) const = default;
};

struct CommitConflict {
  std::string table;
  bool operator==(const CommitConflict&) const = default;
};

struct DuplicateFailedBatch {
  std::string batch_id;
  bool operator==(const DuplicateFailedBatch&) const = default;
};

struct StreamMismatch {
  std::string requested;
  std::string actual;
  bool operator==(const StreamMismatch&) const = default;
};

struct MetadataMismatch {
  std::string detail;
  bool operator==(const MetadataMismatch&) const = default;
};

struct CatalogUnreachable {
  std::string detail;
  bool operator==(const CatalogUnreachable&) const = default;
};

struct StorageUnreachable {
  std::string detail;
  bool operator==(const StorageUnreachable&) const = default;
};

struct WriterUnavailable {
  std::string table;
  bool operator==(const WriterUnavailable&) const = default;
};

struct QueryInvalidSql {
  std::string detail;
  bool operator==(const QueryInvalidSql&) const = default;
};

struct QueryTimeout {
  bool operator==(const QueryTimeout&) const = default;
};

struct QueryResultTooLarge {
  bool operator==(const QueryResultTooLarge&) const = default;
};

struct NoActiveTable {
  bool operator==(const NoActiveTable&) const = default;
};

struct PayloadTooLarge {
  std::uint64_t bytes = 0;
  std::uint64_t limit = 0;
  bool operator==(const PayloadTooLarge&) const = default;
};

struct Internal {
  std::string detail;
  bool operator==(const Internal&) const = default;
};

struct SchemaDrift {
  std::string detail;
  bool operator==(const SchemaDrift&) const = default;
};

struct PhysicalDrift {
  std::string detail;
  bool operator==(const PhysicalDrift&) const = default;
};

struct IcebergMissing {
  std::string detail;
  bool operator==(const IcebergMissing&) const = default;
};

struct RedactionFailed {
  // Written bare: this field is the whole "data" value.
  std::string text;
  bool operator==(const RedactionFailed&) const = default;
};

struct TraceNotFound {
  std::string trace_id;
  bool operator==(const TraceNotFound&) const = default;
};

struct WindowRequired {
  bool operator==(const WindowRequired&) const = default;
};

struct FilterInvalid {
  std::string detail;
  bool operator==(const FilterInvalid&) const = default;
};

struct PageTokenInvalid {
  bool operator==(const PageTokenInvalid&) const = default;
};

struct PageSnapshotExpired {
  bool operator==(const PageSnapshotExpired&) const = default;
};

struct QueryForbidden {
  bool operator==(const QueryForbidden&) const = default;
};

struct IngestBusy {
  std::string table;
  bool operator==(const IngestBusy&) const = default;
};

struct WalDiskFull {
  bool operator==(const WalDiskFull&) const = default;
};

struct OtlpRequestMalformed {
  std::string table;
  std::string detail;
  bool operator==(const OtlpRequestMalformed&) const = default;
};

struct InvalidPhysicalLayout {
  std::string table;
  PhysicalLayoutField field = PhysicalLayoutField::Partition;
  PhysicalLayoutViolation violation = PhysicalLayoutViolation::Missing;
  std::optional<std::string> column;
  bool operator==(const InvalidPhysicalLayout&) const = default;
};

struct PhysicalLayoutMismatch {
  std::string table;
  bool operator==(const PhysicalLayoutMismatch&) const = default;
};

struct InvalidCompactionTarget {
  std::string table;
  std::uint64_t bytes = 0;
  bool operator==(const InvalidCompactionTarget&) const = default;
};

struct CompactionTargetMismatch {
  std::string table;
  bool operator==(const CompactionTargetMismatch&) const = default;
};

struct CompactionTypeMismatch {
  std::string table;
  bool operator==(const CompactionTypeMismatch&) const = default;
};

}  // namespace tessary

// A telemetry-table error: one kind with its payload.
//
//   TessaryError e = tessary::TableNotFound{.table = "spans"};
//   e.code();      // "TOLM_KESP_404_TESSARY_TABLE_NOT_FOUND"
//   e.to_text();   // "tessary table not found: spans"
class TessaryError : public NestedError<TessaryError, TessaryErrorKind,
    std::variant<
      tessary::OracleRoleUnavailable, tessary::RunningQueryNotFound, tessary::RunningQueryConflict,
      tessary::RunningQueryControlUnavailable, tessary::ScribeRoleUnavailable,
      tessary::QueryAdmissionRejected, tessary::QueryQueueFull, tessary::QueryResourcesExhausted,
      tessary::QueryMemoryRequestTooLarge, tessary::QueryVisibilityUnavailable,
      tessary::QueryTenantInvariant, tessary::QueryReconciliationInvariant,
      tessary::QueryPeerSecurity, tessary::QueryStreamProtocol, tessary::QueryStreamIncomplete,
      tessary::QueryExecutionFailed, tessary::IngestAuthentication, tessary::IngestProtocol,
      tessary::SchemaParse, tessary::VariantInvalidJson, tessary::VariantNumericOutOfRange,
      tessary::VariantTooDeep, tessary::VariantTooLarge, tessary::UndeclaredField,
      tessary::UnsupportedType, tessary::ReservedColumn, tessary::ReservedBuiltinWriteDenied,
      tessary::TenantIsolationColumnMissing, tessary::TenantBindingMissing,
      tessary::CardScopeDenied, tessary::CardUnresolved, tessary::PrincipalUnresolved,
      tessary::TableNotFound, tessary::FingerprintMismatch, tessary::CommitConflict,
      tessary::DuplicateFailedBatch, tessary::StreamMismatch, tessary::MetadataMismatch,
      tessary::CatalogUnreachable, tessary::StorageUnreachable, tessary::WriterUnavailable,
      tessary::QueryInvalidSql, tessary::QueryTimeout, tessary::QueryResultTooLarge,
      tessary::NoActiveTable, tessary::PayloadTooLarge, tessary::Internal, tessary::SchemaDrift,
      tessary::PhysicalDrift, tessary::IcebergMissing, tessary::RedactionFailed,
      tessary::TraceNotFound, tessary::WindowRequired, tessary::FilterInvalid,
      tessary::PageTokenInvalid, tessary::PageSnapshotExpired, tessary::QueryForbidden,
      tessary::IngestBusy, tessary::WalDiskFull, tessary::OtlpRequestMalformed,
      tessary::InvalidPhysicalLayout, tessary::PhysicalLayoutMismatch,
      tessary::InvalidCompactionTarget, tessary::CompactionTargetMismatch,
      tessary::CompactionTypeMismatch>> {
 public:
  using NestedError::NestedError;

  // The display text: the kind's template with its fields in place (texts unchanged,
  // integers in decimal, the layout enumerations by their printed names).
  void append_text(std::string& out) const;

  // The details object: {"variant": tag} and, for a kind with a payload, "data" (the text
  // of `RedactionFailed`, else an object of the fields in wire order).
  codec::Value details_json() const;
  // Reads the details form back (the value is consumed), with the refusals of the shared
  // reader: an object with "variant" and, for a kind with a payload, "data"; other keys
  // are refused. tolm/error/error_codec.h offers the same reader over any source.
  static codec::ReadResult<TessaryError> from_details_json(codec::Value v);

  // The catalogue row of a kind. Never fails.
  static const CatalogueEntry& entry(TessaryErrorKind kind);
  // The 65 codes in kind order, as a new list.
  static std::vector<std::string_view> all_codes();

  // Copies, moves, comparison and destruction are compiled once, in the library: the
  // payload is a variant of 65 alternatives, and inline members would be compiled again
  // in every file that handles an error.
  TessaryError(const TessaryError& other);
  TessaryError(TessaryError&& other) noexcept;
  TessaryError& operator=(const TessaryError& other);
  TessaryError& operator=(TessaryError&& other) noexcept;
  ~TessaryError();
  bool operator==(const TessaryError& other) const;
};

}  // namespace tolm::error

// Formats as the display text: fmt::format("{}", e) == e.to_text().
template <>
struct fmt::formatter<tolm::error::TessaryError> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  auto format(const tolm::error::TessaryError& e, fmt::format_context& ctx) const {
    std::string text = e.to_text();
    return std::copy(text.begin(), text.end(), ctx.out());
  }
};
