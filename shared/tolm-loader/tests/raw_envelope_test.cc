// The loader's reading of one card document: what the YAML card writer writes reads back.
#include "tolm/loader/raw_envelope.h"

#include <gtest/gtest.h>

#include "tolm/cardspec/card_yaml.h"
#include "tolm/codec/entry.h"

namespace tolm::loader {
namespace {

std::expected<RawCardEnvelope, std::string> read_text(std::string_view text) {
  auto doc = codec::yaml::parse_document(text);
  if (!doc) return std::unexpected(doc.error().to_string());
  return read_raw_card_envelope(*doc);
}

TEST(RawEnvelope, BumpTaggedOrAsAMap) {
  struct Case {
    const char* bump;  // the text after "bump:"
    std::optional<card::VersionBump> want;
  };
  const Case cases[] = {
      {" !pre\n    identifier: rc.1\n", card::BumpPre{"rc.1"}},
      {" !pre {identifier: rc.1}\n", card::BumpPre{"rc.1"}},
      {"\n    pre:\n      identifier: rc.1\n", card::BumpPre{"rc.1"}},
      {" {pre: {identifier: rc.1}}\n", card::BumpPre{"rc.1"}},
      {" !build\n    metadata: '001'\n", card::BumpBuild{"001"}},
      {" {build: {metadata: '001'}}\n", card::BumpBuild{"001"}},
      {" !pre_build\n    pre: a\n    build: b\n", card::BumpPreBuild{"a", "b"}},
      {"\n    pre_build: {pre: a, build: b}\n", card::BumpPreBuild{"a", "b"}},
      {" minor\n", card::BumpMinor{}},
      {" ~\n", std::nullopt},
  };
  for (const Case& c : cases) {
    std::string text = std::string("kind: Policy\nmetadata:\n  name: pol\n  bump:") + c.bump + "spec: {}\n";
    SCOPED_TRACE(text);
    auto r = read_text(text);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->metadata.bump, c.want);
  }
  // Tags elsewhere in the metadata are still dropped, and a tagged bump of an unknown
  // variant names it.
  auto other = read_text("kind: Policy\nmetadata:\n  name: !x pol\n  space: !y team\nspec: {}\n");
  ASSERT_TRUE(other) << other.error();
  EXPECT_EQ(other->metadata.name, "pol");
  auto unknown = read_text("kind: Policy\nmetadata:\n  name: pol\n  bump: !next\n    identifier: a\nspec: {}\n");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "unknown variant `next`, expected one of `major`, `minor`, `patch`, `pre`, `build`, `pre_build`");
}

TEST(RawEnvelope, ReadsWhatTheYamlCardWriterWrites) {
  const card::VersionBump bumps[] = {card::BumpMajor{}, card::BumpPre{"rc.1"}, card::BumpBuild{"b"},
                                     card::BumpPreBuild{"p", "b"}};
  for (const card::VersionBump& bump : bumps) {
    card::CardHelper envelope;
    envelope.kind = spec::CardKind::Policy;
    envelope.metadata.name = "pol";
    envelope.metadata.bump = bump;
    envelope.metadata.labels = {{"flag", "true"}, {"n", "0123"}};
    envelope.metadata.origin = card::Origin{"https://git.test/r", "abcdef1", std::nullopt, true};
    service::PolicySpec policy;
    policy.description = "1.0";
    auto text = cardspec::write_card_envelope_yaml(envelope, cardspec::CardSpec(policy));
    ASSERT_TRUE(text) << text.error().message;
    SCOPED_TRACE(*text);
    auto r = read_text(*text);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->metadata, envelope.metadata);
    EXPECT_EQ(r->spec, codec::Value(codec::Object{{"description", codec::Value("1.0")}}));
  }
}

}  // namespace
}  // namespace tolm::loader
