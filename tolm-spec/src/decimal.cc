#include "tolm/spec/decimal.h"

#include <algorithm>

namespace tolm::spec {
namespace {

constexpr std::size_t kMaxDecimalBytes = 64;

bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::expected<std::string, DecimalFieldError> normalize_non_negative_decimal(std::string_view text) {
  if (text.empty() || text.size() > kMaxDecimalBytes) return std::unexpected(DecimalFieldError{});
  std::size_t point = text.find('.');
  std::string_view integer = text.substr(0, point);
  std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (integer.empty() || !all_digits(integer)) return std::unexpected(DecimalFieldError{});
  if (point != std::string_view::npos && (fraction.empty() || !all_digits(fraction))) {
    return std::unexpected(DecimalFieldError{});
  }
  std::size_t first = integer.find_first_not_of('0');
  integer = first == std::string_view::npos ? std::string_view("0") : integer.substr(first);
  std::size_t last = fraction.find_last_not_of('0');
  fraction = last == std::string_view::npos ? std::string_view() : fraction.substr(0, last + 1);
  std::string out(integer);
  if (!fraction.empty()) {
    out.push_back('.');
    out.append(fraction);
  }
  return out;
}

}  // namespace tolm::spec
