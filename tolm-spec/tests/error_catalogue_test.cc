#include "tolm/error/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace tolm::error {
namespace error_catalogue_test {

std::uint16_t status_in_code(std::string_view code) {
  // "TOLM_" area "_" ddd "_" name; no area holds a digit.
  std::size_t start = code.find('_', 5) + 1;
  return static_cast<std::uint16_t>(std::stoi(std::string(code.substr(start, 3))));
}

std::string_view area_of(std::string_view code) {
  std::size_t end = code.find('_', 5);
  return code.substr(5, end - 5);
}

std::string snake_case(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (std::isupper(static_cast<unsigned char>(c))) {
      if (i > 0) out += '_';
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else {
      out += c;
    }
  }
  return out;
}

TEST(ErrorCatalogue, HasTheKindsInOrder) {
  EXPECT_EQ(kErrorKindCount, 229u);
  EXPECT_EQ(ErrorCatalogue::entries().size(), 229u);
  EXPECT_EQ(static_cast<int>(ErrorKind::Storage), 128);
  EXPECT_EQ(static_cast<int>(ErrorKind::Kesp), 129);
  EXPECT_EQ(static_cast<int>(ErrorKind::ClientFlushTimeout), 228);
  std::size_t direct = 0;
  for (std::size_t i = 0; i < kErrorKindCount; ++i) direct += is_direct_kind(ErrorKind(i));
  EXPECT_EQ(direct, 227u);
}

TEST(ErrorCatalogue, DirectRowsFollowTheCodeRules) {
  std::set<std::string_view> codes;
  std::set<std::string_view> titles;
  for (std::size_t i = 0; i < kErrorKindCount; ++i) {
    auto kind = static_cast<ErrorKind>(i);
    const CatalogueEntry& e = ErrorCatalogue::entry(kind);
    EXPECT_EQ(e.wire_name, snake_case(e.name)) << i;
    if (!is_direct_kind(kind)) continue;
    SCOPED_TRACE(e.code);
    EXPECT_TRUE(e.code.starts_with("TOLM_"));
    EXPECT_GE(e.code.size(), 18u);
    EXPECT_LE(e.code.size(), 52u);
    for (char c : e.code) EXPECT_TRUE(std::isupper(c) || std::isdigit(c) || c == '_');
    EXPECT_EQ(status_in_code(e.code), e.status);
    EXPECT_GE(e.title.size(), 7u);
    EXPECT_LE(e.title.size(), 91u);
    EXPECT_NE(e.title.back(), '.');
    EXPECT_GE(e.remediation.size(), 26u);
    EXPECT_LE(e.remediation.size(), 303u);
    codes.insert(e.code);
    titles.insert(e.title);
  }
  EXPECT_EQ(codes.size(), 227u);
  EXPECT_EQ(titles.size(), 227u);
}

TEST(ErrorCatalogue, StatusesAndAreasAreDistributedAsPublished) {
  std::map<std::uint16_t, int> statuses;
  std::vector<std::pair<std::string_view, int>> areas;  // in order of first appearance
  int validation_codes = 0;
  for (std::size_t i = 0; i < kErrorKindCount; ++i) {
    if (!is_direct_kind(ErrorKind(i))) continue;
    const CatalogueEntry& e = ErrorCatalogue::entry(ErrorKind(i));
    ++statuses[e.status];
    std::string_view area = area_of(e.code);
    auto it = std::find_if(areas.begin(), areas.end(), [&](auto& a) { return a.first == area; });
    if (it == areas.end()) {
      areas.emplace_back(area, 1);
    } else {
      ++it->second;
    }
    validation_codes += e.code.ends_with("_VALIDATION");
  }
  std::map<std::uint16_t, int> expected_statuses = {
      {400, 100}, {401, 13}, {403, 3},  {404, 18}, {409, 17}, {410, 1},
      {412, 1},   {413, 4},  {422, 24}, {429, 4},  {499, 1},  {500, 16},
      {501, 3},   {502, 5},  {503, 8},  {504, 8},  {507, 1}};
  EXPECT_EQ(statuses, expected_statuses);
  std::vector<std::pair<std::string_view, int>> expected_areas = {
      {"SPEC", 17},      {"LOADER", 6},        {"KESP", 2},     {"AUTH", 29},   {"GATEWAY", 10},
      {"VALIDATION", 1}, {"PERMISSION", 3},    {"RBAC", 1},     {"QUERY", 3},   {"REGISTRY", 25},
      {"SDK", 13},       {"VERIFICATION", 14}, {"OPERATOR", 4}, {"TS", 1},      {"DATA", 6},
      {"DRIFT", 3},      {"MODEL", 9},         {"SOURCE", 1},   {"ORIGIN", 1},  {"PROMPT", 29},
      {"AGENT", 22},     {"SESSION", 2},       {"TOOL", 6},     {"RUNTIME", 2}, {"SERVER", 3},
      {"TESTING", 3},    {"CFG", 3},           {"CLIENT", 8}};
  EXPECT_EQ(areas, expected_areas);
  EXPECT_EQ(validation_codes, 7);
}

TEST(ErrorCatalogue, RemediationsEndWithAFullStopExceptTheTestingKinds) {
  for (std::size_t i = 0; i < kErrorKindCount; ++i) {
    auto kind = static_cast<ErrorKind>(i);
    if (!is_direct_kind(kind)) continue;
    const CatalogueEntry& e = ErrorCatalogue::entry(kind);
    bool testing = e.code.starts_with("TOLM_TESTING_");
    EXPECT_EQ(e.remediation.back() == '.', !testing) << e.code;
  }
  EXPECT_EQ(ErrorCatalogue::entry(ErrorKind::HarnessStart).remediation,
            "Check the test fixture logs");
  EXPECT_EQ(ErrorCatalogue::entry(ErrorKind::HarnessBound).remediation,
            "Check the port availability");
  EXPECT_EQ(ErrorCatalogue::entry(ErrorKind::HarnessBootstrap).remediation,
            "Check the role configuration");
}

struct Row {
  ErrorKind kind;
  std::string_view code;
  std::string_view title;
  std::uint16_t status;
};

TEST(ErrorCatalogue, RowsOfNote) {
  const Row rows[] = {
      {ErrorKind::Validation, "TOLM_SPEC_400_VALIDATION", "Validation failed", 400},
      {ErrorKind::ClientFlushTimeout, "TOLM_CLIENT_504_FLUSH_TIMEOUT",
       "Client flush exceeded its drain deadline", 504},
      {ErrorKind::AgentCallbackAborted, "TOLM_AGENT_499_CALLBACK_ABORTED", "Callback aborted run",
       499},
      {ErrorKind::RegistryArtifactVerifyFailed, "TOLM_REGISTRY_507_ARTIFACT_VERIFY_FAILED",
       "Artifact verification failed", 507},
      {ErrorKind::AgentDelegationDepth, "TOLM_AGENT_412_DELEGATION_DEPTH",
       "Agent delegation depth exceeded", 412},
      {ErrorKind::RegistryOperationExpired, "TOLM_REGISTRY_410_OPERATION_EXPIRED",
       "Registration operation expired", 410},
      {ErrorKind::RegistryVersionConflict, "TOLM_REGISTRY_500_VERSION_CONFLICT",
       "Card uid mismatch for same identity", 500},
      {ErrorKind::KespTaskDagInvalid, "TOLM_KESP_400_TASK_DAG_INVALID",
       "Eval task DAG validation failed", 400},
      {ErrorKind::KespEvalRefKindMismatch, "TOLM_KESP_400_EVAL_REF_KIND_MISMATCH",
       "Eval reference kind mismatch", 400},
      {ErrorKind::DelegationDepthExceededIssue, "TOLM_AUTH_400_DELEGATION_DEPTH_EXCEEDED",
       "Delegation chain exceeds maximum depth", 400},
      {ErrorKind::DelegationDepthExceededVerify, "TOLM_AUTH_401_DELEGATION_DEPTH_EXCEEDED",
       "Delegation chain in token exceeds maximum depth", 401},
      {ErrorKind::PrincipalOrphaned, "TOLM_AUTH_403_PRINCIPAL_ORPHANED",
       "The backing Service or Agent card has been soft-deleted", 403},
      {ErrorKind::DataValidation, "TOLM_DATA_400_VALIDATION", "DataCard validation failed", 400},
  };
  for (const Row& r : rows) {
    const CatalogueEntry& e = ErrorCatalogue::entry(r.kind);
    EXPECT_EQ(e.code, r.code);
    EXPECT_EQ(e.title, r.title) << r.code;
    EXPECT_EQ(e.status, r.status) << r.code;
  }
}

TEST(ErrorCatalogue, QuotedRemediations) {
  const std::pair<ErrorKind, std::string_view> rows[] = {
      {ErrorKind::LoaderConfigLoadFailed, "Check tolm.toml syntax and structure."},
      {ErrorKind::Unauthenticated,
       "Present a valid Tolm token as `X-Tolm-Access-Token: Bearer <token>`."},
      {ErrorKind::RegistryListLimitOutOfRange,
       "Pass a `limit` in `1..=LIST_LIMIT_MAX` (currently 200)."},
      {ErrorKind::PromptInvalidVariableName, "Variable names must match ^[a-zA-Z_][a-zA-Z0-9_]*$."},
      {ErrorKind::PromptLoaderBadExtension, "Use .json, .yaml, or .yml."},
      {ErrorKind::AgentProviderCall, "Inspect the provider backend and retry once it is healthy."},
      {ErrorKind::ClientNoCredentials,
       "Set TOLM_ACCESS_TOKEN, TOLM_WORKLOAD_TOKEN with TOLM_TENANT, or TOLM_API_KEY, pass an "
       "explicit client credential, or add a default api_key to the Tolm credentials file."},
  };
  for (const auto& [kind, text] : rows) {
    EXPECT_EQ(ErrorCatalogue::entry(kind).remediation, text);
  }
}

TEST(ErrorCatalogue, WrappedKindsHaveNoRowOfTheirOwn) {
  for (ErrorKind kind : {ErrorKind::Storage, ErrorKind::Kesp}) {
    const CatalogueEntry& e = ErrorCatalogue::entry(kind);
    EXPECT_TRUE(e.code.empty());
    EXPECT_EQ(e.status, 0);
  }
  EXPECT_EQ(ErrorCatalogue::entry(ErrorKind::Storage).wire_name, "storage");
  EXPECT_EQ(ErrorCatalogue::entry(ErrorKind::Kesp).wire_name, "kesp");
}

TEST(ErrorCatalogue, WireNamesAreExactAndCaseSensitive) {
  auto names = ErrorCatalogue::wire_names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(ErrorCatalogue::kind_from_wire_name(names[i]), ErrorKind(i));
  }
  EXPECT_EQ(names.front(), "validation");
  EXPECT_EQ(ErrorCatalogue::kind_from_wire_name("loader_yaml_syntax"), ErrorKind::LoaderYamlSyntax);
  EXPECT_EQ(ErrorCatalogue::kind_from_wire_name("permission_denied_rbac"),
            ErrorKind::PermissionDeniedRbac);
  for (std::string_view text : {"NotFound", "not_found ", "", "NOT_FOUND", "notfound"}) {
    EXPECT_FALSE(ErrorCatalogue::kind_from_wire_name(text)) << text;
  }
}

}  // namespace error_catalogue_test
}  // namespace tolm::error
