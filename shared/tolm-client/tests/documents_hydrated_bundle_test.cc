#include "tolm/client/documents/hydrated_bundle.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tolm/codec/sink.h"

namespace tolm::client {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUid = "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b";

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "tolm-docs-bundle-XXXXXX").string();
    dir_ = fs::canonical(fs::path(::mkdtemp(pattern.data())));
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const fs::path& path() const { return dir_; }
  fs::path write(const fs::path& relative, std::string_view content) const {
    fs::path p = dir_ / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

 private:
  fs::path dir_;
};

struct ManifestText {
  std::string api_version = "tolm/hydrated-bundle/v1";
  std::string hydration = "complete";
  std::string root = "{kind: Service, name: svc-main, version: 1.0.0, space: team-a, uid: " + std::string(kUid) + "}";
  std::vector<int> artifacts_per_card = {1};
  std::string card_count = "1";
  std::string artifact_count = "1";
  std::string downloaded = "1";
  std::string extra;

  std::string text() const {
    std::string out = "apiVersion: " + api_version + "\nhydration: " + hydration + "\nroot: " + root + "\ncards:";
    if (artifacts_per_card.empty()) out += " []";
    out += "\n";
    int i = 0;
    for (int n : artifacts_per_card) {
      std::string dir = "cards/c" + std::to_string(i++);
      out += "  - aliases: [a" + std::to_string(i) + "]\n";
      out += "    card_ref: {kind: Service, name: svc-main, version: 1.0.0}\n";
      out += "    card_path: " + dir + "/card.yaml\n";
      out += "    relationships_path: " + dir + "/relationships.yaml\n";
      out += "    artifact_inventory_path: " + dir + "/artifacts.yaml\n";
      out += "    artifacts:";
      if (n == 0) out += " []";
      out += "\n";
      for (int k = 0; k < n; ++k) {
        out += "      - {relative_path: f" + std::to_string(k) +
               ", sha256: 47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=, size_bytes: 0, content_type: null, "
               "local_path: " + dir + "/artifacts/f" + std::to_string(k) + "}\n";
      }
    }
    out += "card_count: " + card_count + "\nartifact_count: " + artifact_count +
           "\ndownloaded_artifact_count: " + downloaded + "\n" + extra;
    return out;
  }
};

std::string details_json(const error::TolmError& e) { return codec::to_json(e.details()); }
std::string q(const fs::path& p) { return "\"" + p.string() + "\""; }

TEST(HydratedBundle, OpensAConsistentCompleteBundle) {
  ScratchDir dir;
  ManifestText m;
  m.extra = "written_by: {tool: x}\n";  // unknown keys are skipped
  dir.write("metadata.yaml", m.text());
  auto opened = open_hydrated_manifest(dir.path());
  ASSERT_TRUE(opened) << opened.error().to_text();
  EXPECT_EQ(opened->root, dir.path());
  EXPECT_EQ(opened->manifest.hydration, HydrationMode::Complete);
  EXPECT_EQ(opened->manifest.root.kind, spec::CardKind::Service);
  ASSERT_EQ(opened->manifest.cards.size(), 1u);
  EXPECT_EQ(opened->manifest.cards[0].artifacts[0].local_path, "cards/c0/artifacts/f0");
  EXPECT_FALSE(opened->manifest.cards[0].artifacts[0].content_type);
}

TEST(HydratedBundle, BundleDirectoryRefusals) {
  ScratchDir dir;
  ManifestText m;
  fs::path bundle = dir.path() / "bundle";
  dir.write("bundle/metadata.yaml", m.text());
  fs::create_directory_symlink(bundle, dir.path() / "link");
  dir.write("file", "x");

  auto linked = open_hydrated_manifest(dir.path() / "link");
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().code(), "TOLM_SDK_400_INVALID_STATE_BUNDLE");
  EXPECT_EQ(linked.error().message(), "hydrated bundle path is not a directory");
  EXPECT_EQ(details_json(linked.error()), "{\"path\":" + q(dir.path() / "link") + "}");

  auto file = open_hydrated_manifest(dir.path() / "file");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().message(), "hydrated bundle path is not a directory");

  auto missing = open_hydrated_manifest(dir.path() / "absent");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "hydrated bundle directory cannot be read");
  const codec::Value details = missing.error().details();
  ASSERT_NE(details.as_object().find("path"), nullptr);
  EXPECT_EQ(codec::to_json(*details.as_object().find("path")), q(dir.path() / "absent"));
  EXPECT_NE(details.as_object().find("source"), nullptr);
}

