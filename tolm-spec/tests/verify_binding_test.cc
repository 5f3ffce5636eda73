#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tolm/codec/record.h"
#include "tolm/verify/binding.h"

namespace tolm::verify {
namespace verify_binding_test {

using codec::decode_json;
using codec::decode_value;
using codec::encode_json;
using codec::parse_json;

template <class T>
std::string error_of(std::string_view json) {
  auto v = parse_json(json);
  EXPECT_TRUE(v) << json;
  auto r = decode_value<T>(std::move(*v));
  return r ? "ok" : r.error().message;
}

template <class T>
std::string round_trip(std::string_view json) {
  auto r = decode_json<T>(json);
  EXPECT_TRUE(r) << json << ": " << (r ? "" : r.error().to_string());
  if (!r) return "";
  auto text = encode_json(*r);
  auto again = decode_json<T>(*text);
  EXPECT_TRUE(again && *again == *r) << *text;
  return *text;
}

constexpr std::string_view kVerifier =
    R"({"kind":"Verifier","name":"toxicity","version":"1.0.0"})";

TEST(VerificationBinding, ReadsAndWritesBack) {
  const std::string full = R"({"verifier": )" + std::string(kVerifier) +
                           R"(, "runs_on": {"kind": "observations_ready"}, "on_failure": [
      "operators/page.yaml", {"kind": "notify", "channel": ["slack", "ops-slack", "C", "t"]}]})";
  EXPECT_EQ(round_trip<VerificationBinding>(full),
            std::string(R"({"verifier":)") + std::string(kVerifier) +
                R"(,"runs_on":{"kind":"observations_ready"},"on_failure":["operators/page.yaml",)"
                R"({"kind":"notify","channel":{"kind":"slack","connection":"ops-slack",)"
                R"("channel_id":"C","text":"t"}}]})");
  EXPECT_EQ(round_trip<VerificationBinding>(R"({"verifier": "verifiers/tox.yaml", "runs_on": null,
                                                "on_failure": []})"),
            R"({"verifier":"verifiers/tox.yaml"})");
  // The reader checks no kinds: a verifier naming a Prompt card reads.
  EXPECT_EQ(error_of<VerificationBinding>(
                R"({"verifier": {"kind": "Prompt", "name": "abc", "version": "1.0.0"}})"),
            "ok");
  EXPECT_EQ(round_trip<VerificationBinding>(R"(["v.yaml", {"kind": "schedule", "cron": "c"}])"),
            R"({"verifier":"v.yaml","runs_on":{"kind":"schedule","cron":"c"}})");
}

TEST(VerificationBinding, Refusals) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"({"runs_on": null})", "missing field `verifier`"},
      {R"({"verifier": "v", "on_failure": null})", "invalid type: null, expected a sequence"},
      {R"({"verifier": "v", "notes": 1})",
       "unknown field `notes`, expected one of `verifier`, `runs_on`, `on_failure`"},
      {R"({"verifier": 5})", "data did not match any variant of untagged enum Ref"},
      {R"({"verifier": "v", "runs_on": {"kind": "daily"}})",
       "data did not match any variant of untagged enum InlineableRef"},
      {"[]", "invalid length 0, expected struct VerificationBinding with 3 elements"},
      {R"(["v", null, [], 1])", "invalid length 4, expected fewer elements in array"},
      {"true", "invalid type: boolean `true`, expected struct VerificationBinding"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of<VerificationBinding>(c.json), c.error) << c.json;
  auto dup = decode_json<VerificationBinding>(R"({"verifier": "a", "verifier": "b"})");
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().message, "duplicate field `verifier`");
}

}  // namespace verify_binding_test
}  // namespace tolm::verify
