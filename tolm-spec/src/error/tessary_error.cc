#include "tolm/error/tessary_error.h"

#include <array>
#include <tuple>
#include <utility>

#include "error/nested_payload.h"
#include "tolm/codec/try.h"
#include "tolm/error/error_codec.h"

namespace tolm::error {
namespace {

// clang-format off
constexpr std::array<CatalogueEntry, 65> kTessaryEntries = {{
    // name, wire name, code, title, status,
    //  remediation
    // 0
    {"OracleRoleUnavailable", "oracle_role_unavailable", "TOLM_KESP_503_ORACLE_ROLE_UNAVAILABLE",
     "Zivuve role unavailable", 503,
     "Retry with backoff; the query role is starting or temporarily unavailable."},
    // 1
    {"RunningQueryNotFound", "running_query_not_found", "TOLM_KESP_404_RUNNING_QUERY_NOT_FOUND",
     "Running query not found", 404,
     "Check the query id; the query may already have finished or been cancelled."},
    // 2
    {"RunningQueryConflict", "running_query_conflict", "TOLM_KESP_409_RUNNING_QUERY_CONFLICT",
     "Running query ownership conflict", 409,
     "Control a running query only with the principal that started it."},
    // 3
    {"RunningQueryControlUnavailable", "running_query_control_unavailable", "TOLM_KESP_503_RUNNING_QUERY_CONTROL_UNAVAILABLE",
     "Running query control unavailable", 503,
     "Retry the cancel or status request with backoff."},
    // 4
    {"ScribeRoleUnavailable", "scribe_role_unavailable", "TOLM_KESP_503_SCRIBE_ROLE_UNAVAILABLE",
     "Scribe role unavailable", 503,
     "Retry with backoff; the ingest role is starting or temporarily unavailable."},
    // 5
    {"QueryAdmissionRejected", "query_admission_rejected", "TOLM_KESP_429_QUERY_ADMISSION_REJECTED",
     "Query admission rejected", 429,
     "Retry with backoff or reduce the number of concurrent queries."},
    // 6
    {"QueryQueueFull", "query_queue_full", "TOLM_KESP_429_QUERY_QUEUE_FULL",
     "Query queue full", 429,
     "Retry with backoff once earlier queries have finished."},
    // 7
    {"QueryResourcesExhausted", "query_resources_exhausted", "TOLM_KESP_503_QUERY_RESOURCES_EXHAUSTED",
     "Query resources exhausted", 503,
     "Retry later, or narrow the query's time window and columns."},
    // 8
    {"QueryMemoryRequestTooLarge", "query_memory_request_too_large", "TOLM_KESP_422_QUERY_MEMORY_REQUEST_TOO_LARGE",
     "Query memory request too large", 422,
     "Narrow the query's time window, columns, or result size so it needs less memory."},
    // 9
    {"QueryVisibilityUnavailable", "query_visibility_unavailable", "TOLM_KESP_503_QUERY_VISIBILITY_UNAVAILABLE",
     "Query visibility unavailable", 503,
     "Retry with backoff; recently written rows are not yet visible to queries."},
    // 10
    {"QueryTenantInvariant", "query_tenant_invariant", "TOLM_KESP_500_QUERY_TENANT_INVARIANT",
     "Query tenant invariant violated", 500,
     "Retry the query and report the request id if the failure persists."},
    // 11
    {"QueryReconciliationInvariant", "query_reconciliation_invariant", "TOLM_KESP_500_QUERY_RECONCILIATION_INVARIANT",
     "Query reconciliation invariant violated", 500,
     "Retry the query and report the request id if the failure persists."},
    // 12
    {"QueryPeerSecurity", "query_peer_security", "TOLM_KESP_403_QUERY_PEER_SECURITY",
     "Query peer security validation failed", 403,
     "Check the query service's peer certificates and security settings."},
    // 13
    {"QueryStreamProtocol", "query_stream_protocol", "TOLM_KESP_502_QUERY_STREAM_PROTOCOL",
     "Query stream protocol violation", 502,
     "Retry the query; if the failure persists, check the versions of client and server."},
    // 14
    {"QueryStreamIncomplete", "query_stream_incomplete", "TOLM_KESP_502_QUERY_STREAM_INCOMPLETE",
     "Query stream incomplete", 502,
     "Retry the query; the result stream ended before its final frame."},
    // 15
    {"QueryExecutionFailed", "query_execution_failed", "TOLM_KESP_500_QUERY_EXECUTION_FAILED",
     "Query execution failed", 500,
     "Check the query and retry; report the request id if the failure persists."},
    // 16
    {"IngestAuthentication", "ingest_authentication", "TOLM_KESP_401_INGEST_AUTH",
     "Ingest authentication failed", 401,
     "Present a valid Tolm token with write access to the table."},
    // 17
    {"IngestProtocol", "ingest_protocol", "TOLM_KESP_400_INGEST_PROTO",
     "Invalid ingest request", 400,
     "Fix the ingest request as the message describes and send it again."},
    // 18
    {"SchemaParse", "schema_parse", "TOLM_KESP_400_SCHEMA_PARSE",
     "Tessary schema parse failed", 400,
     "Fix the table schema so it parses, then register it again."},
    // 19
    {"VariantInvalidJson", "variant_invalid_json", "TOLM_KESP_400_VARIANT_INVALID_JSON",
     "Invalid Variant JSON", 400,
     "Supply valid JSON text or a valid arrow.parquet.variant value for the Variant field; use try_parse_json in SQL to map invalid text to null."},
    // 20
    {"VariantNumericOutOfRange", "variant_numeric_out_of_range", "TOLM_KESP_400_VARIANT_NUMERIC_OUT_OF_RANGE",
     "Variant numeric value out of range", 400,
     "Send integers within the signed 64-bit or Variant decimal range, or send the number as a string."},
    // 21
    {"VariantTooDeep", "variant_too_deep", "TOLM_KESP_400_VARIANT_TOO_DEEP",
     "Variant value too deep", 400,
     "Flatten the value so it nests at most 64 levels, counting the root container as one."},
    // 22
    {"VariantTooLarge", "variant_too_large", "TOLM_KESP_413_VARIANT_TOO_LARGE",
     "Variant value too large", 413,
     "Keep each Variant value at most 8388608 encoded bytes (metadata plus value); split large payloads across rows."},
    // 23
    {"UndeclaredField", "undeclared_field", "TOLM_KESP_400_TESSARY_UNDECLARED_FIELD",
     "Undeclared Tessary field", 400,
     "Declare the field in the table schema or remove it from the row."},
    // 24
    {"UnsupportedType", "unsupported_type", "TOLM_KESP_400_TESSARY_UNSUPPORTED_TYPE",
     "Unsupported Tessary type", 400,
     "Use a column type that Tessary tables support."},
    // 25
    {"ReservedColumn", "reserved_column", "TOLM_KESP_400_TESSARY_RESERVED_COLUMN",
     "Reserved system column name", 400,
     "Rename the column — run_id, card_uid, principal_id, tolm_request_id, and tolm_ingested_at are reserved."},
    // 26
    {"ReservedBuiltinWriteDenied", "reserved_builtin_write_denied", "TOLM_KESP_403_TESSARY_RESERVED_BUILTIN_WRITE",
     "Reserved built-in write denied", 403,
     "Write to a table of your own; built-in tables are written by the platform only."},
    // 27
    {"TenantIsolationColumnMissing", "tenant_isolation_column_missing", "TOLM_KESP_400_TESSARY_TENANT_ISOLATION_COLUMN_MISSING",
     "Tenant isolation column missing", 400,
     "Add the server-managed data_tenant_id Utf8 column to the physical table schema."},
    // 28
    {"TenantBindingMissing", "tenant_binding_missing", "TOLM_KESP_403_TESSARY_TENANT_BINDING_MISSING",
     "No tenant binding for OLAP operation", 403,
     "Authenticate with a token that is bound to a tenant."},
    // 29
    {"CardScopeDenied", "card_scope_denied", "TOLM_KESP_403_TESSARY_CARD_SCOPE",
     "Card outside principal card scope", 403,
     "Use a card inside the principal's card scope or request a broader scope."},
    // 30
    {"CardUnresolved", "card_unresolved", "TOLM_KESP_403_CARD_UNRESOLVED",
     "Card reference unresolved", 403,
     "Check the card_ref and register the card before writing rows for it."},
    // 31
    {"PrincipalUnresolved", "principal_unresolved", "TOLM_KESP_401_PRINCIPAL_UNRESOLVED",
     "Ingest principal unresolved", 401,
     "Authenticate the write with a token whose principals can be resolved."},
    // 32
    {"TableNotFound", "table_not_found", "TOLM_KESP_404_TESSARY_TABLE_NOT_FOUND",
     "Tessary table not found", 404,
     "Check the table name or register the table first."},
    // 33
    {"FingerprintMismatch", "fingerprint_mismatch", "TOLM_KESP_409_TESSARY_FINGERPRINT_MISMATCH",
     "Schema fingerprint mismatch", 409,
     "Register the new schema version or write rows that match the current schema."},
    // 34
    {"CommitConflict", "commit_conflict", "TOLM_KESP_409_TESSARY_COMMIT_CONFLICT",
     "Concurrent OLAP commit conflict", 409,
     "Retry the write; another commit to the same table won the race."},
    // 35
    {"DuplicateFailedBatch", "duplicate_failed_batch", "TOLM_KESP_409_TESSARY_DUPLICATE_FAILED_BATCH",
     "Duplicate batch previously failed", 409,
     "Send the batch again under a new batch id."},
    // 36
    {"StreamMismatch", "stream_mismatch", "TOLM_KESP_409_STREAM_MISMATCH",
     "Live-tail stream identity mismatch", 409,
     "Reconnect the live tail to the stream you asked for."},
    // 37
    {"MetadataMismatch", "metadata_mismatch", "TOLM_KESP_500_TESSARY_METADATA_MISMATCH",
     "Tessary table metadata mismatch", 500,
     "Retry later and report the table name if the failure persists."},
    // 38
    {"CatalogUnreachable", "catalog_unreachable", "TOLM_KESP_503_TESSARY_CATALOG_UNREACHABLE",
     "OLAP catalog unreachable", 503,
     "Retry with backoff; the table catalog is temporarily unreachable."},
    // 39
    {"StorageUnreachable", "storage_unreachable", "TOLM_KESP_503_TESSARY_STORAGE_UNREACHABLE",
     "OLAP object storage unreachable", 503,
     "Retry with backoff; the table object storage is temporarily unreachable."},
    // 40
    {"WriterUnavailable", "writer_unavailable", "TOLM_KESP_503_TESSARY_WRITER_UNAVAILABLE",
     "Tessary writer unavailable", 503,
     "Retry with backoff; the table's writer is starting or restarting."},
    // 41
    {"QueryInvalidSql", "query_invalid_sql", "TOLM_KESP_400_QUERY_INVALID_SQL",
     "Invalid or unsupported query SQL", 400,
     "Fix the SQL as the message describes; only supported read-only statements are accepted."},
    // 42
    {"QueryTimeout", "query_timeout", "TOLM_KESP_504_QUERY_TIMEOUT",
     "Query execution timed out", 504,
     "Narrow the query's time window or filters and retry."},
    // 43
    {"QueryResultTooLarge", "query_result_too_large", "TOLM_KESP_413_QUERY_RESULT_TOO_LARGE",
     "Query result too large", 413,
     "Narrow the query or page through the results with a smaller limit."},
    // 44
    {"NoActiveTable", "no_active_table", "TOLM_KESP_412_NO_ACTIVE_TABLE",
     "No active Tessary table", 412,
     "Bind a table with use_table or use_table_by_name before inserting rows."},
    // 45
    {"PayloadTooLarge", "payload_too_large", "TOLM_KESP_413_PAYLOAD_TOO_LARGE",
     "Ingest payload too large", 413,
     "Reduce the request below the enforced limit reported in this problem and retry."},
    // 46
    {"Internal", "internal", "TOLM_KESP_500_TESSARY_INTERNAL",
     "Internal Tessary failure", 500,
     "Retry later and report the request id if the failure persists."},
    // 47
    {"SchemaDrift", "schema_drift", "TOLM_KESP_500_SCHEMA_DRIFT",
     "Domain table schema fingerprint drift", 500,
     "Restore the domain table's registered schema or register the new schema."},
    // 48
    {"PhysicalDrift", "physical_drift", "TOLM_KESP_500_PHYSICAL_DRIFT",
     "Domain table physical schema drift", 500,
     "Restore the domain table's physical schema to match its registration."},
    // 49
    {"IcebergMissing", "iceberg_missing", "TOLM_KESP_500_ICEBERG_MISSING",
     "Domain table Iceberg table missing", 500,
     "Recreate the domain table's Iceberg table or register the domain table again."},
    // 50
    {"RedactionFailed", "redaction_failed", "TOLM_KESP_500_REDACTION_FAILED",
     "Write-path redaction failed", 500,
     "Retry the write and report the request id if the failure persists."},
    // 51
    {"TraceNotFound", "trace_not_found", "TOLM_KESP_404_TRACE_NOT_FOUND",
     "Trace not found", 404,
     "Check the trace id and the query time window."},
    // 52
    {"WindowRequired", "window_required", "TOLM_KESP_400_WINDOW_REQUIRED",
     "Query time window required", 400,
     "Supply `since` and/or `until` on the query request."},
    // 53
    {"FilterInvalid", "filter_invalid", "TOLM_KESP_400_FILTER_INVALID",
     "Query filter invalid", 400,
     "Fix the query filter as the message describes."},
    // 54
    {"PageTokenInvalid", "page_token_invalid", "TOLM_KESP_400_PAGE_TOKEN_INVALID",
     "Page token invalid", 400,
     "Restart the query from page 1 without a page_token."},
    // 55
    {"PageSnapshotExpired", "page_snapshot_expired", "TOLM_KESP_410_PAGE_SNAPSHOT_EXPIRED",
     "Page snapshot expired", 410,
     "restart the query from page 1"},
    // 56
    {"QueryForbidden", "query_forbidden", "TOLM_KESP_403_QUERY_FORBIDDEN",
     "Query forbidden", 403,
     "The principal lacks tessary_query:read for this table."},
    // 57
    {"IngestBusy", "ingest_busy", "TOLM_KESP_429_INGEST_BUSY",
     "Ingest writer busy", 429,
     "The per-table ingest buffer is full. Back off and retry the full request — no rows were written."},
    // 58
    {"WalDiskFull", "wal_disk_full", "TOLM_KESP_507_WAL_DISK_FULL",
     "WAL disk full", 507,
     "Retry later; the ingest write-ahead log has no disk space left."},
    // 59
    {"OtlpRequestMalformed", "otlp_request_malformed", "TOLM_KESP_400_OTLP_REQUEST_MALFORMED",
     "OTLP request body malformed", 400,
     "The OTLP request body could not be decoded. Verify the Content-Type matches the encoding (application/x-protobuf or application/json) and that the payload is a valid OTLP ExportRequest."},
    // 60
    {"InvalidPhysicalLayout", "invalid_physical_layout", "TOLM_KESP_400_TESSARY_INVALID_PHYSICAL_LAYOUT",
     "Invalid Tessary physical layout", 400,
     "Declare hour or day granularity, an optional non-null timestamp time column, at most four unique schema columns as sort keys, and supported sort/null values."},
    // 61
    {"PhysicalLayoutMismatch", "physical_layout_mismatch", "TOLM_KESP_409_TESSARY_LAYOUT_MISMATCH",
     "Tessary physical layout mismatch", 409,
     "Register the table with the physical layout it already has, or create a new table."},
    // 62
    {"InvalidCompactionTarget", "invalid_compaction_target", "TOLM_KESP_400_TESSARY_INVALID_COMPACTION_TARGET",
     "Invalid Tessary compaction target", 400,
     "Omit compaction_target_file_size_bytes to follow the deployment default, or supply at least 134217728 bytes."},
    // 63
    {"CompactionTargetMismatch", "compaction_target_mismatch", "TOLM_KESP_409_TESSARY_COMPACTION_TARGET_MISMATCH",
     "Tessary compaction target mismatch", 409,
     "Register the table with the compaction target it already has, or create a new table."},
    // 64
    {"CompactionTypeMismatch", "compaction_type_mismatch", "TOLM_KESP_409_TESSARY_COMPACTION_TYPE_MISMATCH",
     "Tessary compaction type mismatch", 409,
     "Register the table with the compaction type it already has, or create a new table."},
}};

// The display text of each kind; "{name}" takes the named field, "{0}" the one bare text.
constexpr std::array<std::string_view, 65> kTessaryDisplay = {{
    "Zivuve role unavailable",  // 0 OracleRoleUnavailable
    "running query not found",  // 1 RunningQueryNotFound
    "running query ownership conflict",  // 2 RunningQueryConflict
    "running query control unavailable",  // 3 RunningQueryControlUnavailable
    "Scribe role unavailable",  // 4 ScribeRoleUnavailable
    "query admission rejected",  // 5 QueryAdmissionRejected
    "query queue full",  // 6 QueryQueueFull
    "query resources exhausted",  // 7 QueryResourcesExhausted
    "query memory request too large",  // 8 QueryMemoryRequestTooLarge
    "query visibility unavailable",  // 9 QueryVisibilityUnavailable
    "query tenant invariant violated",  // 10 QueryTenantInvariant
    "query reconciliation invariant violated",  // 11 QueryReconciliationInvariant
    "query peer security validation failed",  // 12 QueryPeerSecurity
    "query stream protocol violation",  // 13 QueryStreamProtocol
    "query stream incomplete",  // 14 QueryStreamIncomplete
    "query execution failed",  // 15 QueryExecutionFailed
    "ingest authentication failed: {message}",  // 16 IngestAuthentication
    "ingest request validation failed: {message}",  // 17 IngestProtocol
    "schema parse failed: {detail}",  // 18 SchemaParse
    "invalid Variant JSON in field {field} row {row} at {path}",  // 19 VariantInvalidJson
    "Variant {numeric_kind} value out of range in field {field} row {row} at {path}",  // 20 VariantNumericOutOfRange
    "Variant value in field {field} row {row} nests {depth} levels, limit {limit} at {path}",  // 21 VariantTooDeep
    "Variant value in field {field} row {row} encodes {bytes} bytes, limit {limit}",  // 22 VariantTooLarge
    "undeclared field {field} in row {row}",  // 23 UndeclaredField
    "unsupported type {data_type} for field {field}",  // 24 UnsupportedType
    "reserved system column: {column}",  // 25 ReservedColumn
    "write to reserved built-in table denied: {table}",  // 26 ReservedBuiltinWriteDenied
    "table missing data_tenant_id managed column: {table}",  // 27 TenantIsolationColumnMissing
    "no tenant binding for OLAP operation",  // 28 TenantBindingMissing
    "Card outside principal card scope",  // 29 CardScopeDenied
    "card_ref cannot be resolved: {card_ref}",  // 30 CardUnresolved
    "sub_principal_id and act_principal_id cannot be stamped for authenticated write",  // 31 PrincipalUnresolved
    "tessary table not found: {table}",  // 32 TableNotFound
    "schema fingerprint mismatch for table: {table}",  // 33 FingerprintMismatch
    "concurrent commit conflict for table: {table}",  // 34 CommitConflict
    "duplicate failed batch: {batch_id}",  // 35 DuplicateFailedBatch
    "live-tail stream mismatch: requested={requested}, actual={actual}",  // 36 StreamMismatch
    "catalog metadata inconsistency: {detail}",  // 37 MetadataMismatch
    "OLAP catalog unreachable: {detail}",  // 38 CatalogUnreachable
    "OLAP object storage unreachable: {detail}",  // 39 StorageUnreachable
    "writer unavailable for table: {table}",  // 40 WriterUnavailable
    "invalid or unsupported query SQL: {detail}",  // 41 QueryInvalidSql
    "query execution timed out",  // 42 QueryTimeout
    "query result too large",  // 43 QueryResultTooLarge
    "no active Tessary table",  // 44 NoActiveTable
    "ingest payload too large: {bytes} bytes exceeds the {limit} byte limit",  // 45 PayloadTooLarge
    "internal tessary failure: {detail}",  // 46 Internal
    "domain table schema fingerprint drift: {detail}",  // 47 SchemaDrift
    "domain table physical schema drift: {detail}",  // 48 PhysicalDrift
    "domain table Iceberg table missing: {detail}",  // 49 IcebergMissing
    "write-path redaction failed: {0}",  // 50 RedactionFailed
    "trace not found: {trace_id}",  // 51 TraceNotFound
    "query time window required",  // 52 WindowRequired
    "query filter invalid: {detail}",  // 53 FilterInvalid
    "page token invalid",  // 54 PageTokenInvalid
    "page snapshot expired",  // 55 PageSnapshotExpired
    "query forbidden",  // 56 QueryForbidden
    "ingest writer busy: {table}",  // 57 IngestBusy
    "WAL disk full",  // 58 WalDiskFull
    "OTLP request body malformed for table {table}: {detail}",  // 59 OtlpRequestMalformed
    "invalid physical layout for table {table}: {field}/{violation}",  // 60 InvalidPhysicalLayout
    "physical layout mismatch for table: {table}",  // 61 PhysicalLayoutMismatch
    "invalid compaction target file size {bytes} for table {table}",  // 62 InvalidCompactionTarget
    "compaction target mismatch for table: {table}",  // 63 CompactionTargetMismatch
    "compaction type mismatch for table: {table}",  // 64 CompactionTypeMismatch
}};
// clang-format on

static_assert(detail::table_is_consistent(kTessaryEntries));

}  // namespace

namespace detail {

template <>
struct BareField<tessary::RedactionFailed> {
  static constexpr auto fields = std::tuple{codec::field("0", &tessary::RedactionFailed::text)};
};

}  // namespace detail
}  // namespace tolm::error

