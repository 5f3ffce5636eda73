#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "graph_test_support.h"
#include "tolm/graph/spec_serialization.h"
#include "tolm/graph/submission.h"

namespace tolm::graph {
namespace graph_submission_test {

using spec::CardKind;
using spec::CardRef;
using testing::card;
using Form = semver::RegisterPathVersion::Form;

GraphSubmission submission(CardKind kind, std::string name, std::optional<std::string> space = "team",
                           std::optional<card::VersionSelector> version =
                               card::VersionSelector{Form::Pin, "1.0.0"},
                           std::optional<std::string> uid = std::nullopt, std::string spec_key = "") {
  return GraphSubmission{kind, std::move(name), std::move(version), std::move(space),
                         std::move(uid), codec::Value(spec_key)};
}

// A stand-in for the card spec reader: each spec value is a key into this table; a missing
// key decodes to no references.
struct FakeReader {
  std::map<std::string, std::expected<std::vector<CardRef>, SpecDecodeError>> table;
  mutable std::vector<std::string> calls;

  SiblingRefsOfSpec fn() const {
    return [this](CardKind, const codec::Value& spec) {
      const std::string& key = spec.as_string();
      calls.push_back(key);
      auto it = table.find(key);
      if (it == table.end()) return std::expected<std::vector<CardRef>, SpecDecodeError>{};
      return it->second;
    };
  }
};

TEST(SubmissionIdentity, NeedsAnExactVersionAndASpace) {
  EXPECT_EQ(submission_identity(submission(CardKind::Agent, "agent", "team",
                                           card::VersionSelector{Form::Pin, "1.2.3-rc.1"},
                                           testing::kUidA)),
            card(CardKind::Agent, "agent", "team", "1.2.3-rc.1", testing::kUidA));
  EXPECT_EQ(submission_identity(submission(CardKind::Agent, "agent", std::nullopt)), std::nullopt);
  EXPECT_EQ(submission_identity(submission(CardKind::Agent, "agent", "team",
                                           card::VersionSelector{Form::Partial, "1.0"})),
            std::nullopt);
  EXPECT_EQ(submission_identity(submission(CardKind::Agent, "agent", "team", std::nullopt)),
            std::nullopt);
}

TEST(PrepareGraphSubmissions, VersionsBecomeExact) {
  struct Row {
    std::optional<card::VersionSelector> in;
    std::string out;
  };
  const std::vector<Row> rows = {
      {card::VersionSelector{Form::Pin, "1.2.3-rc.1"}, "1.2.3-rc.1"},
      {card::VersionSelector{Form::Partial, "1.0"}, "0.0.0"},
      {std::nullopt, "0.0.0"},
  };
  for (const auto& row : rows) {
    GraphSubmission in = submission(CardKind::Model, "model", "team", row.in, testing::kUidA, "k");
    auto prepared = prepare_graph_submissions({in});
    ASSERT_TRUE(prepared);
    ASSERT_EQ(prepared->size(), 1u);
    GraphSubmission expected = in;
    expected.version = card::VersionSelector{Form::Pin, row.out};
    EXPECT_EQ(prepared->front(), expected);
  }
  auto custom = prepare_graph_submission(submission(CardKind::Model, "model", "team", std::nullopt), "9.9.9");
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom->version, (card::VersionSelector{Form::Pin, "9.9.9"}));
}

TEST(PrepareGraphSubmissions, Failures) {
  auto empty = prepare_graph_submissions({});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().text(), "empty submission set");

  auto no_space = prepare_graph_submissions({submission(CardKind::Agent, "aaa"),
                                             submission(CardKind::Agent, "bbb", std::nullopt),
                                             submission(CardKind::Agent, "ccc")});
  ASSERT_FALSE(no_space);
  EXPECT_EQ(no_space.error(), GraphError(MissingSpace{}));
  EXPECT_EQ(no_space.error().text(), "submission metadata.space is required for graph operations");
}

TEST(BuildSubmissionGraph, TwoInexactTwinsCollideAfterPreparation) {
  auto prepared = prepare_graph_submissions(
      {submission(CardKind::Data, "data", "team", card::VersionSelector{Form::Partial, "1"}),
       submission(CardKind::Data, "data", "team", std::nullopt)});
  ASSERT_TRUE(prepared);
  FakeReader reader;
  auto graph = build_submission_graph(*prepared, reader.fn());
  ASSERT_FALSE(graph);
  CardRef twin = card(CardKind::Data, "data", "team", "0.0.0");
  EXPECT_EQ(graph.error(), GraphError(DuplicateIdentity{{twin, twin}}));
}

