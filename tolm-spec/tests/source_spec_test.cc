#include "tolm/source/source_spec.h"

#include <gtest/gtest.h>

#include <string>

#include "card_spec_test_support.h"
#include "tolm/codec/yaml_codec.h"

namespace tolm::source {
namespace {

using card::testing::expect_round_trip;
using card::testing::from_value;
using card::testing::value_error;

TEST(SourceSpec, ObjectStoreWithDefaults) {
  auto spec = from_value<SourceSpec>(
      R"({"source": {"kind": "object_store", "uri": "s3://b/p/", "format": "parquet"}})");
  ASSERT_TRUE(spec) << spec.error().to_string();
  EXPECT_FALSE(spec->description);
  EXPECT_TRUE(spec->defaults.empty());
  const auto& store = std::get<ObjectStoreSource>(spec->source);
  EXPECT_EQ(store.uri, "s3://b/p/");
  EXPECT_EQ(store.format, ObjectStoreFormat::Parquet);
  EXPECT_EQ(store.auth, SourceAuth(NoAuth{}));
  EXPECT_EQ(expect_round_trip(*spec),
            R"({"source":{"kind":"object_store","uri":"s3://b/p/","format":"parquet",)"
            R"("auth":{"scheme":"none"}}})");
}

TEST(SourceSpec, Accepted) {
  struct Case {
    const char* json;
    const char* written;
  };
  const Case cases[] = {
      {R"({"description": null, "owner": "x", "defaults": {"b": {"type": "bool", "value": true},
           "a": {"type": "number", "value": 3}},
           "source": {"connection": {"vendor": "tempo", "endpoint": "e"}, "kind": "traces"}})",
       R"({"source":{"kind":"traces","connection":{"vendor":"tempo","endpoint":"e",)"
       R"("auth":{"scheme":"none"}}},"defaults":{"a":{"type":"number","value":3.0},)"
       R"("b":{"type":"bool","value":true}}})"},
      {R"({"description": "d", "defaults": {},
           "source": {"kind": "logs", "connection": ["splunk", "e"], "region": "ignored"}})",
       R"({"description":"d","source":{"kind":"logs","connection":{"vendor":"splunk",)"
       R"("endpoint":"e","auth":{"scheme":"none"}}}})"},
      {R"({"source": {"kind": "metrics", "connection": {"vendor": 0, "endpoint": "p"}}})",
       R"({"source":{"kind":"metrics","connection":{"vendor":"prometheus","endpoint":"p",)"
       R"("auth":{"scheme":"none"}}}})"},
      {R"({"source": {"kind": "sql_warehouse", "connection": {"vendor": "big_query",
           "project": "p", "auth": {"scheme": 1, "env": "GOOGLE_CREDENTIALS"}}}})",
       R"({"source":{"kind":"sql_warehouse","connection":{"vendor":"big_query","project":"p",)"
       R"("auth":{"scheme":"env","env":"GOOGLE_CREDENTIALS"}}}})"},
      // Format as a one-key map, null or empty; an empty URI.
      {R"({"source": {"kind": "object_store", "uri": "", "format": {"csv": null}}})",
       R"({"source":{"kind":"object_store","uri":"","format":"csv","auth":{"scheme":"none"}}})"},
      {R"({"source": {"kind": "object_store", "uri": "u", "format": {"csv": {}}}})",
       R"({"source":{"kind":"object_store","uri":"u","format":"csv","auth":{"scheme":"none"}}})"},
      {R"({"source": ["object_store", "u", "jsonl"]})",
       R"({"source":{"kind":"object_store","uri":"u","format":"jsonl","auth":{"scheme":"none"}}})"},
      {R"({"source": ["object_store", "u", "arrow_ipc", ["env", "T"]]})",
       R"({"source":{"kind":"object_store","uri":"u","format":"arrow_ipc",)"
       R"("auth":{"scheme":"env","env":"T"}}})"},
      {R"([null, {"kind": "traces", "connection": ["jaeger", "j"]}])",
       R"({"source":{"kind":"traces","connection":{"vendor":"jaeger","endpoint":"j",)"
       R"("auth":{"scheme":"none"}}}})"},
  };
  for (const auto& c : cases) {
    auto spec = from_value<SourceSpec>(c.json);
    ASSERT_TRUE(spec) << c.json << ": " << spec.error().to_string();
    EXPECT_EQ(expect_round_trip(*spec), c.written) << c.json;
  }
}

