#include "tolm/cli/operator_connection_body.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tolm/cli/json_output.h"
#include "tolm/codec/record.h"

// A request body of the shape the operator-connection requests have: a provider name,
// a connection name and a secret.
namespace docs_test {
struct BodyRequest {
  std::string provider;
  std::string name;
  tolm::client::Secret token;
};
struct BodyView {
  std::string connection_id;
  std::string name;
  std::optional<std::string> updated_at;
};
}  // namespace docs_test

template <>
struct tolm::codec::Record<docs_test::BodyRequest> {
  static constexpr std::string_view name = "BodyRequest";
  static constexpr auto fields = std::make_tuple(field("provider", &docs_test::BodyRequest::provider),
                                                 field("name", &docs_test::BodyRequest::name),
                                                 field("token", &docs_test::BodyRequest::token));
};
template <>
struct tolm::codec::Record<docs_test::BodyView> {
  static constexpr std::string_view name = "BodyView";
  static constexpr auto fields = std::make_tuple(field("connection_id", &docs_test::BodyView::connection_id),
                                                 field("name", &docs_test::BodyView::name),
                                                 field("updated_at", &docs_test::BodyView::updated_at));
};

namespace tolm::cli {
namespace operator_connection_body_test {

using namespace client;  // the documents and secrets the command line reads

namespace fs = std::filesystem;
using docs_test::BodyRequest;

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "tolm-docs-body-XXXXXX").string();
    dir_ = fs::path(::mkdtemp(pattern.data()));
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string write(std::string_view name, std::string_view content) const {
    fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }

 private:
  fs::path dir_;
};

TEST(OperatorConnectionBody, ReadsYamlAndJsonFromFileOrStandardInput) {
  std::istringstream in("provider: pagerduty\nname: on-call\ntoken: \"s3cr3t\"\n");
  auto from_stdin = read_operator_connection_body<BodyRequest>("-", in);
  ASSERT_TRUE(from_stdin) << from_stdin.error().message();
  EXPECT_EQ(from_stdin->provider, "pagerduty");
  EXPECT_EQ(from_stdin->token.view(), "s3cr3t");

  ScratchDir dir;
  std::istringstream unused("provider: wrong");
  auto from_file = read_operator_connection_body<BodyRequest>(
      dir.write("body.json", R"({"provider": "slack", "name": "alerts", "token": "xoxb"})"), unused);
  ASSERT_TRUE(from_file) << from_file.error().message();
  EXPECT_EQ(from_file->provider, "slack");
}

TEST(OperatorConnectionBody, OnlyTheSingleByteDashIsStandardInput) {
  std::istringstream in("provider: a\nname: b\ntoken: c\n");
  auto r = read_operator_connection_body<BodyRequest>("-/", in);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code(), "TOLM_CLI_500_IO");
}

TEST(OperatorConnectionBody, RefusalsGiveThePositionOnly) {
  ScratchDir dir;
  std::istringstream unused;
  struct Case {
    std::string content;
    std::string message;
  };
  const Case cases[] = {
      {"", "an operator connection request body"},
      {"provider: a\nname: b\ntoken: [x, 12\n",
       "an operator connection request body (mismatch at line 4 column 1)"},
      {"provider: a\nname: b\ntoken: {k: v}\n",
       "an operator connection request body (mismatch at line 3 column 8)"},
      {"provider: a\nname: b\n", "an operator connection request body (mismatch at line 1 column 1)"},
      {"provider: a\nname: b\ntoken: c\n---\nprovider: a\n", "an operator connection request body"},
      {"just a scalar", "an operator connection request body (mismatch at line 1 column 1)"},
      {"provider: a\nname: b\ntoken: c\nname: d\n",
       "an operator connection request body (mismatch at line 1 column 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    auto path = dir.write("body.yaml", c.content);
    auto r = read_operator_connection_body<BodyRequest>(path, unused);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code(), "TOLM_CLI_400_INVALID_ARGUMENT");
    EXPECT_EQ(r.error().text(), "body-file");
    EXPECT_EQ(r.error().value(), path);
    EXPECT_EQ(r.error().reason(), c.message);
  }
}

TEST(OperatorConnectionBody, MalformedSecretIsNeverShown) {
  std::istringstream in("provider: a\nname: b\ntoken: \"sk-secret-\\q\"\n");
  auto r = read_operator_connection_body<BodyRequest>("-", in);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message().find("sk-secret"), std::string::npos);
  EXPECT_NE(r.error().reason().find("(mismatch at line 3 column "), std::string::npos);
}

TEST(OperatorConnectionBody, BytesThatAreNotUtf8AreAnIoFailure) {
  ScratchDir dir;
  std::istringstream unused;
  auto r = read_operator_connection_body<BodyRequest>(dir.write("b.yaml", "provider: \xff\xfe\n"), unused);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code(), "TOLM_CLI_500_IO");
  auto missing = read_operator_connection_body<BodyRequest>("/nonexistent/tolm/body.yaml", unused);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code(), "TOLM_CLI_500_IO");
}

TEST(OperatorConnectionBody, ArgumentShownWithReplacementCharacters) {
  auto e = operator_connection_body_error("b\xffody", codec::ReadError{"x", 3, 7});
  EXPECT_EQ(e.value(), "b\xEF\xBF\xBDody");
  EXPECT_EQ(e.reason(), "an operator connection request body (mismatch at line 3 column 7)");
}

TEST(OperatorConnectionBody, ViewsPrintIndentedWithOneLineFeed) {
  std::ostringstream out;
  ASSERT_TRUE(print_json_pretty(docs_test::BodyView{"c-1", "alerts", std::nullopt}, out));
  EXPECT_EQ(out.str(), "{\n  \"connection_id\": \"c-1\",\n  \"name\": \"alerts\",\n  \"updated_at\": null\n}\n");
}

}  // namespace operator_connection_body_test
}  // namespace tolm::cli
