#include "tolm/loader/workspace.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "temp_tree.h"

namespace tolm::loader {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempTree;
using K = WorkspaceConfigError::Kind;

// ---- discovery ----

TEST(WorkspaceDiscovery, StopsAtGitHomeAndRoot) {
  TempTree t;
  ScopedEnv home("HOME", (t / "home").c_str());
  t.write("tolm.toml", "");                  // above the home directory: never found
  t.write("home/tolm.toml", "");             // the home directory itself is searched
  t.mkdir("home/a/b");
  t.write("home/repo/tolm.toml", "");        // beside .git: found
  t.mkdir("home/repo/.git");
  t.mkdir("home/repo/x/y");
  t.write("home/plain/.git", "gitdir: elsewhere");  // a .git file ends the search too
  t.mkdir("home/plain/sub");
  t.mkdir("home/dangling/sub");
  fs::create_symlink(t / "nowhere", t / "home/dangling/.git");  // does not count

  struct Case {
    std::string start;
    std::optional<std::string> found;
  } cases[] = {
      {"home/a/b", "home/tolm.toml"},
      {"home", "home/tolm.toml"},
      {"home/repo/x/y", "home/repo/tolm.toml"},
      {"home/plain/sub", std::nullopt},
      {"home/dangling/sub", "home/tolm.toml"},
  };
  for (const auto& c : cases) {
    auto r = TolmConfig::discover(t / c.start);
    ASSERT_TRUE(r) << c.start;
    if (c.found) {
      EXPECT_EQ(*r, std::optional<fs::path>(t / *c.found)) << c.start;
    } else {
      EXPECT_FALSE(*r) << c.start;
    }
  }
}

TEST(WorkspaceDiscovery, SkipsDirectoriesNamedLikeTheFileAndFollowsLinks) {
  TempTree t;
  ScopedEnv home("HOME", t.root().c_str());
  t.mkdir("ws/sub/tolm.toml");  // a directory: passed over
  t.write("ws/real.toml", "[defaults]\nspace = \"team\"\n");
  fs::create_symlink(t / "ws/real.toml", t / "ws/tolm.toml");
  auto r = TolmConfig::discover(t / "ws/sub");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, std::optional<fs::path>(t / "ws/tolm.toml"));
}

TEST(WorkspaceDiscovery, AnEntryThatIsThereButDoesNotReadIsAnError) {
  TempTree t;
  ScopedEnv home("HOME", t.root().c_str());
  t.mkdir("fifo/sub");
  ASSERT_EQ(::mkfifo((t / "fifo/tolm.toml").c_str(), 0600), 0);
  t.mkdir("dangling/sub");
  fs::create_symlink(t / "nowhere.toml", t / "dangling/tolm.toml");
  t.mkdir("loop/sub");
  fs::create_symlink(t / "loop/tolm.toml", t / "loop/tolm.toml");
  struct Case {
    std::string dir;
    std::string message;
  } cases[] = {
      {"fifo", "not a regular file"},
      {"dangling", "No such file or directory (os error 2)"},
      {"loop", "Too many levels of symbolic links (os error 40)"},
  };
  for (const Case& c : cases) {
    auto r = TolmConfig::discover(t / c.dir / "sub");
    ASSERT_FALSE(r) << c.dir;
    EXPECT_EQ(r.error().kind, K::Io);
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().path, t / c.dir / "tolm.toml");
    EXPECT_EQ(workspace_config_error_into_tolm_error(r.error()).code(), "TOLM_CFG_400_INVALID_TOML");
  }
}

TEST(WorkspaceDiscovery, StartThatCannotBeCanonicalised) {
  TempTree t;
  auto missing = TolmConfig::discover(t / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, K::Io);
  EXPECT_TRUE(missing.error().message.starts_with("canonicalize failed: ")) << missing.error().message;
  EXPECT_EQ(missing.error().path, t / "missing");

  auto nul = TolmConfig::discover(fs::path(std::string("a\0b", 3)));
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error().message, "canonicalize failed: file name contained an unexpected NUL byte");
  auto err = workspace_config_error_into_tolm_error(missing.error());
  EXPECT_EQ(err.code(), "TOLM_CFG_400_INVALID_TOML");
  EXPECT_EQ(err.details(), codec::Value(codec::Object{{"path", "missing"}, {"source", "io"}}));
}

// ---- reading ----

struct ReadCase {
  std::string name;
  std::string text;
  K kind;
  std::string message;  // Schema/Io/Toml: the message; NameDefaulted: the table
};

class WorkspaceFileErrors : public ::testing::TestWithParam<ReadCase> {};

