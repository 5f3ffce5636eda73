#include "tolm/graph/service_composition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph_test_support.h"

namespace tolm::graph {
namespace graph_service_composition_test {

using spec::CardKind;
using testing::card;
using Form = semver::RegisterPathVersion::Form;

GraphSubmission submission(CardKind kind, std::string name, std::string_view spec_json,
                           std::optional<std::string> space = "team",
                           std::optional<std::string> uid = std::nullopt,
                           std::string version = "1.0.0") {
  auto spec = codec::parse_json(spec_json);
  EXPECT_TRUE(spec) << spec_json;
  return GraphSubmission{kind, std::move(name), card::VersionSelector{Form::Pin, std::move(version)},
                         std::move(space), std::move(uid), std::move(*spec)};
}

void add_verifiers(const std::vector<verify::VerificationBinding>& bindings,
                   std::vector<spec::Ref>& out) {
  for (const auto& b : bindings) out.push_back(b.verifier);
}

// A stand-in for the card spec reader with the binding locations of Agent and Service
// specs: Services are read for real; an Agent spec is {"verified_by": [...]}; a Verifier
// spec may hold {"judge_verified_by": [...]}, bindings that stand at no valid location; an
// External card, or a spec holding "broken", does not decode.
std::expected<ComposedSpec, SpecDecodeError> decode(CardKind kind, const codec::Value& value) {
  std::string kind_name(spec::card_kind_name(kind));
  if (kind == CardKind::External) {
    return std::unexpected(SpecDecodeError{
        kind_name, "External is a forward-compatibility variant; use a named card kind"});
  }
  if (value.get("broken")) return std::unexpected(SpecDecodeError{kind_name, "broken spec"});
  ComposedSpec out;
  if (kind == CardKind::Service) {
    auto service = service::read_service_spec(value);
    if (!service) return std::unexpected(SpecDecodeError{kind_name, service.error().to_string()});
    add_verifiers(service->verified_by, out.bound_verifiers);
    for (const auto& c : service->components) add_verifiers(c.verified_by, out.bound_verifiers);
    out.service = std::move(*service);
  } else if (kind == CardKind::Agent && value.get("verified_by")) {
    auto bindings =
        codec::decode_value<std::vector<verify::VerificationBinding>>(*value.get("verified_by"));
    if (!bindings) return std::unexpected(SpecDecodeError{kind_name, bindings.error().to_string()});
    add_verifiers(*bindings, out.bound_verifiers);
  }
  return out;
}

std::string check(const std::vector<GraphSubmission>& submissions, const spec::CardRef& root) {
  auto r = check_service_composition(submissions, root, decode);
  return r ? "ok" : r.error().text();
}

std::string component(std::string_view alias, std::string_view ref) {
  return R"({"alias": ")" + std::string(alias) + R"(", "ref": )" + std::string(ref) + "}";
}

std::string service_of(const std::vector<std::string>& components) {
  std::string out = R"({"components": [)";
  for (std::size_t i = 0; i < components.size(); ++i) out += (i ? ", " : "") + components[i];
  return out + "]}";
}

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.starts_with(prefix);
}

const spec::CardRef kService = card(CardKind::Service, "svc");

TEST(ServiceComposition, AliasesOfComponents) {
  const std::string agent = R"({"kind": "Agent", "name": "helper", "version": "1.0.0"})";
  EXPECT_EQ(check({submission(CardKind::Service, "svc", service_of({component("$owner", agent)}))},
                  kService),
            "invalid submission spec: spec.components[0].alias $owner is reserved for the "
            "Service's own bindings");
  EXPECT_EQ(check({submission(CardKind::Service, "svc",
                              service_of({component("a", agent), component("b", R"("b.yaml")"),
                                          component("a", agent)}))},
                  kService),
            "invalid submission spec: spec.components[2].alias a repeats an earlier component "
            "alias");
  // Aliases compare as exact text.
  EXPECT_EQ(check({submission(CardKind::Service, "svc",
                              service_of({component("a", agent), component("A", agent)}))},
                  kService),
            "ok");
}

TEST(ServiceComposition, PeerOnlyKindsCannotBeComponents) {
  for (int i = 0; i <= static_cast<int>(CardKind::External); ++i) {
    auto kind = static_cast<CardKind>(i);
    std::string name(spec::card_kind_name(kind));
    std::string ref = R"({"kind": ")" + name + R"(", "name": "target", "version": "2.0.0",
                          "space": "other"})";
    std::string sibling = R"({"sibling": )" + ref + "}";
    for (const auto& form : {ref, sibling}) {
      auto result = check({submission(CardKind::Service, "svc",
                                      service_of({component("ok", R"("x.yaml")"),
                                                  component("member", form)}))},
                          kService);
      if (is_peer_only_kind(kind)) {
        EXPECT_EQ(result, "Service team/Service/svc@1.0.0 component member cannot reference "
                          "peer-only card other/" + name + "/target@2.0.0 at spec.components[1].ref")
            << form;
      } else {
        EXPECT_EQ(result, "ok") << form;
      }
    }
  }
  auto r = check_service_composition(
      {submission(CardKind::Service, "svc", service_of({component("t", R"(["Trigger", "tick", "1.0.0"])")}),
                  "team", testing::kUidA)},
      kService, decode);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), GraphError(PeerOnlyComponent{
                           "t", "spec.components[0].ref",
                           card(CardKind::Service, "svc", "team", "1.0.0", testing::kUidA),
                           card(CardKind::Trigger, "tick", std::nullopt)}));
}

