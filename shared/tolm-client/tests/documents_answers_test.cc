#include <gtest/gtest.h>

#include <string>

#include "tolm/client/documents/api_answers.h"
#include "tolm/client/documents/issued_credential.h"

namespace tolm::client {
namespace {

constexpr std::string_view kId = "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b";

TEST(IssuedCredential, ReadsIdAndSecretAndSkipsOtherMembers) {
  auto r = read_issued_credential(
      R"( {"created_at": "2026-01-01T00:00:00Z", "credential": "tolm_pc_abc", "id": "0190A4B2-C3D4-7E8F-9A0B-1C2D3E4F5A6B"} )");
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(spec::uuid_to_string(r->id), kId);
  EXPECT_EQ(r->credential.view(), "tolm_pc_abc");
  EXPECT_EQ(r->credential.size(), 11u);
}

TEST(IssuedCredential, Refusals) {
  struct Case {
    std::string body;
    std::string message;
  };
  const Case cases[] = {
      {"null", "invalid type: null, expected struct IssuedCredential"},
      {"", "EOF while parsing a value"},
      {"{}", "missing field `id`"},
      {R"({"id": "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b"})", "missing field `credential`"},
      {R"({"credential": "tolm_pc_abc"})", "missing field `id`"},
      {R"({"credential": "tolm_pc_abc", "id": "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b", "id": "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b"})",
       "duplicate field `id`"},
      {R"({"id": 7, "credential": "x"})", "invalid type: integer `7`, expected a formatted UUID string"},
      {R"({"id": "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6", "credential": "x"})",
       "UUID parsing failed: invalid length: expected 32, 36, 38 or 45 characters, found 35"},
      {R"({"id": "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b", "credential": "x"} x)", "trailing characters"},
      {R"(["0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b", "x"])", "invalid type: sequence, expected struct IssuedCredential"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto r = read_issued_credential(c.body);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_GT(r.error().line, 0u);
  }
}

TEST(IssuedCredential, ErrorsNeverQuoteTheCredential) {
  for (std::string body : {
           std::string(R"({"credential": "tolm_pc_hidden", "id": "bad"})"),
           std::string(R"({"credential": "tolm_pc_hidden", "credential": "tolm_pc_hidden"})"),
           std::string(R"({"credential": "tolm_pc_hidden"})"),
       }) {
    SCOPED_TRACE(body);
    auto r = read_issued_credential(body);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string().find("tolm_pc_hidden"), std::string::npos);
  }
}

constexpr std::string_view kCard =
    R"({"apiVersion": "tolm/v1", "kind": "Model", "metadata": {"name": "churn-model", "space": "team-a", "version": "1.0.0"}, "spec": {}})";

std::string card_response(std::string_view extra) {
  return R"({"card": )" + std::string(kCard) +
         R"(, "created_at": "2026-01-01T12:00:00+02:00", "updated_at": "2026-01-02T00:00:00Z")" +
         std::string(extra) + "}";
}

TEST(GetCardResponse, ReadsTheEnvelopeAndTimes) {
  auto r = codec::decode_json<GetCardResponse>(card_response("") + "\n");
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->card.kind, spec::CardKind::Model);
  EXPECT_EQ(r->card.metadata.name, "churn-model");
  EXPECT_EQ(codec::format_rfc3339(r->created_at), "2026-01-01T10:00:00Z");
  EXPECT_EQ(codec::format_rfc3339(r->updated_at), "2026-01-02T00:00:00Z");
}

TEST(GetCardResponse, Refusals) {
  struct Case {
    std::string body;
    std::string part;
  };
  const Case cases[] = {
      {R"({"card": )" + std::string(kCard) + R"(, "created_at": "2026-01-01T00:00:00Z"})",
       "missing field `updated_at`"},
      {card_response(R"(, "etag": "x")"),
       "unknown field `etag`, expected one of `card`, `created_at`, `updated_at`"},
      {R"({"card": )" + std::string(kCard) + R"(, "created_at": "yesterday", "updated_at": "2026-01-02T00:00:00Z"})",
       "input contains invalid characters"},
      {card_response(R"(, "card": {})"), "duplicate field `card`"},
      {card_response("") + " {}", "trailing characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto r = codec::decode_json<GetCardResponse>(c.body);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find(c.part), std::string::npos) << r.error().message;
  }
}

TEST(CredentialListResponse, ReadsMetadataAndSkipsOtherMembers) {
  auto r = codec::decode_json<CredentialListResponse>(
      R"({"next": "c2", "credentials": [
           {"id": "0190a4b2c3d44e8f9a0b1c2d3e4f5a6b", "prefix": "tolm_pc_ab", "created_at": "not a time",
            "expires_at": null, "extra": {"nested": [1]}},
           ["0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b", "tolm_pc_cd", "2026-01-01T00:00:00Z"],
           {"id": "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b", "prefix": "p", "created_at": "c",
            "expires_at": "e", "revoked_at": "r", "last_used_at": "l"}]})");
  ASSERT_TRUE(r) << r.error().to_string();
  ASSERT_EQ(r->credentials.size(), 3u);
  EXPECT_EQ(r->credentials[0].created_at, "not a time");
  EXPECT_FALSE(r->credentials[0].expires_at);
  EXPECT_FALSE(r->credentials[1].last_used_at);
  EXPECT_EQ(r->credentials[2].last_used_at, "l");
  EXPECT_EQ(codec::to_json(codec::encode_value(r->credentials[1])),
            R"({"id":"0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b","prefix":"tolm_pc_cd","created_at":"2026-01-01T00:00:00Z",)"
            R"("expires_at":null,"revoked_at":null,"last_used_at":null})");

  auto empty = codec::decode_json<CredentialListResponse>(R"({"credentials": []})");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->credentials.empty());
}

TEST(CredentialListResponse, Refusals) {
  struct Case {
    std::string body;
    std::string part;
  };
  const Case cases[] = {
      {"null", "invalid type: null, expected struct CredentialListResponse"},
      {"{}", "missing field `credentials`"},
      {R"({"credentials": [], "credentials": []})", "duplicate field `credentials`"},
      {R"({"credentials": [{"id": "0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b", "created_at": "c"}]})",
       "missing field `prefix`"},
      {R"({"credentials": [["0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b", "p"]]})",
       "invalid length 2, expected struct CredentialMetadata with 6 elements"},
      {R"({"credentials": [7]})", "expected struct CredentialMetadata"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto r = codec::decode_json<CredentialListResponse>(c.body);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find(c.part), std::string::npos) << r.error().message;
  }
}

}  // namespace
}  // namespace tolm::client
