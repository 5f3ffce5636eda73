#include "tolm/card/envelope.h"

#include <gtest/gtest.h>

#include "tolm/codec/toml.h"
#include "tolm/codec/yaml_codec.h"

namespace tolm::card {
namespace {

std::string read_result(std::string_view json) {
  auto r = codec::decode_json<CardHelper>(json);
  return r ? "ok" : r.error().to_string();
}

std::string envelope_with_metadata(std::string_view metadata) {
  return std::string(R"({"kind": "Data", "spec": {}, "metadata": )") + std::string(metadata) + "}";
}

TEST(Envelope, ReadsWithDefaults) {
  auto r = codec::decode_json<CardHelper>(
      R"({"kind": "Model", "metadata": {"name": "churn", "labels": {"b": "1", "B": "2", "a": "3"}},
          "spec": {"x": [1, 2]}, "future": {"ignored": true}})");
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->api_version, "tolm/v1");
  EXPECT_EQ(r->kind, spec::CardKind::Model);
  EXPECT_FALSE(r->metadata.version);
  EXPECT_FALSE(r->metadata.space);
  EXPECT_TRUE(r->metadata.annotations.empty());
  EXPECT_TRUE(r->relationships.empty());
  EXPECT_FALSE(r->status);
  std::vector<std::string> keys;
  for (const auto& [k, v] : r->metadata.labels) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "b"}));
}

TEST(Envelope, Refusals) {
  struct Case {
    std::string json;
    const char* error;
  };
  const Case cases[] = {
      {R"({"metadata": {"name": "abc"}, "spec": {}})", "missing field `kind` at line 1 column 41"},
      {R"({"kind": "Data", "spec": {}})", "missing field `metadata` at line 1 column 28"},
      {R"({"kind": "Data", "metadata": {"name": "abc"}})", "missing field `spec` at line 1 column 45"},
      {envelope_with_metadata("{}"), "missing field `name` at line 1 column 43"},
      {envelope_with_metadata(R"({"name": "AB"})"),
       "identifier must match [a-z][a-z0-9_-]{2,63} at line 1 column 54"},
      {envelope_with_metadata(R"({"name": "abc", "uid": "0190a4b2-c3d4-4e8f-9a0b-1c2d3e4f5a6b"})"),
       "identifier must be a UUIDv7 at line 1 column 102"},
      {envelope_with_metadata(R"({"name": "abc", "version": "1.x"})"),
       "invalid value: string \"1.x\", expected a semver triple pin (e.g. \"1.4.2\") or bare "
       "partial scope (e.g. \"1\", \"1.0\") at line 1 column 73"},
      {envelope_with_metadata(R"({"name": "abc", "origin": {"repo": "", "commit": "c"}})"),
       "origin field `repo` must not be empty at line 1 column 78"},
      {envelope_with_metadata(R"({"name": "abc", "origin": {"repo": "r", "commit": "c", "path": ""}})"),
       "origin field `path` must not be empty when present at line 1 column 106"},
      {envelope_with_metadata(R"({"name": "abc", "bump": "huge"})"),
       "unknown variant `huge`, expected one of `major`, `minor`, `patch`, `pre`, `build`, "
       "`pre_build` at line 1 column 71"},
      {R"({"kind": "Data", "metadata": {"name": "abc"}, "spec": {},
          "status": {"phase": "x", "verification": {"baseline": {"state": "done", "data": ["Data", "abc", "1.0.0"]}}}})",
       "unknown variant `done`, expected one of `pending`, `building`, `ready`, `failed` at line 2 "
       "column 80"},
      {R"({"kind": "Data", "metadata": {"name": "abc"}, "spec": {},
          "status": {"phase": "x", "verification": {"baseline": {"state": "ready"}}}})",
       "missing field `data` at line 2 column 82"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_result(c.json), c.error) << c.json;
}