TEST(ServiceComposition, VerifiersOfAServiceRootMustBeBound) {
  const std::string binding =
      R"({"verified_by": [{"verifier": {"kind": "Verifier", "name": "tox", "version": "1.0.0",
                                        "space": "team", "uid": ")" +
      testing::kUidB + R"("}}]})";
  const auto verifier = submission(CardKind::Verifier, "tox", "{}", "team", testing::kUidA);
  const auto unbound_text =
      "Service-root bundle team/Service/svc@1.0.0 contains unbound Verifier peer "
      "team/Verifier/tox@1.0.0#" + testing::kUidA;

  // Bound by the Service itself, with another uid: the identity decides.
  EXPECT_EQ(check({submission(CardKind::Service, "svc", binding), verifier}, kService), "ok");
  // Bound by an Agent of the set, as a sibling reference.
  EXPECT_EQ(check({submission(CardKind::Service, "svc", "{}"),
                   submission(CardKind::Agent, "agent",
                              R"({"verified_by": [{"verifier": {"sibling": {"kind": "Verifier",
                                  "name": "tox", "version": "1.0.0", "space": "team"}}}]})"),
                   verifier},
                  kService),
            "ok");
  // Bound by a component's bindings.
  EXPECT_EQ(check({submission(CardKind::Service, "svc",
                              R"({"components": [{"alias": "a", "ref": "a.yaml", "verified_by": [
                                  {"verifier": ["Verifier", "tox", "1.0.0", "team"]}]}]})"),
                   verifier},
                  kService),
            "ok");
  // Not bound, bound by path only, or bound in another space.
  EXPECT_EQ(check({submission(CardKind::Service, "svc", "{}"), verifier}, kService), unbound_text);
  EXPECT_EQ(check({submission(CardKind::Service, "svc",
                              R"({"verified_by": [{"verifier": "verifiers/tox.yaml"}]})"),
                   verifier},
                  kService),
            unbound_text);
  EXPECT_EQ(check({submission(CardKind::Service, "svc",
                              R"({"verified_by": [{"verifier": {"kind": "Verifier", "name": "tox",
                                  "version": "1.0.0", "space": "else"}}]})"),
                   verifier},
                  kService),
            unbound_text);
  // Bindings at a location that binds nothing (inside a Verifier's implementation).
  EXPECT_EQ(check({submission(CardKind::Service, "svc", "{}"), verifier,
                   submission(CardKind::Verifier, "judge", R"({"judge_verified_by": [
                       {"verifier": ["Verifier", "tox", "1.0.0", "team"]}]})")},
                  kService),
            unbound_text);
  // Under a root that is not a Service, verifiers need no binding.
  EXPECT_EQ(check({submission(CardKind::Agent, "agent", "{}"), verifier},
                  card(CardKind::Agent, "agent")),
            "ok");
}

TEST(ServiceComposition, FirstFaultInCheckOrderWins) {
  const std::string peer = service_of({component("op", R"(["Operator", "pager", "1.0.0"])")});
  // An undecodable spec anywhere comes before a component fault of an earlier Service.
  EXPECT_EQ(check({submission(CardKind::Service, "svc", peer),
                   submission(CardKind::Model, "model", R"({"broken": true})")},
                  kService),
            "invalid submission spec: spec decode failed for kind Model: broken spec");
  EXPECT_EQ(check({submission(CardKind::Service, "svc", peer),
                   submission(CardKind::External, "ext", "{}")},
                  kService),
            "invalid submission spec: spec decode failed for kind External: External is a "
            "forward-compatibility variant; use a named card kind");
  EXPECT_PRED2(starts_with,
               check({submission(CardKind::Service, "svc", R"({"name": "x"})")}, kService),
               "invalid submission spec: spec decode failed for kind Service: unknown field `name`");
  // A component fault comes before an unbound verifier.
  EXPECT_PRED2(starts_with,
               check({submission(CardKind::Verifier, "tox", "{}"),
                      submission(CardKind::Service, "svc", peer)},
                     kService),
               "Service team/Service/svc@1.0.0 component op cannot reference");
}

TEST(ServiceComposition, ReferencesThatCannotBeFormed) {
  EXPECT_EQ(check({submission(CardKind::Service, "svc", "{}", std::nullopt)}, kService),
            GraphError(MissingSpace{}).text());
  auto partial = submission(CardKind::Service, "svc", "{}");
  partial.version = card::VersionSelector{Form::Partial, "1.0"};
  EXPECT_EQ(check({partial}, kService), GraphError(EmptySubmissionSet{}).text());
  EXPECT_EQ(check({submission(CardKind::Service, "svc", "{}"),
                   submission(CardKind::Verifier, "tox", "{}", std::nullopt)},
                  kService),
            GraphError(MissingSpace{}).text());
  // Only Services and, under a Service root, Verifiers need their reference.
  EXPECT_EQ(check({submission(CardKind::Agent, "agent", "{}", std::nullopt)}, kService), "ok");
}

}  // namespace graph_service_composition_test
}  // namespace tolm::graph
