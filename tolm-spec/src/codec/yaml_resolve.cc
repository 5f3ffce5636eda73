// Reading YAML nodes as values: the core-schema scalar rules, the whole-document check
// of the card-file loader, and the conversion to JSON values.
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "tolm/codec/error.h"
#include "tolm/codec/number_text.h"
#include "tolm/codec/yaml.h"

namespace tolm::codec::yaml {

namespace {

using u128 = unsigned __int128;

bool is_decimal_digit(char c) {
  return c >= '0' && c <= '9';
}

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

void append_u128(std::string& out, u128 v) {
  char buf[40];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  } while (v != 0);
  while (n > 0) out.push_back(buf[--n]);
}

// ---- Scalar grammar ----------------------------------------------------------------

std::optional<bool> parse_bool(std::string_view s) {
  if (s == "true" || s == "True" || s == "TRUE") return true;
  if (s == "false" || s == "False" || s == "FALSE") return false;
  return std::nullopt;
}

bool is_null_word(std::string_view s) {
  return s == "~" || s == "null" || s == "Null" || s == "NULL";
}

struct IntResult {
  enum Kind { NotInteger, Fits, TooLarge, TooLong } kind = NotInteger;
  Value value;          // Fits
  std::string message;  // TooLarge: the found part
};

// The integer rule: at most one "+", or "-"; then 0x / 0o / 0b digits or decimal digits;
// no decimal of two or more digits that starts with "0".
IntResult parse_int(std::string_view s) {
  IntResult r;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  unsigned base = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'o' || s[1] == 'b')) {
    base = s[1] == 'x' ? 16 : s[1] == 'o' ? 8 : 2;
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    return r;  // "0123": the leading zero makes it a string
  }
  if (s.empty()) return r;
  u128 magnitude = 0;
  constexpr u128 kMax = ~static_cast<u128>(0);
  bool overflow = false;
  for (char c : s) {
    unsigned d = static_cast<unsigned>(digit_value(c));
    if (d >= base) return r;
    if (!overflow) {
      if (magnitude > (kMax - d) / base) {
        overflow = true;
      } else {
        magnitude = magnitude * base + d;
      }
    }
  }
  constexpr u128 kI128Limit = static_cast<u128>(1) << 127;  // |i128 min|
  if (overflow || (negative && magnitude > kI128Limit)) {
    r.kind = base == 10 ? IntResult::TooLong : IntResult::NotInteger;
    return r;
  }
  if (!negative) {
    if (magnitude <= std::numeric_limits<std::uint64_t>::max()) {
      r.kind = IntResult::Fits;
      r.value = Value(static_cast<std::uint64_t>(magnitude));
      return r;
    }
    r.kind = IntResult::TooLarge;
    r.message = "integer `";
    append_u128(r.message, magnitude);
    r.message += "` as u128";
    return r;
  }
  constexpr u128 kI64Limit = static_cast<u128>(1) << 63;
  if (magnitude <= kI64Limit) {
    r.kind = IntResult::Fits;
    // -(m - 1) - 1 reaches the minimum without overflow; minus zero is zero.
    r.value = magnitude == 0 ? Value(0) : Value(-static_cast<long long>(magnitude - 1) - 1);
    return r;
  }
  r.kind = IntResult::TooLarge;
  r.message = "integer `-";
  append_u128(r.message, magnitude);
  r.message += "` as i128";
  return r;
}

