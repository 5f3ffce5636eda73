#include "tolm/semver/char_literal.h"

#include <gtest/gtest.h>

namespace tolm::semver {
namespace {

TEST(CharLiteral, Forms) {
  struct Case {
    char32_t c;
    std::string_view literal;
  };
  const Case cases[] = {
      {U'x', "'x'"},
      {U' ', "' '"},
      {U':', "':'"},
      {U'"', "'\"'"},
      {U'\'', "'\\''"},
      {U'\\', "'\\\\'"},
      {U'\t', "'\\t'"},
      {U'\r', "'\\r'"},
      {U'\n', "'\\n'"},
      {U'\0', "'\\0'"},
      {0x01, "'\\u{1}'"},
      {0x7F, "'\\u{7f}'"},
      {0x85, "'\\u{85}'"},
      {0xA0, "'\\u{a0}'"},
      {0xAD, "'\\u{ad}'"},
      {0xC3, "'\xC3\x83'"},          // Ã, printable
      {0xE9, "'\xC3\xA9'"},          // é
      {0xFF, "'\xC3\xBF'"},          // ÿ
      {0x301, "'\\u{301}'"},         // combining acute accent
      {0x200B, "'\\u{200b}'"},       // zero-width space
      {0x2028, "'\\u{2028}'"},       // line separator
      {0xE000, "'\\u{e000}'"},       // private use
      {0x4E2D, "'\xE4\xB8\xAD'"},    // 中
      {0x1F600, "'\xF0\x9F\x98\x80'"},
      {0x110000, "'\\u{110000}'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(char_literal(c.c), c.literal) << static_cast<unsigned>(c.c);
  }
}

TEST(QuotedString, EscapesDoubleQuoteNotSingle) {
  EXPECT_EQ(quoted_string("churn-model"), "\"churn-model\"");
  EXPECT_EQ(quoted_string("a\"b'c\\d\n"), "\"a\\\"b'c\\\\d\\n\"");
  EXPECT_EQ(quoted_string("caf\xC3\xA9"), "\"caf\xC3\xA9\"");
  EXPECT_EQ(quoted_string("\xFF" "a"), "\"\\xffa\"");
  EXPECT_EQ(quoted_string(""), "\"\"");
}

TEST(DecodeUtf8, SequencesAndInvalidBytes) {
  struct Case {
    std::string_view text;
    char32_t c;
    std::size_t length;
  };
  const Case cases[] = {
      {"a", U'a', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE4\xB8\xAD", 0x4E2D, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xC3", 0xFFFD, 1},              // truncated
      {"\xC0\x80", 0xFFFD, 1},          // overlong
      {"\xED\xA0\x80", 0xFFFD, 1},      // surrogate
      {"\x80", 0xFFFD, 1},              // lone continuation byte
      {"\xF4\x90\x80\x80", 0xFFFD, 1},  // beyond U+10FFFF
  };
  for (const auto& c : cases) {
    std::size_t length = 0;
    EXPECT_EQ(decode_utf8_at(c.text, 0, length), c.c);
    EXPECT_EQ(length, c.length);
  }
}

}  // namespace
}  // namespace tolm::semver
