#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tolm/codec/record.h"
#include "tolm/verify/binding_checks.h"

namespace tolm::verify {
namespace verify_binding_checks_test {

template <class T>
T read_ok(std::string_view json) {
  auto r = codec::decode_json<T>(json);
  EXPECT_TRUE(r) << json << ": " << (r ? "" : r.error().to_string());
  return r ? std::move(*r) : T{};
}

std::string ref(std::string_view kind, std::string_view name, std::string_view extra = "") {
  return R"({"kind": ")" + std::string(kind) + R"(", "name": ")" + std::string(name) +
         R"(", "version": "1.0.0", "space": "team")" + std::string(extra) + "}";
}

// "<code> | <message> | <details>" for each error.
std::vector<std::string> describe(const std::vector<error::TolmError>& errors) {
  std::vector<std::string> out;
  for (const auto& e : errors) {
    out.push_back(std::string(e.code()) + " | " + e.message() + " | " + codec::to_json(e.details()));
  }
  return out;
}

std::vector<std::string> check(std::string_view bindings_json) {
  auto bindings = read_ok<std::vector<VerificationBinding>>(bindings_json);
  return describe(check_verification_bindings("spec.verified_by", bindings));
}

TEST(CheckVerificationBindings, KindsAndDuplicates) {
  EXPECT_TRUE(check("[]").empty());
  EXPECT_TRUE(check(R"([{"verifier": )" + ref("Verifier", "tox") + R"(, "runs_on": )" +
                    ref("Trigger", "nightly") + R"(, "on_failure": ["ops/page.yaml", )" +
                    ref("Operator", "page") + R"(, {"kind": "http", "method": "get", "url": "u"}]},
                      {"verifier": "verifiers/tox.yaml"}, {"verifier": "verifiers/tox.yaml"}])")
                  .empty());

  const std::string tox = R"({"kind":"Verifier","name":"tox","version":"1.0.0","space":"team"})";
  EXPECT_EQ(check("[" + std::string(R"({"verifier": )") + ref("Verifier", "tox") + R"(}, {"verifier": {"sibling": )" +
                  ref("Verifier", "tox", R"(, "uid": "01890a5d-ac96-774b-bcce-b302099a8057")") + "}}]"),
            (std::vector<std::string>{
                "TOLM_SPEC_400_DUPLICATE_VERIFICATION_BINDING | duplicate spec.verified_by Verifier "
                "team/Verifier/tox@1.0.0#01890a5d-ac96-774b-bcce-b302099a8057 | "
                R"({"field":"spec.verified_by[1]","verifier":{"kind":"Verifier","name":"tox","version":"1.0.0",)"
                R"("space":"team","uid":"01890a5d-ac96-774b-bcce-b302099a8057"}})"}));

  const std::string agent = R"({"kind":"Agent","name":"bot","version":"1.0.0","space":"team"})";
  EXPECT_EQ(check(R"([{"verifier": )" + ref("Agent", "bot") + R"(}, {"verifier": )" + ref("Agent", "bot") + "}]"),
            (std::vector<std::string>{
                "TOLM_SPEC_400_INVALID_VERIFIER_REF_KIND | spec.verified_by[0].verifier bot has kind Agent | "
                R"({"field":"spec.verified_by[0].verifier","target":)" + agent + R"(,"expected_kind":"Verifier"})",
                "TOLM_SPEC_400_INVALID_VERIFIER_REF_KIND | spec.verified_by[1].verifier bot has kind Agent | "
                R"({"field":"spec.verified_by[1].verifier","target":)" + agent + R"(,"expected_kind":"Verifier"})",
                "TOLM_SPEC_400_DUPLICATE_VERIFICATION_BINDING | duplicate spec.verified_by Verifier "
                "team/Agent/bot@1.0.0 | "
                R"({"field":"spec.verified_by[1]","verifier":)" + agent + "}"}));

  const std::string op = R"({"kind":"Operator","name":"page","version":"1.0.0","space":"team"})";
  const std::string inline_op = R"({"kind": "http", "method": "get", "url": "u"})";
  EXPECT_EQ(check(R"([{"verifier": )" + ref("Verifier", "aaa") + R"(, "runs_on": )" + ref("Operator", "page") +
                  R"(, "on_failure": [)" + ref("Trigger", "tr1") + ", " + ref("Trigger", "tr1") + ", " +
                  ref("Operator", "page") + ", " + inline_op + ", " + ref("Operator", "page") + ", " + inline_op +
                  R"(]}, {"verifier": )" + ref("Verifier", "bbb") + R"(, "runs_on": )" + ref("Trigger", "tr1") +
                  R"(, "on_failure": [)" + ref("Operator", "page") + "]}]"),
            (std::vector<std::string>{
                "TOLM_SPEC_400_INVALID_BINDING_REF_KIND | spec.verified_by[0].runs_on page has kind Operator | "
                R"({"field":"spec.verified_by[0].runs_on","target":)" + op + R"(,"expected_kind":"Trigger"})",
                "TOLM_SPEC_400_INVALID_BINDING_REF_KIND | spec.verified_by[0].on_failure[0] tr1 has kind Trigger | "
                R"({"field":"spec.verified_by[0].on_failure[0]","target":{"kind":"Trigger","name":"tr1",)"
                R"("version":"1.0.0","space":"team"},"expected_kind":"Operator"})",
                "TOLM_SPEC_400_INVALID_BINDING_REF_KIND | spec.verified_by[0].on_failure[1] tr1 has kind Trigger | "
                R"({"field":"spec.verified_by[0].on_failure[1]","target":{"kind":"Trigger","name":"tr1",)"
                R"("version":"1.0.0","space":"team"},"expected_kind":"Operator"})",
                "TOLM_SPEC_400_DUPLICATE_BINDING_OPERATOR | duplicate spec.verified_by[0].on_failure Operator "
                "team/Operator/page@1.0.0 | "
                R"({"field":"spec.verified_by[0].on_failure[4]","operator":)" + op + "}",
                "TOLM_SPEC_400_DUPLICATE_BINDING_OPERATOR | duplicate spec.verified_by[0].on_failure inline "
                "Operator at spec.verified_by[0].on_failure[5] | "
                R"({"field":"spec.verified_by[0].on_failure[5]","operator":{"kind":"http","method":"get","url":"u"}})"}));
}

