#include "tolm/codec/error.h"

#include <cmath>

#include "tolm/codec/number_text.h"

namespace tolm::codec {

std::string ReadError::to_string() const {
  if (line == 0) return message;
  std::string out = message;
  out += " at line ";
  append_uint(out, line);
  out += " column ";
  append_uint(out, column);
  return out;
}

namespace {

void append_hex(std::string& out, unsigned cp) {
  static constexpr char kHex[] = "0123456789abcdef";
  char buf[8];
  int n = 0;
  do {
    buf[n++] = kHex[cp & 0xF];
    cp >>= 4;
  } while (cp != 0);
  while (n > 0) out.push_back(buf[--n]);
}

// Decodes one UTF-8 sequence; returns the code point and advances `i`. Invalid bytes
// come back one at a time as U+FFFD.
unsigned decode_utf8(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  unsigned cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += len;
  return cp;
}

// Characters shown escaped in a quoted description: control characters and the
// invisible format characters; everything printable stands as it is.
bool shown_escaped(unsigned cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || cp == 0x200B ||
         cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) || cp == 0x2028 ||
         cp == 0x2029 || cp == 0xFEFF || (cp >= 0x2060 && cp <= 0x2064);
}

}  // namespace

std::string describe_string(std::string_view text) {
  std::string out = "string \"";
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    unsigned cp = decode_utf8(text, i);
    switch (cp) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case 0:
        out += "\\0";
        break;
      default:
        if (shown_escaped(cp)) {
          out += "\\u{";
          append_hex(out, cp);
          out += "}";
        } else {
          out.append(text.substr(start, i - start));
        }
    }
  }
  out += "\"";
  return out;
}

std::string describe_float(double value) {
  std::string out = "floating point `";
  if (std::isnan(value)) {
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
  } else {
    append_float(out, value, FloatStyle::Plain);
  }
  out += "`";
  return out;
}

std::string describe_found(const Value& value) {
  switch (value.kind()) {
    case ValueKind::Null:
      return "null";
    case ValueKind::Bool:
      return value.as_bool() ? "boolean `true`" : "boolean `false`";
    case ValueKind::Int: {
      std::string out = "integer `";
      append_int(out, value.as_int());
      return out + "`";
    }
    case ValueKind::UInt: {
      std::string out = "integer `";
      append_uint(out, value.as_uint());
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

std::string name_list(std::span<const std::string_view> names) {
  std::string out;
  if (names.size() == 1) {
    out += '`';
    out += names[0];
    out += '`';
  } else if (names.size() == 2) {
    out += '`';
    out += names[0];
    out += "` or `";
    out += names[1];
    out += '`';
  } else {
    out += "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i) out += ", ";
      out += '`';
      out += names[i];
      out += '`';
    }
  }
  return out;
}

ReadError invalid_type(std::string_view found, std::string_view expected) {
  std::string m = "invalid type: ";
  m += found;
  m += ", expected ";
  m += expected;
  return ReadError{std::move(m)};
}

ReadError invalid_value(std::string_view found, std::string_view expected) {
  std::string m = "invalid value: ";
  m += found;
  m += ", expected ";
  m += expected;
  return ReadError{std::move(m)};
}

ReadError invalid_length(std::size_t n, std::string_view expected) {
  std::string m = "invalid length ";
  append_uint(m, n);
  m += ", expected ";
  m += expected;
  return ReadError{std::move(m)};
}

ReadError missing_field(std::string_view name) {
  return ReadError{"missing field `" + std::string(name) + "`"};
}

ReadError duplicate_field(std::string_view name) {
  return ReadError{"duplicate field `" + std::string(name) + "`"};
}

ReadError unknown_field(std::string_view key, std::span<const std::string_view> names) {
  std::string m = "unknown field `" + std::string(key) + "`, ";
  if (names.empty()) {
    m += "there are no fields";
  } else {
    m += "expected ";
    m += name_list(names);
  }
  return ReadError{std::move(m)};
}

ReadError unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  std::string m = "unknown variant `" + std::string(name) + "`, ";
  if (names.empty()) {
    m += "there are no variants";
  } else {
    m += "expected ";
    m += name_list(names);
  }
  return ReadError{std::move(m)};
}

ReadError custom_error(std::string message) { return ReadError{std::move(message)}; }

}  // namespace tolm::codec