namespace tolm::codec {

template <>
struct Enum<error::PhysicalLayoutField> {
  static constexpr std::string_view name = "PhysicalLayoutField";
  static constexpr auto& names = error::kPhysicalLayoutFieldNames;
};

template <>
struct Enum<error::PhysicalLayoutViolation> {
  static constexpr std::string_view name = "PhysicalLayoutViolation";
  static constexpr auto& names = error::kPhysicalLayoutViolationNames;
};

// The payloads that carry fields, in wire order. Unknown keys inside "data" are skipped.
template <>
struct Record<error::tessary::IngestAuthentication> {
  using S = error::tessary::IngestAuthentication;
  static constexpr std::string_view name = "variant TessaryError::IngestAuthentication";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("message", &S::message));
};

template <>
struct Record<error::tessary::IngestProtocol> {
  using S = error::tessary::IngestProtocol;
  static constexpr std::string_view name = "variant TessaryError::IngestProtocol";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("message", &S::message));
};

template <>
struct Record<error::tessary::SchemaParse> {
  using S = error::tessary::SchemaParse;
  static constexpr std::string_view name = "variant TessaryError::SchemaParse";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("detail", &S::detail));
};

template <>
struct Record<error::tessary::VariantInvalidJson> {
  using S = error::tessary::VariantInvalidJson;
  static constexpr std::string_view name = "variant TessaryError::VariantInvalidJson";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("field", &S::field), field("row", &S::row), field("path", &S::path));
};

