// Text of numbers in the forms the readers and writers share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolm::codec {

// How a finite float is laid out. Both use the shortest decimal digits that read back
// to the same double; with k the position of the decimal point relative to the digits
// (the value is 0.d1d2...dn * 10^k):
//   0 < k <= 16:  plain, an integral value ends in ".0"   (1.0, 100.0, 123.25)
//   -5 < k <= 0:  "0." then -k zeros then the digits       (0.001, 0.00025)
//   otherwise:    d1 ["." d2...dn] "e" exponent            (1e16 / 1e+16, 1.5e-7)
enum class FloatStyle : std::uint8_t {
  Plain,           // exponent written bare: 1e16, 1.5e-7
  SignedExponent,  // exponent always signed: 1e+16, 1.5e-7
};

// Appends a finite float (NaN and infinities are the caller's to handle). Zero is
// "0.0" and minus zero "-0.0".
void append_float(std::string& out, double value, FloatStyle style = FloatStyle::Plain);
std::string format_float(double value, FloatStyle style = FloatStyle::Plain);

void append_uint(std::string& out, std::uint64_t value);
void append_int(std::string& out, std::int64_t value);

// Shortest round-trip digits of a finite, non-zero |value| and the decimal point
// position k as above. Exposed for writers with layouts of their own.
struct ShortestDigits {
  char digits[24];
  int length;
  int point;  // k
};
ShortestDigits shortest_digits(double value);

}  // namespace tolm::codec
