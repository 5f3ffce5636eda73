// Pieces shared by the error catalogue and the two nested error families: the catalogue
// row type and the payload-alternative check.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <variant>

namespace tolm::error {

// One row of a catalogue table. Rows are static data: every text lives as long as the
// program, so handing them out never copies or allocates.
struct CatalogueEntry {
  std::string_view name;       // the kind's name, "LoaderIo"
  std::string_view wire_name;  // the kind's name in snake case, "loader_io"
  std::string_view code;       // "TOLM_LOADER_400_IO"
  std::string_view title;      // a short phrase without a final full stop
  std::uint16_t status;        // the HTTP status, equal to the three digits in the code
  std::string_view remediation;
};

namespace detail {

// True when T is exactly one of the alternatives of the std::variant V.
template <class T, class V>
struct is_alternative : std::false_type {};
template <class T, class... Ts>
struct is_alternative<T, std::variant<Ts...>> : std::bool_constant<(std::is_same_v<T, Ts> || ...)> {
};
template <class T, class V>
inline constexpr bool is_alternative_v = is_alternative<std::remove_cvref_t<T>, V>::value;

}  // namespace detail
}  // namespace tolm::error
