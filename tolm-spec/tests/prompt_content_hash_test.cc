#include "tolm/prompt/content_hash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "prompt_test_support.h"
#include "tolm/prompt/canonical_json.h"

namespace tolm::prompt {
namespace {

using testing::ScopedEngine;
using testing::TestEngine;

std::string canonical(const codec::Value& v) {
  std::string out;
  EXPECT_TRUE(write_canonical_json(v, out));
  return out;
}

std::string canonical_text(std::string_view json) { return canonical(*codec::parse_json(json)); }

TEST(CanonicalJson, Numbers) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {1.0, "1"},
      {0.1, "0.1"},
      {0.000001, "0.000001"},
      {1e-7, "1e-7"},
      {1e21, "1e+21"},
      {1e20, "100000000000000000000"},
      {-0.0, "0"},
      {0.0, "0"},
      {1.5e300, "1.5e+300"},
      {-2.5, "-2.5"},
      {123.456, "123.456"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {9007199254740992.0, "9007199254740992"},
      {0.3, "0.3"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(canonical(codec::Value(c.value)), c.text) << c.value;
  EXPECT_EQ(canonical(codec::Value(9007199254740993ull)), "9007199254740993");
  EXPECT_EQ(canonical(codec::Value(std::numeric_limits<long long>::min())), "-9223372036854775808");
}

TEST(CanonicalJson, KeysSortByWrittenBytesAtEveryDepth) {
  EXPECT_EQ(canonical_text(R"({"b": 1, "a": {"y": [3, {"d": 1, "c": 2}], "x": null}, "B": true})"),
            R"({"B":true,"a":{"x":null,"y":[3,{"c":2,"d":1}]},"b":1})");
  EXPECT_EQ(canonical_text(R"({"ab": 1, "a": 2})"), R"({"a":2,"ab":1})");
  // The blank (0x20) sorts below the closing quote (0x22).
  EXPECT_EQ(canonical_text(R"({"a": 1, "a b": 2})"), R"({"a b":2,"a":1})");
  // A non-ASCII letter sorts after the ASCII keys that share its prefix.
  EXPECT_EQ(canonical_text("{\"a\xc3\xa9\": 1, \"az\": 2, \"a\": 3}"), "{\"a\":3,\"az\":2,\"a\xc3\xa9\":1}");
  EXPECT_EQ(canonical_text(R"({"k": {}, "e": []})"), R"({"e":[],"k":{}})");
  EXPECT_EQ(canonical_text("[]"), "[]");
  EXPECT_EQ(canonical_text("[{}, [[]], \"s\"]"), R"([{},[[]],"s"])");
}

TEST(CanonicalJson, Strings) {
  EXPECT_EQ(canonical(codec::Value("a\nb")), R"("a\nb")");
  EXPECT_EQ(canonical(codec::Value(std::string("\x1f\x08\t\x0c\r\"\\"))), R"("\u001f\b\t\f\r\"\\")");
  EXPECT_EQ(canonical(codec::Value("a/b \xc3\xa9\x7f")), "\"a/b \xc3\xa9\x7f\"");
}

TEST(CanonicalJson, WriterMisuseIsAFailure) {
  std::string out;
  CanonicalJsonWriter writer(out);
  writer.end_object();
  ASSERT_TRUE(writer.error());
  EXPECT_EQ(writer.error()->message, "oh no");
  std::string out2;
  CanonicalJsonWriter writer2(out2);
  writer2.key("k");
  ASSERT_TRUE(writer2.error());
}

TEST(CanonicalJson, AppendsToTheCallersBuffer) {
  std::string out = "prefix:";
  auto a = testing::value_of<AuthoredPrompt>(
      R"({"provider": "openai", "model": "m", "settings": {"temperature": 1.0, "seed": 9007199254740993}})");
  ASSERT_TRUE(write_canonical_json(a, out));
  EXPECT_EQ(out, R"(prefix:{"model":"m","provider":"openai","settings":{"seed":9007199254740993,"temperature":1}})");
}

std::string hash_of(std::string_view authored_json) {
  auto p = validate_prompt(testing::value_of<AuthoredPrompt>(authored_json));
  EXPECT_TRUE(p);
  auto h = prompt_content_hash(*p);
  EXPECT_TRUE(h) << (h ? "" : h.error().to_text());
  return h ? *h : "";
}

TEST(PromptContentHash, DigestOfTheCanonicalRecord) {
  TestEngine engine;
  ScopedEngine installed(engine);
  std::string h = hash_of(R"({"provider": "openai", "model": "m"})");
  EXPECT_EQ(h, "sha256:603a66d62d793b303439b33c5e80f1ef156617fe196b23acdbf27a5a79dbf248");
  EXPECT_EQ(h.size(), 71u);
  EXPECT_EQ(*sha256_content_hash(""),
            "sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(PromptContentHash, OrderDoesNotCountValuesDo) {
  TestEngine engine;
  ScopedEngine installed(engine);
  std::string a = hash_of(R"({"provider": "openai", "model": "m", "format": "responses",
                              "body": {"input": "x", "store": false, "n": {"b": 1, "a": 2}}})");
  std::string b = hash_of(R"({"body": {"n": {"a": 2, "b": 1}, "store": false, "input": "x"},
                              "format": "responses", "model": "m", "provider": "openai"})");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, hash_of(R"({"provider": "openai", "model": "m", "format": "responses",
                           "body": {"input": "X", "store": false, "n": {"b": 1, "a": 2}}})"));
  // Integral floats hash like integers; empty settings differ from absent ones.
  EXPECT_EQ(hash_of(R"({"provider": "openai", "model": "m", "format": "responses", "body": {"t": 1.0}})"),
            hash_of(R"({"provider": "openai", "model": "m", "format": "responses", "body": {"t": 1}})"));
  EXPECT_NE(hash_of(R"({"provider": "openai", "model": "m", "settings": {}})"),
            hash_of(R"({"provider": "openai", "model": "m"})"));
}

TEST(PromptContentHash, TakenOverTheRecompiledPrompt) {
  TestEngine engine;
  ScopedEngine installed(engine);
  auto p = validate_prompt(testing::value_of<AuthoredPrompt>(R"({"provider": "openai", "model": "m", "system": "s"})"));
  ASSERT_TRUE(p);
  testing::test_impl(*p).rebuilt = testing::value_of<AuthoredPrompt>(R"({"provider": "openai", "model": "m"})");
  auto h = prompt_content_hash(*p);
  ASSERT_TRUE(h);
  EXPECT_EQ(*h, "sha256:603a66d62d793b303439b33c5e80f1ef156617fe196b23acdbf27a5a79dbf248");
  // The caller's prompt is left as it was.
  EXPECT_TRUE(testing::test_impl(*p).rebuilt);
  // A prompt that no longer compiles has no hash.
  testing::test_impl(*p).rebuilt = testing::value_of<AuthoredPrompt>(R"({"provider": "openai", "model": ""})");
  auto refused = prompt_content_hash(*p);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code(), "TOLM_PROMPT_400_INVALID");
}

}  // namespace
}  // namespace tolm::prompt
