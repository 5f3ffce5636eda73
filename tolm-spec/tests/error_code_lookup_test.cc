#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tolm/error/catalogue.h"
#include "tolm/error/tolm_error.h"

namespace tolm::error {
namespace error_code_lookup_test {

std::uint16_t status_in_code(std::string_view code) {
  // "TOLM_" area "_" ddd "_" name; no area holds a digit.
  std::size_t start = code.find('_', 5) + 1;
  return static_cast<std::uint16_t>(std::stoi(std::string(code.substr(start, 3))));
}

TEST(ErrorCodeLookup, EveryDirectCodeResolvesToItsKindAndBack) {
  for (std::size_t i = 0; i < kErrorKindCount; ++i) {
    auto kind = static_cast<ErrorKind>(i);
    if (!is_direct_kind(kind)) continue;
    std::string_view code = ErrorCatalogue::entry(kind).code;
    auto err = TolmError::from_code(code, "m", codec::Value());
    ASSERT_TRUE(err) << code;
    EXPECT_EQ(err->kind(), kind);
    EXPECT_EQ(err->code(), code);
    EXPECT_EQ(err->title(), ErrorCatalogue::entry(kind).title);
    EXPECT_EQ(err->status(), status_in_code(code));
    EXPECT_EQ(err->remediation(), ErrorCatalogue::entry(kind).remediation);
  }
}

TEST(ErrorCodeLookup, KeepsMessageAndDetails) {
  auto err = TolmError::from_code("TOLM_SPEC_400_VALIDATION", "bad name", codec::Value());
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind(), ErrorKind::Validation);
  EXPECT_EQ(err->message(), "bad name");
  EXPECT_TRUE(err->details().is_null());

  codec::Value details(codec::Object{{"field", "metadata.name"}});
  auto with_details = TolmError::from_code("TOLM_LOADER_400_IO", "gone", details);
  ASSERT_TRUE(with_details);
  EXPECT_EQ(with_details->kind(), ErrorKind::LoaderIo);
  EXPECT_EQ(with_details->details(), details);
}

TEST(ErrorCodeLookup, MatchesExactlyAndOnlyDirectCodes) {
  struct Case {
    std::string_view code;
    std::optional<ErrorKind> kind;
  };
  const Case cases[] = {
      {"TOLM_SPEC_400_VALIDATION", ErrorKind::Validation},
      {"tolm_spec_400_validation", std::nullopt},
      {"TOLM_SPEC_400_VALIDATION ", std::nullopt},
      {" TOLM_SPEC_400_VALIDATION", std::nullopt},
      {"TOLM_SPEC_400_VALIDATIO", std::nullopt},
      {"TOLM_KESP_400_TASK_DAG_INVALID", ErrorKind::KespTaskDagInvalid},
      {"TOLM_KESP_400_EVAL_REF_KIND_MISMATCH", ErrorKind::KespEvalRefKindMismatch},
      {"TOLM_KESP_503_ORACLE_ROLE_UNAVAILABLE", std::nullopt},
      {"TOLM_STORAGE_404_OBJECT_NOT_FOUND", std::nullopt},
      {"TOLM_LOADER_400_I", std::nullopt},                      // 17 bytes
      {"TOLM_LOADER_400_IO", ErrorKind::LoaderIo},              // 18 bytes
      {"TOLM_REGISTRY_400_HEAVY_ARTIFACT_NOT_SOLE_SUBMISSION",  // 52 bytes
       ErrorKind::RegistryHeavyArtifactNotSoleSubmission},
      {"TOLM_REGISTRY_400_HEAVY_ARTIFACT_NOT_SOLE_SUBMISSIONS", std::nullopt},  // 53 bytes
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    auto err = TolmError::from_code(c.code, "m", codec::Object{});
    EXPECT_EQ(err.has_value(), c.kind.has_value()) << '"' << c.code << '"';
    if (err && c.kind) {
      EXPECT_EQ(err->kind(), *c.kind);
    }
    EXPECT_EQ(ErrorCatalogue::kind_from_code(c.code), c.kind) << '"' << c.code << '"';
  }
}

TEST(ErrorCodeLookup, AllCodesListsEveryCodeOnceWithTheNestedCodesInPlace) {
  std::vector<std::string_view> codes = TolmError::all_codes();
  ASSERT_EQ(codes.size(), 314u);
  const std::pair<std::size_t, std::string_view> entries[] = {
      {0, "TOLM_SPEC_400_VALIDATION"},
      {127, "TOLM_AUTH_403_PRINCIPAL_ORPHANED"},
      {128, "TOLM_STORAGE_400_TENANT_PATH_MISMATCH"},
      {149, "TOLM_STORAGE_503_BACKEND_UNAVAILABLE"},
      {150, "TOLM_KESP_503_ORACLE_ROLE_UNAVAILABLE"},
      {214, "TOLM_KESP_409_TESSARY_COMPACTION_TYPE_MISMATCH"},
      {215, "TOLM_DATA_400_VALIDATION"},
      {313, "TOLM_CLIENT_504_FLUSH_TIMEOUT"},
  };
  for (const auto& [index, code] : entries) EXPECT_EQ(codes[index], code) << index;
  EXPECT_EQ(std::set<std::string_view>(codes.begin(), codes.end()).size(), 314u);

  int found = 0;
  for (std::string_view code : codes) {
    EXPECT_GE(status_in_code(code), 400) << code;
    found += TolmError::from_code(code, "", codec::Object{}).has_value();
  }
  EXPECT_EQ(found, 227);
}

}  // namespace error_code_lookup_test
}  // namespace tolm::error