// The float rule: ".inf" forms, ".nan" forms, or decimal text (digits with an optional
// point and exponent) that reads as a finite double. Texts too small for a double read
// as zero; texts too large are no floats.
std::optional<double> parse_float(std::string_view s) {
  std::string_view body = s;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (body == ".inf" || body == ".Inf" || body == ".INF") {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  if (s == ".nan" || s == ".NaN" || s == ".NAN") return std::numeric_limits<double>::quiet_NaN();
  // Grammar check: digits [ "." digits ] | "." digits, then [ e [sign] digits ].
  std::size_t i = 0;
  std::size_t int_digits = 0;
  std::size_t frac_digits = 0;
  while (i < body.size() && is_decimal_digit(body[i])) ++i, ++int_digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && is_decimal_digit(body[i])) ++i, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return std::nullopt;
  long long exponent = 0;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) exp_negative = body[i++] == '-';
    std::size_t exp_start = i;
    while (i < body.size() && is_decimal_digit(body[i])) {
      if (exponent < 100000) exponent = exponent * 10 + (body[i] - '0');
      ++i;
    }
    if (i == exp_start) return std::nullopt;
    if (exp_negative) exponent = -exponent;
  }
  if (i != body.size()) return std::nullopt;
  double value = 0;
  auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Out of range either way: decide by the decimal exponent of the first significant
    // digit whether the text is too small (reads as zero) or too large (no float).
    long long position = 0;  // of the first non-zero digit relative to the point
    bool found = false;
    std::size_t k = 0;
    long long index = 0;
    for (; k < body.size() && !found; ++k) {
      char c = body[k];
      if (c == '.') continue;
      if (!is_decimal_digit(c)) break;
      if (c != '0') {
        found = true;
        position = static_cast<long long>(int_digits) - index;
      }
      ++index;
    }
    if (!found || position + exponent <= 0) return negative ? -0.0 : 0.0;
    return std::nullopt;
  }
  if (ec != std::errc() || ptr != body.data() + body.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

Value resolve_plain(std::string_view text, std::string& too_large) {
  if (text.empty() || is_null_word(text)) return Value();
  if (auto b = parse_bool(text)) return Value(*b);
  IntResult i = parse_int(text);
  if (i.kind == IntResult::Fits) return std::move(i.value);
  if (i.kind == IntResult::TooLarge) {
    too_large = std::move(i.message);
    return Value();
  }
  // "0123" and "-01" are strings, not floats.
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  bool leading_zero_digits = digits.size() >= 2 && digits[0] == '0' &&
                             digits.find_first_not_of("0123456789") == std::string_view::npos;
  if (!leading_zero_digits) {
    if (auto f = parse_float(text)) return Value(*f);
  }
  return Value(std::string(text));
}

// ---- Descriptions ------------------------------------------------------------------

// The text in double quotes with escapes, as messages show it.
std::string quoted(std::string_view text) {
  constexpr std::string_view kPrefix = "string ";
  return describe_string(text).substr(kPrefix.size());
}

void append_number(std::string& out, const Value& v) {
  switch (v.kind()) {
    case ValueKind::Int:
      append_int(out, v.as_int());
      break;
    case ValueKind::UInt:
      append_uint(out, v.as_uint());
      break;
    default: {
      double d = v.as_float();
      if (std::isnan(d)) {
        out += ".nan";
      } else if (std::isinf(d)) {
        out += d < 0 ? "-.inf" : ".inf";
      } else {
        append_float(out, d, FloatStyle::Plain);
      }
    }
  }
}

Error invalid_value_error(std::string_view text, std::string_view expected, const Mark& mark) {
  return Error{"invalid value: " + describe_string(text) + ", expected " + std::string(expected),
               mark};
}

Error invalid_type_error(std::string_view found, std::string_view expected,
                         std::optional<Mark> mark = std::nullopt) {
  return Error{"invalid type: " + std::string(found) + ", expected " + std::string(expected), mark};
}

// ---- Whole-document check ----------------------------------------------------------

class DocumentChecker {
 public:
  // Checks the scalars of `node` in document order and, when `identity` is given, writes
  // the node's identity as a key into it.
  std::optional<Error> visit(const Node& node, std::string* identity) {
    bool tagged = node.has_local_tag();
    if (identity && tagged) {
      *identity += 'T';
      append_sized(*identity, node.tag);
    }
    switch (node.kind) {
      case NodeKind::Scalar: {
        auto v = resolve_scalar(node);
        if (!v) return v.error();
        if (identity) append_scalar_identity(*identity, *v);
        return std::nullopt;
      }
      case NodeKind::Sequence: {
        if (identity) *identity += '[';
        for (const Node& item : node.items) {
          if (auto e = visit(item, identity)) return e;
        }
        if (identity) *identity += ']';
        return std::nullopt;
      }
      case NodeKind::Mapping:
        break;
    }
    if (identity) *identity += '{';
    std::unordered_set<std::string> seen;
    for (const Entry& entry : node.entries) {
      std::string key;
      if (auto e = visit(entry.key, &key)) return e;
      if (!seen.insert(key).second) return duplicate(entry.key, node.mark);
      if (identity) *identity += key;
      if (auto e = visit(entry.value, identity)) return e;
    }
    if (identity) *identity += '}';
    return std::nullopt;
  }

 private:
  static void append_sized(std::string& out, std::string_view s) {
    append_uint(out, s.size());
    out += ':';
    out += s;
  }

  static void append_scalar_identity(std::string& out, const Value& v) {
    switch (v.kind()) {
      case ValueKind::Null:
        out += 'N';
        break;
      case ValueKind::Bool:
        out += v.as_bool() ? "B1" : "B0";
        break;
      case ValueKind::Int:
      case ValueKind::UInt:
        out += 'I';
        append_number(out, v);
        out += ';';
        break;
      case ValueKind::Float:
        out += 'F';
        append_number(out, v);
        out += ';';
        break;
      default:
        out += 'S';
        append_sized(out, v.as_string());
    }
  }

  static Error duplicate(const Node& key, const Mark& mapping_mark) {
    std::string m = "duplicate entry ";
    if (key.kind != NodeKind::Scalar || key.has_local_tag()) {
      m += "in YAML map";
    } else {
      Value v = *resolve_scalar(key);  // resolved once already
      switch (v.kind()) {
        case ValueKind::Null:
          m += "with null key";
          break;
        case ValueKind::Bool:
          m += v.as_bool() ? "with key `true`" : "with key `false`";
          break;
        case ValueKind::String:
          m += "with key " + quoted(v.as_string());
          break;
        default:
          m += "with key ";
          append_number(m, v);
      }
    }
    return Error{std::move(m), mapping_mark};
  }
};

// ---- JSON values -------------------------------------------------------------------

constexpr std::string_view kAnyValidJsonValue = "any valid JSON value";

std::expected<Value, Error> json_of(const Node& node) {
  if (node.has_local_tag()) return std::unexpected(invalid_type_error("enum", kAnyValidJsonValue));
  switch (node.kind) {
    case NodeKind::Scalar: {
      auto v = resolve_scalar(node);
      if (v && v->is_float() && !std::isfinite(v->as_float())) return Value();
      return v;
    }
    case NodeKind::Sequence: {
      Array array;
      array.reserve(node.items.size());
      for (const Node& item : node.items) {
        auto v = json_of(item);
        if (!v) return v;
        array.push_back(std::move(*v));
      }
      return Value(std::move(array));
    }
    case NodeKind::Mapping:
      break;
  }
  Object object;
  object.members().reserve(node.entries.size());
  // Where each key stands, so that large mappings are not searched key by key.
  std::unordered_map<std::string, std::size_t> positions;
  bool first = true;
  for (const Entry& entry : node.entries) {
    std::string_view expected = first ? "a string key" : "a string";
    first = false;
    const Node& key = entry.key;
    if (key.kind != NodeKind::Scalar) {
      return std::unexpected(
          invalid_type_error(key.kind == NodeKind::Sequence ? "sequence" : "map", expected));
    }
    auto k = resolve_scalar(key);  // local tags are not looked at: the key is untagged
    if (!k) return std::unexpected(k.error());
    if (!k->is_string()) return std::unexpected(invalid_type_error(describe_scalar(*k), expected));
    auto v = json_of(entry.value);
    if (!v) return v;
    auto [at, fresh] = positions.try_emplace(k->as_string(), object.size());
    if (fresh) {
      object.push_back(std::move(k->as_string()), std::move(*v));
    } else {
      object.members()[at->second].value = std::move(*v);
    }
  }
  return Value(std::move(object));
}

}  // namespace

