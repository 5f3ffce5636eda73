#include "tolm/client/errors/error_mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tolm/codec/sink.h"
#include "tolm/codec/source.h"

namespace tolm::client::errors {
namespace errors_mapping_test {

using codec::Value;
using error::ErrorKind;
namespace storage = error::storage;
namespace tessary = error::tessary;

Value json(std::string_view text) {
  auto v = codec::parse_json(text);
  EXPECT_TRUE(v) << text;
  return v ? std::move(*v) : Value();
}

TolmError map(std::string_view code, std::string message, std::string_view details) {
  return client_error_from_code(code, std::move(message), json(details));
}

void expect_upstream(const TolmError& e, std::string_view code, std::string_view message,
                     std::string_view details) {
  EXPECT_EQ(e.kind(), ErrorKind::UpstreamFailure);
  EXPECT_EQ(e.code(), "TOLM_SPEC_502_UPSTREAM_FAILURE");
  EXPECT_EQ(e.message(), std::string("server error: ") + std::string(message));
  codec::Object expected;
  expected.push_back("original_code", Value(code));
  expected.push_back("original_details", json(details));
  EXPECT_EQ(codec::to_json(e.details()), codec::to_json(Value(std::move(expected))));
}

// ---- Storage family.

TEST(ClientErrorMapping, StorageEnvelopeFormsAndFallbacks) {
  const TolmError upload_not_found(TolmStorageError(storage::UploadNotFound{}));
  struct Case {
    std::string_view code;
    std::string_view details;
    bool nested;  // else an upstream failure keeping code and details
  };
  const Case cases[] = {
      {"TOLM_STORAGE_404_UPLOAD_NOT_FOUND", R"({"variant": "upload_not_found"})", true},
      {"TOLM_STORAGE_404_UPLOAD_NOT_FOUND", R"({"variant": "upload_not_found", "data": null})",
       true},
      {"TOLM_STORAGE_404_UPLOAD_NOT_FOUND", R"({"data": null, "extra": 1, "variant": "upload_not_found"})",
       true},
      {"TOLM_STORAGE_404_UPLOAD_NOT_FOUND", R"({"variant": {"upload_not_found": null}})", true},
      {"TOLM_STORAGE_404_UPLOAD_NOT_FOUND", R"(["upload_not_found", null])", true},
      // Storage codes are not compared with the kind; the bare prefix is a prefix.
      {"TOLM_STORAGE_500_BACKEND", R"({"variant": "upload_not_found"})", true},
      {"TOLM_STORAGE_", R"({"variant": "upload_not_found"})", true},
      // Envelopes that do not read.
      {"TOLM_STORAGE_404_UPLOAD_NOT_FOUND", R"({"variant": "upload_not_found", "data": {}})",
       false},
      {"TOLM_STORAGE_404_UPLOAD_NOT_FOUND", R"({"variant": {"upload_not_found": 1}})", false},
      {"TOLM_STORAGE_404_UPLOAD_NOT_FOUND", R"({"variant": {}})", false},
      {"TOLM_STORAGE_404_UPLOAD_NOT_FOUND", R"({"variant": "Upload_not_found"})", false},
      {"TOLM_STORAGE_404_UPLOAD_NOT_FOUND", R"(["upload_not_found"])", false},
      {"TOLM_STORAGE_404_UPLOAD_NOT_FOUND", R"(["upload_not_found", null, 1])", false},
      {"TOLM_STORAGE_404_UPLOAD_NOT_FOUND", R"([{"upload_not_found": null}, null])", false},
      {"TOLM_STORAGE_404_UPLOAD_NOT_FOUND", R"({})", false},
      {"TOLM_STORAGE_404_UPLOAD_NOT_FOUND", R"("upload_not_found")", false},
      // A telemetry-table name under a storage code.
      {"TOLM_STORAGE_404_UPLOAD_NOT_FOUND", R"({"variant": "query_timeout"})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + std::string(c.details));
    TolmError e = map(c.code, "gone", c.details);
    if (c.nested) {
      EXPECT_EQ(e, upload_not_found);
      EXPECT_EQ(e.code(), "TOLM_STORAGE_404_UPLOAD_NOT_FOUND");
    } else {
      expect_upstream(e, c.code, "gone", c.details);
    }
  }
}

TEST(ClientErrorMapping, LowerCaseStoragePrefixIsNoPrefix) {
  expect_upstream(map("tolm_storage_404_x", "m", R"({"variant": "upload_not_found"})"),
                  "tolm_storage_404_x", "m", R"({"variant": "upload_not_found"})");
}

TEST(StorageErrorData, ShapesAndTypeRules) {
  struct Case {
    StorageErrorKind kind;
    std::string_view data;
    bool reads;
  };
  const Case cases[] = {
      {StorageErrorKind::UploadNotFound, "null", true},
      {StorageErrorKind::UploadNotFound, "{}", false},
      {StorageErrorKind::UploadNotFound, "[]", false},
      {StorageErrorKind::SizeInvalid, "0", true},
      {StorageErrorKind::SizeInvalid, "18446744073709551615", true},
      {StorageErrorKind::SizeInvalid, "-1", false},
      {StorageErrorKind::SizeInvalid, "5.0", false},
      {StorageErrorKind::SizeInvalid, R"("5")", false},
      {StorageErrorKind::SizeInvalid, R"({"size": 5})", false},
      {StorageErrorKind::SizeInvalid, "[5]", false},
      {StorageErrorKind::BackendUnavailable, R"({"status": 65535})", true},
      {StorageErrorKind::BackendUnavailable, R"({"status": 65536})", false},
      {StorageErrorKind::BackendUnavailable, R"({"status": -1})", false},
      {StorageErrorKind::BackendUnavailable, R"({"status": 503.5})", false},
      {StorageErrorKind::BackendUnavailable, R"({"status": "503"})", false},
      {StorageErrorKind::ArtifactTooLarge, R"({"actual": 1, "limit": 10})", true},
      {StorageErrorKind::SizeMismatch, R"({"expected": 3, "actual": 3})", true},
      {StorageErrorKind::Sha256Mismatch, R"({"expected": "", "actual": ""})", true},
      {StorageErrorKind::Sha256Mismatch, R"({"expected": "a"})", false},
      {StorageErrorKind::Backend, R"({"detail": "x", "extra": [1, {"a": null}]})", true},
      {StorageErrorKind::Backend, R"({"Detail": "x"})", false},
      {StorageErrorKind::Backend, R"({"detail": null})", false},
      {StorageErrorKind::Backend, R"({"detail": ""})", true},
      {StorageErrorKind::ObjectNotFound, R"(["p"])", false},
      {StorageErrorKind::ObjectNotFound, "null", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.data));
    EXPECT_EQ(storage_error_from_data(c.kind, json(c.data)).has_value(), c.reads);
  }
  auto sized = storage_error_from_data(StorageErrorKind::SizeInvalid, json("7"));
  ASSERT_TRUE(sized);
  EXPECT_EQ(*sized, TolmStorageError(storage::SizeInvalid{7}));
}

TEST(StorageErrorData, DataBeforeOrAfterVariantReadsAlike) {
  auto after = read_storage_envelope(
      json(R"({"variant": "sha256_mismatch", "data": {"expected": "a", "actual": "b"}})"));
  auto before = read_storage_envelope(
      json(R"({"data": {"expected": "a", "actual": "b"}, "variant": "sha256_mismatch"})"));
  ASSERT_TRUE(after);
  ASSERT_TRUE(before);
  EXPECT_EQ(*after, *before);
  EXPECT_EQ(*after, TolmStorageError(storage::Sha256Mismatch{"a", "b"}));
}

// Every kind written by the catalogue's own writer reads back, through the problem
// document, to an equal error.
TEST(ClientErrorMapping, StorageProblemDocumentsRoundTrip) {
  const TolmStorageError samples[] = {
      storage::TenantPathMismatch{"d"}, storage::ArtifactTooLarge{12, 10},
      storage::Sha256Invalid{"d"},      storage::SizeInvalid{5},
      storage::Sha256Mismatch{"e", "a"}, storage::SizeMismatch{1, 2},
      storage::InvalidUploadId{"r"},    storage::InvalidUri{"d"},
      storage::TenantPrefixInvalid{"d"}, storage::TenantPathForeign{},
      storage::ObjectNotFound{"p"},     storage::UploadNotFound{},
      storage::UploadNotPending{},      storage::EncryptionMissing{},
      storage::PreconditionFailed{},    storage::RangeNotSatisfiable{},
      storage::Backend{"d"},            storage::ConfigInvalid{"d"},
      storage::CredentialChain{"s3"},   storage::LifecycleMissing{},
      storage::PresignExpired{"d"},     storage::BackendUnavailable{503},
  };
  ASSERT_EQ(std::size(samples), error::kStorageErrorKindCount);
  for (std::size_t i = 0; i < std::size(samples); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(static_cast<std::size_t>(samples[i].kind()), i);
    const TolmError original(samples[i]);
    // Through the text of the document, as the client receives it.
    Value problem = json(codec::to_json(original.to_problem_json()));
    EXPECT_EQ(client_error_from_problem(problem), original);
    EXPECT_EQ(storage_kind_from_name(samples[i].wire_name()), samples[i].kind());
  }
}

// ---- Telemetry-table family.

TEST(ClientErrorMapping, TessaryCodesAndEnvelopes) {
  const TolmError query_timeout(TessaryError(tessary::QueryTimeout{}));
  const TolmError table_not_found(TessaryError(tessary::TableNotFound{"t"}));
  EXPECT_EQ(map("TOLM_KESP_504_QUERY_TIMEOUT", "m", "{}"), query_timeout);
  // A kind of another code is dropped; the code-only table decides.
  EXPECT_EQ(map("TOLM_KESP_504_QUERY_TIMEOUT", "m", R"({"variant": "wal_disk_full"})"),
            query_timeout);
  EXPECT_EQ(map("TOLM_KESP_404_TESSARY_TABLE_NOT_FOUND", "m",
                R"({"variant": "table_not_found", "data": {"table": "t"}})"),
            table_not_found);
  expect_upstream(map("TOLM_KESP_404_TESSARY_TABLE_NOT_FOUND", "m", "{}"),
                  "TOLM_KESP_404_TESSARY_TABLE_NOT_FOUND", "m", "{}");
  // A catalogue kind of the evaluation area keeps its message and details.
  TolmError dag = map("TOLM_KESP_400_TASK_DAG_INVALID", "cycle", R"({"cycle": ["a", "b"]})");
  EXPECT_EQ(dag.kind(), ErrorKind::KespTaskDagInvalid);
  EXPECT_EQ(dag.message(), "cycle");
  EXPECT_EQ(dag.details(), json(R"({"cycle": ["a", "b"]})"));
  // A storage name under a telemetry code.
  expect_upstream(map("TOLM_KESP_404_TESSARY_TABLE_NOT_FOUND", "m", R"({"variant": "upload_not_found"})"),
                  "TOLM_KESP_404_TESSARY_TABLE_NOT_FOUND", "m", R"({"variant": "upload_not_found"})");
}

TEST(TessaryKindNames, Forms) {
  EXPECT_EQ(tessary_kind_from_name("internal"), TessaryErrorKind::Internal);
  EXPECT_FALSE(tessary_kind_from_name("Internal"));
  EXPECT_FALSE(tessary_kind_from_name("internal "));
  EXPECT_FALSE(tessary_kind_from_name("upload_not_found"));
  EXPECT_EQ(tessary_kind_from_value(json(R"({"query_timeout": null})")),
            TessaryErrorKind::QueryTimeout);
  for (std::string_view bad : {R"({"query_timeout": {}})", R"({"query_timeout": 1})", "{}",
                               R"({"query_timeout": null, "wal_disk_full": null})",
                               R"(["query_timeout"])", "null", "true", "3"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(tessary_kind_from_value(json(bad)));
  }
}

TEST(TessaryErrorData, ShapesAndTypeRules) {
  using K = TessaryErrorKind;
  struct Case {
    K kind;
    std::string_view data;
    bool reads;
  };
  const Case cases[] = {
      {K::QueryTimeout, "null", true},
      {K::QueryTimeout, "{}", false},
      {K::QueryTimeout, "[]", false},
      {K::QueryTimeout, "false", false},
      {K::QueryTimeout, "0", false},
      {K::IngestAuthentication, R"({"message": "x", "hint": [1, 2]})", true},
      {K::IngestAuthentication, R"({"message": null})", false},
      {K::IngestAuthentication, "{}", false},
      {K::IngestAuthentication, R"({"Message": "x"})", false},
      {K::VariantTooDeep,
       R"({"field": "f", "row": 1, "path": "p", "depth": 4294967295, "limit": 1})", true},
      {K::VariantTooDeep,
       R"({"field": "f", "row": 1, "path": "p", "depth": 4294967296, "limit": 1})", false},
      {K::VariantTooDeep, R"({"field": "f", "row": 1, "path": "p", "depth": -1, "limit": 1})",
       false},
      {K::VariantTooDeep, R"({"field": "f", "row": 1, "path": "p", "depth": 5.0, "limit": 1})",
       false},
      {K::VariantTooDeep, R"({"field": "f", "row": 1, "path": "p", "depth": "5", "limit": 1})",
       false},
      {K::VariantTooLarge, R"({"field": "f", "row": 1, "bytes": 1, "limit": 4294967296})", true},
      {K::VariantInvalidJson, R"({"field": "f", "row": 0, "path": "p"})", true},
      {K::VariantInvalidJson, R"({"field": "f", "row": 18446744073709551615, "path": "p"})",
       true},
      {K::VariantInvalidJson, R"({"field": "f", "row": 18446744073709551616, "path": "p"})",
       false},
      {K::VariantInvalidJson, R"({"field": "f", "row": 1e3, "path": "p"})", false},
      {K::VariantNumericOutOfRange, R"({"field": "f", "row": 1, "path": "p", "numeric_kind": ""})",
       true},
      {K::RedactionFailed, R"("x")", true},
      {K::RedactionFailed, R"({"detail": "x"})", false},
      {K::RedactionFailed, "null", false},
      {K::TableNotFound, R"(["t"])", false},
      {K::StreamMismatch, R"({"requested": "a", "actual": "a"})", true},
      {K::StreamMismatch, R"({"requested": "a"})", false},
      {K::InvalidPhysicalLayout,
       R"({"table": "t", "field": "Sort_key", "violation": "missing"})", false},
      {K::InvalidPhysicalLayout, R"({"table": "t", "field": {}, "violation": "missing"})",
       false},
      {K::InvalidPhysicalLayout, R"({"table": "t", "field": "sort_key", "violation": "nope"})",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.data));
    EXPECT_EQ(tessary_error_from_data(c.kind, json(c.data)).has_value(), c.reads);
  }
}

TEST(TessaryErrorData, PhysicalLayoutColumnAndHeldEnumForms) {
  auto full = tessary_error_from_data(
      TessaryErrorKind::InvalidPhysicalLayout,
      json(R"({"table": "t", "field": "sort_key", "violation": {"unknown_column": null}, "column": "c"})"));
  ASSERT_TRUE(full);
  EXPECT_EQ(*full, TessaryError(tessary::InvalidPhysicalLayout{
                       "t", error::PhysicalLayoutField::SortKey,
                       error::PhysicalLayoutViolation::UnknownColumn, "c"}));
  for (std::string_view no_column :
       {R"({"table": "t", "field": "sort_key", "violation": "missing"})",
        R"({"table": "t", "field": "sort_key", "violation": "missing", "column": null})"}) {
    auto r = tessary_error_from_data(TessaryErrorKind::InvalidPhysicalLayout, json(no_column));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->get_if<tessary::InvalidPhysicalLayout>()->column);
  }
  // {"sort_key": {}} reads only when the data came before "variant".
  EXPECT_FALSE(read_tessary_envelope(json(
      R"({"variant": "invalid_physical_layout", "data": {"table": "t", "field": {"sort_key": {}}, "violation": "missing"}})")));
  auto held = read_tessary_envelope(json(
      R"({"data": {"table": "t", "field": {"sort_key": {}}, "violation": "missing"}, "variant": "invalid_physical_layout"})"));
  ASSERT_TRUE(held);
  EXPECT_EQ(held->get_if<tessary::InvalidPhysicalLayout>()->field,
            error::PhysicalLayoutField::SortKey);
}

TEST(TessaryUnitCodes, TheCodeOnlyTable) {
  std::size_t found = 0;
  for (std::size_t i = 0; i < error::kTessaryErrorKindCount; ++i) {
    auto kind = static_cast<TessaryErrorKind>(i);
    auto by_code = tessary_unit_kind_from_code(TessaryError::entry(kind).code);
    if (by_code) {
      EXPECT_EQ(*by_code, kind);
      ++found;
    }
  }
  EXPECT_EQ(found, 27u);
  EXPECT_EQ(tessary_unit_kind_from_code("TOLM_KESP_507_WAL_DISK_FULL"), TessaryErrorKind::WalDiskFull);
  EXPECT_FALSE(tessary_unit_kind_from_code("TOLM_KESP_404_TESSARY_TABLE_NOT_FOUND"));
  EXPECT_FALSE(tessary_unit_kind_from_code(""));
}

// Every telemetry-table kind: the catalogue's details read back, and so does the
// problem document in both orders of "variant" and "data".
TEST(ClientErrorMapping, TessaryProblemDocumentsRoundTrip) {
  using namespace tessary;
  const TessaryError samples[] = {
      OracleRoleUnavailable{}, RunningQueryNotFound{}, RunningQueryConflict{},
      RunningQueryControlUnavailable{}, ScribeRoleUnavailable{}, QueryAdmissionRejected{},
      QueryQueueFull{}, QueryResourcesExhausted{}, QueryMemoryRequestTooLarge{},
      QueryVisibilityUnavailable{}, QueryTenantInvariant{}, QueryReconciliationInvariant{},
      QueryPeerSecurity{}, QueryStreamProtocol{}, QueryStreamIncomplete{},
      QueryExecutionFailed{}, IngestAuthentication{"m"}, IngestProtocol{"m"},
      SchemaParse{"d"}, VariantInvalidJson{"f", 1, "p"},
      VariantNumericOutOfRange{"f", 1, "p", "i64"}, VariantTooDeep{"f", 1, "p", 9, 8},
      VariantTooLarge{"f", 1, 9, 8}, UndeclaredField{"f", 2}, UnsupportedType{"f", "t"},
      ReservedColumn{"c"}, ReservedBuiltinWriteDenied{"t"}, TenantIsolationColumnMissing{"t"},
      TenantBindingMissing{}, CardScopeDenied{}, CardUnresolved{"r"}, PrincipalUnresolved{},
      TableNotFound{"t"}, FingerprintMismatch{"t"}, CommitConflict{"t"},
      DuplicateFailedBatch{"b"}, StreamMismatch{"a", "b"}, MetadataMismatch{"d"},
      CatalogUnreachable{"d"}, StorageUnreachable{"d"}, WriterUnavailable{"t"},
      QueryInvalidSql{"d"}, QueryTimeout{}, QueryResultTooLarge{}, NoActiveTable{},
      PayloadTooLarge{9, 8}, Internal{"d"}, SchemaDrift{"d"}, PhysicalDrift{"d"},
      IcebergMissing{"d"}, RedactionFailed{"x"}, TraceNotFound{"tid"}, WindowRequired{},
      FilterInvalid{"d"}, PageTokenInvalid{}, PageSnapshotExpired{}, QueryForbidden{},
      IngestBusy{"t"}, WalDiskFull{}, OtlpRequestMalformed{"t", "d"},
      InvalidPhysicalLayout{"t", error::PhysicalLayoutField::TimeColumn,
                            error::PhysicalLayoutViolation::UnsupportedValue, std::nullopt},
      PhysicalLayoutMismatch{"t"}, InvalidCompactionTarget{"t", 7},
      CompactionTargetMismatch{"t"}, CompactionTypeMismatch{"t"},
  };
  ASSERT_EQ(std::size(samples), error::kTessaryErrorKindCount);
  for (std::size_t i = 0; i < std::size(samples); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(static_cast<std::size_t>(samples[i].kind()), i);
    const TolmError original(samples[i]);
    Value problem = json(codec::to_json(original.to_problem_json()));
    EXPECT_EQ(client_error_from_problem(problem), original);
    // The same details with "data" moved before "variant".
    Value details = samples[i].details_json();
    if (const Value* data = details.get("data")) {
      codec::Object reordered;
      reordered.push_back("data", *data);
      reordered.push_back("variant", *details.get("variant"));
      EXPECT_EQ(read_tessary_envelope(Value(std::move(reordered))), samples[i]);
    }
  }
}

// ---- Catalogue kinds, upstream failures and problem documents.

TEST(ClientErrorMapping, CatalogueAndUpstream) {
  TolmError validation = map("TOLM_SPEC_400_VALIDATION", "bad", R"({"field": "x"})");
  EXPECT_EQ(validation.kind(), ErrorKind::Validation);
  EXPECT_EQ(validation.message(), "bad");
  EXPECT_EQ(validation.details(), json(R"({"field": "x"})"));

  expect_upstream(map("", "", "{}"), "", "", "{}");
  expect_upstream(map("", "", "null"), "", "", "null");
  expect_upstream(map("TOLM_NOPE_500_X", "boom", R"({"b": [1, -2, 2.5], "a": {"z": 1, "y": 2}})"),
                  "TOLM_NOPE_500_X", "boom", R"({"b": [1, -2, 2.5], "a": {"z": 1, "y": 2}})");
}

TEST(ClientErrorFromProblem, ReadsCodeDetailAndDetails) {
  struct Case {
    std::string_view problem;
    std::string_view code;     // the upstream failure's original_code
    std::string_view message;  // after "server error: "
    std::string_view details;  // original_details
  };
  const Case cases[] = {
      {R"({"code": "X_1", "detail": "d", "details": [1]})", "X_1", "d", "[1]"},
      {R"({"code": 7, "detail": false, "details": null})", "", "", "null"},
      {R"({"code": "X_1", "title": "t", "status": 500})", "X_1", "", "{}"},
      {R"([1, 2])", "", "", "{}"},
      {R"("text")", "", "", "{}"},
      {"{}", "", "", "{}"},
      // A storage code without details: the envelope fails for lack of "variant".
      {R"({"code": "TOLM_STORAGE_404_UPLOAD_NOT_FOUND", "detail": "gone"})",
       "TOLM_STORAGE_404_UPLOAD_NOT_FOUND", "gone", "{}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.problem));
    expect_upstream(client_error_from_problem(json(c.problem)), c.code, c.message, c.details);
  }
  // A problem document of a catalogue kind: its code, title, status, detail and details.
  TolmError e = client_error_from_problem(json(
      R"({"type": "x", "title": "Not found", "status": 404, "detail": "no card",
          "code": "TOLM_SPEC_404_NOT_FOUND", "details": {"uid": "u"}, "remediation": "r"})"));
  EXPECT_EQ(e.code(), "TOLM_SPEC_404_NOT_FOUND");
  EXPECT_EQ(e.status(), 404);
  EXPECT_EQ(e.message(), "no card");
  EXPECT_EQ(e.details(), json(R"({"uid": "u"})"));
}

}  // namespace errors_mapping_test
}  // namespace tolm::client::errors