TEST(BuildSubmissionGraph, NodesAndEdges) {
  // Submissions: agent (uid A), prompt, verifier (uid B), data.
  CardRef agent = card(CardKind::Agent, "agent", "team", "1.0.0", testing::kUidA);
  CardRef prompt = card(CardKind::Prompt, "prompt");
  CardRef verifier = card(CardKind::Verifier, "check", "team", "1.0.0", testing::kUidB);
  CardRef data = card(CardKind::Data, "data");
  FakeReader reader;
  reader.table["agent"] = std::vector<CardRef>{
      card(CardKind::Prompt, "prompt", "team", "1.0.0", testing::kUidA),  // uid ignored
      card(CardKind::Verifier, "check"),                                   // edge names uid B
      card(CardKind::Prompt, "prompt"),                                    // repeat: no edge
      card(CardKind::Model, "registered"),                                 // outside: no edge
      card(CardKind::Prompt, "prompt", std::nullopt),                      // no space: no match
      card(CardKind::Model, "prompt"),                                     // other kind: no match
      card(CardKind::Agent, "agent"),                                      // itself
  };
  reader.table["verifier"] = std::vector<CardRef>{card(CardKind::Agent, "agent")};
  std::vector<GraphSubmission> subs = {
      submission(CardKind::Agent, "agent", "team", card::VersionSelector{Form::Pin, "1.0.0"},
                 testing::kUidA, "agent"),
      submission(CardKind::Prompt, "prompt", "team", card::VersionSelector{Form::Pin, "1.0.0"},
                 std::nullopt, "prompt"),
      submission(CardKind::Verifier, "check", "team", card::VersionSelector{Form::Pin, "1.0.0"},
                 testing::kUidB, "verifier"),
      submission(CardKind::Data, "data", "team", card::VersionSelector{Form::Pin, "1.0.0"},
                 std::nullopt, "data"),
  };
  auto graph = build_submission_graph(subs, reader.fn());
  ASSERT_TRUE(graph) << graph.error().text();
  EXPECT_EQ(graph->ordered, (std::vector<CardRef>{agent, prompt, verifier, data}));
  EXPECT_EQ(graph->edges, (std::vector<SubmissionEdge>{
                              {agent, prompt}, {agent, verifier}, {agent, agent}, {verifier, agent}}));
  EXPECT_EQ(reader.calls, (std::vector<std::string>{"agent", "prompt", "verifier", "data"}));
}

TEST(BuildSubmissionGraph, Failures) {
  FakeReader reader;
  reader.table["bad"] = std::unexpected(SpecDecodeError{"Data", "missing field `stats`"});
  reader.table["good"] = std::vector<CardRef>{card(CardKind::Data, "data")};
  struct Row {
    const char* name;
    std::vector<GraphSubmission> subs;
    GraphError error;
  };
  const std::vector<Row> rows = {
      {"empty", {}, EmptySubmissionSet{}},
      {"no space",
       {submission(CardKind::Agent, "aaa"), submission(CardKind::Agent, "bbb", std::nullopt)},
       MissingSpace{}},
      {"inexact version",
       {submission(CardKind::Agent, "aaa", "team", card::VersionSelector{Form::Partial, "1"})},
       EmptySubmissionSet{}},
      {"twins differing in uid",
       {submission(CardKind::Agent, "aaa", "team", card::VersionSelector{Form::Pin, "1.0.0"},
                   testing::kUidA),
        submission(CardKind::Data, "data"),
        submission(CardKind::Agent, "aaa", "team", card::VersionSelector{Form::Pin, "1.0.0"},
                   testing::kUidB)},
       DuplicateIdentity{{card(CardKind::Agent, "aaa", "team", "1.0.0", testing::kUidA),
                          card(CardKind::Agent, "aaa", "team", "1.0.0", testing::kUidB)}}},
      {"undecodable spec after edges were found",
       {submission(CardKind::Agent, "aaa", "team", card::VersionSelector{Form::Pin, "1.0.0"},
                   std::nullopt, "good"),
        submission(CardKind::Data, "data", "team", card::VersionSelector{Form::Pin, "1.0.0"},
                   std::nullopt, "bad")},
       InvalidSpec{"spec decode failed for kind Data: missing field `stats`"}},
  };
  for (const auto& row : rows) {
    auto graph = build_submission_graph(row.subs, reader.fn());
    ASSERT_FALSE(graph) << row.name;
    EXPECT_EQ(graph.error(), row.error) << row.name;
  }
  EXPECT_EQ(GraphError(InvalidSpec{SpecDecodeError{"Data", "boom"}.text()}).text(),
            "invalid submission spec: spec decode failed for kind Data: boom");
}

TEST(SpecSerializationError, Text) {
  EXPECT_EQ(SpecSerializationError::from(codec::WriteError{"float values must be finite"}).text(),
            "spec serialization failed: float values must be finite");
  EXPECT_EQ(fmt::format("{}", SpecSerializationError{"key must be a string", 3, 7}),
            "spec serialization failed: key must be a string at line 3 column 7");
}

}  // namespace graph_submission_test
}  // namespace tolm::graph
