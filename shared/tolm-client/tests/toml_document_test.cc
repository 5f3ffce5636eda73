#include "tolm/client/toml_document.h"

#include <gtest/gtest.h>

namespace tolm::client {
namespace {

TomlDocument parse(std::string text) {
  auto doc = TomlDocument::parse(std::move(text));
  EXPECT_TRUE(doc.has_value()) << doc.error().to_string();
  return doc ? std::move(*doc) : TomlDocument();
}

TEST(TomlBasicString, Escapes) {
  EXPECT_EQ(toml_basic_string("a\"b\\c\n\t\x01\x7f\xC3\xA9"), "\"a\\\"b\\\\c\\n\\t\\u0001\\u007F\xC3\xA9\"");
}

TEST(TomlDocument, SetStringKeepsEverythingElse) {
  struct Case {
    std::string name;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"replace in place",
       "# mine\n[default]\napi_key = \"k\"  # the key\naccess_token = 'old'\nother = 1\n",
       "# mine\n[default]\napi_key = \"k\"  # the key\naccess_token = \"new\"\nother = 1\n"},
      {"insert after the anchor",
       "[default]\n  api_key = \"k\" # c\n  zzz = 2\n\n[other]\nx = 1\n",
       "[default]\n  api_key = \"k\" # c\n  access_token = \"new\"\n  zzz = 2\n\n[other]\nx = 1\n"},
      {"inline table", "default = { api_key = \"k\" } # inline\n",
       "default = { api_key = \"k\", access_token = \"new\" } # inline\n"},
      {"dotted keys", "default.api_key = \"k\"\nx = 1\n",
       "default.api_key = \"k\"\ndefault.access_token = \"new\"\nx = 1\n"},
      {"no final newline", "[default]\napi_key = \"k\"", "[default]\napi_key = \"k\"\naccess_token = \"new\"\n"},
      {"crlf", "[default]\r\napi_key = \"k\"\r\n", "[default]\r\napi_key = \"k\"\r\naccess_token = \"new\"\r\n"},
      {"multi-byte before the value", "[default]\n\"k\xC3\xA9y\" = 1\napi_key = \"\xC3\xA9\"\naccess_token = \"\xC3\xA9t\xC3\xA9\" # \xC3\xA9\n",
       "[default]\n\"k\xC3\xA9y\" = 1\napi_key = \"\xC3\xA9\"\naccess_token = \"new\" # \xC3\xA9\n"},
  };
  for (const auto& c : cases) {
    auto doc = parse(c.text);
    auto r = doc.set_string("default", "access_token", "new", "api_key");
    ASSERT_TRUE(r.has_value()) << c.name << ": " << r.error().message;
    EXPECT_EQ(doc.text(), c.expected) << c.name;
  }
}

TEST(TomlDocument, SetStringRefusals) {
  auto doc = parse("default = \"x\"\n[t]\n[t.sub]\ny = 1\n");
  EXPECT_FALSE(doc.set_string("default", "a", "b").has_value());
  EXPECT_FALSE(doc.set_string("missing", "a", "b").has_value());
  EXPECT_FALSE(doc.set_string("t", "sub", "b").has_value());  // a table of its own
  EXPECT_FALSE(doc.set_string("t", "a", "b").has_value());    // nothing to follow
  EXPECT_EQ(doc.text(), "default = \"x\"\n[t]\n[t.sub]\ny = 1\n");
}

TEST(TomlDocument, SetTablesReplacesInPlaceAndIsStable) {
  std::string text =
      "# credentials\n"
      "[default]\n"
      "api_key = \"k\" # keep\n"
      "\n"
      "[[logins]]\n"
      "origin = \"a\"\n"
      "\n"
      "# between\n"
      "[[logins]]\n"
      "origin = \"b\"\n"
      "\n"
      "[tail]\n"
      "x = 1\n";
  auto doc = parse(text);
  std::vector<TomlDocument::StringTable> tables = {{{"origin", "n1"}, {"tenant_key", "t"}}, {{"origin", "n2"}}};
  ASSERT_TRUE(doc.set_tables("logins", tables).has_value());
  const std::string expected =
      "# credentials\n"
      "[default]\n"
      "api_key = \"k\" # keep\n"
      "\n"
      "[[logins]]\n"
      "origin = \"n1\"\n"
      "tenant_key = \"t\"\n"
      "\n"
      "[[logins]]\n"
      "origin = \"n2\"\n"
      "\n"
      "# between\n"
      "[tail]\n"
      "x = 1\n";
  EXPECT_EQ(doc.text(), expected);
  // Writing the same list again changes nothing.
  ASSERT_TRUE(doc.set_tables("logins", tables).has_value());
  EXPECT_EQ(doc.text(), expected);
  // An empty list removes the sections; the rest stays.
  ASSERT_TRUE(doc.set_tables("logins", {}).has_value());
  EXPECT_EQ(doc.text(), "# credentials\n[default]\napi_key = \"k\" # keep\n\n# between\n[tail]\nx = 1\n");
}

TEST(TomlDocument, SetTablesAppendsOrReplacesInline) {
  auto doc = parse("[default]\napi_key = \"k\"");
  ASSERT_TRUE(doc.set_tables("logins", {{{"origin", "o"}}}).has_value());
  EXPECT_EQ(doc.text(), "[default]\napi_key = \"k\"\n\n[[logins]]\norigin = \"o\"\n");

  auto inl = parse("logins = [\n  { origin = \"x\" },\n]\nname = 1\n");
  ASSERT_TRUE(inl.set_tables("logins", {{{"origin", "o"}}}).has_value());
  EXPECT_EQ(inl.text(), "name = 1\n\n[[logins]]\norigin = \"o\"\n");

  auto last = parse("# kept\n[[logins]]\norigin = \"x\"\n");
  ASSERT_TRUE(last.set_tables("logins", {{{"origin", "o"}}}).has_value());
  EXPECT_EQ(last.text(), "# kept\n[[logins]]\norigin = \"o\"\n");

  TomlDocument empty;
  ASSERT_TRUE(empty.set_tables("logins", {{{"origin", "o"}}}).has_value());
  EXPECT_EQ(empty.text(), "[[logins]]\norigin = \"o\"\n");
  EXPECT_EQ(empty.set_string("nothing", "a", "b").error(),
            (TomlEditError{TomlEditError::Kind::NotATable, "`nothing` is not a table"}));
}

TEST(TomlDocument, RemoveTakesSubTables) {
  auto doc = parse("a = 1\n[logins]\nx = 1\n[logins.sub]\ny = 2\n[keep]\nz = 3\n");
  ASSERT_TRUE(doc.remove("logins").has_value());
  EXPECT_EQ(doc.text(), "a = 1\n[keep]\nz = 3\n");
  ASSERT_TRUE(doc.remove("absent").has_value());
}

}  // namespace
}  // namespace tolm::client