template <>
struct Record<error::tessary::VariantNumericOutOfRange> {
  using S = error::tessary::VariantNumericOutOfRange;
  static constexpr std::string_view name = "variant TessaryError::VariantNumericOutOfRange";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("field", &S::field), field("row", &S::row), field("path", &S::path),
                      field("numeric_kind", &S::numeric_kind));
};

template <>
struct Record<error::tessary::VariantTooDeep> {
  using S = error::tessary::VariantTooDeep;
  static constexpr std::string_view name = "variant TessaryError::VariantTooDeep";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("field", &S::field), field("row", &S::row), field("path", &S::path),
                      field("depth", &S::depth), field("limit", &S::limit));
};

template <>
struct Record<error::tessary::VariantTooLarge> {
  using S = error::tessary::VariantTooLarge;
  static constexpr std::string_view name = "variant TessaryError::VariantTooLarge";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("field", &S::field), field("row", &S::row), field("bytes", &S::bytes),
                      field("limit", &S::limit));
};

template <>
struct Record<error::tessary::UndeclaredField> {
  using S = error::tessary::UndeclaredField;
  static constexpr std::string_view name = "variant TessaryError::UndeclaredField";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("field", &S::field), field("row", &S::row));
};

template <>
struct Record<error::tessary::UnsupportedType> {
  using S = error::tessary::UnsupportedType;
  static constexpr std::string_view name = "variant TessaryError::UnsupportedType";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("field", &S::field), field("data_type", &S::data_type));
};

