// Character-literal and quoted-string forms used inside error messages.
//
// Messages that name a refused character show it as a character literal: the character
// between single quotes, with backslash escapes for what would not read plainly:
//
//   char_literal(U'x')     == "'x'"
//   char_literal(U'\'')    == "'\\''"        (a quote is escaped)
//   char_literal(U'\t')    == "'\\t'"        (also \r, \n, \0 and the backslash)
//   char_literal(0x85)     == "'\\u{85}'"    (not printable: hex code point in braces)
//   char_literal(0x301)    == "'\\u{301}'"   (a combining mark is escaped too)
//   char_literal(U'é')     == "'é'"          (printable characters stand as UTF-8)
//
// quoted_string() is the same idea for whole texts: double quotes around the text, the
// double quote escaped instead of the single one.
//
// Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolm::semver {

// Whether `c` is shown as itself in a literal. False for control characters, separators
// other than the space, format characters, private-use and non-characters, and the
// Unicode planes that hold no assigned characters.
bool is_printable_char(char32_t c);

// Whether `c` is a combining mark that extends the character before it (escaped in
// literals so that it cannot merge with the quote). Covers the combining blocks, the
// variation selectors and the marks of the common scripts.
bool is_combining_mark(char32_t c);

// The literal form described above. A value beyond U+10FFFF or a surrogate is shown
// in the \u{...} form.
std::string char_literal(char32_t c);

// `text` in double quotes, each character escaped as in char_literal except that the
// double quote is escaped and the single quote is not. A byte that is not part of valid
// UTF-8 is shown as \x and two lower-case hex digits.
std::string quoted_string(std::string_view text);

// Decodes one UTF-8 character of `text` starting at byte `pos` (pos < text.size()).
// Sets `length` to the number of bytes it takes. A byte that does not start a valid
// sequence decodes as U+FFFD with length 1.
char32_t decode_utf8_at(std::string_view text, std::size_t pos, std::size_t& length);

}  // namespace tolm::semver