TEST(SourceSpec, Refused) {
  const std::string kinds = "one of `object_store`, `sql_warehouse`, `metrics`, `logs`, `traces`";
  const std::string formats = "one of `parquet`, `jsonl`, `arrow_ipc`, `csv`";
  struct Case {
    std::string json;
    std::string error;
  };
  const Case cases[] = {
      {"{}", "missing field `source`"},
      {R"({"description": "d", "defaults": {}})", "missing field `source`"},
      {"[]", "invalid length 1, expected struct SourceSpec with 3 elements"},
      {"[null]", "invalid length 1, expected struct SourceSpec with 3 elements"},
      {R"([null, ["traces", ["jaeger", "j"]], {}, 1])",
       "invalid length 4, expected fewer elements in array"},
      {R"("s3://x")", "invalid type: string \"s3://x\", expected struct SourceSpec"},
      {"null", "invalid type: null, expected struct SourceSpec"},
      {R"({"description": 5, "source": null})", "invalid type: integer `5`, expected a string"},
      {R"({"source": null})", "invalid type: null, expected internally tagged enum SourceKind"},
      {R"({"source": ["traces", ["jaeger", "j"]], "defaults": null})",
       "invalid type: null, expected a map"},
      {R"({"source": ["traces", ["jaeger", "j"]], "defaults": {"a": 1}})",
       "invalid type: integer `1`, expected adjacently tagged enum NonSecretValue"},
      {R"({"source": {"kind": 4, "connection": {}}})",
       "invalid type: integer `4`, expected variant identifier"},
      {R"({"source": {"kind": "Traces"}})", "unknown variant `Traces`, expected " + kinds},
      {R"({"source": {"kind": "object-store"}})",
       "unknown variant `object-store`, expected " + kinds},
      {R"({"source": {"kind": ""}})", "unknown variant ``, expected " + kinds},
      {R"({"source": {"connection": {}}})", "missing field `kind`"},
      {R"({"source": []})", "missing field `kind`"},
      {R"({"source": {"kind": "traces", "other": 1}})", "missing field `connection`"},
      {R"({"source": {"kind": "object_store"}})", "missing field `uri`"},
      {R"({"source": {"kind": "object_store", "uri": "u"}})", "missing field `format`"},
      {R"({"source": {"kind": "object_store", "uri": "u", "format": "csv", "auth": null}})",
       "invalid type: null, expected internally tagged enum SourceAuth"},
      {R"({"source": {"kind": "object_store", "uri": "u", "format": "CSV"}})",
       "unknown variant `CSV`, expected " + formats},
      {R"({"source": {"kind": "object_store", "uri": "u", "format": "arrow-ipc"}})",
       "unknown variant `arrow-ipc`, expected " + formats},
      {R"({"source": {"kind": "object_store", "uri": "u", "format": ""}})",
       "unknown variant ``, expected " + formats},
      {R"({"source": {"kind": "object_store", "uri": "u", "format": {"csv": 1}}})",
       "invalid type: integer `1`, expected unit"},
      {R"({"source": {"kind": "object_store", "uri": "u", "format": {}}})",
       "invalid value: map, expected map with a single key"},
      {R"({"source": {"kind": "object_store", "uri": "u", "format": {"csv": null, "jsonl": null}}})",
       "invalid value: map, expected map with a single key"},
      {R"({"source": {"kind": "object_store", "uri": "u", "format": 3}})",
       "invalid type: integer `3`, expected string or map"},
      {R"({"source": ["object_store", "u"]})",
       "invalid length 1, expected struct variant SourceKind::ObjectStore with 3 elements"},
      {R"({"source": ["traces"]})",
       "invalid length 0, expected struct variant SourceKind::Traces with 1 element"},
      {R"({"source": ["logs", ["loki", "l"], "x"]})",
       "invalid length 2, expected 1 element in sequence"},
      {R"({"source": {"kind": "traces", "connection": {"vendor": "jaeger"}}})",
       "missing field `endpoint`"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<SourceSpec>(c.json), c.error) << c.json;
}

TEST(SourceSpec, ReadsAndWritesYaml) {
  const char* yaml =
      "description: warehouse\n"
      "source:\n"
      "  kind: sql_warehouse\n"
      "  connection:\n"
      "    vendor: postgres\n"
      "    host: db\n"
      "    port: 5432\n"
      "    database: ml\n"
      "    auth:\n"
      "      scheme: basic\n"
      "      username: reader\n"
      "      password_env: PG_PASSWORD\n";
  auto spec = codec::decode_yaml<SourceSpec>(yaml);
  ASSERT_TRUE(spec) << spec.error().to_string();
  auto written = codec::encode_yaml(*spec);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, yaml);
}

}  // namespace
}  // namespace tolm::source
