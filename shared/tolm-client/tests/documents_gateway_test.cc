#include <gtest/gtest.h>

#include <string>

#include "tolm/client/documents/gateway_credential.h"
#include "tolm/client/documents/gateway_governance.h"
#include "tolm/client/documents/gateway_policy.h"
#include "tolm/codec/source.h"

namespace tolm::client {
namespace documents_gateway_test {

using Category = DocumentDecodeCategory;

codec::Value json(std::string_view text) {
  auto v = codec::parse_json(text);
  EXPECT_TRUE(v) << text;
  return v ? std::move(*v) : codec::Value();
}

// A refusal: the reader's message must contain `part` and have the category.
struct Refusal {
  std::string text;
  std::string part;
  Category category = Category::Contract;
};

template <class T>
void expect_refusals(std::span<const Refusal> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = decode_gateway_document<T>(c.text);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().error.message.find(c.part), std::string::npos) << r.error().error.message;
    EXPECT_EQ(r.error().category, c.category) << r.error().error.message;
    EXPECT_GT(r.error().error.line, 0u);
  }
}

template <class T>
void expect_round_trip(std::string_view text, std::string_view written) {
  SCOPED_TRACE(text);
  auto r = decode_gateway_document<T>(text);
  ASSERT_TRUE(r) << r.error().error.to_string();
  EXPECT_EQ(encode_compact(*r), written);
  // The written text reads back to the same document, over text and over a value.
  auto again = decode_gateway_document<T>(encode_compact(*r));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *r);
  auto from_value = decode_gateway_value<T>(json(text));
  ASSERT_TRUE(from_value);
  EXPECT_EQ(*from_value, *r);
}

// ---------------------------------------------------------------------------------------
// Capture and fallback policies, model references.

TEST(GatewayCapturePolicy, ReadsAndWritesTheSetInItsOwnOrder) {
  expect_round_trip<GatewayCapturePolicy>(
      R"({"mode": "payload", "payload_fields": ["response", "request", "response"], "version": 3})",
      R"({"mode":"payload","payload_fields":["request","response"],"version":3})");
  expect_round_trip<GatewayCapturePolicy>(
      R"(["disabled", [], 7])", R"({"mode":"disabled","payload_fields":[],"version":7})");
  expect_round_trip<GatewayCapturePolicy>(
      R"({"version": 18446744073709551615, "mode": {"payload": null}, "payload_fields": ["response"]})",
      R"({"mode":"payload","payload_fields":["response"],"version":18446744073709551615})");
  expect_round_trip<GatewayCapturePolicyWrite>(R"({"mode": "metadata", "payload_fields": []})",
                                               R"({"mode":"metadata","payload_fields":[]})");
  expect_round_trip<GatewayCapturePolicyWrite>(R"(["metadata", ["request"]])",
                                               R"({"mode":"metadata","payload_fields":["request"]})");
}

TEST(GatewayCapturePolicy, Refusals) {
  const Refusal view[] = {
      {R"({"mode": "disabled", "payload_fields": [], "version": 0})", "invalid value: integer `0`"},
      {R"({"mode": "disabled", "payload_fields": [], "version": -1})", "invalid value: integer `-1`"},
      {R"({"mode": "disabled", "payload_fields": [], "version": 1.5})", "invalid type: floating point"},
      {R"({"mode": "disabled", "payload_fields": [], "version": "1"})", "invalid type: string"},
      {R"({"mode": "disabled", "payload_fields": [], "version": 18446744073709551616})",
       "invalid type"},
      {R"({"mode": "disabled", "payload_fields": []})", "missing field `version`"},
      {R"({"mode": "full", "payload_fields": [], "version": 1})",
       "unknown variant `full`, expected one of `disabled`, `metadata`, `payload`"},
      {R"({"mode": "payload", "payload_fields": ["headers"], "version": 1})",
       "unknown variant `headers`, expected `request` or `response`"},
      {R"({"mode": "payload", "mode": "payload", "payload_fields": [], "version": 1})",
       "duplicate field `mode`"},
      {R"(["disabled", []])", "invalid length 2"},
      {R"(["disabled", [], 7, 8])", "trailing characters", Category::Malformed},
      {R"({"mode": "disabled", "payload_fields": [], "version": 1} {})", "trailing characters",
       Category::Malformed},
  };
  expect_refusals<GatewayCapturePolicy>(view);
  const Refusal write[] = {
      {R"({"mode": "disabled", "payload_fields": [], "version": 1})",
       "unknown field `version`, expected `mode` or `payload_fields`"},
      {R"(["metadata", ["request"], 1])", "trailing characters", Category::Malformed},
  };
  expect_refusals<GatewayCapturePolicyWrite>(write);
}

