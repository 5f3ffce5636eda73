#include "tolm/error/tolm_error.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <expected>
#include <limits>
#include <string>

#include "tolm/codec/record.h"
#include "tolm/codec/sink.h"
#include "tolm/codec/source.h"
#include "tolm/error/error_codec.h"
#include "tolm/error/problem.h"

namespace tolm::error {
namespace error_tolm_error_test {

codec::Value json(std::string_view text) {
  auto v = codec::parse_json(text);
  EXPECT_TRUE(v) << text;
  return v ? std::move(*v) : codec::Value();
}

std::vector<std::string> keys_of(const codec::Value& v) {
  std::vector<std::string> keys;
  for (const codec::Member& m : v.as_object()) keys.push_back(m.key);
  return keys;
}

const std::vector<std::string> kProblemKeys = {"type", "title",   "status",     "detail",
                                               "code", "details", "remediation"};

TEST(TolmError, DirectKindCarriesMessageAndDetails) {
  codec::Value details(codec::Object{{"field", "metadata.name"}, {"error", "too short"}});
  TolmError e = TolmError::make(ErrorKind::Validation, "metadata.name is invalid", details);
  EXPECT_EQ(e.kind(), ErrorKind::Validation);
  EXPECT_TRUE(e.is_direct());
  EXPECT_EQ(e.code(), "TOLM_SPEC_400_VALIDATION");
  EXPECT_EQ(e.title(), "Validation failed");
  EXPECT_EQ(e.status(), 400);
  EXPECT_EQ(e.remediation(), ErrorCatalogue::entry(ErrorKind::Validation).remediation);
  EXPECT_EQ(e.message(), "metadata.name is invalid");
  EXPECT_EQ(e.details(), details);
  EXPECT_EQ(e.storage_error(), nullptr);
  EXPECT_EQ(e.tessary_error(), nullptr);

  TolmError copy = e;
  EXPECT_EQ(copy, e);
  EXPECT_TRUE(TolmError::make(ErrorKind::NotFound, "x").details().is_null());
}

TEST(TolmError, WrappedKindsAnswerWithTheNestedError) {
  TolmError s(TolmStorageError(storage::UploadNotFound{}));
  EXPECT_EQ(s.kind(), ErrorKind::Storage);
  EXPECT_FALSE(s.is_direct());
  EXPECT_EQ(s.code(), "TOLM_STORAGE_404_UPLOAD_NOT_FOUND");
  EXPECT_EQ(s.title(), "Upload id not found");
  EXPECT_EQ(s.status(), 404);
  EXPECT_EQ(s.remediation(), "Use the upload_id returned by POST /v1/cards/upload/init.");
  EXPECT_EQ(s.message(), "upload not found");
  EXPECT_EQ(s.details(), json(R"({"variant":"upload_not_found"})"));
  ASSERT_NE(s.storage_error(), nullptr);
  EXPECT_EQ(s.storage_error()->kind(), StorageErrorKind::UploadNotFound);

  TolmError k(TessaryError(tessary::TableNotFound{"spans"}));
  EXPECT_EQ(k.kind(), ErrorKind::Kesp);
  EXPECT_EQ(k.code(), "TOLM_KESP_404_TESSARY_TABLE_NOT_FOUND");
  EXPECT_EQ(k.title(), "Tessary table not found");
  EXPECT_EQ(k.status(), 404);
  EXPECT_EQ(k.message(), "tessary table not found: spans");
  ASSERT_NE(k.tessary_error(), nullptr);
  EXPECT_EQ(k.storage_error(), nullptr);
}

TEST(TolmError, MakeNeverBuildsAWrappedKindWithoutItsNestedError) {
#ifdef NDEBUG
  TolmError e = TolmError::make(ErrorKind::Storage, "no nested error");
  EXPECT_EQ(e.kind(), ErrorKind::Internal);
  EXPECT_EQ(e.message(), "no nested error");
#else
  GTEST_SKIP() << "a precondition assertion in debug builds";
#endif
}

TEST(TolmErrorText, Forms) {
  struct Case {
    TolmError error;
    std::string_view text;
  };
  const Case cases[] = {
      {TolmError::make(ErrorKind::Validation, "bad"), "[TOLM_SPEC_400_VALIDATION] bad"},
      {TolmError::make(ErrorKind::Validation, ""), "[TOLM_SPEC_400_VALIDATION] "},
      {TolmError::make(ErrorKind::ClientFlushTimeout, "  {} 100% \"as is\"\n",
                       codec::Object{{"ignored", 1}}),
       "[TOLM_CLIENT_504_FLUSH_TIMEOUT]   {} 100% \"as is\"\n"},
      {TolmError::make(ErrorKind::KespTaskDagInvalid, "task a depends on itself"),
       "[TOLM_KESP_400_TASK_DAG_INVALID] task a depends on itself"},
      {TolmError(TolmStorageError(storage::UploadNotFound{})), "upload not found"},
      {TolmError(TolmStorageError(storage::SizeInvalid{0})), "expected_size_bytes is invalid: 0"},
      {TolmError(TessaryError(tessary::QueryQueueFull{})), "query queue full"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.to_text(), c.text);
    EXPECT_EQ(fmt::format("{}", c.error), c.text);
    std::string sink = "> ";
    display_tolm_error(c.error, sink);
    EXPECT_EQ(sink, "> " + std::string(c.text));
  }
}

TEST(TolmErrorProblem, DirectKind) {
  TolmError e = TolmError::make(ErrorKind::NotFound, "no card named demo",
                                codec::Object{{"field", "metadata.name"}});
  codec::Value doc = e.to_problem_json();
  EXPECT_EQ(keys_of(doc), kProblemKeys);
  EXPECT_EQ(*doc.get("type"),
            codec::Value(std::string(kProblemTypeBase) + "TOLM_SPEC_404_NOT_FOUND"));
  EXPECT_TRUE(doc.get("type")->as_string().starts_with("https://"));
  EXPECT_TRUE(doc.get("type")->as_string().ends_with("/problems/TOLM_SPEC_404_NOT_FOUND"));
  EXPECT_EQ(*doc.get("title"), codec::Value("Resource not found"));
  ASSERT_TRUE(doc.get("status")->is_uint());
  EXPECT_EQ(doc.get("status")->as_uint(), 404u);
  EXPECT_EQ(*doc.get("detail"), codec::Value("no card named demo"));
  EXPECT_EQ(*doc.get("code"), codec::Value("TOLM_SPEC_404_NOT_FOUND"));
  EXPECT_EQ(*doc.get("details"), json(R"({"field":"metadata.name"})"));
  EXPECT_EQ(*doc.get("remediation"), codec::Value(e.remediation()));
}

TEST(TolmErrorProblem, DetailsAreCopiedWhateverTheyAre) {
  const codec::Value values[] = {codec::Value(),          codec::Value(true),
                                 codec::Value(-3),        codec::Value("text"),
                                 json(R"([1,{"a":[]}])"), json(R"({"z":1,"a":2})")};
  for (const codec::Value& v : values) {
    codec::Value doc = TolmError::make(ErrorKind::Internal, "", v).to_problem_json();
    EXPECT_EQ(keys_of(doc), kProblemKeys);
    EXPECT_EQ(*doc.get("details"), v);
    EXPECT_EQ(*doc.get("detail"), codec::Value(""));
  }
}

TEST(TolmErrorProblem, NonFiniteFloatsInDetailsBecomeNull) {
  double nan = std::numeric_limits<double>::quiet_NaN();
  double inf = std::numeric_limits<double>::infinity();
  codec::Value details(
      codec::Object{{"nan", nan}, {"list", codec::Array{codec::Value(-inf), codec::Value(1.5)}}});
  codec::Value doc = TolmError::make(ErrorKind::Internal, "x", details).to_problem_json();
  EXPECT_EQ(*doc.get("details"), json(R"({"nan":null,"list":[null,1.5]})"));
}

TEST(TolmErrorProblem, StorageKind) {
  codec::Value doc = TolmError(TolmStorageError(storage::UploadNotFound{})).to_problem_json();
  EXPECT_EQ(keys_of(doc), kProblemKeys);
  EXPECT_EQ(*doc.get("code"), codec::Value("TOLM_STORAGE_404_UPLOAD_NOT_FOUND"));
  EXPECT_EQ(doc.get("status")->as_uint(), 404u);
  EXPECT_TRUE(
      doc.get("type")->as_string().ends_with("/problems/TOLM_STORAGE_404_UPLOAD_NOT_FOUND"));
  EXPECT_EQ(*doc.get("title"), codec::Value("Upload id not found"));
  EXPECT_EQ(*doc.get("detail"), codec::Value("upload not found"));
  EXPECT_EQ(*doc.get("details"), json(R"({"variant":"upload_not_found"})"));
  EXPECT_EQ(*doc.get("remediation"),
            codec::Value("Use the upload_id returned by POST /v1/cards/upload/init."));

  codec::Value sized =
      TolmError(TolmStorageError(storage::BackendUnavailable{503})).to_problem_json();
  EXPECT_EQ(*sized.get("detail"), codec::Value("backend transiently unavailable: status 503"));
  EXPECT_EQ(*sized.get("details"),
            json(R"({"variant":"backend_unavailable","data":{"status":503}})"));
  EXPECT_EQ(sized.get("status")->as_uint(), 503u);
}

TEST(TolmErrorProblem, KespKind) {
  TolmError e(TessaryError(tessary::IngestBusy{"spans"}));
  codec::Value doc = e.to_problem_json();
  EXPECT_EQ(keys_of(doc), kProblemKeys);
  EXPECT_EQ(*doc.get("code"), codec::Value("TOLM_KESP_429_INGEST_BUSY"));
  EXPECT_EQ(doc.get("status")->as_uint(), 429u);
  EXPECT_EQ(*doc.get("title"), codec::Value("Ingest writer busy"));
  EXPECT_EQ(*doc.get("detail"), codec::Value("ingest writer busy: spans"));
  EXPECT_EQ(*doc.get("details"), json(R"({"variant":"ingest_busy","data":{"table":"spans"}})"));
  EXPECT_EQ(*doc.get("remediation"),
            codec::Value("The per-table ingest buffer is full. Back off and retry the full "
                         "request — no rows were written."));
}

TEST(TolmErrorProblem, WrittenAsTextTheMembersKeepTheirOrder) {
  codec::Value doc = TolmError::make(ErrorKind::LoaderIo, "gone").to_problem_json();
  std::string text = codec::to_json(doc);
  EXPECT_TRUE(text.starts_with(R"({"type":"https://)")) << text;
  EXPECT_NE(
      text.find(
          R"("status":400,"detail":"gone","code":"TOLM_LOADER_400_IO","details":null,"remediation":)"),
      std::string::npos)
      << text;
}

// ---- The JSON form.

TEST(TolmErrorJson, WritesTaggedByKind) {
  EXPECT_EQ(TolmError::make(ErrorKind::LoaderIo, "gone").to_json(),
            json(R"({"kind":"loader_io","message":"gone","details":null})"));
  EXPECT_EQ(
      TolmError(TolmStorageError(storage::ArtifactTooLarge{.actual = 12, .limit = 10})).to_json(),
      json(R"({"kind":"storage","variant":"artifact_too_large","data":{"actual":12,"limit":10}})"));
  EXPECT_EQ(TolmError(TessaryError(tessary::QueryTimeout{})).to_json(),
            json(R"({"kind":"kesp","variant":"query_timeout"})"));
}

TEST(TolmErrorJson, ReadsBackWhatItWrites) {
  const TolmError errors[] = {
      TolmError::make(ErrorKind::Validation, "v", codec::Object{{"field", "x"}}),
      TolmError::make(ErrorKind::ClientFlushTimeout, "", codec::Array{codec::Value(1)}),
      TolmError(TolmStorageError(storage::SizeInvalid{7})),
      TolmError(TolmStorageError(storage::LifecycleMissing{})),
      TolmError(TessaryError(tessary::RedactionFailed{"r"})),
      TolmError(TessaryError(
          tessary::InvalidPhysicalLayout{.table = "t",
                                         .field = PhysicalLayoutField::NullOrder,
                                         .violation = PhysicalLayoutViolation::UnsupportedValue,
                                         .column = "c"})),
  };
  for (const TolmError& e : errors) {
    auto back = TolmError::from_json(e.to_json());
    ASSERT_TRUE(back) << e.to_text() << ": " << back.error().message;
    EXPECT_EQ(*back, e) << e.to_text();
    auto from_text = codec::decode_json<TolmError>(codec::to_json(e.to_json()));
    ASSERT_TRUE(from_text) << from_text.error().to_string();
    EXPECT_EQ(*from_text, e);
  }
}

TEST(TolmErrorJson, Reading) {
  auto loader =
      TolmError::from_json(json(R"({"kind":"loader_io","message":"gone","details":null})"));
  ASSERT_TRUE(loader);
  EXPECT_EQ(*loader, TolmError::make(ErrorKind::LoaderIo, "gone"));

  // Keys beside the kind's own are ignored; the order of the keys does not matter.
  auto not_found = TolmError::from_json(json(
      R"({"details":{"id":"c1"},"code":"TOLM_SPEC_404_NOT_FOUND","message":"m","kind":"not_found"})"));
  ASSERT_TRUE(not_found);
  EXPECT_EQ(not_found->kind(), ErrorKind::NotFound);
  EXPECT_EQ(not_found->details(), json(R"({"id":"c1"})"));

  auto kesp = TolmError::from_json(
      json(R"({"kind":"kesp","variant":"trace_not_found","data":{"trace_id":"abc"}})"));
  ASSERT_TRUE(kesp) << kesp.error().message;
  EXPECT_EQ(kesp->message(), "trace not found: abc");
}

TEST(TolmErrorJson, Refusals) {
  struct Refusal {
    std::string_view json;
    std::string_view message;
  };
  const Refusal cases[] = {
      {R"({"kind":"not_found","message":"m","code":"X"})", "missing field `details`"},
      {R"({"kind":"not_found","details":null})", "missing field `message`"},
      {R"({"message":"m","details":null})", "missing field `kind`"},
      {R"({"kind":"not_found","message":7,"details":null})",
       "invalid type: integer `7`, expected a string"},
      {R"({"kind":1,"message":"m","details":null})",
       "invalid type: integer `1`, expected variant identifier"},
      {R"(["not_found","m",null])",
       "invalid type: sequence, expected internally tagged enum TolmError"},
      {R"({"kind":"storage","data":{}})", "missing field `variant`"},
      {R"({"kind":"storage","variant":"not_a_storage_kind"})",
       "unknown variant `not_a_storage_kind`, expected one of `tenant_path_mismatch`, "},
  };
  for (const Refusal& r : cases) {
    auto e = TolmError::from_json(json(r.json));
    ASSERT_FALSE(e) << r.json;
    EXPECT_TRUE(e.error().message.starts_with(r.message))
        << r.json << " gave " << e.error().message;
  }
}

TEST(TolmErrorJson, UnknownKindListsEveryWireNameInCatalogueOrder) {
  auto e = TolmError::from_json(json(R"({"kind":"NotFound","message":"m","details":{}})"));
  ASSERT_FALSE(e);
  std::string expected = "unknown variant `NotFound`, expected one of ";
  auto names = ErrorCatalogue::wire_names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) expected += ", ";
    expected += '`';
    expected += names[i];
    expected += '`';
  }
  EXPECT_EQ(e.error().message, expected);
  EXPECT_NE(expected.find("`storage`, `kesp`, `data_validation`"), std::string::npos);
}

TEST(TolmErrorJson, RepeatedKeysInTextAreRefused) {
  struct Refusal {
    std::string_view text;
    std::string_view message;
  };
  const Refusal cases[] = {
      {R"({"kind":"loader_io","message":"a","message":"b","details":null})",
       "duplicate field `message`"},
      {R"({"kind":"loader_io","message":"a","details":null,"details":1})",
       "duplicate field `details`"},
      {R"({"kind":"loader_io","kind":"not_found","message":"a","details":null})",
       "duplicate field `kind`"},
  };
  for (const Refusal& r : cases) {
    auto e = codec::decode_json<TolmError>(r.text);
    ASSERT_FALSE(e) << r.text;
    EXPECT_EQ(e.error().message, r.message);
    EXPECT_TRUE(e.error().has_position());
  }
}

}  // namespace error_tolm_error_test
}  // namespace tolm::error
