#include "tolm/spec/card_ref.h"

#include <gtest/gtest.h>

namespace tolm::spec {
namespace card_ref_test {

constexpr const char* kUid = "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b";

TEST(CardRefText, ParsesAndPrints) {
  auto r = parse_card_ref("team-a/Model/churn-model@1.2.0");
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->kind, CardKind::Model);
  EXPECT_EQ(r->name, "churn-model");
  EXPECT_EQ(r->version, "1.2.0");
  EXPECT_EQ(r->space, "team-a");
  EXPECT_FALSE(r->uid);
  EXPECT_EQ(card_ref_text(*r), "team-a/Model/churn-model@1.2.0");

  std::string with_uid = std::string("team-a/External/abc@1.2.3-rc.1#{") +
                         "0190A4B2-C3D4-7E8F-9A0B-1C2D3E4F5A6B}";
  auto u = parse_card_ref(with_uid);
  ASSERT_TRUE(u) << u.error().message();
  EXPECT_EQ(card_ref_text(*u), with_uid);
  EXPECT_EQ(parse_card_ref(card_ref_text(*u)), u);

  CardRef no_space{CardKind::Model, "churn-model", "1.2.0", std::nullopt, std::nullopt};
  EXPECT_EQ(card_ref_text(no_space), "<missing-space>/Model/churn-model@1.2.0");
}

TEST(CardRefText, DebugFormEscapesItsTexts) {
  CardRef ref{CardKind::Model, "a\"b\\c", "1.0.0\n", std::string("team-a"), std::nullopt};
  EXPECT_EQ(card_ref_debug(ref),
            "CardRef { kind: Model, name: CardName(\"a\\\"b\\\\c\"), version: "
            "VersionBlock(\"1.0.0\\n\"), space: Some(SpaceName(\"team-a\")), uid: None }");
}

TEST(CardRefText, Refusals) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"Model/churn-model@1.2.0", "invalid space: identifier must match [a-z][a-z0-9_-]{2,63}"},
      {"team-a/model/churn-model@1.2.0", "unknown card kind: model"},
      {"team-a/Model@1.2.0", "card ref is missing name"},
      {"team-a@1.2.0", "card ref is missing kind"},
      {"team-a/Model/churn-model", "card ref is missing @version"},
      {"team-a/Model/churn-model/extra@1.2.0", "card ref must be space/kind/name@version[#uid]"},
      {"team-a/Model/churn-model@", "invalid version: empty version string"},
      {"team-a/Model/churn-model@1.2.0#", "invalid uid: identifier must be a UUIDv7"},
      {"team-a/Model/a@b@1.2.0", "invalid name: identifier must match [a-z][a-z0-9_-]{2,63}"},
  };
  for (const auto& c : cases) {
    auto r = parse_card_ref(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().message(), c.message) << c.text;
  }
  auto bad_version = parse_card_ref("team-a/Model/churn-model@1.2");
  ASSERT_FALSE(bad_version);
  EXPECT_EQ(bad_version.error().message().rfind("invalid version: invalid semantic version: ", 0),
            0u);
}

std::string read_error(std::string_view json, bool as_ref = false) {
  auto v = codec::parse_json(json);
  EXPECT_TRUE(v) << json;
  if (as_ref) {
    auto r = read_ref(std::move(*v));
    return r ? "ok" : r.error().to_string();
  }
  auto r = read_card_ref(std::move(*v));
  return r ? "ok" : r.error().to_string();
}

TEST(CardRefRead, ObjectAndSequenceForms) {
  struct Case {
    const char* json;
    const char* result;
  };
  const Case cases[] = {
      {R"({"kind":"Data","name":"abc","version":"1.0.0","extra":1})", "ok"},
      {R"({"kind":"Data","name":"abc"})", "missing field `version`"},
      {R"({"name":"abc"})", "missing field `kind`"},
      {R"({"kind":"data","name":"abc","version":"1.0.0"})", "unknown card kind: data"},
      {R"({"kind":"Data","name":"AB","version":"1.0.0"})",
       "identifier must match [a-z][a-z0-9_-]{2,63}"},
      {R"({"kind":"Data","name":"abc","version":""})", "empty version string"},
      {R"({"kind":"Data","name":"abc","version":"1.0.0","space":null,"uid":"x"})",
       "identifier must be a UUIDv7"},
      {R"(["Data","abc","1.0.0"])", "ok"},
      {R"(["Data","abc"])", "invalid length 2, expected struct CardRef with 5 elements"},
      {R"(["Data","abc","1.0.0","team-a",null,1])",
       "invalid length 6, expected fewer elements in array"},
      {R"("team-a/Data/abc@1.0.0")", "invalid type: string \"team-a/Data/abc@1.0.0\", expected "
                                     "struct CardRef"},
      {R"({"kind":"External","name":"abc","version":"1.0.0"})", "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(c.json), c.result) << c.json;

  auto full = codec::decode_json<CardRef>(
      std::string(R"({"uid":")") + kUid + R"(","space":"team-a","version":"1.0.0","name":"abc","kind":"Model"})");
  ASSERT_TRUE(full);
  EXPECT_EQ(*codec::encode_json(*full),
            std::string(R"({"kind":"Model","name":"abc","version":"1.0.0","space":"team-a","uid":")") +
                kUid + R"("})");
}

TEST(RefRead, TriesEachFormInOrder) {
  auto path = codec::decode_json<Ref>(R"("cards/churn.yaml")");
  ASSERT_TRUE(path);
  EXPECT_EQ(*path->path(), "cards/churn.yaml");
  auto sibling = codec::decode_json<Ref>(R"({"sibling":{"kind":"Data","name":"abc","version":"1.0.0"}})");
  ASSERT_TRUE(sibling);
  ASSERT_TRUE(sibling->sibling());
  EXPECT_EQ(*codec::encode_json(*sibling),
            R"({"sibling":{"kind":"Data","name":"abc","version":"1.0.0"}})");
  // Three required keys make an exact reference even beside "sibling".
  auto both = codec::decode_json<Ref>(
      R"({"kind":"Data","name":"abc","version":"1.0.0","sibling":{}})");
  ASSERT_TRUE(both);
  EXPECT_TRUE(both->card());
  EXPECT_EQ(read_error("7", true), "data did not match any variant of untagged enum Ref");
  EXPECT_EQ(read_error(R"(["Data","abc","1.0.0"])", true), "ok");
}

}  // namespace card_ref_test
}  // namespace tolm::spec