TEST(GatewayFallbackPolicy, ReadsScopesAndCandidates) {
  expect_round_trip<GatewayFallbackPolicy>(R"({"rules": []})", R"({"rules":[]})");
  expect_round_trip<GatewayFallbackPolicy>(
      R"({"rules": [{"scope": {"global": null}, "candidates": []},
                   {"scope": "global", "candidates": [{"deployment": "primary", "model": "m \"1\""}]},
                   {"scope": {"operation": {"operation": "embeddings"}}, "candidates": []},
                   {"scope": {"model": {"model": ["backup", "gpt-x"]}}, "candidates": []}]})",
      R"({"rules":[{"scope":"global","candidates":[]},)"
      R"({"scope":"global","candidates":[{"deployment":"primary","model":"m \"1\""}]},)"
      R"({"scope":{"operation":{"operation":"embeddings"}},"candidates":[]},)"
      R"({"scope":{"model":{"model":{"deployment":"backup","model":"gpt-x"}}},"candidates":[]}]})");
}

TEST(GatewayFallbackPolicy, Refusals) {
  const std::string long_model(256, 'm');
  const Refusal cases[] = {
      {"{}", "missing field `rules`"},
      {R"({"rules": [], "extra": 1})", "unknown field `extra`, expected `rules`"},
      {R"({"rules": [{"scope": "operation", "candidates": []}])",
       "invalid type: unit variant, expected struct variant"},
      {R"({"rules": [{"scope": {"operation": "embeddings"}, "candidates": []}])", "invalid type"},
      {R"({"rules": [{"scope": {"operation": {"operation": "chat"}}, "candidates": []}])",
       "unknown variant `chat`, expected one of `chat_completions`, `responses`, `embeddings`, "
       "`images`, `audio`, `batches`, `system_one`"},
      {R"({"rules": [{"scope": {"global": {}}, "candidates": []}])", "invalid type: map"},
      {R"({"rules": [{"scope": "nowhere", "candidates": []}])",
       "unknown variant `nowhere`, expected one of `global`, `operation`, `model`"},
      {R"({"rules": [{"scope": {"global": null, "model": null}, "candidates": []}])",
       "map with a single key", Category::Malformed},
      {R"({"rules": [{"scope": "global"}]})", "missing field `candidates`"},
      {R"({"rules": [{"scope": "global", "candidates": [{"deployment": "ab", "model": "x"}]}]})",
       "identifier must match [a-z][a-z0-9_-]{2,63}"},
      {R"({"rules": [{"scope": "global", "candidates": [{"deployment": "Primary", "model": "x"}]}]})",
       "identifier must match [a-z][a-z0-9_-]{2,63}"},
      {R"({"rules": [{"scope": "global", "candidates": [{"deployment": "primary", "model": ""}]}]})",
       "model identifier must be 1..=255 UTF-8 bytes without control characters"},
      {R"({"rules": [{"scope": "global", "candidates": [{"deployment": "primary", "model": "a\tb"}]}]})",
       "model identifier must be"},
      {R"({"rules": [{"scope": "global", "candidates": [{"deployment": "primary", "model": ")" +
           long_model + R"("}]}]})",
       "model identifier must be"},
      {R"({"rules": [{"scope": "global", "candidates": [{"deployment": "primary", "model": "x", "weight": 1}]}]})",
       "unknown field `weight`"},
      {R"({"rules": [)", "EOF while parsing", Category::Incomplete},
      {R"({"rules": [],})", "trailing comma", Category::Malformed},
      {"", "EOF while parsing a value", Category::Incomplete},
      {R"({"rules": [] "x")", "expected `,` or `}`", Category::Malformed},
  };
  expect_refusals<GatewayFallbackPolicy>(cases);
}

