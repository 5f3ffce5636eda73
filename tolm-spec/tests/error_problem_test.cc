#include "tolm/error/problem.h"

#include <gtest/gtest.h>

#include <string>

#include "tolm/codec/source.h"
#include "tolm/error/error_codec.h"
#include "tolm/error/tolm_error.h"

namespace tolm::error {
namespace error_problem_test {

codec::Value json(std::string_view text) {
  auto v = codec::parse_json(text);
  EXPECT_TRUE(v) << text;
  return v ? std::move(*v) : codec::Value();
}

TEST(TolmProblem, ReadsTheDocumentsTheSystemWrites) {
  const TolmError errors[] = {
      TolmError::make(ErrorKind::QueryTooComplex, "too deep", codec::Object{{"depth", 9}}),
      TolmError(TolmStorageError(storage::ObjectNotFound{"a/b"})),
      TolmError(TessaryError(tessary::WindowRequired{})),
  };
  for (const TolmError& e : errors) {
    auto p = TolmProblem::from_json(e.to_problem_json());
    ASSERT_TRUE(p) << p.error().message;
    EXPECT_EQ(p->type, std::string(kProblemTypeBase) + std::string(e.code()));
    EXPECT_EQ(p->title, e.title());
    EXPECT_EQ(p->status, e.status());
    EXPECT_EQ(p->detail, e.message());
    EXPECT_EQ(p->code, e.code());
    EXPECT_EQ(p->details, e.details());
    EXPECT_EQ(p->remediation, e.remediation());
  }
}

TEST(TolmProblem, AcceptedForms) {
  const TolmProblem expected{"https://x/problems/C", "T", 404, "D", "C", codec::Value(), "R"};
  const std::string_view forms[] = {
      R"({"type":"https://x/problems/C","title":"T","status":404,"detail":"D","code":"C","details":null,"remediation":"R"})",
      R"({"remediation":"R","details":null,"code":"C","detail":"D","status":404,"title":"T","type":"https://x/problems/C"})",
      R"(["https://x/problems/C","T",404,"D","C",null,"R"])",
  };
  for (std::string_view form : forms) {
    auto p = TolmProblem::from_json(json(form));
    ASSERT_TRUE(p) << form << ": " << p.error().message;
    EXPECT_EQ(*p, expected);
  }
  auto with_details = TolmProblem::from_json(json(
      R"({"type":"t","title":"T","status":0,"detail":"","code":"C","details":[1,"x"],"remediation":"R"})"));
  ASSERT_TRUE(with_details);
  EXPECT_EQ(with_details->details, json(R"([1,"x"])"));
  EXPECT_EQ(with_details->status, 0);
}

TEST(TolmProblem, Refusals) {
  struct Refusal {
    std::string_view json;
    std::string_view message;
  };
  const Refusal cases[] = {
      {R"({"type":"t","title":"T","status":404,"detail":"D","code":"C","details":null})",
       "missing field `remediation`"},
      {R"({"title":"T","status":404,"detail":"D","details":null,"remediation":"R"})",
       "missing field `type`"},
      {R"({"type":"t","title":"T","status":404,"detail":"D","code":"C","details":null,"remediation":"R","instance":"/x"})",
       "unknown field `instance`, expected one of `type`, `title`, `status`, `detail`, `code`, "
       "`details`, `remediation`"},
      {R"({"type":"t","title":"T","status":"404","detail":"D","code":"C","details":null,"remediation":"R"})",
       "invalid type: string \"404\", expected u16"},
      {R"({"type":"t","title":"T","status":-1,"detail":"D","code":"C","details":null,"remediation":"R"})",
       "invalid value: integer `-1`, expected u16"},
      {R"({"type":"t","title":"T","status":404.5,"detail":"D","code":"C","details":null,"remediation":"R"})",
       "invalid type: floating point `404.5`, expected u16"},
      {R"({"type":"t","title":"T","status":65536,"detail":"D","code":"C","details":null,"remediation":"R"})",
       "invalid value: integer `65536`, expected u16"},
      {R"({"type":"t","title":null,"status":404,"detail":"D","code":"C","details":null,"remediation":"R"})",
       "invalid type: null, expected a string"},
      {R"(["t","T",404,"D","C",null])",
       "invalid length 6, expected struct TolmProblem with 7 elements"},
      {R"("problem")", "invalid type: string \"problem\", expected struct TolmProblem"},
  };
  for (const Refusal& r : cases) {
    auto p = TolmProblem::from_json(json(r.json));
    ASSERT_FALSE(p) << r.json;
    EXPECT_EQ(p.error().message, r.message) << r.json;
  }
  EXPECT_FALSE(TolmProblem::from_json(json(R"(["t","T",404,"D","C",null,"R","extra"])")));
}

TEST(TolmProblem, RepeatedKeyInTextIsRefused) {
  auto p = codec::decode_json<TolmProblem>(
      R"({"type":"t","title":"T","title":"U","status":404,"detail":"D","code":"C","details":null,"remediation":"R"})");
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().message, "duplicate field `title`");
}

}  // namespace error_problem_test
}  // namespace tolm::error
