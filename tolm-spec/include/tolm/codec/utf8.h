// UTF-8 checks: texts that must be valid before they are written or shown.
#pragma once

#include <string>
#include <string_view>

namespace tolm::codec {

// Whether `bytes` is valid UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// `bytes` as text: valid UTF-8 unchanged, each maximal invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace tolm::codec
