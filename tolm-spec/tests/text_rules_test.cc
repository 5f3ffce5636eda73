#include "tolm/spec/text_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace tolm::spec {
namespace {

TEST(SourceReference, Accepted) {
  const std::string cases[] = {
      "store/providers/main#entry",
      "a#b#c",
      "a/.../b#k",
      "team.a/x#k",
      "caf\xc3\xa9/x#cl\xc3\xa9",
      "a#?%\\/",
      "p#" + std::string(1022, 'k'),
  };
  for (const std::string& reference : cases) {
    auto r = check_source_reference(reference);
    ASSERT_TRUE(r) << reference;
    EXPECT_EQ(*r, reference);
  }
  EXPECT_EQ(std::string("p#" + std::string(1022, 'k')).size(), 1024u);
}

TEST(SourceReference, Refused) {
  const std::string cases[] = {
      "p#" + std::string(1023, 'k'),  // 1025 bytes
      "no-hash",
      "path#",
      "#key",
      "",
      "/a#k",
      "a/#k",
      "a//b#k",
      "a/./b#k",
      "../a#k",
      "a/..#k",
      ".#k",
      "a?b#k",
      "a%20b#k",
      "a\\b#k",
      "a\nb#k",
      "a#k\tey",
      "a#k\x7f",
      "a#k\xc2\x85",
      "a\xc2\x9f#k",
      std::string("a#k\0", 4),
  };
  for (const std::string& reference : cases) {
    auto r = check_source_reference(reference);
    ASSERT_FALSE(r) << reference;
    EXPECT_EQ(r.error().field, "source.reference");
    EXPECT_EQ(r.error().message,
              "must be `<path>#<key>` within 1024 bytes: non-empty path segments other than "
              "`.` or `..` without `?`, `#`, `%`, or `\\`, a non-empty key, and no control "
              "characters");
  }
}

TEST(AsciiIdentifier, Table) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"_", true},          {"name", true},       {"Name_2", true},     {"x9", true},
      {"", false},          {"2name", false},     {"first-name", false}, {"a.b", false},
      {"caf\xc3\xa9", false}, {" a", false},      {"a b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_ascii_identifier(c.text), c.ok) << c.text;
}

}  // namespace
}  // namespace tolm::spec
