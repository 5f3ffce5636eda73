#include "tolm/loader/loader.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include "loader_test_support.h"
#include "tolm/loader/paths.h"

namespace tolm::loader {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// A workspace: a .git marker bounds the search for tolm.toml.
struct Workspace : TempTree {
  Workspace() { mkdir(".git"); }
};

std::string mcp(std::string_view name, std::string_view refs = "[]", std::string_view meta = "version: 1.0.0") {
  return card_yaml("Mcp", name, "{server_name: srv, tool_refs: " + std::string(refs) + "}", meta);
}

std::string failure_text(const Workspace& w, const fs::path& entry) {
  auto r = load_cards(entry);
  if (r) return "loaded";
  return diagnostics_text(r.error(), w);
}

std::vector<std::string> names_in_order(const LoadResult& r) {
  std::vector<std::string> out;
  for (const auto& s : r.submissions) out.push_back(s.submission.metadata.name);
  return out;
}

// ---- entry ----

TEST(LoaderEntry, MissingPathAndEmptyDirectory) {
  Workspace w;
  auto missing = load_cards("no/such/dir");
  ASSERT_FALSE(missing);
  EXPECT_EQ(diagnostics_text(missing.error(), w),
            diag_json("TOLM_LOADER_400_IO", "no/such/dir", "No such file or directory (os error 2)", kIoFix));
  EXPECT_EQ(failure_text(w, w.root()), envelope_json("<loader>", "Cannot order an empty card tree"));
}

TEST(LoaderEntry, WalksYamlFilesInPathOrderAndReadsEveryFile) {
  Workspace w;
  const std::string broken = "kind: Policy\nmetadata: {name: abc}\n";  // no spec
  for (std::string_view f : {"b.yaml", "a/c.yml", "a.yaml", ".github/workflows/ci.yml"}) w.write(f, broken);
  for (std::string_view f : {"card.YAML", ".yaml", "notes.txt", "card.json", "x.", "a/c.Yml"}) w.write(f, "{{{");
  std::string want;
  for (std::string_view f : {"/ws/.github/workflows/ci.yml", "/ws/a/c.yml", "/ws/a.yaml", "/ws/b.yaml"})
    want += envelope_json(f, "Missing required field: spec");
  EXPECT_EQ(failure_text(w, w.root()), want);
  // A file named directly is read whatever its extension.
  EXPECT_EQ(failure_text(w, w / "card.json").substr(0, 40), R"({"code":"TOLM_LOADER_400_YAML_SYNTAX","s)");
}

TEST(LoaderEntry, LinksFifosAndDevicesInTheTree) {
  Workspace w;
  TempTree outside;
  outside.write("x.yaml", mcp("outer"));
  w.write("real/a.yaml", mcp("inner"));
  fs::create_directory_symlink(w / "real", w / "linked");  // not descended into
  ASSERT_EQ(::mkfifo((w / "pipe.yaml").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", w / "dev.yaml");          // leaves the workspace
  EXPECT_EQ(failure_text(w, w.root()), escape_json("/ws/dev.yaml"));
  fs::remove(w / "dev.yaml");
  EXPECT_EQ(failure_text(w, w.root()), envelope_json("/ws/pipe.yaml", "loader entry is not a regular file"));
  fs::remove(w / "pipe.yaml");
  // A device node inside the workspace (where the system lets us make one) is never opened.
  if (::mknod((w / "dev/null.yaml").c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0 ||
      (fs::create_directories(w / "dev") &&
       ::mknod((w / "dev/null.yaml").c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0)) {
    EXPECT_EQ(failure_text(w, w.root()), envelope_json("/ws/dev/null.yaml", "loader entry is not a regular file"));
    fs::remove_all(w / "dev");
  }
  fs::create_symlink(outside / "x.yaml", w / "out.yaml");
  EXPECT_EQ(failure_text(w, w.root()), escape_json("/ws/out.yaml"));
  fs::remove(w / "out.yaml");
  auto ok = load_cards(w.root());
  ASSERT_TRUE(ok) << diagnostics_text(ok.error(), w);
  EXPECT_EQ(names_in_order(*ok), std::vector<std::string>{"inner"});
}

TEST(LoaderEntry, WorkspaceFileFailuresStopTheLoad) {
  Workspace w;
  w.write("tolm.toml", "[defaults]\nname = \"x\"\n");
  w.write("cards/a.yaml", "not: [valid");
  EXPECT_EQ(failure_text(w, w / "cards"),
            diag_json("TOLM_LOADER_400_CONFIG_LOAD_FAILED", "/ws/cards",
                      "`name` may not be defaulted; remove from table `[defaults]`",
                      "Check tolm.toml syntax and structure."));
  w.write("tolm.toml", "[defaults\n");
  EXPECT_TRUE(failure_text(w, w / "cards").starts_with(
      R"({"code":"TOLM_LOADER_400_CONFIG_LOAD_FAILED","status":400,"severity":"error","path":"/ws/cards","message":"[TOLM_LOADER_400_CONFIG_LOAD_FAILED] toml parse error at /ws/tolm.toml: TOML parse error at line 1)"));
}

// ---- documents ----

struct DocumentCase {
  std::string name;
  std::string text;
  std::string want;  // diagnostics with the file shown as /ws/c.yaml
};

class CardDocuments : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(CardDocuments, Diagnostics) {
  Workspace w;
  w.write("c.yaml", GetParam().text);
  EXPECT_EQ(failure_text(w, w / "c.yaml"), GetParam().want);
}

const std::string kFile = "/ws/c.yaml";

INSTANTIATE_TEST_SUITE_P(
    Cases, CardDocuments,
    ::testing::Values(
        DocumentCase{"NoKind", "metadata: {name: abc}\nspec: {}\n", envelope_json(kFile, "Missing required field: kind")},
        DocumentCase{"UnknownKind", "kind: Widget\nmetadata: {name: abc}\nspec: {}\n",
                     envelope_json(kFile, "Missing required field: kind")},
        DocumentCase{"LowerCaseKind", "kind: data\nmetadata: {name: abc}\nspec: {}\n",
                     envelope_json(kFile, "Missing required field: kind")},
        DocumentCase{"NumericApiVersion", "apiVersion: 5\nkind: Policy\nmetadata: {name: abc}\nspec: {}\n",
                     yaml_json(kFile, "invalid type: integer `5`, expected a string")},
        DocumentCase{"NullKind", "kind: ~\nmetadata: {name: abc}\nspec: {}\n",
                     yaml_json(kFile, "invalid type: unit value, expected a string")},
        DocumentCase{"List", "- a\n- b\n", yaml_json(kFile, "invalid type: sequence, expected struct RawCardEnvelope")},
        DocumentCase{"NullMetadata", "kind: Policy\nmetadata:\nspec: {}\n", yaml_json(kFile, "missing field `name`")},
        DocumentCase{"OnlyKind", "kind: Data\n", envelope_json(kFile, "Missing required field: metadata")},
        DocumentCase{"SecondOfThreeLacksSpec",
                     "kind: Policy\nmetadata: {name: one}\nspec: {}\n---\nkind: Policy\nmetadata: {name: two}\n---\n"
                     "kind: Policy\nmetadata: {name: three}\nspec: {}\n",
                     envelope_json(kFile, "Missing required field: spec")},
        DocumentCase{"ArtifactsMap", "kind: Policy\nmetadata: {name: abc}\nspec: {}\nartifacts: {}\n",
                     yaml_json(kFile, "invalid type: map, expected a sequence")},
        DocumentCase{"ArtifactExtraKey",
                     "kind: Policy\nmetadata: {name: abc}\nspec: {}\nartifacts: [{relative_path: a, sha512: x}]\n",
                     yaml_json(kFile, "unknown field `sha512`, expected one of `relative_path`, `sha256`, "
                                      "`size_bytes`, `content_type`")},
        DocumentCase{"ArtifactNegativeSize",
                     "kind: Policy\nmetadata: {name: abc}\nspec: {}\nartifacts: [{relative_path: a, size_bytes: -1}]\n",
                     yaml_json(kFile, "invalid value: integer `-1`, expected u64")},
        DocumentCase{"ArtifactAbsolute", "kind: Policy\nmetadata: {name: abc}\nspec: {}\nartifacts: [{relative_path: /a}]\n",
                     yaml_json(kFile, "artifact path must be relative")},
        DocumentCase{"IntegerKey", "1: x\nkind: Policy\nmetadata: {name: abc}\nspec: {}\n",
                     yaml_json(kFile, "invalid type: integer `1`, expected field identifier")},
        DocumentCase{"ForeignTagInSpec", "kind: Policy\nmetadata: {name: abc}\nspec: {a: !foo x}\n",
                     yaml_json(kFile, "invalid type: enum, expected any valid JSON value")},
        DocumentCase{"SyntaxErrorSpan", "kind: Policy\nmetadata: {name: abc}\nspec: {a: [}\n",
                     R"({"code":"TOLM_LOADER_400_YAML_SYNTAX","status":400,"severity":"error","path":"/ws/c.yaml","span":{"line":3,"column":12},)"
                     R"("message":"[TOLM_LOADER_400_YAML_SYNTAX] did not find expected node content at line 3 column 12",)"
                     R"("remediation":"Fix the YAML syntax error and retry."})"
                     "\n"},
        DocumentCase{"NotUtf8", "kind: Policy\nmetadata: {name: \xff}\n",
                     yaml_json(kFile, "invalid UTF-8: invalid utf-8 sequence of 1 bytes from index 30")},
        DocumentCase{"PromptNeedsTheEngine",
                     "kind: Prompt\nmetadata: {name: abc}\nspec: {provider: openai, model: m}\n",
                     envelope_json(kFile, "Invalid spec for kind Prompt: provider OpenAi does not support operation prompt validation (no "
                                          "prompt engine is installed)")},
        DocumentCase{"External", "kind: External\nmetadata: {name: abc}\nspec: {}\n",
                     envelope_json(kFile, "Invalid spec for kind External: External is a forward-compatibility "
                                          "variant; use a named card kind")}),
    [](const auto& info) { return info.param.name; });

TEST(CardDocuments, RepeatedKeysAndDepthLimits) {
  Workspace w;
  w.write("c.yaml", "apiVersion: tolm/v1\napiVersion: tolm/v1\nkind: Policy\nmetadata: {name: abc}\nspec: {}\n");
  std::string text = failure_text(w, w / "c.yaml");
  EXPECT_NE(text.find(R"("code":"TOLM_LOADER_400_YAML_SYNTAX")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"(duplicate entry with key \"apiVersion\")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("span":{"line":1,"column":1})"), std::string::npos) << text;

  auto nested = [](int depth) {
    return "kind: Policy\nmetadata: {name: abc}\nspec: {notes: " + std::string(depth - 2, '[') +
           std::string(depth - 2, ']') + "}\n";
  };
  w.write("c.yaml", nested(128));
  EXPECT_EQ(failure_text(w, w / "c.yaml"), "loaded");
  w.write("c.yaml", nested(129));
  EXPECT_NE(failure_text(w, w / "c.yaml").find("recursion limit exceeded"), std::string::npos);
}

TEST(CardDocuments, AliasBombFailsAndOrdinaryAnchorsRead) {
  Workspace w;
  std::string bomb = "kind: Policy\nmetadata: {name: abc}\nspec:\n  notes:\n    a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  for (char c = 'b'; c <= 'j'; ++c) {
    std::string prev(1, static_cast<char>(c - 1));
    bomb += std::string("    ") + c + ": &" + c + " [";
    for (int i = 0; i < 10; ++i) bomb += (i ? ", *" : "*") + prev;
    bomb += "]\n";
  }
  w.write("c.yaml", bomb);
  EXPECT_EQ(failure_text(w, w / "c.yaml"), yaml_json(kFile, "repetition limit exceeded"));
  w.write("c.yaml", "kind: Policy\nmetadata: {name: &n abc, version: 1.0.0}\nspec: {description: *n, notes: {a: &x [1, 2], b: *x}}\n");
  auto ok = load_cards(w / "c.yaml");
  ASSERT_TRUE(ok) << diagnostics_text(ok.error(), w);
  EXPECT_EQ(ok->submissions[0].submission.spec, codec::parse_json(R"({"description":"abc"})").value());
}

// ---- defaults ----

TEST(LoaderDefaults, WorkspaceDefaultsAndFallbackSpace) {
  Workspace w;
  w.write("tolm.toml",
          "[defaults]\nspace = \"shared\"\nlabels = { owner = \"bob\", tier = \"one\" }\n[kind.Audit]\nspace = \"audits\"\n");
  w.write("cards/m.yaml", mcp("mcp-one", "[]", "version: 1.0.0\n  labels: {owner: alice}"));
  w.write("cards/a.yaml", card_yaml("Audit", "audit-one", "{subject_refs: [../cards/m.yaml]}"));
  w.write("cards/p.yaml", card_yaml("Audit", "audit-two", "{subject_refs: [{sibling: {kind: Audit, name: audit-one, version: 1.0.0, space: audits}}, m.yaml]}",
                                    "version: 1.0.0\n  space: team-a"));
  auto r = load_cards(w / "cards");
  ASSERT_TRUE(r) << diagnostics_text(r.error(), w);
  std::map<std::string, card::Metadata> by_name;
  for (const auto& s : r->submissions) by_name[s.submission.metadata.name] = s.submission.metadata;
  EXPECT_EQ(by_name["mcp-one"].space, "shared");
  EXPECT_EQ(by_name["mcp-one"].labels, (card::TextMap{{"owner", "alice"}, {"tier", "one"}}));
  EXPECT_EQ(by_name["audit-one"].space, "audits");
  EXPECT_EQ(by_name["audit-two"].space, "team-a");
  EXPECT_EQ(names_in_order(*r), (std::vector<std::string>{"mcp-one", "audit-one", "audit-two"}));
  EXPECT_EQ(r->workspace_root, w.root());
}

TEST(LoaderDefaults, PathReferenceIdentity) {
  LoadedCard c;
  c.kind = spec::CardKind::Model;
  c.path = "/ws/m.yaml";
  c.metadata.name = "churn";
  c.metadata.version = card::VersionSelector{semver::RegisterPathVersion::Form::Partial, "1.2"};
  std::vector<LoadedCard> cards{c};
  apply_workspace_defaults_to_cards(cards, TolmConfig{});
  EXPECT_EQ(cards[0].metadata.space, "default");
  auto partial = card_ref_for_path_reference(cards[0]);
  ASSERT_FALSE(partial);
  EXPECT_EQ(partial.error().message, "[TOLM_LOADER_400_INVALID_ENVELOPE] Path references require an exact metadata.version pin");
  cards[0].metadata.version = card::VersionSelector{semver::RegisterPathVersion::Form::Pin, "1.2.3"};
  EXPECT_EQ(card_ref_for_path_reference(cards[0]),
            (spec::CardRef{spec::CardKind::Model, "churn", "1.2.3", "default", std::nullopt}));
  cards[0].metadata.space.reset();
  EXPECT_EQ(card_ref_for_path_reference(cards[0]).error().message,
            "[TOLM_LOADER_400_INVALID_ENVELOPE] Path references require metadata.space or a workspace default");
}

// ---- references ----

TEST(LoaderReferences, ChainOfNineFilesAndTheDepthLimit) {
  Workspace w;
  for (int i = 0; i <= 9; ++i) {
    std::string refs = i < 9 ? "[c" + std::to_string(i + 1) + ".yaml]" : "[]";
    w.write("c" + std::to_string(i) + ".yaml", mcp("card-" + std::to_string(i), refs));
  }
  std::string text = failure_text(w, w / "c0.yaml");
  EXPECT_EQ(text, envelope_json("/ws/c8.yaml", "Path reference depth exceeds the maximum of 8") +
                      diag_json("TOLM_REGISTRY_400_UNRESOLVED_PATH_REF", "/ws/c8.yaml",
                                "unresolved path reference at spec.tool_refs[0]",
                                "Expand path references in the loader before submitting the card.",
                                R"(,"context":{"field":"spec.tool_refs[0]"})"));
  w.write("c8.yaml", mcp("card-8"));
  auto ok = load_cards(w / "c0.yaml");
  ASSERT_TRUE(ok) << diagnostics_text(ok.error(), w);
  ASSERT_EQ(ok->submissions.size(), 9u);
  EXPECT_EQ(ok->submissions.back().submission.metadata.name, "card-0");  // the root is last
  EXPECT_EQ(ok->submissions.front().submission.metadata.name, "card-8");
  const codec::Value* tool = ok->submissions.back().submission.spec.get("tool_refs");
  ASSERT_TRUE(tool);
  EXPECT_EQ(tool->as_array()[0],
            codec::parse_json(R"({"sibling":{"kind":"Mcp","name":"card-1","version":"1.0.0","space":"default"}})").value());
}

TEST(LoaderReferences, SharedMutualAndInputReferences) {
  Workspace w;
  w.write("in/a.yaml", mcp("card-a", "[../lib/b.yaml, ../lib/b.yaml, c.yaml]"));
  w.write("in/c.yaml", mcp("card-c", "[../lib/b.yaml]"));
  w.write("lib/b.yaml", mcp("card-b", "[../lib/d.yaml]"));
  w.write("lib/d.yaml", mcp("card-d", "[../in/c.yaml]"));  // back to an input file
  w.write("tolm.toml", "");
  auto r = load_cards(w / "in");
  ASSERT_FALSE(r);  // c -> b -> d -> c
  std::string text = diagnostics_text(r.error(), w);
  EXPECT_TRUE(text.starts_with(R"({"code":"TOLM_REGISTRY_400_DEPENDENCY_CYCLE","status":400,"severity":"error","path":"/ws/)")) << text;
  EXPECT_NE(text.find(R"("context":{"participants":[{"kind":"Mcp","name":"card-a","version":"1.0.0","space":"default"})"),
            std::string::npos)
      << text;
  w.write("lib/d.yaml", mcp("card-d"));
  auto ok = load_cards(w / "in");
  ASSERT_TRUE(ok) << diagnostics_text(ok.error(), w);
  EXPECT_EQ(names_in_order(*ok), (std::vector<std::string>{"card-d", "card-b", "card-c", "card-a"}));
}

TEST(LoaderReferences, ReferenceFailures) {
  Workspace w;
  TempTree outside;
  outside.write("o.yaml", mcp("outer"));
  w.write("pair.yaml", mcp("one") + "---\n" + mcp("two"));
  w.write("empty.yaml", "");
  w.write("partial.yaml", mcp("part", "[]", "version: \"1\""));
  w.write("sub/deep.yaml", mcp("deep"));
  fs::create_symlink(outside / "o.yaml", w / "link.yaml");
  struct Case {
    std::string ref;
    std::string want;
  } cases[] = {
      {"./pair.yaml", envelope_json("/ws/h.yaml", "Referenced file contains multiple cards: ./pair.yaml")},
      {"empty.yaml", envelope_json("/ws/h.yaml", "Referenced file is empty: empty.yaml")},
      {"partial.yaml", envelope_json("/ws/partial.yaml", "Path references require an exact metadata.version pin")},
      {"../x.yaml", escape_json("/ws/h.yaml")},
      {"link.yaml", escape_json("/ws/h.yaml")},
      {"missing.yaml", diag_json("TOLM_LOADER_400_IO", "/ws/h.yaml", "No such file or directory (os error 2)", kIoFix)},
      {(w / "sub/deep.yaml").string(), ""},  // absolute inside: the advisory only
      {(outside / "o.yaml").string(),
       R"({"code":"TOLM_LOADER_400_PATH_ABSOLUTE_ADVISORY","status":400,"severity":"warning","path":"/ws/h.yaml",)"
       R"("message":"[TOLM_LOADER_400_PATH_ABSOLUTE_ADVISORY] absolute path breaks portability",)"
       R"("remediation":"Use relative paths for portability across environments.","context":{"absolute":true}})"
       "\n" + escape_json("/ws/h.yaml")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ref);
    w.write("h.yaml", mcp("holder", "[\"" + c.ref + "\"]"));
    auto r = load_cards(w / "h.yaml");
    if (c.want.empty()) {
      ASSERT_TRUE(r) << diagnostics_text(r.error(), w);
      ASSERT_EQ(r->diagnostics.size(), 1u);
      EXPECT_EQ(r->diagnostics[0].severity, Severity::Warning);
      EXPECT_EQ(r->diagnostics[0].code, "TOLM_LOADER_400_PATH_ABSOLUTE_ADVISORY");
      continue;
    }
    ASSERT_FALSE(r);
    std::string text = diagnostics_text(r.error(), w);
    std::string unresolved = diag_json("TOLM_REGISTRY_400_UNRESOLVED_PATH_REF", "/ws/h.yaml",
                                       "unresolved path reference at spec.tool_refs[0]",
                                       "Expand path references in the loader before submitting the card.",
                                       R"(,"context":{"field":"spec.tool_refs[0]"})");
    EXPECT_EQ(text, c.want + unresolved);
  }
}

TEST(LoaderReferences, SpacesAndUidsOfCardReferences) {
  Workspace w;
  w.write("a.yaml", card_yaml("Audit", "audit-one",
                              "{subject_refs: [{kind: Mcp, name: tool-one, version: 1.0.0}, "
                              "{kind: Mcp, name: tool-two, version: 1.0.0, uid: 0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b}]}",
                              "version: 1.0.0\n  space: team-a"));
  auto r = load_cards(w / "a.yaml");
  ASSERT_FALSE(r);
  EXPECT_EQ(diagnostics_text(r.error(), w),
            envelope_json("/ws/a.yaml", "reference at spec.subject_refs[1] must omit server-managed uid"));
}

// ---- cross-card rules ----

LoadedCard loaded(spec::CardKind kind, std::string name, std::optional<std::string> version, std::string path,
                  std::vector<std::string> artifacts = {}) {
  LoadedCard c{card::Metadata{}, cardspec::CardSpec(service::PolicySpec{}), path, "tolm/v1", {}, kind};
  c.metadata.name = std::move(name);
  c.metadata.space = "ml";
  if (version) c.metadata.version = card::VersionSelector{semver::RegisterPathVersion::Form::Pin, *version};
  for (auto& a : artifacts) c.artifacts.push_back({a, std::nullopt, std::nullopt, std::nullopt});
  return c;
}

TEST(CrossCardRules, IdentitiesArtifactsAndPaths) {
  TempTree t;
  using K = spec::CardKind;
  std::vector<LoadedCard> cards{loaded(K::Model, "churn", "1.0.0", "/ws/a.yaml"),
                                loaded(K::Model, "churn", "1.0.0", "/ws/b.yaml"),
                                loaded(K::Model, "churn", std::nullopt, "/ws/c.yaml")};
  EXPECT_EQ(diagnostics_text(check_duplicate_identities(cards), t),
            envelope_json("/ws/b.yaml", "duplicate card identity for ml/Model/churn (first authored at /ws/a.yaml)"));

  std::vector<LoadedCard> heavy{loaded(K::Model, "m-one", "1.0.0", "/ws/a.yaml", {"x", "y", "z"}),
                                loaded(K::Data, "d-one", "1.0.0", "/ws/b.yaml")};
  EXPECT_EQ(diagnostics_text(check_artifacts_load_alone(heavy), t),
            diag_json("TOLM_REGISTRY_400_HEAVY_ARTIFACT_NOT_SOLE_SUBMISSION", "/ws/a.yaml",
                      "a submission with artifacts must be loaded alone",
                      std::string(error::TolmError::make(error::ErrorKind::RegistryHeavyArtifactNotSoleSubmission, "")
                                      .remediation()),
                      R"(,"context":{"artifact_count":3,"submission_count":2})"));
  EXPECT_TRUE(check_artifacts_load_alone({heavy[0]}).empty());

  std::vector<LoadedCard> paths{loaded(K::Model, "m-one", "1.0.0", "/ws/a.yaml", {"data", "data2/x", "x.bin"}),
                                loaded(K::Model, "m-two", "1.0.0", "/ws/b.yaml", {"data/train.csv", "x.bin", "a/b", "a/b"}),
                                loaded(K::Model, "m-three", "1.0.0", "/ws/c.yaml", {"x.bin"})};
  EXPECT_EQ(diagnostics_text(check_duplicate_artifact_paths(paths), t),
            envelope_json("/ws/b.yaml", "duplicate artifact path data/train.csv conflicts with data (first authored at /ws/a.yaml)") +
                envelope_json("/ws/b.yaml", "duplicate artifact path x.bin conflicts with x.bin (first authored at /ws/a.yaml)") +
                envelope_json("/ws/b.yaml", "duplicate artifact path a/b conflicts with a/b (first authored at /ws/b.yaml)") +
                envelope_json("/ws/c.yaml", "duplicate artifact path x.bin conflicts with x.bin (first authored at /ws/b.yaml)"));
}

// ---- ordering ----

TEST(LoaderOrdering, MultipleRootsAndEmptyTree) {
  Workspace w;
  w.write("a.yaml", mcp("tool-a"));
  w.write("b.yaml", mcp("tool-b"));
  std::string text = failure_text(w, w.root());
  EXPECT_TRUE(text.starts_with(R"({"code":"TOLM_LOADER_400_INVALID_ENVELOPE","status":400,"severity":"error","path":"<loader>","message":"[TOLM_LOADER_400_INVALID_ENVELOPE] multiple roots detected: [)")) << text;
  EXPECT_NE(text.find(R"("context":{"graph_error":"multiple roots detected: [)"), std::string::npos);
  auto none = order_loaded_cards({});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "[TOLM_LOADER_400_INVALID_ENVELOPE] Cannot order an empty card tree");
}

// ---- !file ----

TEST(FileTags, ExpandsOnlyInsideInlineBodies) {
  Workspace w;
  w.write("texts/hello.txt", "Hello\n  there");
  w.write("dir/.keep", "");
  auto holder = [&](std::string body) {
    w.write("c.yaml", "kind: Policy\nmetadata: {name: abc, version: 1.0.0}\nspec:\n  notes:\n" + body);
    return failure_text(w, w / "c.yaml");
  };
  EXPECT_EQ(holder("    INLINE: !file texts/hello.txt\n"), "loaded");
  auto tree = codec::yaml::parse_document("a: {Inline: &x !file texts/hello.txt}\nb: {inline: [*x, *x]}\n");
  ASSERT_TRUE(tree);
  EXPECT_FALSE(resolve_file_tags(*tree, w / "c.yaml", w.root()));
  EXPECT_EQ(tree->entries[0].value.entries[0].value.text, "Hello\n  there");
  EXPECT_EQ(tree->entries[1].value.entries[0].value.items[1].text, "Hello\n  there");
  EXPECT_EQ(codec::yaml::resolve_scalar(tree->entries[0].value.entries[0].value), codec::Value("Hello\n  there"));
  EXPECT_EQ(holder("    prompt: {system: !file texts/hello.txt}\n"), "loaded");
  EXPECT_EQ(holder("    x: {type: agent, target: {a: !file texts/hello.txt}}\n"), "loaded");
  std::string not_inline = envelope_json(kFile, "!file is only legal inside an inline body");
  EXPECT_EQ(holder("    prompt: {kind: Prompt, name: abc, version: 1.0.0, x: !file texts/hello.txt}\n"), not_inline);
  EXPECT_EQ(holder("    prompt: !file texts/hello.txt\n"), not_inline);
  EXPECT_EQ(holder("    x: {target: {a: !file texts/hello.txt}}\n"), not_inline);
  EXPECT_EQ(holder("    inline: !file 12\n"), envelope_json(kFile, "!file requires a UTF-8 path string"));
  EXPECT_EQ(holder("    inline: !file /etc/hostname\n"), escape_json(kFile));
  EXPECT_EQ(holder("    inline: !file texts/../texts/hello.txt\n"), escape_json(kFile));
  EXPECT_EQ(holder("    inline: !file dir\n"), envelope_json(kFile, "!file target is not a regular file: dir"));
  EXPECT_EQ(holder("    inline: !file nope.txt\n"),
            diag_json("TOLM_LOADER_400_IO", kFile, "No such file or directory (os error 2)", kIoFix));
  fs::create_symlink("/etc/hostname", w / "texts/out.txt");
  EXPECT_EQ(holder("    inline: !file texts/out.txt\n"), escape_json(kFile));
}

TEST(FileTags, AliasesOfAnIncludedFileAreBoundedInTotal) {
  Workspace w;
  w.write("big.txt", std::string(std::size_t{1} << 20, 'x'));
  std::string text = "kind: Policy\nmetadata: {name: abc, version: 1.0.0}\nspec:\n  notes:\n    a: {inline: &big !file big.txt}\n    b: [";
  for (int i = 0; i < 70; ++i) text += i ? ", {inline: *big}" : "{inline: *big}";
  w.write("c.yaml", text + "]\n");
  EXPECT_EQ(failure_text(w, w / "c.yaml"),
            envelope_json(kFile, "!file inclusions of one document exceed 67108864 bytes"));
  // A few copies read.
  w.write("c.yaml", text.substr(0, text.rfind("b: [")) + "b: [{inline: *big}, {inline: *big}]\n");
  EXPECT_EQ(failure_text(w, w / "c.yaml"), "loaded");
}

// ---- submission preparation ----

TEST(PrepareSubmission, ChecksEveryArtifact) {
  Workspace w;
  w.write("weights/model.bin", "abc");
  w.mkdir("adir");
  auto prepared = [&](std::string artifacts) -> std::string {
    w.write("c.yaml", "kind: Policy\nmetadata: {name: abc, version: 1.0.0}\nspec: {}\nartifacts: " + artifacts + "\n");
    auto r = load_cards(w / "c.yaml");
    if (!r) return diagnostics_text(r.error(), w);
    auto p = prepare_submission(std::move(*r));
    if (!p) return diagnostics_text(p.error(), w);
    std::string out;
    for (const auto& [rel, file] : p->artifacts) out += rel + "=" + file.lexically_relative(w.root()).string() + ";";
    return out;
  };
  EXPECT_EQ(prepared("[{relative_path: weights/model.bin}]"), "weights/model.bin=weights/model.bin;");
  EXPECT_EQ(prepared("[]"), "");
  EXPECT_EQ(prepared("[{relative_path: adir}]"), envelope_json(kFile, "referenced artifact is not a regular file: adir"));
  EXPECT_EQ(prepared("[{relative_path: weights/model.bin}, {relative_path: weights/model.bin}]"),
            envelope_json(kFile, "duplicate artifact path weights/model.bin conflicts with weights/model.bin (first "
                                 "authored at /ws/c.yaml)"));
  fs::create_symlink("/etc/hostname", w / "host.bin");
  EXPECT_EQ(prepared("[{relative_path: host.bin}]"), escape_json(kFile));
}

TEST(PrepareSubmission, WarningsPassAndErrorsReturnTheWholeList) {
  TempTree t;
  Diagnostic warning = make_diagnostic(error::ErrorKind::LoaderPathAbsoluteAdvisory, "absolute path breaks portability",
                                       "/ws/a.yaml", codec::Object{{"absolute", true}}, Severity::Warning);
  Diagnostic failure = make_diagnostic(error::ErrorKind::LoaderIo, "boom", "/ws/b.yaml");
  LoadResult warned;
  warned.workspace_root = t.root();
  warned.diagnostics = {warning, warning};
  GraphSubmission s;
  s.metadata.name = "card-one";
  warned.submissions.push_back({s, t.root() / "a.yaml"});
  auto ok = prepare_submission(warned);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->submissions, std::vector<GraphSubmission>{s});
  EXPECT_TRUE(ok->artifacts.empty());

  LoadResult failed = warned;
  failed.diagnostics = {warning, failure, warning};
  auto refused = prepare_submission(failed);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), failed.diagnostics);
}

}  // namespace
}  // namespace tolm::loader
