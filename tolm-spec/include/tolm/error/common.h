// Pieces shared by the error catalogue and the two nested error families: the catalogue
// row type and the payload-alternative check.
#pragma once

#include <cstdint>
#include <string>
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

// What the two nested error families share: one kind with its payload (the payload
// alternative's index is the kind's position), the catalogue answers of the kind, and
// the text form. Derived supplies `static const CatalogueEntry& entry(Kind)` and
// `void append_text(std::string&) const`.
template <class Derived, class Kind, class PayloadVariant>
class NestedError {
 public:
  using Payload = PayloadVariant;

  template <class T>
  requires detail::is_alternative_v<T, Payload> NestedError(T payload)
      : payload_(std::move(payload)) {}

  Kind kind() const { return static_cast<Kind>(payload_.index()); }
  const Payload& payload() const { return payload_; }
  // The payload when it is of kind T, else null.
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&payload_);
  }

  // Catalogue answers of the kind: static texts, no allocation; the payload is ignored.
  std::string_view code() const { return Derived::entry(kind()).code; }
  std::string_view title() const { return Derived::entry(kind()).title; }
  std::uint16_t status() const { return Derived::entry(kind()).status; }
  std::string_view remediation() const { return Derived::entry(kind()).remediation; }
  // The kind's wire name (its tag in the details form).
  std::string_view wire_name() const { return Derived::entry(kind()).wire_name; }

  std::string to_text() const {
    std::string out;
    static_cast<const Derived&>(*this).append_text(out);
    return out;
  }

  bool operator==(const NestedError&) const = default;

 protected:
  Payload payload_;
};

}  // namespace tolm::error
