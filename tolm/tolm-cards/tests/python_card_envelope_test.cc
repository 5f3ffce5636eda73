#include "tolm/cards/python_card_envelope.h"

#include <gtest/gtest.h>

#include <string>

namespace tolm::cards {
namespace {

using spec::CardKind;

constexpr std::string_view kMetadata = R"({"name": "churn-model", "space": "team-a", "version": "1.2.0"})";

std::string envelope(std::string_view api_version, std::string_view kind, std::string_view extra = "") {
  return R"({"apiVersion": ")" + std::string(api_version) + R"(", "kind": ")" + std::string(kind) +
         R"(", "metadata": )" + std::string(kMetadata) + R"(, "spec": {"b": 1, "a": [true, null]})" +
         std::string(extra) + "}";
}

TEST(PythonCardEnvelope, ReadsTheFourMembersAndSkipsTheRest) {
  auto r = read_python_card_envelope(
      " \n" + envelope("tolm/v1", "Data",
                       R"(, "status": {"phase": 7}, "relationships": "anything", "other": [[[]]])") +
      "\t\r\n");
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->api_version, "tolm/v1");
  EXPECT_EQ(r->kind, CardKind::Data);
  EXPECT_EQ(r->metadata.name, "churn-model");
  EXPECT_EQ(r->metadata.space, "team-a");
  EXPECT_EQ(codec::to_json(r->spec), R"({"b":1,"a":[true,null]})");

  auto null_spec = read_python_card_envelope(
      R"({"spec": null, "metadata": {"name": "abc"}, "kind": "Prompt", "apiVersion": ""})");
  ASSERT_TRUE(null_spec);
  EXPECT_TRUE(null_spec->spec.is_null());
  EXPECT_EQ(null_spec->api_version, "");
}

TEST(PythonCardEnvelope, ReadingRefusals) {
  struct Case {
    std::string text;
    std::string message;  // the reader's message, without its position
  };
  const Case cases[] = {
      {envelope("tolm/v1", "data"), "unknown card kind: data"},
      {R"({"apiVersion": "tolm/v1", "kind": "Data", "metadata": {"name": "abc"}})", "missing field `spec`"},
      {R"({"apiVersion": "tolm/v1", "metadata": {"name": "abc"}})", "missing field `kind`"},
      {R"({"kind": "Data", "metadata": {"name": "abc"}, "spec": {}})", "missing field `apiVersion`"},
      {R"({"apiVersion": "tolm/v1", "kind": "Data", "kind": "Data", "metadata": {"name": "abc"}, "spec": {}})",
       "duplicate field `kind`"},
      {R"({"apiVersion": "tolm/v1", "kind": "Data", "metadata": {"name": "AB"}, "spec": {}})",
       "identifier must match [a-z][a-z0-9_-]{2,63}"},
      {R"({"apiVersion": 1, "kind": "Data", "metadata": {"name": "abc"}, "spec": {}})",
       "invalid type: integer `1`, expected a string"},
      {R"("tolm/v1")", R"(invalid type: string "tolm/v1", expected struct PythonCardEnvelope)"},
      {"null", "invalid type: null, expected struct PythonCardEnvelope"},
      {"   ", "EOF while parsing a value"},
      {envelope("tolm/v1", "Data") + " {}", "trailing characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = read_python_card_envelope(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_GT(r.error().line, 0u);
  }
}

TEST(PythonCardEnvelope, NestingIsBoundedAt127Levels) {
  auto nested = [](int levels) {
    // The envelope object is level one; `spec` opens levels - 1 arrays.
    return R"({"apiVersion": "tolm/v1", "kind": "Data", "metadata": {"name": "abc"}, "spec": )" +
           std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
  };
  EXPECT_TRUE(read_python_card_envelope(nested(127)));
  auto deep = read_python_card_envelope(nested(128));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().message, "recursion limit exceeded");
}

TEST(PythonCardEnvelope, HolderCheck) {
  struct Case {
    std::string api_version;
    std::string kind;
    CardKind holder;
    bool ok;
  };
  const Case cases[] = {
      {"tolm/v1", "Data", CardKind::Data, true},      {"tolm/v1", "Model", CardKind::Model, true},
      {"tolm/v1", "Prompt", CardKind::Prompt, true},  {"tolm/v1", "Model", CardKind::Data, false},
      {"tolm/v2", "Data", CardKind::Data, false},     {"TOLM/V1", "Data", CardKind::Data, false},
      {"tolm/v1 ", "Data", CardKind::Data, false},    {" tolm/v1", "Data", CardKind::Data, false},
      {"tolm/v2", "Model", CardKind::Data, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.api_version + "/" + c.kind);
    auto envelope_read = read_python_card_envelope(envelope(c.api_version, c.kind));
    ASSERT_TRUE(envelope_read);
    auto r = check_envelope_matches_holder(*envelope_read, c.holder);
    EXPECT_EQ(r.has_value(), c.ok);
    if (!r) {
      EXPECT_EQ(r.error(), envelope_holder_mismatch_error());
    }
  }
  const auto e = envelope_holder_mismatch_error();
  EXPECT_EQ(e.code(), "TOLM_REGISTRY_400_INVALID_CARD_SPEC");
  EXPECT_EQ(e.status(), 400);
  EXPECT_EQ(e.message(), "card envelope kind or apiVersion does not match the native holder");
  EXPECT_EQ(codec::to_json(e.details()), "{}");
}

}  // namespace
}  // namespace tolm::cards
