#include "tolm/cardspec/card_spec.h"

#include <gtest/gtest.h>

namespace tolm::cardspec {
namespace card_spec_test {

codec::Value json(std::string_view text) {
  auto v = codec::parse_json(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : codec::Value();
}

std::string result(spec::CardKind kind, std::string_view text) {
  auto r = read_card_spec(kind, json(text));
  return r ? "ok" : r.error().message;
}

constexpr const char* kDataSpec = R"({
  "interface": {"kind": "Parquet", "meta": {"compression": "Zstd"}},
  "schema": {"columns": [{"name": "a", "dtype": "int64", "nullable": false}]},
  "card_refs": [],
  "stats": {"byte_count": 10, "sha256": "0000000000000000000000000000000000000000000000000000000000000000"}
})";

TEST(CardSpec, ReadsTheBodyOfTheKind) {
  auto r = read_card_spec(spec::CardKind::Data, json(kDataSpec));
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->kind(), spec::CardKind::Data);
}

TEST(CardSpec, DropsTopLevelTypeOnly) {
  for (const char* type : {R"("x")", "null", R"({"a": 1})"}) {
    auto with_type = json(kDataSpec);
    with_type.as_object().push_back("type", json(type));
    auto r = read_card_spec(spec::CardKind::Data, std::move(with_type));
    EXPECT_TRUE(r) << type << ": " << (r ? "" : r.error().message);
  }
  EXPECT_EQ(result(spec::CardKind::Data, R"({"type": "x"})"), "missing field `interface`");
}

TEST(CardSpec, Refusals) {
  struct Case {
    spec::CardKind kind;
    const char* spec;
    const char* error;
  };
  using K = spec::CardKind;
  const Case cases[] = {
      {K::External, kDataSpec, "External is a forward-compatibility variant; use a named card kind"},
      {K::External, "null", "External is a forward-compatibility variant; use a named card kind"},
      {K::External, "[]", "External is a forward-compatibility variant; use a named card kind"},
      {K::Data, "null", "invalid type: null, expected struct DataSpec"},
      {K::Data, "7", "invalid type: integer `7`, expected struct DataSpec"},
      {K::Data, "true", "invalid type: boolean `true`, expected struct DataSpec"},
      {K::Data, "{}", "missing field `interface`"},
      {K::Trigger, "[]", "invalid type: sequence, expected struct TriggerSpec"},
      {K::Operator, "[]", "invalid type: sequence, expected struct OperatorSpec"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(result(c.kind, c.spec), c.error) << spec::card_kind_name(c.kind) << " " << c.spec;
    auto r = read_card_spec(c.kind, json(c.spec));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, c.kind == K::External ? CardSpecError::Kind::ExternalRefused : CardSpecError::Kind::Invalid);
  }
  auto named = read_card_spec_for_kind(K::Data, json("null"));
  ASSERT_FALSE(named);
  EXPECT_EQ(named.error().text(),
            "spec decode failed for kind Data: invalid type: null, expected struct DataSpec");
}

TEST(CardSpec, JsonValuesOfReferencesAndOperators) {
  spec::CardRef ref{spec::CardKind::Data, "rows", "1.0.0", std::nullopt, std::nullopt};
  EXPECT_EQ(codec::to_json(card_ref_json_value(ref)),
            R"({"kind":"Data","name":"rows","version":"1.0.0"})");
  const char* text =
      R"({"description":"d","kind":"http","method":"delete","url":"https://hooks.example/x",)"
      R"("headers":{"b":"2","A":"1"},"body":{"items":[1,{"deep":null}]},)"
      R"("auth":{"scheme":"header","name":"X-Api-Key","connection":"hooks"},)"
      R"("timeout_seconds":10,"budget":{}})";
  auto op = ops::read_operator_spec(json(text));
  ASSERT_TRUE(op) << op.error().to_string();
  codec::Value value = operator_spec_json_value(*op);
  auto written = codec::encode_json(*op);
  ASSERT_TRUE(written);
  EXPECT_EQ(value, json(*written));
  EXPECT_TRUE(value.get("timeout_seconds")->is_uint());
}

}  // namespace card_spec_test
}  // namespace tolm::cardspec