TEST(Envelope, VersionFormsAndOriginDefaults) {
  auto partial = codec::decode_json<CardHelper>(envelope_with_metadata(
      R"({"name": "abc", "version": "1.0", "origin": {"repo": "r", "commit": "c"}})"));
  ASSERT_TRUE(partial) << partial.error().to_string();
  EXPECT_EQ(partial->metadata.version->form, semver::RegisterPathVersion::Form::Partial);
  EXPECT_EQ(partial->metadata.origin->dirty, false);
  EXPECT_FALSE(partial->metadata.origin->path);
  auto pin = codec::decode_json<CardHelper>(
      envelope_with_metadata(R"({"name": "abc", "version": "1.4.2-rc.1"})"));
  ASSERT_TRUE(pin);
  EXPECT_EQ(pin->metadata.version->form, semver::RegisterPathVersion::Form::Pin);
  EXPECT_NE(codec::encode_json(*pin)->find(R"("version":"1.4.2-rc.1")"), std::string::npos);
}

CardHelper full_envelope() {
  CardHelper e;
  e.kind = spec::CardKind::Prompt;
  e.metadata.name = "greeter";
  e.metadata.version = semver::RegisterPathVersion{semver::RegisterPathVersion::Form::Pin, "1.2.0"};
  e.metadata.bump = VersionBump(BumpPreBuild{"rc.1", "b7"});
  e.metadata.space = "team-a";
  e.metadata.labels = {{"b", "1"}, {"a", "2"}};
  e.metadata.origin = Origin{"git@example", "abc123", std::nullopt, true};
  e.spec = codec::Value(codec::Object{{"ratio", codec::Value(1e16)}, {"text", codec::Value("a\tb")}});
  e.relationships.outbound_refs.push_back(
      CardRelationship{spec::CardRef{spec::CardKind::Data, "rows", "1.0.0", std::nullopt, std::nullopt},
                       "input"});
  Status s;
  s.phase = "ready";
  codec::UtcDateTime t;
  t.seconds = std::chrono::sys_seconds(std::chrono::seconds(1714564800));
  t.nanos = 500'000'000;
  s.updated_at = t;
  s.verification = VerificationStatus{};
  e.status = s;
  return e;
}

TEST(Envelope, PrettyJsonLayout) {
  auto text = envelope_pretty_json(full_envelope());
  ASSERT_TRUE(text) << text.error().message;
  EXPECT_EQ(*text, R"({
  "apiVersion": "tolm/v1",
  "kind": "Prompt",
  "metadata": {
    "name": "greeter",
    "version": "1.2.0",
    "bump": {
      "pre_build": {
        "pre": "rc.1",
        "build": "b7"
      }
    },
    "space": "team-a",
    "labels": {
      "a": "2",
      "b": "1"
    },
    "origin": {
      "repo": "git@example",
      "commit": "abc123",
      "dirty": true
    }
  },
  "spec": {
    "ratio": 1e+16,
    "text": "a\tb"
  },
  "relationships": {
    "outbound_refs": [
      {
        "ref": {
          "kind": "Data",
          "name": "rows",
          "version": "1.0.0"
        },
        "alias": "input"
      }
    ]
  },
  "status": {
    "phase": "ready",
    "updated_at": "2024-05-01T12:00:00.500Z",
    "verification": {}
  }
})");
  CardHelper bare;
  bare.metadata.name = "abc";
  bare.spec = codec::Value(codec::Object{});
  EXPECT_EQ(*envelope_pretty_json(bare), R"({
  "apiVersion": "tolm/v1",
  "kind": "Data",
  "metadata": {
    "name": "abc"
  },
  "spec": {},
  "relationships": {}
})");
}

