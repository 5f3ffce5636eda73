// The three forms of a reference from a spec body to another card, as the bodies of
// Service, Mcp, Audit, Artifact and Experiment cards read and write them.
#include <gtest/gtest.h>

#include <string>

#include "card_spec_test_support.h"
#include "tolm/service/artifact_spec.h"
#include "tolm/service/mcp_audit_spec.h"

namespace tolm::service {
namespace service_card_refs_test {

using card::testing::expect_round_trip;
using card::testing::from_value;

constexpr const char* kMismatch = "data did not match any variant of untagged enum Ref";

// Reads `ref` as the schema_ref of an artifact: the form it took, or the error.
std::string form_of(const std::string& ref) {
  auto spec = from_value<ArtifactSpec>(R"({"artifact_kind": "k", "schema_ref": )" + ref + "}");
  if (!spec) return spec.error().to_string();
  expect_round_trip(*spec);
  const spec::Ref& r = *spec->schema_ref;
  if (r.card()) return "card " + spec::card_ref_text(*r.card());
  if (r.sibling()) return "sibling " + spec::card_ref_text(r.sibling()->sibling);
  return "path \"" + *r.path() + "\"";
}

TEST(CardRefsInBodies, FormsTriedInOrder) {
  struct Case {
    std::string ref;
    std::string form;
  };
  const Case cases[] = {
      {R"({"kind": "Data", "name": "sales", "version": "1.0.0"})",
       "card <missing-space>/Data/sales@1.0.0"},
      {R"(["Data", "sales", "1.0.0"])", "card <missing-space>/Data/sales@1.0.0"},
      {R"(["Data", "sales", "1.0.0", "team-a"])", "card team-a/Data/sales@1.0.0"},
      // The card reference reader ignores other keys, "sibling" among them.
      {R"({"kind": "Data", "name": "sales", "version": "1.0.0", "sibling": 5})",
       "card <missing-space>/Data/sales@1.0.0"},
      {R"({"sibling": {"kind": "Data", "name": "sales", "version": "1.0.0"}})",
       "sibling <missing-space>/Data/sales@1.0.0"},
      {R"({"note": 1, "sibling": {"kind": "Data", "name": "sales", "version": "1.0.0"}})",
       "sibling <missing-space>/Data/sales@1.0.0"},
      {R"("schemas/sales.yaml")", R"(path "schemas/sales.yaml")"},
      {R"("")", R"(path "")"},
      {R"("team-a/Data/sales@1.0.0")", R"(path "team-a/Data/sales@1.0.0")"},
      // Failures of each form are dropped: only the union's text remains.
      {R"([{"sibling": {"kind": "Data", "name": "sales", "version": "1.0.0"}}])", kMismatch},
      {R"({"sibling": {"kind": "Data", "name": "ab", "version": "1.0.0"}})", kMismatch},
      {R"({"kind": "Data", "name": "ab", "version": "1.0.0"})", kMismatch},
      {R"({"kind": "Data", "name": "sales", "version": "1"})", kMismatch},
      {R"({"kind": "data", "name": "sales", "version": "1.0.0"})", kMismatch},
      {R"(["Data", "sales"])", kMismatch},
      {"{}", kMismatch},
      {"true", kMismatch},
      {"1.5", kMismatch},
  };
  for (const auto& c : cases) EXPECT_EQ(form_of(c.ref), c.form) << c.ref;
}

TEST(CardRefsInBodies, WrittenInTheFormRead) {
  auto audit = from_value<AuditSpec>(R"({"subject_refs": [
      "a.yaml",
      {"sibling": {"kind": "Agent", "name": "helper", "version": "0.1.0"}, "x": 1},
      ["Model", "churn", "2.0.0", "team-a", "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b"]]})");
  ASSERT_TRUE(audit) << audit.error().to_string();
  EXPECT_EQ(expect_round_trip(*audit),
            R"({"subject_refs":["a.yaml",)"
            R"({"sibling":{"kind":"Agent","name":"helper","version":"0.1.0"}},)"
            R"({"kind":"Model","name":"churn","version":"2.0.0","space":"team-a",)"
            R"("uid":"0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b"}]})");
}

TEST(CardRefsInBodies, ListFailsWhole) {
  auto mcp = from_value<McpSpec>(R"({"server_name": "s", "tool_refs": ["a.yaml", 3]})");
  ASSERT_FALSE(mcp);
  EXPECT_EQ(mcp.error().to_string(), kMismatch);
}

TEST(CardRefsInBodies, SiblingGivenTwiceFailsTheSiblingForm) {
  codec::Object card{{"kind", "Data"}, {"name", "sales"}, {"version", "1.0.0"}};
  codec::Object twice;
  twice.push_back("sibling", card);
  twice.push_back("sibling", card);
  auto r = spec::read_ref(codec::Value(twice));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), kMismatch);
}

}  // namespace service_card_refs_test
}  // namespace tolm::service