TEST(BindingLocations, ByKind) {
  auto agent = read_ok<agent::AgentSpec>(R"({"prompt": "p.yaml", "execution_route": {"kind": "native"}})");
  auto a = verification_binding_locations(agent);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].path, "spec.verified_by");
  EXPECT_TRUE(a[0].bindings.empty());
  EXPECT_TRUE(a[0].valid_location);

  auto service = read_ok<service::ServiceSpec>(
      R"({"components": [{"alias": "api", "ref": "a.yaml"}, {"alias": "mcp", "ref": "b.yaml",
                          "verified_by": [{"verifier": "v.yaml"}]}]})");
  auto s = verification_binding_locations(service);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].path, "spec.verified_by");
  EXPECT_EQ(s[1].path, "spec.components[0].verified_by");
  EXPECT_EQ(s[2].path, "spec.components[1].verified_by");
  EXPECT_EQ(s[2].bindings.size(), 1u);
  for (const auto& l : s) EXPECT_TRUE(l.valid_location);
  EXPECT_EQ(verification_binding_locations(read_ok<service::ServiceSpec>("{}")).size(), 1u);

  const std::string judge =
      R"({"kind": "llm_judge", "id": "%", "expected": 1, "operator": "equals",
          "judge_ref": {"prompt": "p.yaml", "execution_route": {"kind": "native"},
                        "verified_by": [{"verifier": "v.yaml"}]}})";
  auto with_id = [&](std::string id) {
    std::string t = judge;
    t.replace(t.find('%'), 1, id);
    return t;
  };
  auto eval = read_ok<VerifierSpec>(
      R"({"implementation": {"kind": "eval", "spec": {"tasks": {"b-judge": )" + with_id("b-judge") +
      R"(, "a-judge": )" + with_id("a-judge") +
      R"(, "c": {"kind": "assertion", "id": "c", "operator": "equals", "expected": 1},
          "d": {"kind": "llm_judge", "id": "d", "judge_ref": "agents/j.yaml", "expected": 1, "operator": "equals"}}}}})");
  auto e = verification_binding_locations(eval);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].path, "spec.implementation.spec.tasks[a-judge].LlmJudge.judge_ref.verified_by");
  EXPECT_EQ(e[1].path, "spec.implementation.spec.tasks[b-judge].LlmJudge.judge_ref.verified_by");
  EXPECT_FALSE(e[0].valid_location);

  std::string single = with_id("j");
  auto task = read_ok<VerifierSpec>(R"({"implementation": {"kind": "task", "spec": )" + single + "}}");
  auto t = verification_binding_locations(task);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].path, "spec.implementation.spec.judge_ref.verified_by");
  EXPECT_FALSE(t[0].valid_location);

  auto drift = read_ok<VerifierSpec>(
      R"({"implementation": {"kind": "drift", "spec": {"method": "Psi", "signal": ["Metric", "m"],
          "condition": ["Statistical"]}}})");
  EXPECT_TRUE(verification_binding_locations(drift).empty());
}

TEST(CollectBindingSiteErrors, MisplacedAndChecked) {
  EXPECT_TRUE(collect_binding_site_errors({}).empty());
  auto two = read_ok<std::vector<VerificationBinding>>(R"([{"verifier": "a.yaml"}, {"verifier": "b.yaml"}])");
  auto dup = read_ok<std::vector<VerificationBinding>>(
      "[" + std::string(R"({"verifier": )") + ref("Verifier", "tox") + R"(}, {"verifier": )" +
      ref("Verifier", "tox") + "}]");
  std::vector<VerificationBinding> none;
  std::vector<BindingLocation> sites = {
      {"spec.implementation.spec.judge_ref.verified_by", none, false},
      {"spec.implementation.spec.tasks[j].LlmJudge.judge_ref.verified_by", two, false},
      {"spec.verified_by", dup, true},
  };
  EXPECT_EQ(describe(collect_binding_site_errors(sites)),
            (std::vector<std::string>{
                "TOLM_REGISTRY_400_INVALID_CARD_SPEC | spec.implementation.spec.tasks[j].LlmJudge.judge_ref."
                "verified_by is not a verification binding location; bind on a Service, a Service "
                "component occurrence, or a standalone Agent | {}",
                "TOLM_SPEC_400_DUPLICATE_VERIFICATION_BINDING | duplicate spec.verified_by Verifier "
                "team/Verifier/tox@1.0.0 | "
                R"({"field":"spec.verified_by[1]","verifier":{"kind":"Verifier","name":"tox","version":"1.0.0","space":"team"}})"}));
  // The same verifier once at each of two locations is no duplicate.
  auto once = read_ok<std::vector<VerificationBinding>>("[" + std::string(R"({"verifier": )") +
                                                        ref("Verifier", "tox") + "}]");
  EXPECT_TRUE(collect_binding_site_errors({{"spec.verified_by", once, true},
                                           {"spec.components[0].verified_by", once, true}})
                  .empty());
}

}  // namespace verify_binding_checks_test
}  // namespace tolm::verify