TEST(HydratedBundle, ManifestEntryRefusals) {
  ScratchDir dir;
  // No metadata.yaml.
  fs::create_directory(dir.path() / "empty");
  auto absent = open_hydrated_manifest(dir.path() / "empty");
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().code(), "TOLM_SDK_400_UNHYDRATED_ARTIFACT");
  EXPECT_EQ(absent.error().message(), "hydrated bundle metadata.yaml is absent");
  EXPECT_EQ(details_json(absent.error()), "{\"path\":" + q(dir.path() / "empty" / "metadata.yaml") + "}");

  // metadata.yaml is a directory.
  fs::create_directories(dir.path() / "dirmeta" / "metadata.yaml");
  auto directory = open_hydrated_manifest(dir.path() / "dirmeta");
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().code(), "TOLM_SDK_400_UNHYDRATED_ARTIFACT");
  EXPECT_EQ(directory.error().message(), "hydrated bundle metadata.yaml is not a regular file");

  // metadata.yaml is a symbolic link: passes the first look, refused when resolved.
  auto target = dir.write("real.yaml", ManifestText{}.text());
  fs::create_directory(dir.path() / "linkmeta");
  fs::create_symlink(target, dir.path() / "linkmeta" / "metadata.yaml");
  auto linked = open_hydrated_manifest(dir.path() / "linkmeta");
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().code(), "TOLM_SDK_400_INVALID_STATE_BUNDLE");
  EXPECT_EQ(linked.error().message(), "hydrated bundle projection is not a regular file");
}

TEST(HydratedBundle, YamlRefusals) {
  ScratchDir dir;
  ManifestText m;
  for (std::string text : {std::string(), m.text() + "---\n" + m.text(), std::string("apiVersion: [\n"),
                           std::string("hydration: complete\n"), m.text() + "card_count: 1\n"}) {
    SCOPED_TRACE(text);
    auto path = dir.write("metadata.yaml", text);
    auto r = open_hydrated_manifest(dir.path());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code(), "TOLM_SDK_400_INVALID_STATE_BUNDLE");
    EXPECT_EQ(r.error().message(), "hydrated bundle YAML is invalid");
    const codec::Value value = r.error().details();
    const auto& details = value.as_object();
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(codec::to_json(*details.find("path")), q(path));
    EXPECT_FALSE(details.find("source")->as_string().empty());
  }
}

