#include "tolm/codec/utf8.h"

namespace tolm::codec {

Utf8Sequence utf8_sequence_at(std::string_view s, std::size_t i) {
  auto at = [&](std::size_t k) -> unsigned { return static_cast<unsigned char>(s[k]); };
  Utf8Sequence out;
  unsigned c = at(i);
  if (c < 0x80) {
    out.length = 1;
    return out;
  }
  std::size_t n = 0;
  unsigned lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return out;
  }
  for (std::size_t k = 1; k < n; ++k) {
    if (i + k >= s.size()) {
      out.truncated = true;
      return out;
    }
    unsigned b = at(i + k);
    unsigned min = k == 1 ? lo : 0x80;
    unsigned max = k == 1 ? hi : 0xBF;
    if (b < min || b > max) return out;
    out.invalid = k + 1;
  }
  out.invalid = 1;
  out.length = n;
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    Utf8Sequence seq = utf8_sequence_at(bytes, i);
    if (seq.length == 0) return false;
    i += seq.length;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    Utf8Sequence seq = utf8_sequence_at(bytes, i);
    if (seq.length == 0) {
      out.append("\xEF\xBF\xBD");
      i += seq.invalid;
    } else {
      out.append(bytes.substr(i, seq.length));
      i += seq.length;
    }
  }
  return out;
}

}  // namespace tolm::codec