TEST(GatewayDocuments, ValueRoadGivesNoPosition) {
  auto r = decode_fallback_policy_value(json(R"({"rules": [{"scope": "global", "candidates": [{"deployment": "ab", "model": "x"}]}]})"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().category, Category::Contract);
  EXPECT_EQ(r.error().error.message, "identifier must match [a-z][a-z0-9_-]{2,63}");
  EXPECT_EQ(r.error().error.line, 0u);
  EXPECT_EQ(r.error().error.column, 0u);

  auto ok = decode_capture_policy_write_value(json(R"(["metadata", ["request", "request"]])"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->payload_fields, GatewayPayloadFields{GatewayPayloadField::Request});
}

TEST(GatewayDocuments, PythonValueForms) {
  auto capture = decode_capture_policy(
      std::string_view(R"({"mode": "payload", "payload_fields": ["response", "request"], "version": 2})"));
  ASSERT_TRUE(capture);
  EXPECT_EQ(codec::to_json(capture_policy_to_value(*capture)),
            R"({"mode":"payload","payload_fields":["request","response"],"version":2})");
  auto fallback = decode_fallback_policy(std::string_view(R"({"rules": [{"scope": {"global": null}, "candidates": []}]})"));
  ASSERT_TRUE(fallback);
  EXPECT_EQ(codec::to_json(fallback_policy_to_value(*fallback)),
            R"({"rules":[{"scope":"global","candidates":[]}]})");
}

TEST(GatewayDocuments, PrettyFormOfAFallbackPolicy) {
  GatewayFallbackPolicy policy{{FallbackRule{OperationScope{GatewayOperation::Responses}, {}}}};
  EXPECT_EQ(encode_pretty(policy),
            "{\n"
            "  \"rules\": [\n"
            "    {\n"
            "      \"scope\": {\n"
            "        \"operation\": {\n"
            "          \"operation\": \"responses\"\n"
            "        }\n"
            "      },\n"
            "      \"candidates\": []\n"
            "    }\n"
            "  ]\n"
            "}");
  ModelRef ref{"primary", "a\"b\\c/\x01\x7f\xc3\xa9"};
  EXPECT_EQ(encode_pretty(ref),
            "{\n  \"deployment\": \"primary\",\n  \"model\": \"a\\\"b\\\\c/\\u0001\x7f\xc3\xa9\"\n}");
}

// ---------------------------------------------------------------------------------------
// Governance policy.

TEST(GatewayGovernancePolicy, SmallestDocumentAndNullLimits) {
  expect_round_trip<GatewayGovernancePolicy>(
      R"({"limits": [], "budgets": [], "pricing": [], "unknown_cost": "reject"})",
      R"({"limits":[],"budgets":[],"pricing":[],"unknown_cost":"reject"})");
  expect_round_trip<GatewayGovernancePolicy>(
      R"({"limits": [{"subject": "tenant", "target": "all"},
                     {"subject": {"tenant": null}, "target": {"deployment": {"deployment": "primary"}},
                      "requests_per_minute": 18446744073709551615, "tokens_per_minute": null,
                      "concurrent_calls": 4},
                     ["tenant", "all", 10, null, null]],
          "budgets": [], "pricing": [], "unknown_cost": "allow_unpriced"})",
      R"({"limits":[)"
      R"({"subject":"tenant","target":"all","requests_per_minute":null,"tokens_per_minute":null,"concurrent_calls":null},)"
      R"({"subject":"tenant","target":{"deployment":{"deployment":"primary"}},"requests_per_minute":18446744073709551615,"tokens_per_minute":null,"concurrent_calls":4},)"
      R"({"subject":"tenant","target":"all","requests_per_minute":10,"tokens_per_minute":null,"concurrent_calls":null}],)"
      R"("budgets":[],"pricing":[],"unknown_cost":"allow_unpriced"})");
}