TEST(HydratedBundle, ManifestChecksInOrder) {
  struct Case {
    std::string name;
    ManifestText manifest;
    std::string code;
    std::string message;
    std::string details;  // with $P for the bundle path as passed
  };
  auto with = [](auto change) {
    ManifestText m;
    change(m);
    return m;
  };
  const std::string invalid = "TOLM_SDK_400_INVALID_STATE_BUNDLE";
  const std::string unhydrated = "TOLM_SDK_400_UNHYDRATED_ARTIFACT";
  const std::string agent_root = R"({"root":{"kind":"Agent","name":"svc-main","version":"1.0.0","space":"team-a","uid":")" +
                                 std::string(kUid) + R"("}})";
  const Case cases[] = {
      {"version suffix", with([](ManifestText& m) { m.api_version = "tolm/hydrated-bundle/v2"; }), invalid,
       "unsupported hydrated bundle apiVersion", R"({"path":"$P","api_version":"tolm/hydrated-bundle/v2"})"},
      {"letter case, metadata mode", with([](ManifestText& m) {
         m.api_version = "TOLM/hydrated-bundle/v1";
         m.hydration = "metadata";
       }),
       invalid, "unsupported hydrated bundle apiVersion", R"({"path":"$P","api_version":"TOLM/hydrated-bundle/v1"})"},
      {"metadata mode", with([](ManifestText& m) { m.hydration = "metadata"; }), unhydrated,
       "hydrated bundle contains metadata only and cannot be used as runtime state", R"({"path":"$P"})"},
      {"metadata mode, wrong counts", with([](ManifestText& m) {
         m.hydration = "metadata";
         m.card_count = "9";
       }),
       unhydrated, "hydrated bundle contains metadata only and cannot be used as runtime state", R"({"path":"$P"})"},
      {"no cards", with([](ManifestText& m) {
         m.artifacts_per_card = {};
         m.card_count = "0";
         m.artifact_count = "0";
         m.downloaded = "0";
       }),
       invalid, "hydrated bundle manifest counts are inconsistent",
       R"({"path":"$P","card_count":0,"actual_card_count":0,"artifact_count":0,"downloaded_artifact_count":0})"},
      {"downloads short", with([](ManifestText& m) {
         m.artifacts_per_card = {1, 2};
         m.card_count = "2";
         m.artifact_count = "3";
         m.downloaded = "2";
       }),
       invalid, "hydrated bundle manifest counts are inconsistent",
       R"({"path":"$P","card_count":2,"actual_card_count":2,"artifact_count":3,"downloaded_artifact_count":2})"},
      {"card count", with([](ManifestText& m) { m.card_count = "2"; }), invalid,
       "hydrated bundle manifest counts are inconsistent",
       R"({"path":"$P","card_count":2,"actual_card_count":1,"artifact_count":1,"downloaded_artifact_count":1})"},
      {"artifact sum", with([](ManifestText& m) {
         m.artifact_count = "2";
         m.downloaded = "2";
       }),
       invalid, "hydrated bundle manifest counts are inconsistent",
       R"({"path":"$P","card_count":1,"actual_card_count":1,"artifact_count":2,"downloaded_artifact_count":2})"},
      {"agent root", with([](ManifestText& m) {
         m.root = "{kind: Agent, name: svc-main, version: 1.0.0, space: team-a, uid: " + std::string(kUid) + "}";
       }),
       invalid, "hydrated bundle root must be a Service Card", agent_root},
      {"agent root without uid", with([](ManifestText& m) { m.root = "{kind: Agent, name: svc-main, version: 1.0.0}"; }),
       invalid, "hydrated bundle root must be a Service Card",
       R"({"root":{"kind":"Agent","name":"svc-main","version":"1.0.0"}})"},
      {"service root without uid",
       with([](ManifestText& m) { m.root = "{kind: Service, name: svc-main, version: 1.0.0, space: team-a}"; }), invalid,
       "hydrated bundle root must have an exact space and UID",
       R"({"root":{"kind":"Service","name":"svc-main","version":"1.0.0","space":"team-a"}})"},
      {"service root without space", with([](ManifestText& m) {
         m.root = "{kind: Service, name: svc-main, version: 1.0.0, uid: " + std::string(kUid) + "}";
       }),
       invalid, "hydrated bundle root must have an exact space and UID",
       R"({"root":{"kind":"Service","name":"svc-main","version":"1.0.0","uid":")" + std::string(kUid) + R"("}})"},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("metadata.yaml", c.manifest.text());
    // A relative bundle path is reported as passed.
    fs::path passed = dir.path() / "." / "";
    auto r = open_hydrated_manifest(passed);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code(), c.code);
    EXPECT_EQ(r.error().message(), c.message);
    std::string expected = c.details;
    if (auto at = expected.find("$P"); at != std::string::npos) expected.replace(at, 2, passed.string());
    EXPECT_EQ(details_json(r.error()), expected);
  }
}

TEST(HydratedBundle, ConfinedFileAccess) {
  ScratchDir dir;
  fs::path root = dir.path() / "root";
  dir.write("root/a/file.yaml", "x");
  dir.write("outside/secret.yaml", "x");
  fs::create_directory_symlink(dir.path() / "outside", root / "out");

  auto ok = resolve_bundle_file(root, "./a//file.yaml");
  ASSERT_TRUE(ok) << ok.error().to_text();
  EXPECT_EQ(*ok, root / "a" / "file.yaml");

  struct Case {
    std::string relative;
    std::string message;
  };
  const Case cases[] = {
      {"", "hydrated bundle path is empty"},
      {"/etc/passwd", "hydrated bundle path escapes its root"},
      {"a/../a/file.yaml", "hydrated bundle path escapes its root"},
      {"..", "hydrated bundle path escapes its root"},
      {"out/secret.yaml", "hydrated bundle path escapes its root"},
      {"a/missing.yaml", "hydrated bundle file cannot be read"},
      {"a", "hydrated bundle projection is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.relative);
    auto r = resolve_bundle_file(root, c.relative);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code(), "TOLM_SDK_400_INVALID_STATE_BUNDLE");
    EXPECT_EQ(r.error().message(), c.message);
  }
  auto escaped = resolve_bundle_file(root, "out/secret.yaml");
  EXPECT_EQ(details_json(escaped.error()),
            "{\"path\":" + q(root / "out/secret.yaml") + ",\"root\":" + q(root) + "}");
  EXPECT_EQ(details_json(resolve_bundle_file(root, "").error()), R"({"path":""})");
  // A sibling whose name begins with the root's name is outside it.
  dir.write("root2/f.yaml", "x");
  fs::create_symlink(dir.path() / "root2" / "f.yaml", root / "sib.yaml");
  auto sibling = resolve_bundle_file(root, "sib.yaml");
  ASSERT_FALSE(sibling);
  EXPECT_EQ(sibling.error().message(), "hydrated bundle projection is not a regular file");
}

}  // namespace
}  // namespace tolm::client