template <>
struct Record<error::tessary::ReservedColumn> {
  using S = error::tessary::ReservedColumn;
  static constexpr std::string_view name = "variant TessaryError::ReservedColumn";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("column", &S::column));
};

template <>
struct Record<error::tessary::ReservedBuiltinWriteDenied> {
  using S = error::tessary::ReservedBuiltinWriteDenied;
  static constexpr std::string_view name = "variant TessaryError::ReservedBuiltinWriteDenied";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("table", &S::table));
};

template <>
struct Record<error::tessary::TenantIsolationColumnMissing> {
  using S = error::tessary::TenantIsolationColumnMissing;
  static constexpr std::string_view name = "variant TessaryError::TenantIsolationColumnMissing";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("table", &S::table));
};

template <>
struct Record<error::tessary::CardUnresolved> {
  using S = error::tessary::CardUnresolved;
  static constexpr std::string_view name = "variant TessaryError::CardUnresolved";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("card_ref", &S::card_ref));
};

template <>
struct Record<error::tessary::TableNotFound> {
  using S = error::tessary::TableNotFound;
  static constexpr std::string_view name = "variant TessaryError::TableNotFound";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("table", &S::table));
};

template <>
struct Record<error::tessary::FingerprintMismatch> {
  using S = error::tessary::FingerprintMismatch;
  static constexpr std::string_view name = "variant TessaryError::FingerprintMismatch";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("table", &S::table));
};

