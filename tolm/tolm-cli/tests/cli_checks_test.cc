#include "tolm/cli/cli_checks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tolm/query/parse.h"

namespace tolm::cli {
namespace {

using namespace client;  // the documents and secrets the command line reads

TEST(CliError, CodesTitlesAndDisplayTexts) {
  struct Case {
    CliError error;
    std::string_view code;
    std::string_view title;
    std::uint16_t status;
    std::string message;
  };
  const Case cases[] = {
      {CliError::io("No such file or directory"), "TOLM_CLI_500_IO", "CLI filesystem IO failed",
       500, "io failed: No such file or directory"},
      {CliError::invalid_argument("--file", "a \"b\"\n\x01", "well-formed JSON"),
       "TOLM_CLI_400_INVALID_ARGUMENT", "Invalid CLI argument", 400,
       "invalid --file \"a \\\"b\\\"\\n\\u{1}\": well-formed JSON"},
      {CliError::output("broken pipe"), "TOLM_CLI_500_OUTPUT", "CLI output failed", 500,
       "card output serialization failed: broken pipe"},
      {CliError::server_release_unverified("x"), "TOLM_CLI_422_SERVER_RELEASE_UNVERIFIED",
       "Server release unverified", 422, "server release failed verification: x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.error.code(), c.code);
    EXPECT_EQ(c.error.title(), c.title);
    EXPECT_EQ(c.error.status(), c.status);
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_FALSE(c.error.remediation().empty());
  }
}

struct VerifierFailure {
  std::string detail;
};

TEST(ReleaseSignatureError, PassesSuccessAndReplacesAnyFailure) {
  std::expected<void, VerifierFailure> ok;
  EXPECT_TRUE(release_signature_error(ok));

  std::expected<void, VerifierFailure> bad = std::unexpected(VerifierFailure{"bad sig 0xdead"});
  auto r = release_signature_error(bad);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code(), "TOLM_CLI_422_SERVER_RELEASE_UNVERIFIED");
  EXPECT_EQ(r.error().status(), 422);
  EXPECT_EQ(r.error().text(), "checksums.txt is not signed by the Tolm release key");
  EXPECT_EQ(r.error().message().find("0xdead"), std::string::npos);
}

TEST(ParseListFilter, AbsentTextIsNoFilter) {
  auto r = parse_list_filter(std::nullopt);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->has_value());
}

TEST(ParseListFilter, ParsedQueryIsTheParsersTree) {
  const std::string text = R"(labels.env = "prod" and kind = "model")";
  auto r = parse_list_filter(text);
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->has_value());
  EXPECT_EQ(**r, *query::parse_query(text));
}

TEST(ParseListFilter, RefusalNamesFilterWithTheTextAsTyped) {
  for (std::string text : {std::string("  kind = "), std::string(""), std::string("((")}) {
    SCOPED_TRACE(text);
    auto parser = query::parse_query(text);
    auto r = parse_list_filter(text);
    if (parser) {  // the parser decides about every present text, the empty one included
      ASSERT_TRUE(r);
      EXPECT_TRUE(r->has_value());
      continue;
    }
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code(), "TOLM_CLI_400_INVALID_ARGUMENT");
    EXPECT_EQ(r.error().text(), "filter");
    EXPECT_EQ(r.error().value(), text);
    EXPECT_EQ(r.error().reason(), parser.error().to_text());
    EXPECT_EQ(r.error().reason().rfind("[TOLM_QUERY_400_", 0), 0u);
  }
}

TEST(IntoSecretText, MovesTheTextAndKeepsEmptyApartFromNothing) {
  EXPECT_FALSE(into_secret_text(std::nullopt));

  auto empty = into_secret_text(std::string());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  auto secret = into_secret_text(std::string("issuer-client-secret-value"));
  ASSERT_TRUE(secret);
  EXPECT_EQ(secret->view(), "issuer-client-secret-value");
  EXPECT_EQ(secret->size(), 26u);
}

struct Capabilities {
  std::optional<std::map<std::string, int>> extensions;
};

TEST(DeclaresTasksExtension, ExactKeyOnly) {
  EXPECT_FALSE(declares_tasks_extension<Capabilities>(std::nullopt));
  EXPECT_FALSE(declares_tasks_extension(std::optional<Capabilities>(Capabilities{})));
  EXPECT_FALSE(declares_tasks_extension(
      std::optional<Capabilities>(Capabilities{std::map<std::string, int>{}})));
  EXPECT_FALSE(declares_tasks_extension(std::optional<Capabilities>(Capabilities{
      std::map<std::string, int>{{"io.modelcontextprotocol/tasks/v2", 1},
                                 {"io.modelcontextprotocol/tasksx", 1},
                                 {"io.modelcontextprotocol/Tasks", 1}}})));
  EXPECT_TRUE(declares_tasks_extension(std::optional<Capabilities>(Capabilities{
      std::map<std::string, int>{{"other", 1}, {"io.modelcontextprotocol/tasks", 0}}})));
}

TEST(ProtocolAtLeast20260728, ByteWiseOrder) {
  struct Case {
    std::optional<std::string> version;
    bool expected;
  };
  const Case cases[] = {
      {std::nullopt, false},   {"2025-11-25", false},   {"2026-07-27", false},
      {"2026-07-28", true},    {"2026-07-29", true},    {"2027-01-01", true},
      {"2026-07-28x", true},   {"2026-07-2", false},    {"", false},
      {"2026", false},         {"9", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version.value_or("<none>"));
    EXPECT_EQ(protocol_at_least_2026_07_28(c.version), c.expected);
  }
}

}  // namespace
}  // namespace tolm::cli
