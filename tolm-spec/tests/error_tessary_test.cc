#include "tolm/error/tessary_error.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "tolm/codec/source.h"
#include "tolm/error/catalogue.h"
#include "tolm/error/error_codec.h"

namespace tolm::error {
namespace error_tessary_test {

codec::Value json(std::string_view text) {
  auto v = codec::parse_json(text);
  EXPECT_TRUE(v) << text;
  return v ? std::move(*v) : codec::Value();
}

// A default-valued error of the kind at `index`.
template <std::size_t... I>
TessaryError default_of(std::size_t index, std::index_sequence<I...>) {
  std::optional<TessaryError> out;
  ((index == I ? (void)out.emplace(std::variant_alternative_t<I, TessaryError::Payload>{})
               : (void)0),
   ...);
  return *out;
}
TessaryError default_of(std::size_t index) {
  return default_of(index, std::make_index_sequence<kTessaryErrorKindCount>{});
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

struct Case {
  TessaryError error;
  std::string_view code;
  std::string_view text;
  std::string_view details;  // JSON text
};

const Case kCases[] = {
    {tessary::OracleRoleUnavailable{}, "TOLM_KESP_503_ORACLE_ROLE_UNAVAILABLE",
     "Zivuve role unavailable", R"({"variant":"oracle_role_unavailable"})"},
    {tessary::QueryTimeout{}, "TOLM_KESP_504_QUERY_TIMEOUT", "query execution timed out",
     R"({"variant":"query_timeout"})"},
    {tessary::IngestAuthentication{"bad token"}, "TOLM_KESP_401_INGEST_AUTH",
     "ingest authentication failed: bad token",
     R"({"variant":"ingest_authentication","data":{"message":"bad token"}})"},
    {tessary::VariantInvalidJson{.field = "attrs", .row = 0, .path = "/a"},
     "TOLM_KESP_400_VARIANT_INVALID_JSON", "invalid Variant JSON in field attrs row 0 at /a",
     R"({"variant":"variant_invalid_json","data":{"field":"attrs","row":0,"path":"/a"}})"},
    {tessary::VariantNumericOutOfRange{
         .field = "attrs", .row = 3, .path = "/n", .numeric_kind = "integer"},
     "TOLM_KESP_400_VARIANT_NUMERIC_OUT_OF_RANGE",
     "Variant integer value out of range in field attrs row 3 at /n",
     R"({"variant":"variant_numeric_out_of_range",)"
     R"("data":{"field":"attrs","row":3,"path":"/n","numeric_kind":"integer"}})"},
    {tessary::VariantTooDeep{.field = "attrs", .row = 1, .path = "/x", .depth = 65, .limit = 64},
     "TOLM_KESP_400_VARIANT_TOO_DEEP",
     "Variant value in field attrs row 1 nests 65 levels, limit 64 at /x",
     R"({"variant":"variant_too_deep",)"
     R"("data":{"field":"attrs","row":1,"path":"/x","depth":65,"limit":64}})"},
    {tessary::VariantTooLarge{.field = "attrs", .row = 2, .bytes = 8388609, .limit = 8388608},
     "TOLM_KESP_413_VARIANT_TOO_LARGE",
     "Variant value in field attrs row 2 encodes 8388609 bytes, limit 8388608",
     R"({"variant":"variant_too_large",)"
     R"("data":{"field":"attrs","row":2,"bytes":8388609,"limit":8388608}})"},
    {tessary::UnsupportedType{.field = "f", .data_type = "Map"},
     "TOLM_KESP_400_TESSARY_UNSUPPORTED_TYPE", "unsupported type Map for field f",
     R"({"variant":"unsupported_type","data":{"field":"f","data_type":"Map"}})"},
    {tessary::ReservedBuiltinWriteDenied{"spans"}, "TOLM_KESP_403_TESSARY_RESERVED_BUILTIN_WRITE",
     "write to reserved built-in table denied: spans",
     R"({"variant":"reserved_builtin_write_denied","data":{"table":"spans"}})"},
    {tessary::CardScopeDenied{}, "TOLM_KESP_403_TESSARY_CARD_SCOPE",
     "Card outside principal card scope", R"({"variant":"card_scope_denied"})"},
    {tessary::PrincipalUnresolved{}, "TOLM_KESP_401_PRINCIPAL_UNRESOLVED",
     "sub_principal_id and act_principal_id cannot be stamped for authenticated write",
     R"({"variant":"principal_unresolved"})"},
    {tessary::StreamMismatch{.requested = "a", .actual = "b"}, "TOLM_KESP_409_STREAM_MISMATCH",
     "live-tail stream mismatch: requested=a, actual=b",
     R"({"variant":"stream_mismatch","data":{"requested":"a","actual":"b"}})"},
    {tessary::PayloadTooLarge{.bytes = 20, .limit = 10}, "TOLM_KESP_413_PAYLOAD_TOO_LARGE",
     "ingest payload too large: 20 bytes exceeds the 10 byte limit",
     R"({"variant":"payload_too_large","data":{"bytes":20,"limit":10}})"},
    {tessary::RedactionFailed{"rule 3"}, "TOLM_KESP_500_REDACTION_FAILED",
     "write-path redaction failed: rule 3", R"({"variant":"redaction_failed","data":"rule 3"})"},
    {tessary::WalDiskFull{}, "TOLM_KESP_507_WAL_DISK_FULL", "WAL disk full",
     R"({"variant":"wal_disk_full"})"},
    {tessary::OtlpRequestMalformed{.table = "spans", .detail = "bad proto"},
     "TOLM_KESP_400_OTLP_REQUEST_MALFORMED",
     "OTLP request body malformed for table spans: bad proto",
     R"({"variant":"otlp_request_malformed","data":{"table":"spans","detail":"bad proto"}})"},
    {tessary::InvalidPhysicalLayout{.table = "t",
                                    .field = PhysicalLayoutField::SortKey,
                                    .violation = PhysicalLayoutViolation::TooManyKeys,
                                    .column = std::nullopt},
     "TOLM_KESP_400_TESSARY_INVALID_PHYSICAL_LAYOUT",
     "invalid physical layout for table t: SortKey/TooManyKeys",
     R"({"variant":"invalid_physical_layout",)"
     R"("data":{"table":"t","field":"sort_key","violation":"too_many_keys","column":null}})"},
    {tessary::InvalidPhysicalLayout{.table = "t",
                                    .field = PhysicalLayoutField::TimeColumn,
                                    .violation = PhysicalLayoutViolation::UnsupportedColumn,
                                    .column = "ts"},
     "TOLM_KESP_400_TESSARY_INVALID_PHYSICAL_LAYOUT",
     "invalid physical layout for table t: TimeColumn/UnsupportedColumn",
     R"({"variant":"invalid_physical_layout",)"
     R"("data":{"table":"t","field":"time_column","violation":"unsupported_column","column":"ts"}})"},
    {tessary::PhysicalLayoutMismatch{"t"}, "TOLM_KESP_409_TESSARY_LAYOUT_MISMATCH",
     "physical layout mismatch for table: t",
     R"({"variant":"physical_layout_mismatch","data":{"table":"t"}})"},
    {tessary::InvalidCompactionTarget{.table = "t", .bytes = 1024},
     "TOLM_KESP_400_TESSARY_INVALID_COMPACTION_TARGET",
     "invalid compaction target file size 1024 for table t",
     R"({"variant":"invalid_compaction_target","data":{"table":"t","bytes":1024}})"},
    {tessary::CompactionTypeMismatch{"t"}, "TOLM_KESP_409_TESSARY_COMPACTION_TYPE_MISMATCH",
     "compaction type mismatch for table: t",
     R"({"variant":"compaction_type_mismatch","data":{"table":"t"}})"},
};

TEST(TessaryError, TextsDetailsAndCodes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.error.code(), c.code);
    EXPECT_EQ(c.error.to_text(), c.text);
    EXPECT_EQ(fmt::format("{}", c.error), c.text);
    EXPECT_EQ(c.error.details_json(), json(c.details));
    auto back = TessaryError::from_details_json(c.error.details_json());
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, c.error);
  }
}