template <>
struct Record<error::tessary::CommitConflict> {
  using S = error::tessary::CommitConflict;
  static constexpr std::string_view name = "variant TessaryError::CommitConflict";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("table", &S::table));
};

template <>
struct Record<error::tessary::DuplicateFailedBatch> {
  using S = error::tessary::DuplicateFailedBatch;
  static constexpr std::string_view name = "variant TessaryError::DuplicateFailedBatch";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("batch_id", &S::batch_id));
};

template <>
struct Record<error::tessary::StreamMismatch> {
  using S = error::tessary::StreamMismatch;
  static constexpr std::string_view name = "variant TessaryError::StreamMismatch";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("requested", &S::requested), field("actual", &S::actual));
};

template <>
struct Record<error::tessary::MetadataMismatch> {
  using S = error::tessary::MetadataMismatch;
  static constexpr std::string_view name = "variant TessaryError::MetadataMismatch";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("detail", &S::detail));
};

template <>
struct Record<error::tessary::CatalogUnreachable> {
  using S = error::tessary::CatalogUnreachable;
  static constexpr std::string_view name = "variant TessaryError::CatalogUnreachable";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("detail", &S::detail));
};

template <>
struct Record<error::tessary::StorageUnreachable> {
  using S = error::tessary::StorageUnreachable;
  static constexpr std::string_view name = "variant TessaryError::StorageUnreachable";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("detail", &S::detail));
};

