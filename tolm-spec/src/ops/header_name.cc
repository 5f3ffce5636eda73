#include "tolm/ops/header_name.h"

#include <algorithm>

namespace tolm::ops {

namespace {

constexpr std::size_t kMaxHeaderNameBytes = 128;

bool is_tchar(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

HeaderFieldFailure failure(std::string_view message) {
  return HeaderFieldFailure{std::string(kAuthHeaderField), std::string(message)};
}

}  // namespace

std::string HeaderFieldFailure::reader_text() const {
  return "gateway field " + field + " is invalid: " + message;
}

std::expected<std::string, HeaderFieldFailure> validate_auth_header_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxHeaderNameBytes) {
    return std::unexpected(failure(kInvalidFieldName));
  }
  std::string lower;
  lower.reserve(name.size());
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (!is_tchar(u)) return std::unexpected(failure(kInvalidFieldName));
    lower += (u >= 'A' && u <= 'Z') ? static_cast<char>(u - 'A' + 'a') : c;
  }
  bool reserved =
      std::find(kReservedHeaderNames.begin(), kReservedHeaderNames.end(), lower) !=
          kReservedHeaderNames.end() ||
      std::any_of(kReservedHeaderPrefixes.begin(), kReservedHeaderPrefixes.end(),
                  [&](std::string_view prefix) { return lower.starts_with(prefix); });
  if (reserved) return std::unexpected(failure(kReservedHeader));
  return lower;
}

}  // namespace tolm::ops