TEST(Envelope, RoundTripsThroughEveryForm) {
  CardHelper e = full_envelope();
  auto pretty = envelope_pretty_json(e);
  ASSERT_TRUE(pretty);
  auto from_pretty = codec::decode_json<CardHelper>(*pretty);
  ASSERT_TRUE(from_pretty) << from_pretty.error().to_string();
  EXPECT_EQ(*from_pretty, e);

  auto from_value = codec::decode_value<CardHelper>(codec::encode_value(e));
  ASSERT_TRUE(from_value);
  EXPECT_EQ(*from_value, e);

  auto yaml = envelope_yaml(e);
  ASSERT_TRUE(yaml) << yaml.error().message;
  EXPECT_NE(yaml->find("bump: !pre_build\n    pre: rc.1\n    build: b7\n"), std::string::npos)
      << *yaml;
  auto from_yaml = codec::decode_yaml<CardHelper>(*yaml);
  ASSERT_TRUE(from_yaml) << from_yaml.error().to_string() << "\n" << *yaml;
  EXPECT_EQ(*from_yaml, e);
}

TEST(Envelope, RepeatedYamlKeysNeverReachTheValue) {
  // Read as a record, a key written twice is a duplicate field wherever it stands: in the
  // held spec as in the record's own fields and maps.
  struct Case {
    const char* yaml;
    const char* error;
  };
  const Case cases[] = {
      {"kind: Data\nmetadata: {name: abc}\nspec: {a,a}\n", "duplicate field `a` at line 3 column 11"},
      {"kind: Data\nmetadata: {name: abc}\nspec:\n  x: [{b: 1, b: 2}]\n",
       "duplicate field `b` at line 4 column 17"},
      {"kind: Data\nmetadata: {name: abc, labels: {l: x, l: y}}\nspec: {}\n",
       "duplicate field `l` at line 2 column 41"},
      {"kind: Data\nmetadata: {name: abc}\nspec: {}\nkind: Model\n", "duplicate field `kind` at line 4 column 7"},
  };
  for (const auto& c : cases) {
    auto r = codec::decode_yaml<CardHelper>(c.yaml);
    ASSERT_FALSE(r) << c.yaml;
    EXPECT_EQ(r.error().to_string(), c.error) << c.yaml;
  }

  // The loader's conversion keeps the later of two repeated keys, once.
  auto doc = codec::yaml::parse_document("spec: {a: 1, b: 2, a: 3}\n");
  ASSERT_TRUE(doc);
  auto value = codec::yaml::to_json_value(*doc);
  ASSERT_TRUE(value);
  EXPECT_EQ(*codec::encode_json(*value), R"({"spec":{"a":3,"b":2}})");
}

TEST(Envelope, DeepTomlSpecEitherRoundTripsOrFailsToRead) {
  // What reads from TOML is never too deep for the card's own JSON.
  auto toml_card = [](int levels) {
    std::string text = "kind = \"Data\"\nspec";
    for (int i = 0; i < levels; ++i) text += ".a";
    return text + " = 1\n[metadata]\nname = \"abc\"\n";
  };
  auto deepest = codec::toml::decode_toml<CardHelper>(toml_card(126));
  ASSERT_TRUE(deepest) << deepest.error().to_string();
  auto pretty = envelope_pretty_json(*deepest);
  ASSERT_TRUE(pretty);
  auto back = codec::decode_json<CardHelper>(*pretty);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, *deepest);

  auto deeper = codec::toml::decode_toml<CardHelper>(toml_card(127));
  ASSERT_FALSE(deeper);
  EXPECT_EQ(deeper.error().message, "recursion limit exceeded");
}

TEST(Envelope, NonFiniteFloatsAreNotWrittenToJsonCards) {
  CardHelper e;
  e.metadata.name = "abc";
  e.spec = codec::Value(codec::Object{{"x", codec::Value(std::numeric_limits<double>::infinity())}});
  auto json = envelope_pretty_json(e);
  ASSERT_FALSE(json);
  EXPECT_EQ(json.error().message, codec::kNonFiniteFloat);
  // YAML has a text for them, which reads back.
  auto yaml = envelope_yaml(e);
  ASSERT_TRUE(yaml) << yaml.error().message;
  EXPECT_NE(yaml->find("spec:\n  x: .inf\n"), std::string::npos) << *yaml;
  auto back = codec::decode_yaml<CardHelper>(*yaml);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, e);
}

}  // namespace
}  // namespace tolm::card