TEST(TessaryError, EveryKindFollowsTheTableRules) {
  std::set<std::string_view> codes, titles, tags;
  int upper_tag = 0, tessary_tag = 0, other = 0;
  for (std::size_t i = 0; i < kTessaryErrorKindCount; ++i) {
    TessaryError e = default_of(i);
    SCOPED_TRACE(e.code());
    ASSERT_EQ(static_cast<std::size_t>(e.kind()), i);
    ASSERT_TRUE(e.code().starts_with("TOLM_KESP_"));
    EXPECT_EQ(std::stoi(std::string(e.code().substr(10, 3))), e.status());
    EXPECT_EQ(e.code()[13], '_');
    codes.insert(e.code());
    titles.insert(e.title());
    tags.insert(e.wire_name());
    EXPECT_FALSE(e.remediation().empty());

    std::string_view name = e.code().substr(14);
    if (name == upper(e.wire_name())) {
      ++upper_tag;
    } else if (name == "TESSARY_" + upper(e.wire_name())) {
      ++tessary_tag;
    } else {
      ++other;
    }

    // Details: "variant" alone for a unit kind, "variant" then "data" otherwise; and they
    // read back to the same error.
    codec::Value details = e.details_json();
    ASSERT_TRUE(details.is_object());
    const codec::Object& obj = details.as_object();
    ASSERT_GE(obj.size(), 1u);
    EXPECT_EQ(obj.members()[0].key, "variant");
    EXPECT_EQ(obj.members()[0].value, codec::Value(e.wire_name()));
    if (obj.size() == 2) {
      EXPECT_EQ(obj.members()[1].key, "data");
    }
    EXPECT_LE(obj.size(), 2u);
    auto back = TessaryError::from_details_json(details);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, e);
  }
  EXPECT_EQ(codes.size(), 65u);
  EXPECT_EQ(titles.size(), 65u);
  EXPECT_EQ(tags.size(), 65u);
  EXPECT_EQ(upper_tag, 42);
  EXPECT_EQ(tessary_tag, 18);
  EXPECT_EQ(other, 5);
}