TEST(GatewayGovernancePolicy, BudgetsAndPricesInCanonicalForm) {
  expect_round_trip<GatewayGovernancePolicy>(
      R"({"limits": [{"subject": {"principal": {"principal_id": "{0190A4B2-C3D4-7E8F-9A0B-1C2D3E4F5A6B}"}},
                      "target": {"model": {"model": {"deployment": "primary", "model": "m"}}}}],
          "budgets": [{"subject": {"role": {"role_name": "ops"}}, "period": "calendar_day_utc",
                       "amount": "007.500", "currency": "XYZ"},
                      {"subject": "tenant", "period": "calendar_month_utc", "amount": "0.000", "currency": "EUR"},
                      {"subject": {"principal": {"principal_id": "0190a4b2c3d44e8f9a0b1c2d3e4f5a6b"}},
                       "period": "calendar_day_utc", "amount": "10", "currency": "USD"}],
          "pricing": [{"model": {"deployment": "primary", "model": "m"}, "version": "v 1",
                       "currency": "USD", "effective_at": "2026-01-01T12:00:00+02:00", "active": true,
                       "rates": [{"dimension": "input", "unit": "1k", "price": "00.50"}]},
                      {"model": {"deployment": "primary", "model": "m"}, "version": "",
                       "currency": "USD", "effective_at": "2026-01-01T10:00:00.500Z", "active": false,
                       "rates": []}],
          "unknown_cost": "reject"})",
      R"({"limits":[{"subject":{"principal":{"principal_id":"0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b"}},)"
      R"("target":{"model":{"model":{"deployment":"primary","model":"m"}}},)"
      R"("requests_per_minute":null,"tokens_per_minute":null,"concurrent_calls":null}],)"
      R"("budgets":[{"subject":{"role":{"role_name":"ops"}},"period":"calendar_day_utc","amount":"7.5","currency":"XYZ"},)"
      R"({"subject":"tenant","period":"calendar_month_utc","amount":"0","currency":"EUR"},)"
      R"({"subject":{"principal":{"principal_id":"0190a4b2-c3d4-4e8f-9a0b-1c2d3e4f5a6b"}},"period":"calendar_day_utc","amount":"10","currency":"USD"}],)"
      R"("pricing":[{"model":{"deployment":"primary","model":"m"},"version":"v 1","currency":"USD",)"
      R"("effective_at":"2026-01-01T10:00:00Z","active":true,"rates":[{"dimension":"input","unit":"1k","price":"0.5"}]},)"
      R"({"model":{"deployment":"primary","model":"m"},"version":"","currency":"USD",)"
      R"("effective_at":"2026-01-01T10:00:00.500Z","active":false,"rates":[]}],)"
      R"("unknown_cost":"reject"})");
}

std::string with_budget(std::string_view budget) {
  return R"({"limits": [], "budgets": [)" + std::string(budget) +
         R"(], "pricing": [], "unknown_cost": "reject"})";
}
std::string with_limit(std::string_view limit) {
  return R"({"limits": [)" + std::string(limit) +
         R"(], "budgets": [], "pricing": [], "unknown_cost": "reject"})";
}
std::string budget_amount(std::string_view amount) {
  return with_budget(R"({"subject": "tenant", "period": "calendar_day_utc", "amount": )" +
                     std::string(amount) + R"(, "currency": "EUR"})");
}
std::string budget_currency(std::string_view currency) {
  return with_budget(R"({"subject": "tenant", "period": "calendar_day_utc", "amount": "1", "currency": ")" +
                     std::string(currency) + R"("})");
}

