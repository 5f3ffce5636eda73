// Plain decimal text of a finite double, shared by the value text and the token text.
#pragma once

#include <string>

namespace tolm::query::detail {

// The shortest decimal digits that read back to the same double, laid out without an
// exponent: "-" for a negative value (minus zero included), then the integer digits (at
// least "0"), then "." and the fraction digits only when there is a fraction. So 2.0 is
// "2", 0.25 "0.25", 1e20 "100000000000000000000", 1.5e-7 "0.00000015".
// Precondition: `value` is finite.
void append_plain_decimal(std::string& out, double value);

}  // namespace tolm::query::detail
