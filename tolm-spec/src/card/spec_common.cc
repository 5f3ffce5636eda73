#include "tolm/card/spec_common.h"

#include "tolm/spec/identifier.h"

namespace tolm::card {

std::expected<void, std::string> check_field_name(const std::string& name) {
  if (auto ok = spec::is_valid_identifier(name, 1); !ok) {
    return std::unexpected(std::string(spec::message(ok.error())));
  }
  return {};
}

std::expected<void, std::string> check_optional_field_name(const std::optional<std::string>& name) {
  if (!name) return {};
  return check_field_name(*name);
}

bool is_hf_revision(std::string_view text) {
  if (text.size() < 7 || text.size() > 40) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

namespace {

// The code point of the valid UTF-8 sequence text[pos, pos+len), or nothing.
std::optional<char32_t> decode(std::string_view text, std::size_t pos, std::size_t len) {
  auto b0 = static_cast<unsigned char>(text[pos]);
  char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    auto b = static_cast<unsigned char>(text[pos + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  return cp;
}

std::size_t lead_length(unsigned char b) {
  if (b < 0x80) return 1;
  if ((b >> 5) == 6) return 2;
  if ((b >> 4) == 14) return 3;
  if ((b >> 3) == 30) return 4;
  return 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t len = lead_length(static_cast<unsigned char>(text[begin]));
    if (len == 0 || begin + len > text.size()) break;
    auto cp = decode(text, begin, len);
    if (!cp || !is_white_space(*cp)) break;
    begin += len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last character.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 &&
           end - start < 4) {
      --start;
    }
    std::size_t len = lead_length(static_cast<unsigned char>(text[start]));
    if (len != end - start) break;
    auto cp = decode(text, start, len);
    if (!cp || !is_white_space(*cp)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace tolm::card
