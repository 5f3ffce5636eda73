#include "tolm/spec/non_secret_value.h"

#include <gtest/gtest.h>

namespace tolm::spec {
namespace non_secret_value_test {

codec::Value json(std::string_view text) {
  auto v = codec::parse_json(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : codec::Value();
}

std::string value_result(std::string_view text) {
  auto r = codec::decode_value<NonSecretValue>(json(text));
  if (!r) return r.error().to_string();
  return *codec::encode_json(*r);
}

TEST(NonSecretValue, ReadsAndWritesBack) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {R"({"type": "number", "value": 3})", R"({"type":"number","value":3.0})"},
      {R"({"value": "x", "type": "str"})", R"({"type":"str","value":"x"})"},
      {R"(["bool", true])", R"({"type":"bool","value":true})"},
      {R"({"type": "bool", "value": false, "note": 1})", R"({"type":"bool","value":false})"},
      {R"({"type": {"str": null}, "value": ""})", R"({"type":"str","value":""})"},
      {R"({"type": "object", "value": {"b": {"type": "str", "value": "2"}, "a": {"type": "number", "value": 1}}})",
       R"({"type":"object","value":{"a":{"type":"number","value":1.0},"b":{"type":"str","value":"2"}}})"},
      {R"({"type": "list", "value": [["str", "a"], {"type": "list", "value": []}]})",
       R"({"type":"list","value":[{"type":"str","value":"a"},{"type":"list","value":[]}]})"},
      {R"({"type": "number", "value": 18446744073709551615})",
       R"({"type":"number","value":1.8446744073709552e19})"},
      // Refusals.
      {R"(["bool"])", "invalid length 1, expected adjacently tagged enum NonSecretValue"},
      {R"(["bool", true, 1])", "invalid length 3, expected fewer elements in array"},
      {R"({"type": "object", "value": {"a": 1}})",
       "invalid type: integer `1`, expected adjacently tagged enum NonSecretValue"},
      {R"({"type": "str"})", "missing field `value`"},
      {R"({"value": 1})", "missing field `type`"},
      {R"({"type": "null", "value": null})",
       "unknown variant `null`, expected one of `str`, `number`, `bool`, `list`, `object`"},
      {R"({"type": "str", "value": null})", "invalid type: null, expected a string"},
      {R"({"type": "number", "value": "1"})", "invalid type: string \"1\", expected f64"},
      {R"({"type": {"str": null, "bool": null}, "value": ""})",
       "invalid value: map, expected map with a single key"},
      {"7", "invalid type: integer `7`, expected adjacently tagged enum NonSecretValue"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_result(c.in), c.out) << c.in;
}

// Builds a value tree (never text) of `levels` nested lists or objects around a string,
// in the map or the sequence form of the tag.
codec::Value nested_value(int levels, bool object, bool sequence_form) {
  codec::Value v = json(R"({"type": "str", "value": "x"})");
  for (int i = 0; i < levels; ++i) {
    codec::Value content;
    if (object) {
      codec::Object members;
      members.push_back("k", std::move(v));
      content = codec::Value(std::move(members));
    } else {
      codec::Array items;
      items.push_back(std::move(v));
      content = codec::Value(std::move(items));
    }
    codec::Value tag(std::string(object ? "object" : "list"));
    if (sequence_form) {
      codec::Array pair;
      pair.push_back(std::move(tag));
      pair.push_back(std::move(content));
      v = codec::Value(std::move(pair));
    } else {
      codec::Object members;
      members.push_back("type", std::move(tag));
      members.push_back("value", std::move(content));
      v = codec::Value(std::move(members));
    }
  }
  return v;
}

TEST(NonSecretValue, NestingSharesOneDepthBound) {
  // Each level is read from a new source over a held part; they all spend one budget, so
  // a deep tree fails in order instead of exhausting the stack.
  for (bool object : {false, true}) {
    for (bool sequence_form : {false, true}) {
      SCOPED_TRACE(testing::Message() << "object " << object << " sequence " << sequence_form);
      auto shallow = codec::decode_value<NonSecretValue>(nested_value(30, object, sequence_form));
      EXPECT_TRUE(shallow) << shallow.error().to_string();
      for (int levels : {64, 1000}) {
        auto deep = codec::decode_value<NonSecretValue>(nested_value(levels, object, sequence_form));
        ASSERT_FALSE(deep) << levels;
        EXPECT_EQ(deep.error().message, "recursion limit exceeded") << levels;
      }
    }
  }
}

TEST(SharedReaders, RefListAndValueMap) {
  auto empty_list = read_ref_list(json("[]"));
  ASSERT_TRUE(empty_list);
  EXPECT_TRUE(empty_list->empty());
  auto empty_map = read_non_secret_map(json("{}"));
  ASSERT_TRUE(empty_map);
  EXPECT_TRUE(empty_map->empty());

  struct Case {
    bool list;
    const char* in;
    const char* error;
  };
  const Case cases[] = {
      {true, "null", "invalid type: null, expected a sequence"},
      {false, "null", "invalid type: null, expected a map"},
      {true, "{}", "invalid type: map, expected a sequence"},
      {false, "[]", "invalid type: sequence, expected a map"},
      {true, R"("a,b")", "invalid type: string \"a,b\", expected a sequence"},
      {true, R"(["a.yaml", {"sibling": {"kind": "Data", "name": "abc", "version": "1.0.0"}}, 3])",
       "data did not match any variant of untagged enum Ref"},
      {false, R"({"ok": ["str", "x"], "bad": ["str", 1]})", "invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : cases) {
    std::string got;
    if (c.list) {
      auto r = read_ref_list(json(c.in));
      got = r ? "ok" : r.error().to_string();
    } else {
      auto r = read_non_secret_map(json(c.in));
      got = r ? "ok" : r.error().to_string();
    }
    EXPECT_EQ(got, c.error) << c.in;
  }

  auto ordered = read_non_secret_map(
      json(R"({"zeta": ["str", "z"], "alpha": ["str", "a"], "mid": ["object", {"y": ["bool", true], "x": ["bool", false]}]})"));
  ASSERT_TRUE(ordered);
  EXPECT_EQ(*codec::encode_json(*ordered),
            R"({"alpha":{"type":"str","value":"a"},"mid":{"type":"object","value":{"x":{"type":"bool","value":false},"y":{"type":"bool","value":true}}},"zeta":{"type":"str","value":"z"}})");
  auto refs = read_ref_list(json(R"(["p.yaml", ["Data", "abc", "1.0.0"], "p.yaml"])"));
  ASSERT_TRUE(refs);
  ASSERT_EQ(refs->size(), 3u);
  EXPECT_TRUE((*refs)[1].card());
}

}  // namespace non_secret_value_test
}  // namespace tolm::spec
