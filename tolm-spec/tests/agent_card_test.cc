#include "tolm/agent/agent_card.h"

#include <gtest/gtest.h>

#include "prompt_test_support.h"
#include "tolm/codec/sink.h"

namespace tolm::agent {
namespace {

using prompt::testing::value_of;

constexpr const char* kUid7 = "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b";
constexpr const char* kUid4 = "0190a4b2-c3d4-4e8f-9a0b-1c2d3e4f5a6b";
constexpr const char* kIdentifier = "identifier must match [a-z][a-z0-9_-]{2,63}";

AgentSpec sample_spec() {
  return value_of<AgentSpec>(R"({"prompt": {"kind": "Prompt", "name": "triage", "version": "1.2.0"},
                                 "execution_route": {"kind": "native"}, "tool_names": ["search"]})");
}

AgentCard sample_card() {
  AgentCard card;
  card.spec = sample_spec();
  card.name = "triage-agent";
  card.space = "team-a";
  card.version = "1.0.0-rc.1+build.5";
  card.labels = {{"Not A Key!", "v"}, {"env", "prod"}};
  card.annotations = {{"note", "x"}};
  return card;
}

void expect_agent_error(const error::TolmError& e, const std::string& message) {
  EXPECT_EQ(e.code(), "TOLM_AGENT_422_VALIDATION");
  EXPECT_EQ(e.message(), message);
  EXPECT_EQ(codec::to_json(e.details()), codec::to_json(codec::Value(codec::Object{{"detail", message}})));
}

TEST(AgentCardEnvelope, AssemblesACompleteAgentEnvelope) {
  AgentCard card = sample_card();
  auto env = build_card_envelope_metadata(card);
  ASSERT_TRUE(env) << env.error().to_text();
  EXPECT_EQ(env->api_version, "tolm/v1");
  EXPECT_EQ(env->kind, spec::CardKind::Agent);
  EXPECT_EQ(env->metadata.name, "triage-agent");
  ASSERT_TRUE(env->metadata.version);
  EXPECT_EQ(env->metadata.version->form, semver::RegisterPathVersion::Form::Pin);
  EXPECT_EQ(env->metadata.version->text, "1.0.0-rc.1+build.5");
  EXPECT_EQ(env->metadata.space, "team-a");
  EXPECT_FALSE(env->metadata.uid);
  EXPECT_EQ(env->metadata.labels, card.labels);  // not checked here
  EXPECT_EQ(env->metadata.annotations, card.annotations);
  EXPECT_FALSE(env->metadata.bump || env->metadata.spec_hash || env->metadata.artifact_hash || env->metadata.origin);
  EXPECT_FALSE(env->status);
  EXPECT_TRUE(env->relationships.empty());
  EXPECT_EQ(env->spec, codec::encode_value(card.spec));

  card.uid = kUid7;
  EXPECT_EQ(build_card_envelope_metadata(card)->metadata.uid, kUid7);
}

TEST(AgentCardEnvelope, FirstFailedIdentityCheck) {
  struct Case {
    const char* name;
    const char* version;
    const char* space;
    const char* uid;
    std::string message;
  };
  const Case cases[] = {
      {"", "1.0.0", "", "", std::string("metadata.name must be a valid CardName: ") + kIdentifier},
      {"Triage", "1.0.0", "team-a", "", std::string("metadata.name must be a valid CardName: ") + kIdentifier},
      {"triage", "", "team-a", "", "metadata.version must be a semantic version: empty version string"},
      {"triage", "1.0", "My-Space", "",
       "metadata.version must be a semantic version: invalid semantic version: unexpected end of input while "
       "parsing minor version number"},
      {"triage", "1.0.0", "", "", "metadata.space is required and cannot be empty"},
      {"triage", "1.0.0", "My-Space", "", std::string("metadata.space is invalid: ") + kIdentifier},
      {"triage", "1.0.0", "team-a", kUid4, "metadata.uid is invalid: identifier must be a UUIDv7"},
  };
  for (const Case& c : cases) {
    AgentCard card = sample_card();
    card.name = c.name;
    card.version = c.version;
    card.space = c.space;
    card.uid = c.uid;
    auto env = build_card_envelope_metadata(card);
    ASSERT_FALSE(env) << c.message;
    expect_agent_error(env.error(), c.message);
  }
}

TEST(AgentCardEnvelope, InlinePromptWithoutAnAuthoredFormIsAnInternalError) {
  prompt::testing::TestEngine engine;
  prompt::testing::ScopedEngine installed(engine);
  AgentCard card = sample_card();
  card.spec = value_of<AgentSpec>(
      R"({"prompt": {"provider": "openai", "model": "m"}, "execution_route": {"kind": "native"}})");
  auto prompt_copy = *card.spec.prompt.inline_value();
  auto& impl = dynamic_cast<prompt::testing::TestPrompt&>(prompt_copy.impl());
  impl.authored_failure = prompt::PromptError::native_serialize("bad number");
  card.spec.prompt = spec::InlineableRef<prompt::Prompt>(std::move(prompt_copy));
  auto env = build_card_envelope_metadata(card);
  ASSERT_FALSE(env);
  EXPECT_EQ(env.error().code(), "TOLM_SPEC_500_INTERNAL");
  EXPECT_EQ(env.error().message(), "native request serialize failed: bad number");
}

card::CardHelper sample_envelope() {
  auto env = build_card_envelope_metadata(sample_card());
  EXPECT_TRUE(env);
  return std::move(*env);
}

TEST(AgentCardFromEnvelope, TakesTheEnvelopeApart) {
  card::CardHelper env = sample_envelope();
  env.metadata.space.reset();
  env.metadata.name = "Not Checked Here";
  env.metadata.spec_hash = "sha256:x";
  env.status = card::Status{"ready", std::nullopt, std::nullopt, std::nullopt};
  env.relationships.outbound = {"x"};
  auto before = std::chrono::system_clock::now();
  auto card = validate_agent_card_envelope(std::move(env));
  ASSERT_TRUE(card) << card.error().to_text();
  EXPECT_EQ(card->spec, sample_spec());
  EXPECT_EQ(card->space, "default");
  EXPECT_EQ(card->name, "Not Checked Here");
  EXPECT_EQ(card->version, "1.0.0-rc.1+build.5");
  EXPECT_EQ(card->uid, "");
  EXPECT_EQ(card->labels, sample_card().labels);
  ASSERT_EQ(card->cascade_children.size(), 1u);
  EXPECT_EQ(card->cascade_children[0].name, "triage");
  EXPECT_GE(card->created_at.seconds, std::chrono::floor<std::chrono::seconds>(before));
}

TEST(AgentCardFromEnvelope, CascadeChildrenOnlyForReferencedPrompts) {
  struct Case {
    const char* prompt;
    std::size_t children;
  };
  const Case cases[] = {
      {R"({"kind": "Prompt", "name": "triage", "version": "1.2.0"})", 1},
      {R"({"sibling": {"kind": "Prompt", "name": "triage", "version": "1.2.0"}})", 1},
      {R"("prompts/triage.yaml")", 0},
      {R"({"provider": "openai", "model": "m"})", 0},
  };
  prompt::testing::TestEngine engine;
  prompt::testing::ScopedEngine installed(engine);
  for (const Case& c : cases) {
    card::CardHelper env = sample_envelope();
    env.spec = *codec::parse_json(std::string(R"({"execution_route": {"kind": "native"}, "prompt": )") + c.prompt + "}");
    auto card = validate_agent_card_envelope(std::move(env));
    ASSERT_TRUE(card) << c.prompt << ": " << card.error().to_text();
    EXPECT_EQ(card->cascade_children.size(), c.children) << c.prompt;
  }
}

TEST(AgentCardFromEnvelope, FirstFailedCheck) {
  struct Case {
    void (*change)(card::CardHelper&);
    std::string message;
  };
  const Case cases[] = {
      {[](card::CardHelper& e) { e.api_version = "TOLM/v1"; }, "expected apiVersion tolm/v1, got TOLM/v1"},
      {[](card::CardHelper& e) {
         e.api_version = "tolm/v1 ";
         e.kind = spec::CardKind::Prompt;
       },
       "expected apiVersion tolm/v1, got tolm/v1 "},
      {[](card::CardHelper& e) { e.kind = spec::CardKind::Prompt; }, "expected kind Agent, got Prompt"},
      {[](card::CardHelper& e) { e.spec = *codec::parse_json(R"({"signature": {}, "interface": {}})"); },
       "Agent Card spec must be an Agent spec"},
      {[](card::CardHelper& e) {
         e.metadata.version = card::VersionSelector{semver::RegisterPathVersion::Form::Partial, "1.4"};
       },
       "Agent Card envelope missing resolved version pin"},
      {[](card::CardHelper& e) { e.metadata.version.reset(); }, "Agent Card envelope missing resolved version pin"},
  };
  for (const Case& c : cases) {
    card::CardHelper env = sample_envelope();
    c.change(env);
    auto card = validate_agent_card_envelope(std::move(env));
    ASSERT_FALSE(card) << c.message;
    expect_agent_error(card.error(), c.message);
  }
}

TEST(AgentCardFromEnvelope, ReadFromEnvelopeText) {
  auto env = codec::decode_json<card::CardHelper>(
      R"({"kind": "Agent", "metadata": {"name": "triage", "version": "1.4.2", "uid": "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b"},
          "spec": ["p.yaml", ["tolm_gateway", "eu-main"]]})");
  ASSERT_TRUE(env) << env.error().to_string();
  auto card = validate_agent_card_envelope(std::move(*env));
  ASSERT_TRUE(card) << card.error().to_text();
  EXPECT_EQ(card->version, "1.4.2");
  EXPECT_EQ(card->uid, kUid7);
  EXPECT_EQ(card->spec.execution_route, ExecutionRoute(TolmGatewayRoute{"eu-main"}));
  EXPECT_TRUE(card->cascade_children.empty());
}

}  // namespace
}  // namespace tolm::agent
