#include "tolm/codec/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tolm::codec {

ShortestDigits shortest_digits(double value) {
  // to_chars in scientific form gives the shortest round-trip digits: d[.ddd]e±XX.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  ShortestDigits out{};
  const char* p = buf;
  int n = 0;
  for (; p < res.ptr && *p != 'e'; ++p) {
    if (*p != '.') out.digits[n++] = *p;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, exponent);
  // Trailing zeros of the mantissa are not significant (to_chars already omits them,
  // but keep the invariant explicit).
  while (n > 1 && out.digits[n - 1] == '0') --n;
  out.length = n;
  out.point = exponent + 1;
  return out;
}

void append_float(std::string& out, double value, FloatStyle style) {
  if (std::signbit(value)) out.push_back('-');
  if (value == 0.0) {
    out.append("0.0");
    return;
  }
  ShortestDigits d = shortest_digits(value);
  const int n = d.length;
  const int k = d.point;
  if (k > 0 && k <= 16) {
    if (k >= n) {
      out.append(d.digits, n);
      out.append(static_cast<std::size_t>(k - n), '0');
      out.append(".0");
    } else {
      out.append(d.digits, k);
      out.push_back('.');
      out.append(d.digits + k, n - k);
    }
  } else if (k > -5 && k <= 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-k), '0');
    out.append(d.digits, n);
  } else {
    out.push_back(d.digits[0]);
    if (n > 1) {
      out.push_back('.');
      out.append(d.digits + 1, n - 1);
    }
    out.push_back('e');
    int e = k - 1;
    if (e < 0) {
      out.push_back('-');
      e = -e;
    } else if (style == FloatStyle::SignedExponent) {
      out.push_back('+');
    }
    append_uint(out, static_cast<std::uint64_t>(e));
  }
}

std::string format_float(double value, FloatStyle style) {
  std::string out;
  append_float(out, value, style);
  return out;
}

void append_uint(std::string& out, std::uint64_t value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

void append_int(std::string& out, std::int64_t value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

}  // namespace tolm::codec