template <>
struct Record<error::tessary::WriterUnavailable> {
  using S = error::tessary::WriterUnavailable;
  static constexpr std::string_view name = "variant TessaryError::WriterUnavailable";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("table", &S::table));
};

template <>
struct Record<error::tessary::QueryInvalidSql> {
  using S = error::tessary::QueryInvalidSql;
  static constexpr std::string_view name = "variant TessaryError::QueryInvalidSql";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("detail", &S::detail));
};

template <>
struct Record<error::tessary::PayloadTooLarge> {
  using S = error::tessary::PayloadTooLarge;
  static constexpr std::string_view name = "variant TessaryError::PayloadTooLarge";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("bytes", &S::bytes), field("limit", &S::limit));
};

template <>
struct Record<error::tessary::Internal> {
  using S = error::tessary::Internal;
  static constexpr std::string_view name = "variant TessaryError::Internal";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("detail", &S::detail));
};

template <>
struct Record<error::tessary::SchemaDrift> {
  using S = error::tessary::SchemaDrift;
  static constexpr std::string_view name = "variant TessaryError::SchemaDrift";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("detail", &S::detail));
};

template <>
struct Record<error::tessary::PhysicalDrift> {
  using S = error::tessary::PhysicalDrift;
  static constexpr std::string_view name = "variant TessaryError::PhysicalDrift";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("detail", &S::detail));
};

