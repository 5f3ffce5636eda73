// Decimal amounts carried as text (gateway budget amounts and price rates).
//
// A decimal text is 1 to 64 bytes: one or more ASCII digits, optionally followed by "."
// and one or more ASCII digits. No sign, exponent, blank or grouping separator. Its
// canonical form drops the integer part's leading zeros ("0" when only zeros are left)
// and the fraction's trailing zeros, and the "." with them when no fraction digit is left:
//
//   normalize_non_negative_decimal("007.500")  -> "7.5"
//   normalize_non_negative_decimal("0.000")    -> "0"
//   normalize_non_negative_decimal(".5")       -> DecimalFieldError{"decimal", ...}
//
// Pure function; safe from any thread.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tolm::spec {

// The one failure of the decimal rule. Readers report it as their own error text
// (the gateway readers: "gateway field decimal is invalid: must be a non-negative
// decimal"); the text that was read is never part of it.
struct DecimalFieldError {
  std::string field = "decimal";
  std::string_view reason = "must be a non-negative decimal";

  friend bool operator==(const DecimalFieldError&, const DecimalFieldError&) = default;
};

// The canonical form of a decimal text, or the failure.
std::expected<std::string, DecimalFieldError> normalize_non_negative_decimal(std::string_view text);

}  // namespace tolm::spec