TEST(TessaryError, ShapesOfTheKinds) {
  int unit = 0, record = 0, bare = 0;
  for (std::size_t i = 0; i < kTessaryErrorKindCount; ++i) {
    codec::Value details = default_of(i).details_json();
    const codec::Value* data = details.get("data");
    if (data == nullptr) {
      ++unit;
    } else if (data->is_object()) {
      ++record;
    } else {
      EXPECT_TRUE(data->is_string());
      ++bare;
    }
  }
  EXPECT_EQ(unit, 27);
  EXPECT_EQ(record, 37);
  EXPECT_EQ(bare, 1);
}

TEST(TessaryError, UnitTitlesAndTextsCoincideOnlyForFourKinds) {
  std::set<std::size_t> same;
  for (std::size_t i = 0; i < kTessaryErrorKindCount; ++i) {
    TessaryError e = default_of(i);
    if (e.details_json().get("data") == nullptr && e.title() == e.to_text()) same.insert(i);
  }
  EXPECT_EQ(same, (std::set<std::size_t>{0, 4, 29, 58}));
}

TEST(TessaryError, CodeListAndItsRelationToTheMainCatalogue) {
  std::vector<std::string_view> codes = TessaryError::all_codes();
  ASSERT_EQ(codes.size(), 65u);
  EXPECT_EQ(codes.front(), "TOLM_KESP_503_ORACLE_ROLE_UNAVAILABLE");
  EXPECT_EQ(codes.back(), "TOLM_KESP_409_TESSARY_COMPACTION_TYPE_MISMATCH");
  for (std::size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(codes[i], default_of(i).code());
  for (std::string_view code : codes) EXPECT_FALSE(ErrorCatalogue::kind_from_code(code)) << code;
}

TEST(TessaryError, QuotedRemediations) {
  const std::pair<TessaryErrorKind, std::string_view> rows[] = {
      {TessaryErrorKind::VariantTooDeep,
       "Flatten the value so it nests at most 64 levels, counting the root container as one."},
      {TessaryErrorKind::ReservedColumn,
       "Rename the column — run_id, card_uid, principal_id, tolm_request_id, and "
       "tolm_ingested_at are reserved."},
      {TessaryErrorKind::PageTokenInvalid, "Restart the query from page 1 without a page_token."},
      {TessaryErrorKind::PageSnapshotExpired, "restart the query from page 1"},
      {TessaryErrorKind::InvalidCompactionTarget,
       "Omit compaction_target_file_size_bytes to follow the deployment default, or supply at "
       "least 134217728 bytes."},
  };
  for (const auto& [kind, text] : rows) EXPECT_EQ(TessaryError::entry(kind).remediation, text);
  EXPECT_EQ(TessaryError::entry(TessaryErrorKind::OracleRoleUnavailable).title,
            "Zivuve role unavailable");
  EXPECT_EQ(TessaryError::entry(TessaryErrorKind::QueryQueueFull).title, "Query queue full");
}

TEST(TessaryError, ReaderRefusals) {
  struct Refusal {
    std::string_view json;
    std::string_view message;
  };
  const Refusal cases[] = {
      {R"({"variant":"QueryTimeout"})", "unknown variant `QueryTimeout`"},
      {R"({"variant":"redaction_failed"})", "missing field `data`"},
      {R"({"variant":"redaction_failed","data":{"text":"x"}})",
       "invalid type: map, expected a string"},
      {R"({"variant":"variant_too_deep","data":{"field":"f","row":1,"path":"/","depth":1}})",
       "missing field `limit`"},
      {R"({"variant":"variant_too_deep",)"
       R"("data":{"field":"f","row":1,"path":"/","depth":4294967296,"limit":1}})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"variant":"invalid_physical_layout","data":{"table":"t","field":"SortKey",)"
       R"("violation":"missing"}})",
       "unknown variant `SortKey`, expected one of `partition`, `granularity`, `sort_key`, "
       "`sort_direction`, `null_order`, `bloom_column`, `time_column`"},
  };
  for (const Refusal& r : cases) {
    auto e = TessaryError::from_details_json(json(r.json));
    ASSERT_FALSE(e) << r.json;
    EXPECT_TRUE(e.error().message.starts_with(r.message)) << e.error().message;
  }
}

TEST(TessaryError, AbsentColumnReadsAsNone) {
  auto e = TessaryError::from_details_json(json(
      R"({"variant":"invalid_physical_layout","data":{"table":"t","field":"partition","violation":"missing"}})"));
  ASSERT_TRUE(e) << e.error().message;
  const auto* layout = e->get_if<tessary::InvalidPhysicalLayout>();
  ASSERT_NE(layout, nullptr);
  EXPECT_FALSE(layout->column.has_value());
  EXPECT_EQ(layout->field, PhysicalLayoutField::Partition);
}

}  // namespace error_tessary_test
}  // namespace tolm::error
