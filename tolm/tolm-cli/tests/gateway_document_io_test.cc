#include "tolm/cli/gateway_document_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>

namespace tolm::cli {
namespace gateway_document_io_test {

using namespace client;  // the documents and secrets the command line reads

namespace fs = std::filesystem;

// A scratch directory removed at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "tolm-docs-io-XXXXXX").string();
    dir_ = fs::path(::mkdtemp(pattern.data()));
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path write(std::string_view name, std::string_view content) const {
    fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  const fs::path& path() const { return dir_; }

 private:
  fs::path dir_;
};

TEST(GatewayDocumentIo, StandardInputPathByComponents) {
  struct Case {
    std::string path;
    bool stdin_;
  };
  const Case cases[] = {
      {"-", true},     {"-/", true},  {"-//", true},   {"-/.", true},  {"./-", false},
      {"/-", false},   {"a/-", false}, {"--", false},  {"", false},    {"-/x", false},
      {"- ", false},   {"../-", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_standard_input_path(c.path), c.stdin_);
  }
}

TEST(GatewayDocumentIo, LoadsFromStandardInputAndFiles) {
  std::istringstream in(R"({"rules": [{"scope": "global", "candidates": []}]})" "\n");
  auto policy = load_fallback_policy_document("-", in);
  ASSERT_TRUE(policy) << policy.error().message();
  EXPECT_EQ(policy->rules.size(), 1u);

  ScratchDir dir;
  // A file called "-" is read as a file when the path names it through a directory.
  auto file = dir.write("-", R"({"mode": "metadata", "payload_fields": ["request"]})");
  std::istringstream unused("not json");
  auto capture = load_capture_policy_document(file, unused);
  ASSERT_TRUE(capture) << capture.error().message();
  EXPECT_EQ(capture->mode, GatewayCaptureMode::Metadata);

  auto governance = load_governance_policy_document(
      dir.write("g.json", R"({"limits": [], "budgets": [], "pricing": [], "unknown_cost": "reject"})"), unused);
  ASSERT_TRUE(governance);
}

TEST(GatewayDocumentIo, DecodeFailuresNameCategoryAndPositionOnly) {
  ScratchDir dir;
  struct Case {
    std::string content;
    std::string reason;
  };
  const Case cases[] = {
      {"", "a complete JSON document (decode failed at line 1, column 0)"},
      {R"({"mode": "disabled", "payload_fields": [], "version": 4})",
       "JSON matching this command's request contract (decode failed at line 1, column 52)"},
      {"{\"mode\": \"disabled\",\n \"payload_fields\": [],}",
       "well-formed JSON (decode failed at line 2, column 23)"},
      {R"({"mode": "disabled", "payload_fields": [)",
       "a complete JSON document (decode failed at line 1, column 40)"},
      {R"({"mode": "disabled", "payload_fields": []} x)",
       "well-formed JSON (decode failed at line 1, column 44)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    auto path = dir.write("capture.json", c.content);
    std::istringstream unused;
    auto r = load_capture_policy_document(path, unused);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code(), "TOLM_CLI_400_INVALID_ARGUMENT");
    EXPECT_EQ(r.error().text(), "--file");
    EXPECT_EQ(r.error().value(), path.string());
    EXPECT_EQ(r.error().reason(), c.reason);
  }
  // The same from standard input: the value is the path as typed.
  std::istringstream empty;
  auto r = load_fallback_policy_document("-", empty);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().value(), "-");
  EXPECT_EQ(r.error().reason().rfind("a complete JSON document (decode failed at line ", 0), 0u);
}

TEST(GatewayDocumentIo, ManagedSecretNeverReachesTheError) {
  std::istringstream in(
      R"({"name": "cred", "provider": "openai", "source": {"managed_secret": {"secret": "sk-hidden-1"}}, "x": 1})");
  auto r = load_credential_document("-", in);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message().find("sk-hidden-1"), std::string::npos);
  EXPECT_EQ(r.error().reason().rfind("JSON matching this command's request contract", 0), 0u);

  std::istringstream good(
      R"({"name": "cred", "provider": "openai", "source": {"managed_secret": {"secret": "sk-hidden-1"}}})");
  auto ok = load_credential_document("-", good);
  ASSERT_TRUE(ok);
  EXPECT_EQ(std::get<ManagedSecretSource>(ok->source).secret.view(), "sk-hidden-1");
}

TEST(GatewayDocumentIo, ReadFailuresAreIoErrors) {
  ScratchDir dir;
  std::istringstream unused;
  auto missing = load_fallback_policy_document(dir.path() / "absent.json", unused);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code(), "TOLM_CLI_500_IO");
  EXPECT_EQ(missing.error().message(), "io failed: No such file or directory");

  auto directory = load_fallback_policy_document(dir.path(), unused);
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().code(), "TOLM_CLI_500_IO");
}

TEST(GatewayDocumentIo, InvalidDocumentErrorShowsThePathLossily) {
  auto e = invalid_document_error(fs::path("dir/bad\xff.json"), "well-formed JSON (decode failed at line 1, column 1)");
  EXPECT_EQ(e.value(), "dir/bad\xEF\xBF\xBD.json");
  EXPECT_EQ(e.message(),
            "invalid --file \"dir/bad\xEF\xBF\xBD.json\": well-formed JSON (decode failed at line 1, column 1)");
}

TEST(GatewayDocumentIo, PrintsIndentedJsonWithOneLineFeed) {
  std::ostringstream out;
  GatewayFallbackPolicy policy{{FallbackRule{OperationScope{GatewayOperation::Responses}, {}}}};
  ASSERT_TRUE(print_fallback_policy(policy, out));
  const std::string expected =
      "{\n"
      "  \"rules\": [\n"
      "    {\n"
      "      \"scope\": {\n"
      "        \"operation\": {\n"
      "          \"operation\": \"responses\"\n"
      "        }\n"
      "      },\n"
      "      \"candidates\": []\n"
      "    }\n"
      "  ]\n"
      "}\n";
  EXPECT_EQ(out.str(), expected);

  std::ostringstream list;
  ASSERT_TRUE(print_json_pretty(std::vector<ModelRef>{}, list));
  EXPECT_EQ(list.str(), "[]\n");

  std::ostringstream capture;
  ASSERT_TRUE(print_capture_policy(GatewayCapturePolicy{GatewayCaptureMode::Payload,
                                                        {GatewayPayloadField::Response}, 9},
                                   capture));
  EXPECT_EQ(capture.str(),
            "{\n  \"mode\": \"payload\",\n  \"payload_fields\": [\n    \"response\"\n  ],\n  \"version\": 9\n}\n");

  std::ostringstream governance;
  ASSERT_TRUE(print_governance_policy(GatewayGovernancePolicy{}, governance));
  EXPECT_EQ(governance.str(),
            "{\n  \"limits\": [],\n  \"budgets\": [],\n  \"pricing\": [],\n  \"unknown_cost\": \"reject\"\n}\n");
}

// A stream whose every write fails, as standard output does when its reader has gone.
class BrokenBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(GatewayDocumentIo, WriteFailureIsAnOutputError) {
  BrokenBuffer buffer;
  std::ostream broken(&buffer);
  auto r = print_fallback_policy(GatewayFallbackPolicy{}, broken);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code(), "TOLM_CLI_500_OUTPUT");
  EXPECT_FALSE(r.error().text().empty());
}

}  // namespace gateway_document_io_test
}  // namespace tolm::cli