TEST(GatewayGovernancePolicy, Refusals) {
  const std::string decimal = "gateway field decimal is invalid: must be a non-negative decimal";
  const std::string currency =
      "gateway field currency is invalid: must be an ISO-4217 code of three uppercase letters";
  const std::string identifier = "identifier must match [a-z][a-z0-9_-]{2,63}";
  std::vector<Refusal> cases = {
      {R"({"limits": [], "budgets": [], "unknown_cost": "reject"})", "missing field `pricing`"},
      {R"({"limits": [], "budgets": [], "pricing": null, "unknown_cost": "reject"})", "invalid type: null"},
      {R"({"limits": [], "budgets": [], "pricing": [], "unknown_cost": "reject", "limit": []})",
       "unknown field `limit`, expected one of `limits`, `budgets`, `pricing`, `unknown_cost`"},
      {R"({"limits": [], "budgets": [], "pricing": [], "unknown_cost": "allow"})",
       "unknown variant `allow`, expected `reject` or `allow_unpriced`"},
      {with_limit(R"({"subject": "tenant", "target": "all", "requests_per_minute": 0})"),
       "invalid value: integer `0`"},
      {with_limit(R"({"subject": "tenant", "target": "all", "requests_per_minute": -1})"), "invalid value"},
      {with_limit(R"({"subject": "tenant", "target": "all", "tokens_per_minute": 2.0})"), "invalid type"},
      {with_limit(R"({"subject": "tenant", "target": "all", "concurrent_calls": "3"})"), "invalid type"},
      {with_limit(R"(["tenant", "all"])"), "invalid length 2"},
      {with_limit(R"({"subject": {"tenant": {}}, "target": "all"})"), "invalid type"},
      {with_limit(R"({"subject": {"role": {"role_name": "ops"}}, "target": "all"})"),
       "unknown variant `role`, expected `tenant` or `principal`"},
      {with_limit(R"({"subject": {"principal": {}}, "target": "all"})"), "missing field `principal_id`"},
      {with_limit(R"({"subject": {"principal": {"principal_id": "not-a-uuid"}}, "target": "all"})"),
       "UUID parsing failed: invalid length"},
      {with_limit(R"({"subject": {"principal": {"principal_id": 7}}, "target": "all"})"),
       "expected a formatted UUID string"},
      {with_limit(R"({"subject": "tenant", "target": "deployment"})"), "invalid type"},
      {with_limit(R"({"subject": "tenant", "target": {"deployment": {"deployment": "ab"}}})"), identifier},
      {with_budget(R"({"subject": {"role": {"role_name": "Ops"}}, "period": "calendar_day_utc", "amount": "1", "currency": "EUR"})"),
       identifier},
      {with_budget(R"({"subject": {"role": {"role_name": "op"}}, "period": "calendar_day_utc", "amount": "1", "currency": "EUR"})"),
       identifier},
      {with_budget(R"({"subject": "tenant", "period": "calendar_week_utc", "amount": "1", "currency": "EUR"})"),
       "unknown variant `calendar_week_utc`, expected `calendar_day_utc` or `calendar_month_utc`"},
      {budget_amount("12.5"), "invalid type: floating point"},
      {budget_amount("10"), "invalid type: integer"},
  };
  for (std::string amount : std::initializer_list<std::string>{".5", "5.", "-1", "1e3", "1,5", "", " 1", "1.2.3", std::string(65, '1')}) {
    cases.push_back({budget_amount("\"" + amount + "\""), decimal});
  }
  for (std::string code : {"eur", "EURO", "E1R", "EU", ""}) cases.push_back({budget_currency(code), currency});
  cases.push_back({R"({"limits": [], "budgets": [], "pricing": [{"model": {"deployment": "primary", "model": "m"},
      "version": "1", "currency": "USD", "effective_at": "2026-01-01", "active": true, "rates": []}],
      "unknown_cost": "reject"})",
                   "premature end of input"});
  cases.push_back({R"({"limits": [], "budgets": [], "pricing": [{"model": {"deployment": "primary", "model": "m"},
      "version": "1", "currency": "USD", "effective_at": "2026-01-01T00:00:00Z", "active": true,
      "rates": [{"dimension": "d", "unit": "u", "price": "-0"}]}], "unknown_cost": "reject"})",
                   decimal});
  expect_refusals<GatewayGovernancePolicy>(cases);
}