TEST_P(WorkspaceFileErrors, Refused) {
  const ReadCase& c = GetParam();
  TempTree t;
  auto r = TolmConfig::from_file(t.write("tolm.toml", c.text));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, c.kind);
  if (c.kind == K::NameDefaulted) {
    EXPECT_EQ(r.error().table, c.message);
  } else if (!c.message.empty()) {
    EXPECT_EQ(r.error().message, c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkspaceFileErrors,
    ::testing::Values(
        ReadCase{"NameBeatsUnknownKey", "zzz = 1\n[defaults]\nname = \"x\"\n", K::NameDefaulted, "[defaults]"},
        ReadCase{"NameInLowerCaseKind", "[kind.model]\nname = \"x\"\n", K::NameDefaulted, "[kind.model]"},
        ReadCase{"NameInExternal", "[kind.External]\nname = \"x\"\n", K::NameDefaulted, "[kind.External]"},
        ReadCase{"NameFirstInByteOrder", "[kind.Model]\nname = 1\n[kind.Agent]\nname = 2\n", K::NameDefaulted,
                 "[kind.Agent]"},
        ReadCase{"LowerCaseKind", "[kind.model]\nspace = \"abc\"\n", K::Schema, "unknown card kind: model\nin `kind`\n"},
        ReadCase{"External", "[kind.External]\nspace = \"abc\"\n", K::Schema,
                 "[kind.External] is reserved for the forward-compat wire catch-all and is not a valid "
                 "override-table key"},
        ReadCase{"TopLevelKinds", "kinds = {}\n", K::Schema, "unknown field `kinds`, expected `defaults` or `kind`\n"},
        ReadCase{"CaseSensitiveKey", "[defaults]\nSpace = \"abc\"\n", K::Schema,
                 "unknown field `Space`, expected one of `space`, `labels`, `annotations`\nin `defaults`\n"},
        ReadCase{"ShortSpace", "[defaults]\nspace = \"ab\"\n", K::Schema,
                 "identifier must match [a-z][a-z0-9_-]{2,63}\nin `defaults.space`\n"},
        ReadCase{"LongSpace", "[defaults]\nspace = \"" + std::string(65, 'a') + "\"\n", K::Schema,
                 "identifier must match [a-z][a-z0-9_-]{2,63}\nin `defaults.space`\n"},
        ReadCase{"SpaceNotText", "[defaults]\nspace = 7\n", K::Schema,
                 "invalid type: integer `7`, expected a string\nin `defaults.space`\n"},
        ReadCase{"DefaultsNotTable", "defaults = 7\n", K::Schema,
                 "invalid type: integer `7`, expected struct Defaults\nin `defaults`\n"},
        ReadCase{"LabelValue", "[defaults.labels]\nteam = \"-x\"\n", K::Schema,
                 "label value must be empty or a qualified string with at most 63 characters\nin "
                 "`defaults.labels.team`\n"},
        ReadCase{"LabelValue64", "[defaults.labels]\nteam = \"" + std::string(64, 'a') + "\"\n", K::Schema,
                 "label value must be empty or a qualified string with at most 63 characters\nin "
                 "`defaults.labels.team`\n"},
        ReadCase{"Annotation4097", "[kind.Model.annotations]\nnote = \"" + std::string(4097, 'a') + "\"\n", K::Schema,
                 "annotation value must be at most 4096 characters\nin `kind.Model.annotations.note`\n"},
        ReadCase{"NotUtf8", "[defaults]\nspace = \"\xff\"\n", K::Io, "stream did not contain valid UTF-8"},
        ReadCase{"Syntax", "[defaults]\nspace = = 1\n", K::Toml, ""}),
    [](const auto& info) { return info.param.name; });

TEST(WorkspaceFile, SyntaxErrorHasPositionedDiagnostic) {
  TempTree t;
  auto r = TolmConfig::from_file(t.write("tolm.toml", "[defaults]\nspace = = 1\n"));
  ASSERT_FALSE(r);
  const std::string& m = r.error().message;
  EXPECT_TRUE(m.starts_with("TOML parse error at line 2, column ")) << m;
  EXPECT_NE(m.find("\n  |\n2 | space = = 1\n  | "), std::string::npos) << m;
  EXPECT_EQ(m.back(), '\n');
  auto err = workspace_config_error_into_tolm_error(r.error());
  EXPECT_EQ(err.code(), "TOLM_CFG_400_INVALID_TOML");
  EXPECT_EQ(err.details(), codec::Value(codec::Object{{"path", "tolm.toml"}, {"source", "toml"}}));
}

TEST(WorkspaceFile, ReadsEveryTableForm) {
  TempTree t;
  // 2048 two-byte characters are 4096 bytes: accepted.
  std::string twobyte;
  for (int i = 0; i < 2048; ++i) twobyte += "\xC3\xA9";
  fs::path p = t.write("tolm.toml", "\xEF\xBB\xBF[defaults]\nspace = \"team\"\nlabels = { name = \"ok\", when = 1979-05-27 }\n"
                           "annotations.note = \"" + twobyte + "\"\n"
                           "[kind.Prompt]\nspace = \"prompts\"\n[kind.Data.labels]\nzone = \"\"\n");
  auto r = TolmConfig::from_file(p);
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_EQ(r->defaults.space, "team");
  EXPECT_EQ(r->defaults.labels, (TextMap{{"name", "ok"}, {"when", "1979-05-27"}}));
  EXPECT_EQ(r->defaults.annotations.at("note"), twobyte);
  ASSERT_EQ(r->kinds.size(), 2u);
  EXPECT_EQ(r->kinds.begin()->first, spec::CardKind::Data);
  EXPECT_EQ(r->kinds.at(spec::CardKind::Prompt).space, "prompts");
  EXPECT_EQ(r->path, p);

  auto empty = TolmConfig::from_file(t.write("empty/tolm.toml", ""));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->defaults, Defaults{});
  EXPECT_TRUE(empty->path);
}

