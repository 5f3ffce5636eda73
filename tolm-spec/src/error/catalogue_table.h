// Compile-time checks and helpers over the static catalogue tables of the error area.
// Private to tolm-spec.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tolm/error/common.h"

namespace tolm::error::detail {

// The wire names of a table, as the union description lists them.
template <std::size_t N>
constexpr std::array<std::string_view, N> wire_names_of(const std::array<CatalogueEntry, N>& t) {
  std::array<std::string_view, N> names{};
  for (std::size_t i = 0; i < N; ++i) names[i] = t[i].wire_name;
  return names;
}

// The three digits of "TOLM_" area "_" ddd "_" name, the first such run in the code.
constexpr bool code_matches_status(std::string_view code, std::uint16_t status) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t i = 0; i + 4 < code.size(); ++i) {
    if (code[i] == '_' && code[i + 4] == '_' && digit(code[i + 1]) && digit(code[i + 2]) &&
        digit(code[i + 3])) {
      unsigned n = (code[i + 1] - '0') * 100u + (code[i + 2] - '0') * 10u + (code[i + 3] - '0');
      return n == status;
    }
  }
  return false;
}

// An underscore before every capital letter but the first, then all in lower case.
constexpr bool is_snake_case_of(std::string_view name, std::string_view wire) {
  std::size_t j = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool upper = c >= 'A' && c <= 'Z';
    if (upper && i > 0) {
      if (j >= wire.size() || wire[j] != '_') return false;
      ++j;
    }
    char lower = upper ? static_cast<char>(c - 'A' + 'a') : c;
    if (j >= wire.size() || wire[j] != lower) return false;
    ++j;
  }
  return j == wire.size();
}

template <std::size_t N>
constexpr bool table_is_consistent(const std::array<CatalogueEntry, N>& table) {
  for (const CatalogueEntry& e : table) {
    if (!e.code.empty() && !code_matches_status(e.code, e.status)) return false;
    if (!is_snake_case_of(e.name, e.wire_name)) return false;
  }
  return true;
}

}  // namespace tolm::error::detail