TEST(GatewayGovernancePolicy, PythonValueForm) {
  auto policy = decode_governance_policy(std::string_view(
      R"({"limits": [{"subject": "tenant", "target": "all"}], "budgets": [], "pricing": [], "unknown_cost": "reject"})"));
  ASSERT_TRUE(policy);
  EXPECT_EQ(codec::to_json(governance_policy_to_value(*policy)),
            R"({"limits":[{"subject":"tenant","target":"all","requests_per_minute":null,)"
            R"("tokens_per_minute":null,"concurrent_calls":null}],"budgets":[],"pricing":[],"unknown_cost":"reject"})");
}

// ---------------------------------------------------------------------------------------
// Provider credential document.

TEST(ProviderCredentialWrite, ReadsTheThreeSources) {
  expect_round_trip<ProviderCredentialWrite>(
      R"({"name": "openai-main", "provider": "openai", "source": {"environment": {"binding": "openai_key"}}})",
      R"({"name":"openai-main","provider":"openai","source":{"environment":{"binding":"openai_key"}}})");
  expect_round_trip<ProviderCredentialWrite>(
      R"({"source": {"external_secret": {"reference": "a/b#c#d", "backend": "vault"}}, "provider": "openai", "name": "openai-main"})",
      R"({"name":"openai-main","provider":"openai","source":{"external_secret":{"backend":"vault","reference":"a/b#c#d"}}})");
  auto managed = decode_provider_credential_write(
      R"({"name": "openai-main", "provider": "openai", "source": {"managed_secret": {"secret": "sk-\u0041bc"}}})");
  ASSERT_TRUE(managed);
  const auto* source = std::get_if<ManagedSecretSource>(&managed->source);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->secret.view(), "sk-Abc");
  EXPECT_EQ(encode_compact(*managed),
            R"({"name":"openai-main","provider":"openai","source":{"managed_secret":{"secret":"sk-Abc"}}})");
}

TEST(ProviderCredentialWrite, SecretReferenceRule) {
  auto doc = [](std::string_view reference) {
    return R"({"name": "cred", "provider": "openai", "source": {"external_secret": {"backend": "vault", "reference": ")" +
           std::string(reference) + R"("}}})";
  };
  for (std::string ok : std::initializer_list<std::string>{"teams/llm/openai#api_key", "a/b#c#d", "x#k", std::string(1022, 'p') + "#k"}) {
    SCOPED_TRACE(ok.substr(0, 40));
    EXPECT_TRUE(decode_provider_credential_write(doc(ok)));
  }
  const std::string message =
      "gateway field source.reference is invalid: must be `<path>#<key>` within 1024 bytes: "
      "non-empty path segments other than `.` or `..` without `?`, `#`, `%`, or `\\`, a non-empty "
      "key, and no control characters";
  for (std::string bad : std::initializer_list<std::string>{"#api_key", "/teams#k", "teams//x#k", "teams/../x#k", "teams/./x#k",
                          "teams/x#", "teams%2f#k", "teams?x#k", "te\\\\ams#k", "teams", "a\\tb#k",
                          std::string(1023, 'p') + "#k"}) {
    SCOPED_TRACE(bad.substr(0, 40));
    auto r = decode_provider_credential_write(doc(bad));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().error.message, message);
    EXPECT_EQ(r.error().category, Category::Contract);
  }
}