template <>
struct Record<error::tessary::IcebergMissing> {
  using S = error::tessary::IcebergMissing;
  static constexpr std::string_view name = "variant TessaryError::IcebergMissing";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("detail", &S::detail));
};

template <>
struct Record<error::tessary::TraceNotFound> {
  using S = error::tessary::TraceNotFound;
  static constexpr std::string_view name = "variant TessaryError::TraceNotFound";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("trace_id", &S::trace_id));
};

template <>
struct Record<error::tessary::FilterInvalid> {
  using S = error::tessary::FilterInvalid;
  static constexpr std::string_view name = "variant TessaryError::FilterInvalid";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("detail", &S::detail));
};

template <>
struct Record<error::tessary::IngestBusy> {
  using S = error::tessary::IngestBusy;
  static constexpr std::string_view name = "variant TessaryError::IngestBusy";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("table", &S::table));
};

template <>
struct Record<error::tessary::OtlpRequestMalformed> {
  using S = error::tessary::OtlpRequestMalformed;
  static constexpr std::string_view name = "variant TessaryError::OtlpRequestMalformed";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("table", &S::table), field("detail", &S::detail));
};

template <>
struct Record<error::tessary::InvalidPhysicalLayout> {
  using S = error::tessary::InvalidPhysicalLayout;
  static constexpr std::string_view name = "variant TessaryError::InvalidPhysicalLayout";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("table", &S::table), field("field", &S::field),
                      field("violation", &S::violation), field("column", &S::column));
};

