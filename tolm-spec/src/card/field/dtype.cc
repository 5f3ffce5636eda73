#include "tolm/card/field/dtype.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tolm/card/spec_common.h"

namespace tolm::card {

namespace {

constexpr std::array<std::string_view, 34> kPlainTypes = {
    "bool",
    "int8",
    "int16",
    "int32",
    "int64",
    "uint8",
    "uint16",
    "uint32",
    "uint64",
    "float16",
    "float32",
    "float64",
    "utf8",
    "large_utf8",
    "binary",
    "large_binary",
    "date32",
    "date64",
    "time32[s]",
    "time32[ms]",
    "time64[us]",
    "time64[ns]",
    "timestamp[s]",
    "timestamp[ms]",
    "timestamp[us]",
    "timestamp[ns]",
    "timestamp[s, tz=UTC]",
    "timestamp[ms, tz=UTC]",
    "timestamp[us, tz=UTC]",
    "timestamp[ns, tz=UTC]",
    "duration[s]",
    "duration[ms]",
    "duration[us]",
    "duration[ns]",
};

constexpr std::array<std::string_view, 8> kIndexTypes = {
    "int8", "int16", "int32", "int64", "uint8", "uint16", "uint32", "uint64",
};

// Deeper nesting than this is refused rather than followed.
constexpr int kMaxDepth = 128;

bool is_one_of(std::string_view t, std::span<const std::string_view> names) {
  for (auto n : names) {
    if (n == t) return true;
  }
  return false;
}

// The text between the opening bracket that ends `keyword` and its matching close, when
// that close is the last character of `t`. Only brackets of the opening kind are counted.
std::optional<std::string_view> strip_brackets(std::string_view t, std::string_view keyword) {
  if (!t.starts_with(keyword)) return std::nullopt;
  const char open = keyword.back();
  const char close = open == '(' ? ')' : '>';
  int depth = 0;
  for (std::size_t i = keyword.size() - 1; i < t.size(); ++i) {
    if (t[i] == open) {
      ++depth;
    } else if (t[i] == close) {
      --depth;
      if (depth == 0) {
        if (i + 1 != t.size()) return std::nullopt;
        return t.substr(keyword.size(), i - keyword.size());
      }
    }
  }
  return std::nullopt;
}

// Splits at `sep` where neither round nor angle brackets are open. Every piece is kept,
// empty ones too; an empty text gives no pieces.
std::vector<std::string_view> split_top_level(std::string_view text, char sep) {
  std::vector<std::string_view> pieces;
  if (text.empty()) return pieces;
  int round = 0;
  int angle = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '(') {
      ++round;
    } else if (c == ')') {
      --round;
    } else if (c == '<') {
      ++angle;
    } else if (c == '>') {
      --angle;
    } else if (c == sep && round == 0 && angle == 0) {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// A trimmed signed 64-bit decimal integer with an optional sign.
std::optional<std::int64_t> parse_integer(std::string_view text) {
  text = trim_white_space(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulate as a negative number so that the minimum fits.
  std::int64_t value = 0;
  constexpr std::int64_t kMin = INT64_MIN;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    int d = c - '0';
    if (value < (kMin + d) / 10) return std::nullopt;
    value = value * 10 - d;
  }
  if (negative) return value;
  if (value == kMin) return std::nullopt;
  return -value;
}

bool is_struct_field_name(std::string_view name) {
  if (name.empty()) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(name[0])) return false;
  for (char c : name.substr(1)) {
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

bool valid(std::string_view t, int depth);

bool valid_decimal(std::string_view inner) {
  auto pieces = split_top_level(inner, ',');
  if (pieces.size() != 2) return false;
  auto p = parse_integer(pieces[0]);
  auto s = parse_integer(pieces[1]);
  return p && s && *p > 0 && *s >= 0 && *s <= *p;
}

bool valid_fixed_size_list(std::string_view inner, int depth) {
  auto pieces = split_top_level(inner, ',');
  if (pieces.size() != 2) return false;
  auto n = parse_integer(pieces[1]);
  return valid(trim_white_space(pieces[0]), depth + 1) && n && *n > 0;
}

bool valid_struct(std::string_view inner, int depth) {
  auto fields = split_top_level(inner, ',');
  if (fields.empty()) return false;
  for (auto field : fields) {
    auto parts = split_top_level(trim_white_space(field), ':');
    if (parts.size() != 2) return false;
    if (!is_struct_field_name(trim_white_space(parts[0]))) return false;
    if (!valid(trim_white_space(parts[1]), depth + 1)) return false;
  }
  return true;
}

bool valid_dictionary(std::string_view inner, int depth) {
  auto pieces = split_top_level(inner, ',');
  if (pieces.size() != 2) return false;
  return is_one_of(trim_white_space(pieces[0]), kIndexTypes) &&
         valid(trim_white_space(pieces[1]), depth + 1);
}

bool valid(std::string_view t, int depth) {
  if (is_one_of(t, kPlainTypes)) return true;
  if (depth >= kMaxDepth) return false;
  // The first keyword that prefixes the text decides.
  for (std::string_view kw : {"decimal128(", "decimal256("}) {
    if (t.starts_with(kw)) {
      auto inner = strip_brackets(t, kw);
      return inner && valid_decimal(*inner);
    }
  }
  for (std::string_view kw : {"list<", "large_list<"}) {
    if (t.starts_with(kw)) {
      auto inner = strip_brackets(t, kw);
      return inner && valid(*inner, depth + 1);
    }
  }
  if (t.starts_with("fixed_size_list<")) {
    auto inner = strip_brackets(t, "fixed_size_list<");
    return inner && valid_fixed_size_list(*inner, depth);
  }
  if (t.starts_with("struct<")) {
    auto inner = strip_brackets(t, "struct<");
    return inner && valid_struct(*inner, depth);
  }
  if (t.starts_with("dictionary<")) {
    auto inner = strip_brackets(t, "dictionary<");
    return inner && valid_dictionary(*inner, depth);
  }
  return false;
}

}  // namespace

bool is_valid_dtype(std::string_view text) { return valid(text, 0); }

}  // namespace tolm::card
