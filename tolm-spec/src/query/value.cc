#include "tolm/query/value.h"

#include <cmath>

#include "query/decimal_text.h"
#include "tolm/codec/number_text.h"

namespace tolm::query {
namespace detail {

void append_plain_decimal(std::string& out, double value) {
  if (std::signbit(value)) out.push_back('-');
  if (value == 0.0) {
    out.push_back('0');
    return;
  }
  // value = 0.d1...dn * 10^k
  const codec::ShortestDigits d = codec::shortest_digits(value);
  const int n = d.length;
  const int k = d.point;
  if (k <= 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-k), '0');
    out.append(d.digits, static_cast<std::size_t>(n));
  } else if (k >= n) {
    out.append(d.digits, static_cast<std::size_t>(n));
    out.append(static_cast<std::size_t>(k - n), '0');
  } else {
    out.append(d.digits, static_cast<std::size_t>(k));
    out.push_back('.');
    out.append(d.digits + k, static_cast<std::size_t>(n - k));
  }
}

}  // namespace detail

namespace {

void append_escaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '\\':
        out.append("\\\\");
        break;
      case '"':
        out.append("\\\"");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\t':
        out.append("\\t");
        break;
      case '\r':
        out.append("\\r");
        break;
      default:
        out.push_back(c);
    }
  }
}

void append_float_value(std::string& out, double value) {
  if (std::isnan(value)) {
    out.append("nan");
    return;
  }
  if (std::isinf(value)) {
    out.append(value < 0 ? "-inf" : "inf");
    return;
  }
  const std::size_t start = out.size();
  detail::append_plain_decimal(out, value);
  if (out.find('.', start) == std::string::npos) out.append(".0");
}

void append_timestamp(std::string& out, const QueryTimestamp& t) {
  std::string text = codec::format_rfc3339(t);
  // format_rfc3339 ends in "Z"; queries spell the UTC offset out.
  text.pop_back();
  text.append("+00:00");
  out.push_back('"');
  out.append(text);
  out.push_back('"');
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_bare_segment(std::string_view segment) {
  if (segment.empty()) return false;
  if (!is_ascii_letter(segment[0]) && segment[0] != '_') return false;
  for (const char c : segment.substr(1)) {
    if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '_' && c != '-' && c != '/') {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string escape_query_string(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_escaped(out, text);
  return out;
}

void append_quoted_query_string(std::string& out, std::string_view text) {
  out.push_back('"');
  append_escaped(out, text);
  out.push_back('"');
}

void append_query_value(std::string& out, const QueryValue& value) {
  switch (value.index()) {
    case 0:
      append_quoted_query_string(out, std::get<std::string>(value));
      break;
    case 1:
      codec::append_int(out, std::get<std::int64_t>(value));
      break;
    case 2:
      append_float_value(out, std::get<double>(value));
      break;
    case 3:
      out.append(std::get<bool>(value) ? "true" : "false");
      break;
    case 4:
      codec::append_int(out, std::get<QueryDuration>(value).nanos);
      out.append("ns");
      break;
    case 5:
      append_timestamp(out, std::get<QueryTimestamp>(value));
      break;
  }
}

std::string query_value_text(const QueryValue& value) {
  std::string out;
  append_query_value(out, value);
  return out;
}

void append_query_list(std::string& out, std::span<const QueryValue> values) {
  out.push_back('[');
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) out.append(", ");
    append_query_value(out, values[i]);
  }
  out.push_back(']');
}

std::string query_list_text(std::span<const QueryValue> values) {
  std::string out;
  append_query_list(out, values);
  return out;
}

bool is_bare_key_path(std::string_view key) {
  while (true) {
    const std::size_t dot = key.find('.');
    if (!is_bare_segment(key.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    key.remove_prefix(dot + 1);
  }
}

void append_query_key_path(std::string& out, std::string_view key) {
  if (is_bare_key_path(key)) {
    out.append(key);
  } else {
    append_quoted_query_string(out, key);
  }
}

std::string query_key_path_text(std::string_view key) {
  std::string out;
  append_query_key_path(out, key);
  return out;
}

}  // namespace tolm::query
