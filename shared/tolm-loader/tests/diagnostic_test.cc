#include "tolm/loader/diagnostic.h"

#include <gtest/gtest.h>

#include "loader_test_support.h"
#include "tolm/loader/paths.h"

namespace tolm::loader {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using error::ErrorKind;

std::string json(const Diagnostic& d) { return *codec::encode_json(diagnostic_to_json(d)); }

TEST(Diagnostics, JsonForms) {
  Diagnostic span = diagnostic_from_error(error::TolmError::make(ErrorKind::LoaderYamlSyntax, "bad"), "/ws/a.yaml",
                                          SourceSpan{1, 1});
  EXPECT_EQ(json(span),
            R"({"code":"TOLM_LOADER_400_YAML_SYNTAX","status":400,"severity":"error","path":"/ws/a.yaml",)"
            R"("span":{"line":1,"column":1},"message":"[TOLM_LOADER_400_YAML_SYNTAX] bad",)"
            R"("remediation":"Fix the YAML syntax error and retry."})");
  Diagnostic advisory = make_diagnostic(ErrorKind::LoaderPathAbsoluteAdvisory, "absolute path breaks portability",
                                        "/ws/a.yaml", codec::Object{{"absolute", true}}, Severity::Warning);
  EXPECT_EQ(json(advisory),
            R"({"code":"TOLM_LOADER_400_PATH_ABSOLUTE_ADVISORY","status":400,"severity":"warning","path":"/ws/a.yaml",)"
            R"("message":"[TOLM_LOADER_400_PATH_ABSOLUTE_ADVISORY] absolute path breaks portability",)"
            R"("remediation":"Use relative paths for portability across environments.","context":{"absolute":true}})");
  Diagnostic none = make_diagnostic(ErrorKind::LoaderInvalidEnvelope, "Cannot resolve parent directory",
                                    std::string(kLoaderPath));
  EXPECT_EQ(none.message, "[TOLM_LOADER_400_INVALID_ENVELOPE] Cannot resolve parent directory");
  EXPECT_FALSE(none.context);  // null details give no context
  EXPECT_EQ(json(none), envelope_json("<loader>", "Cannot resolve parent directory").substr(0, json(none).size()));
  Diagnostic bad_path = make_diagnostic(ErrorKind::LoaderIo, "x", fs::path("/ws/\xff.yaml"));
  EXPECT_NE(json(bad_path).find("\"path\":\"/ws/\xEF\xBF\xBD.yaml\""), std::string::npos);
}

TEST(Diagnostics, FailedLoadError) {
  std::vector<Diagnostic> ds{make_diagnostic(ErrorKind::LoaderIo, "No such file or directory (os error 2)", "/ws/a")};
  error::TolmError e = load_error_into_tolm_error(ds);
  EXPECT_EQ(e.code(), "TOLM_LOADER_400_INVALID_ENVELOPE");
  EXPECT_EQ(e.title(), "Invalid card envelope");
  EXPECT_EQ(e.message(), "load failed with 1 diagnostic(s)");
  EXPECT_EQ(*codec::encode_json(e.details()),
            R"({"diagnostics":[{"code":"TOLM_LOADER_400_IO","status":400,"severity":"error","path":"/ws/a",)"
            R"j("message":"[TOLM_LOADER_400_IO] No such file or directory (os error 2)",)j"
            R"("remediation":"Check file permissions and that all referenced files exist."}]})");
  EXPECT_EQ(load_error_into_tolm_error({}).message(), "load failed with 0 diagnostic(s)");
}

TEST(Diagnostics, CanonicalizeForLoader) {
  TempTree t;
  auto missing = canonicalize_for_loader(t / "nope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, "TOLM_LOADER_400_IO");
  EXPECT_EQ(missing.error().status, 400);
  EXPECT_EQ(missing.error().message, "[TOLM_LOADER_400_IO] No such file or directory (os error 2)");
  EXPECT_EQ(missing.error().path, t / "nope");
}

TEST(WorkspacePaths, Confinement) {
  TempTree t;
  TempTree outside;
  t.write("ws/sub/x.yaml", "");
  t.write("ws/x.yaml", "");
  t.write("ws2/x.yaml", "");
  outside.write("o.yaml", "");
  fs::create_symlink(outside / "o.yaml", t / "ws/link.yaml");
  const fs::path root = t / "ws";
  const fs::path card = t / "ws/sub/card.yaml";

  EXPECT_EQ(canonicalize_in_workspace(root, t / "ws/sub/x.yaml"), t / "ws/sub/x.yaml");
  EXPECT_EQ(canonicalize_in_workspace(root, t / "ws2/x.yaml").error(), path_escape_diagnostic(t / "ws2/x.yaml"));
  EXPECT_EQ(canonicalize_in_workspace(root, t / "ws/link.yaml").error(), path_escape_diagnostic(t / "ws/link.yaml"));

  struct Case {
    std::string written;
    std::string result;  // the resolved path below the tree, or the diagnostic's code
  } cases[] = {
      {"x.yaml", "ws/sub/x.yaml"},
      {"../x.yaml", "ws/x.yaml"},
      {"../sub/../x.yaml", "ws/x.yaml"},
      {"nope/../x.yaml", "ws/sub/x.yaml"},  // ".." applies as text before links and existence
      {"../../ws2/x.yaml", "TOLM_LOADER_400_PATH_ESCAPE"},
      {(t / "ws/x.yaml").string(), "TOLM_LOADER_400_PATH_ESCAPE"},
      {"../link.yaml", "TOLM_LOADER_400_PATH_ESCAPE"},
      {"missing.yaml", "TOLM_LOADER_400_IO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    auto r = resolve_workspace_path(root, card, c.written);
    if (r) {
      EXPECT_EQ(r->lexically_relative(t.root()).string(), c.result);
    } else {
      EXPECT_EQ(r.error().code, c.result);
      EXPECT_EQ(r.error().path, card);  // always the referring file
    }
  }
  auto rootless = resolve_workspace_path(root, "/", "x.yaml");
  ASSERT_FALSE(rootless);
  EXPECT_EQ(rootless.error().message, "[TOLM_LOADER_400_INVALID_ENVELOPE] Cannot resolve parent directory");
}

}  // namespace
}  // namespace tolm::loader
