#include "tolm/spec/text_rules.h"

namespace tolm::spec {
namespace {

constexpr std::size_t kMaxReferenceBytes = 1024;

// C0 controls and DEL as single bytes; the C1 controls U+0080..U+009F as their UTF-8
// form, C2 80 to C2 9F.
bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b == 0x7F) return true;
    if (b == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

bool is_valid_path(std::string_view path) {
  if (path.find_first_of("?%\\") != std::string_view::npos) return false;
  while (true) {
    const std::size_t slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::expected<std::string, SourceReferenceRefusal> check_source_reference(
    std::string_view reference) {
  if (reference.size() > kMaxReferenceBytes || has_control_character(reference)) {
    return std::unexpected(SourceReferenceRefusal{});
  }
  const std::size_t hash = reference.find('#');
  if (hash == std::string_view::npos || hash + 1 == reference.size() ||
      !is_valid_path(reference.substr(0, hash))) {
    return std::unexpected(SourceReferenceRefusal{});
  }
  return std::string(reference);
}

bool is_ascii_identifier(std::string_view text) {
  if (text.empty() || !(is_ascii_letter(text[0]) || text[0] == '_')) return false;
  for (const char c : text.substr(1)) {
    if (!is_ascii_letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return true;
}

}  // namespace tolm::spec