TEST(ProviderCredentialWrite, Refusals) {
  const Refusal cases[] = {
      {R"({"name": "cred", "provider": "openai"})", "missing field `source`"},
      {R"({"name": "cred", "provider": "openai", "source": {"environment": {"binding": "x"}}})",
       "identifier must match"},
      {R"({"name": "cred", "provider": "openai", "source": {"environment": {"binding": "xyz", "secret": "s"}}})",
       "unknown field `secret`, expected `binding`"},
      {R"({"name": "cred", "provider": "openai", "source": "managed_secret"})",
       "invalid type: unit variant, expected struct variant"},
      {R"({"name": "cred", "provider": "openai", "source": "vault"})", "unknown variant `vault`"},
      {R"({"name": "cred", "provider": "openai", "source": {}})", "map with a single key", Category::Malformed},
      {R"({"name": "cred", "provider": "openai", "source": {"environment": {"binding": "xyz"}, "managed_secret": {"secret": "s"}}})",
       "map with a single key", Category::Malformed},
      {R"({"name": "cred", "provider": "OpenAI", "source": {"environment": {"binding": "xyz"}}})",
       "identifier must match"},
      {R"({"name": "cred", "provider": "ai", "source": {"environment": {"binding": "xyz"}}})",
       "identifier must match"},
      {R"({"name": "cred", "provider": "openai", "source": {"environment": {"binding": "xyz"}}, "note": 1})",
       "unknown field `note`"},
      {R"({"name": "cred", "provider": "openai", "source": 5})",
       "expected enum ProviderCredentialWriteSource"},
  };
  expect_refusals<ProviderCredentialWrite>(cases);
}

TEST(ProviderCredentialWrite, ErrorsNeverQuoteTheManagedSecret) {
  const std::string secret = "sk-live-very-secret-value";
  for (std::string text : {
           R"({"name": "cred", "provider": "openai", "source": {"managed_secret": ")" + secret + R"("}})",
           R"({"name": "cred", "provider": "openai", "source": {"managed_secret": {"secret": ")" + secret +
               R"(", "secret": ")" + secret + R"("}}})",
           R"({"name": "cred", "provider": "openai", "source": {"managed_secret": {"secret": ")" + secret +
               R"("}, "environment": {"binding": "abc"}}})",
           R"({"name": "cred", "provider": "openai", "source": {"managed_secret": {"secret": ")" + secret +
               R"(", "hint": 1}}})",
       }) {
    SCOPED_TRACE(text);
    auto r = decode_provider_credential_write(text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().error.message.find(secret), std::string::npos) << r.error().error.message;
  }
}

TEST(UuidField, ExplainsWhatItRefuses) {
  EXPECT_FALSE(uuid_parse_failure("0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b"));
  EXPECT_FALSE(uuid_parse_failure("urn:uuid:0190A4B2-C3D4-7E8F-9A0B-1C2D3E4F5A6B"));
  EXPECT_EQ(*uuid_parse_failure("0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6"),
            "invalid length: expected 32, 36, 38 or 45 characters, found 35");
  EXPECT_EQ(*uuid_parse_failure("01g0a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b"),
            "invalid character: expected a hexadecimal digit, found `g` at 3");
  EXPECT_EQ(*uuid_parse_failure("0190a4b2xc3d4-7e8f-9a0b-1c2d3e4f5a6b"),
            "invalid character: expected `-`, found `x` at 9");
  EXPECT_EQ(*uuid_parse_failure("URN:uuid:0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b"),
            "invalid character: expected `u`, found `U` at 1");
}

}  // namespace documents_gateway_test
}  // namespace tolm::client
