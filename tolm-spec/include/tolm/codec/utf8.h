// UTF-8 checks: texts that must be valid before they are written or shown.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolm::codec {

// The UTF-8 sequence at `at` (< text.size()): its length when valid, else 0 with
// `invalid` the length of the maximal invalid prefix (the bytes one replacement stands
// for) and `truncated` set when the text ends inside a sequence valid so far.
struct Utf8Sequence {
  std::size_t length = 0;
  std::size_t invalid = 1;
  bool truncated = false;
};
Utf8Sequence utf8_sequence_at(std::string_view text, std::size_t at);

// Whether `bytes` is valid UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// `bytes` as text: valid UTF-8 unchanged, each maximal invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace tolm::codec
