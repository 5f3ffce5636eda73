// The card graph over the card spec reader: specs read by kind, walked, built into the
// submission graph, ordered, rooted and projected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph_test_support.h"
#include "tolm/cardspec/card_spec.h"
#include "tolm/codec/source.h"
#include "tolm/graph/order.h"
#include "tolm/graph/projection.h"
#include "tolm/graph/root.h"
#include "tolm/graph/submission.h"
#include "tolm/graph/walk.h"

namespace tolm::graph {
namespace graph_card_spec_test {

using spec::CardKind;
using spec::CardRef;
using testing::card;
using Form = semver::RegisterPathVersion::Form;

codec::Value json(std::string_view text) {
  auto v = codec::parse_json(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? std::move(*v) : codec::Value();
}

GraphSubmission submission(CardKind kind, std::string name, std::string_view spec_json,
                           std::optional<std::string> uid = std::nullopt) {
  return GraphSubmission{kind, std::move(name), card::VersionSelector{Form::Pin, "1.0.0"},
                         std::string("team"), std::move(uid), json(spec_json)};
}

const char* kAgentSpec = R"({
  "prompt": {"sibling": {"kind": "Prompt", "name": "prompt", "version": "1.0.0", "space": "team"}},
  "execution_route": {"kind": "native"},
  "verified_by": [
    {"verifier": {"sibling": {"kind": "Verifier", "name": "check", "version": "1.0.0", "space": "team"}}},
    {"verifier": {"kind": "Verifier", "name": "registered", "version": "1.0.0", "space": "team"}}
  ]})";

const char* kServiceSpec = R"({
  "components": [
    {"alias": "api", "ref": {"sibling": {"kind": "Agent", "name": "agent", "version": "1.0.0", "space": "team"}}},
    {"alias": "tools", "ref": {"sibling": {"kind": "Mcp", "name": "tools", "version": "1.0.0", "space": "team"}}},
    {"alias": "chat", "ref": {"kind": "Agent", "name": "agent", "version": "1.0.0", "space": "team"}}
  ]})";

const char* kMcpSpec = R"({"server_name": "tools",
  "tool_refs": [{"sibling": {"kind": "Agent", "name": "agent", "version": "1.0.0", "space": "team"}}]})";

TEST(CardSpecWalk, WalksTheBodyItHolds) {
  auto spec = cardspec::read_card_spec_for_kind(CardKind::Agent, json(kAgentSpec));
  ASSERT_TRUE(spec) << spec.error().text();
  EXPECT_EQ(collect_spec_card_refs(*spec),
            (std::vector<CardRef>{card(CardKind::Prompt, "prompt"), card(CardKind::Verifier, "check"),
                                  card(CardKind::Verifier, "registered")}));
  EXPECT_EQ(collect_spec_sibling_refs(*spec),
            (std::vector<CardRef>{card(CardKind::Prompt, "prompt"), card(CardKind::Verifier, "check")}));
  EXPECT_TRUE(collect_spec_path_refs(*spec).empty());
}

TEST(CardSpecProjection, ServiceKeepsItsAliases) {
  auto spec = cardspec::read_card_spec_for_kind(CardKind::Service, json(kServiceSpec));
  ASSERT_TRUE(spec) << spec.error().text();
  card::Relationships r = project_relationships(*spec);
  CardRef agent = card(CardKind::Agent, "agent");
  CardRef tools = card(CardKind::Mcp, "tools");
  EXPECT_EQ(r.outbound,
            (std::vector<std::string>{"team/Agent/agent@1.0.0", "team/Mcp/tools@1.0.0"}));
  EXPECT_EQ(r.outbound_refs, (std::vector<card::CardRelationship>{
                                 {agent, "api"}, {agent, "chat"}, {tools, "tools"}}));
}

TEST(SubmissionPipeline, ServiceBundle) {
  // Read order: Service, Mcp, Agent, Policy. The agent's prompt and verifier are not in
  // the set: their sibling references add no edge.
  std::vector<GraphSubmission> loaded = {
      submission(CardKind::Service, "svc", kServiceSpec),
      submission(CardKind::Mcp, "tools", kMcpSpec),
      submission(CardKind::Agent, "agent", kAgentSpec, testing::kUidA),
      submission(CardKind::Policy, "policy", R"({"rules": []})"),
  };
  auto prepared = prepare_graph_submissions(loaded);
  ASSERT_TRUE(prepared);
  auto graph = build_submission_graph(*prepared);
  ASSERT_TRUE(graph) << graph.error().text();
  CardRef svc = card(CardKind::Service, "svc");
  CardRef tools = card(CardKind::Mcp, "tools");
  CardRef agent = card(CardKind::Agent, "agent", "team", "1.0.0", testing::kUidA);
  CardRef policy = card(CardKind::Policy, "policy");
  EXPECT_EQ(graph->ordered, (std::vector<CardRef>{svc, tools, agent, policy}));
  // The exact component reference to the agent is not a sibling reference: no edge of its
  // own; the edge to the agent carries the agent's uid.
  EXPECT_EQ(graph->edges, (std::vector<SubmissionEdge>{{svc, agent}, {svc, tools}, {tools, agent}}));

  auto ordered = order_submissions(graph->ordered, graph->edges);
  ASSERT_TRUE(ordered) << ordered.error().text();
  // Ready first: the agent and the policy; the agent (kind Agent) goes first and frees the
  // Mcp card, which sorts after the policy.
  EXPECT_EQ(ordered->ordered, (std::vector<CardRef>{agent, policy, tools, svc}));
  // The policy is unreferenced too: the single Service among the candidates is the root.
  EXPECT_EQ(find_graph_root(*ordered), svc);
  auto placed = place_root_last(*ordered);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->ordered, (std::vector<CardRef>{agent, policy, tools, svc}));
}

TEST(SubmissionPipeline, MutualSiblingsAreACycle) {
  const char* agent_names_tools = R"({
    "prompt": "prompts/p.yaml", "execution_route": {"kind": "native"},
    "verified_by": [{"verifier": {"kind": "Verifier", "name": "check", "version": "1.0.0"},
                     "on_failure": [{"sibling": {"kind": "Mcp", "name": "tools", "version": "1.0.0", "space": "team"}}]}]})";
  auto graph = build_submission_graph({submission(CardKind::Mcp, "tools", kMcpSpec),
                                       submission(CardKind::Agent, "agent", agent_names_tools)});
  ASSERT_TRUE(graph) << graph.error().text();
  auto ordered = order_submissions(graph->ordered, graph->edges);
  ASSERT_FALSE(ordered);
  EXPECT_EQ(ordered.error(), GraphError(DependencyCycle{{card(CardKind::Agent, "agent"),
                                                         card(CardKind::Mcp, "tools")}}));
}

TEST(SubmissionPipeline, SpecsThatDoNotDecode) {
  auto external = build_submission_graph({submission(CardKind::External, "ext", "{}")});
  ASSERT_FALSE(external);
  EXPECT_EQ(external.error().text(),
            "invalid submission spec: spec decode failed for kind External: External is a "
            "forward-compatibility variant; use a named card kind");

  auto data = build_submission_graph(
      {submission(CardKind::Mcp, "tools", kMcpSpec), submission(CardKind::Data, "data", "[]")});
  ASSERT_FALSE(data);
  EXPECT_TRUE(data.error().text().starts_with(
      "invalid submission spec: spec decode failed for kind Data: "))
      << data.error().text();
}

}  // namespace graph_card_spec_test
}  // namespace tolm::graph