template <>
struct Record<error::tessary::PhysicalLayoutMismatch> {
  using S = error::tessary::PhysicalLayoutMismatch;
  static constexpr std::string_view name = "variant TessaryError::PhysicalLayoutMismatch";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("table", &S::table));
};

template <>
struct Record<error::tessary::InvalidCompactionTarget> {
  using S = error::tessary::InvalidCompactionTarget;
  static constexpr std::string_view name = "variant TessaryError::InvalidCompactionTarget";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("table", &S::table), field("bytes", &S::bytes));
};

template <>
struct Record<error::tessary::CompactionTargetMismatch> {
  using S = error::tessary::CompactionTargetMismatch;
  static constexpr std::string_view name = "variant TessaryError::CompactionTargetMismatch";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("table", &S::table));
};

template <>
struct Record<error::tessary::CompactionTypeMismatch> {
  using S = error::tessary::CompactionTypeMismatch;
  static constexpr std::string_view name = "variant TessaryError::CompactionTypeMismatch";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("table", &S::table));
};

// RedactionFailed's data is its one value, bare.
template <>
struct Codec<error::tessary::RedactionFailed> {
  static ReadResult<error::tessary::RedactionFailed> read(Source& src) {
    TOLM_ASSIGN_OR_RETURN(auto v, Codec<std::string>::read(src));
    return error::tessary::RedactionFailed{std::move(v)};
  }
  static void write(Sink& sink, const error::tessary::RedactionFailed& v) { sink.string(v.text); }
};

// The details form: adjacently tagged, "variant" then "data".
template <>
struct Union<error::TessaryError::Payload> {
  static constexpr std::string_view name = "TessaryError";
  static constexpr Tagging tagging = Tagging::Adjacent;
  static constexpr UnionOptions options{.tag = "variant", .content = "data"};
  static constexpr std::array<std::string_view, 65> names =
      error::detail::wire_names_of(error::kTessaryEntries);
};

ReadResult<error::TessaryError> Codec<error::TessaryError>::read(Source& src) {
  TOLM_ASSIGN_OR_RETURN(auto payload, Codec<error::TessaryError::Payload>::read(src));
  return std::visit([](auto&& p) { return error::TessaryError(std::move(p)); },
                    std::move(payload));
}

void Codec<error::TessaryError>::write(Sink& sink, const error::TessaryError& e) {
  Codec<error::TessaryError::Payload>::write(sink, e.payload());
}

}  // namespace tolm::codec

namespace tolm::error {
namespace {

static_assert(std::variant_size_v<TessaryError::Payload> == 65);
static_assert(detail::templates_match<TessaryError::Payload>(kTessaryDisplay,
                                                             std::make_index_sequence<65>{}));

}  // namespace

TessaryError::TessaryError(const TessaryError& other) = default;
TessaryError::TessaryError(TessaryError&& other) noexcept = default;
TessaryError& TessaryError::operator=(const TessaryError& other) = default;
TessaryError& TessaryError::operator=(TessaryError&& other) noexcept = default;
TessaryError::~TessaryError() = default;
bool TessaryError::operator==(const TessaryError& other) const = default;

const CatalogueEntry& TessaryError::entry(TessaryErrorKind kind) {
  return kTessaryEntries[static_cast<std::size_t>(kind)];
}

void TessaryError::append_text(std::string& out) const {
  detail::append_display(out, payload_, kTessaryDisplay);
}

codec::Value TessaryError::details_json() const {
  return codec::encode_value(payload_);
}

codec::ReadResult<TessaryError> TessaryError::from_details_json(codec::Value v) {
  return codec::decode_value<TessaryError>(std::move(v));
}

std::vector<std::string_view> TessaryError::all_codes() {
  std::vector<std::string_view> codes;
  codes.reserve(kTessaryEntries.size());
  for (const CatalogueEntry& e : kTessaryEntries) codes.push_back(e.code);
  return codes;
}

}  // namespace tolm::error