std::string describe_scalar(const Value& value) {
  switch (value.kind()) {
    case ValueKind::Null:
      return "unit value";
    case ValueKind::Bool:
      return value.as_bool() ? "boolean `true`" : "boolean `false`";
    case ValueKind::Int:
    case ValueKind::UInt: {
      std::string out = "integer `";
      append_number(out, value);
      return out + "`";
    }
    case ValueKind::Float:
      return describe_float(value.as_float());
    case ValueKind::String:
      return describe_string(value.as_string());
    case ValueKind::Array:
      return "sequence";
    case ValueKind::Object:
      return "map";
  }
  return "value";
}

std::expected<Value, Error> resolve_scalar(const Node& scalar, std::string_view any_value) {
  return resolve_scalar(scalar.text, scalar.tag, scalar.scalar_style, scalar.mark, any_value);
}

std::expected<Value, Error> resolve_scalar(std::string_view text, std::string_view tag,
                                           ScalarStyle style, const Mark& mark,
                                           std::string_view any_value) {
  if (tag.starts_with("!!")) {
    std::string_view name = tag.substr(2);
    if (name == "null") {
      if (is_null_word(text)) return Value();
      return std::unexpected(invalid_value_error(text, "null", mark));
    }
    if (name == "bool") {
      if (auto b = parse_bool(text)) return Value(*b);
      return std::unexpected(invalid_value_error(text, "a boolean", mark));
    }
    if (name == "int") {
      IntResult i = parse_int(text);
      if (i.kind == IntResult::Fits) return std::move(i.value);
      if (i.kind == IntResult::TooLarge) {
        return std::unexpected(invalid_type_error(i.message, any_value, mark));
      }
      return std::unexpected(invalid_value_error(text, "an integer", mark));
    }
    if (name == "float") {
      if (auto f = parse_float(text)) return Value(*f);
      return std::unexpected(invalid_value_error(text, "a float", mark));
    }
    return Value(text);
  }
  if (style != ScalarStyle::Plain) return Value(text);
  std::string too_large;
  Value v = resolve_plain(text, too_large);
  if (!too_large.empty()) {
    return std::unexpected(invalid_type_error(too_large, any_value, mark));
  }
  return v;
}

std::optional<Value> parse_core_integer(std::string_view text, bool* wide) {
  IntResult i = parse_int(text);
  if (wide) *wide = i.kind == IntResult::TooLarge;
  if (i.kind != IntResult::Fits) return std::nullopt;
  return std::move(i.value);
}

std::optional<double> parse_core_float(std::string_view text) {
  return parse_float(text);
}

std::expected<void, Error> check_document(const Node& root) {
  DocumentChecker checker;
  if (auto error = checker.visit(root, nullptr)) return std::unexpected(std::move(*error));
  return {};
}

std::expected<Value, Error> to_json_value(const Node& node) {
  return json_of(node);
}

}  // namespace tolm::codec::yaml