TEST(WorkspaceFile, ExplicitPathMustBeARegularFile) {
  TempTree t;
  for (fs::path p : {t / "missing.toml", t.root()}) {
    auto r = TolmConfig::load(p);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, K::Io);
    EXPECT_EQ(r.error().message, "file not found");
    EXPECT_EQ(r.error().display(), "io error at " + p.string() + ": file not found");
  }
}

TEST(WorkspaceFile, ErrorConversions) {
  WorkspaceConfigError schema;
  schema.kind = K::Schema;
  schema.message = "unknown card kind: model\nin `kind`\n";
  schema.path = "/ws/tolm.toml";
  auto e = workspace_config_error_into_tolm_error(schema);
  EXPECT_EQ(e.code(), "TOLM_CFG_400_SCHEMA_MISMATCH");
  EXPECT_EQ(e.message(), schema.message);
  EXPECT_EQ(e.details(), codec::Value(codec::Object{{"path", "tolm.toml"}, {"message", schema.message}}));

  WorkspaceConfigError named;
  named.kind = K::NameDefaulted;
  named.table = "[defaults]";
  e = workspace_config_error_into_tolm_error(named);
  EXPECT_EQ(e.code(), "TOLM_CFG_400_NAME_DEFAULT_REJECTED");
  EXPECT_EQ(e.message(), "`name` may not be defaulted; remove from table `[defaults]`");
  EXPECT_EQ(e.details(), codec::Value(codec::Object{{"table", "[defaults]"}}));

  WorkspaceConfigError cwd;
  cwd.kind = K::CwdRead;
  cwd.message = "No such file or directory (os error 2)";
  e = workspace_config_error_into_tolm_error(cwd);
  EXPECT_EQ(e.code(), "TOLM_SPEC_500_INTERNAL");
  EXPECT_EQ(e.message(), "cwd read: No such file or directory (os error 2)");
  EXPECT_EQ(cwd.display(), "failed to read current directory: No such file or directory (os error 2)");
}

// ---- merging ----

TEST(MetadataDefaults, MetadataWinsOverKindWinsOverDefaults) {
  TolmConfig cfg;
  cfg.defaults.space = "shared";
  cfg.defaults.labels = {{"team", "y"}, {"tier", "1"}};
  cfg.defaults.annotations = {{"note", "d"}};
  cfg.kinds[spec::CardKind::Model] = KindOverride{"models", {{"env", "dev"}, {"team", "x"}}, {}};

  card::Metadata m;
  m.name = "churn";
  m.labels = {{"env", "prod"}};
  apply_defaults_to_metadata(cfg, m, spec::CardKind::Model);
  EXPECT_EQ(m.space, "models");
  EXPECT_EQ(m.labels, (TextMap{{"env", "prod"}, {"team", "x"}, {"tier", "1"}}));
  EXPECT_EQ(m.annotations, (TextMap{{"note", "d"}}));

  card::Metadata data;
  data.name = "ds";
  apply_defaults_to_metadata(cfg, data, spec::CardKind::Data);
  EXPECT_EQ(data.space, "shared");

  card::Metadata own;
  own.name = "own";
  own.space = "team-a";
  apply_defaults_to_metadata(cfg, own, spec::CardKind::Model);
  EXPECT_EQ(own.space, "team-a");

  card::Metadata bare;
  bare.name = "bare";
  apply_defaults_to_metadata(TolmConfig{}, bare, spec::CardKind::External);
  EXPECT_FALSE(bare.space);
}

TEST(MetadataDefaults, MetadataObjectFailuresAreSchemaErrors) {
  auto r = read_metadata_object(codec::Object{{"name", "ab"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "metadata dict invalid: identifier must match [a-z][a-z0-9_-]{2,63}");
  auto e = workspace_config_error_into_tolm_error(r.error());
  EXPECT_EQ(e.code(), "TOLM_CFG_400_SCHEMA_MISMATCH");
  EXPECT_EQ(e.details(), codec::Value(codec::Object{{"path", "<metadata-dict>"}, {"message", r.error().message}}));
  auto null_name = read_metadata_object(codec::Object{{"name", nullptr}});
  ASSERT_FALSE(null_name);
  EXPECT_EQ(null_name.error().message, "metadata dict invalid: invalid type: null, expected a string");
}

}  // namespace
}  // namespace tolm::loader
