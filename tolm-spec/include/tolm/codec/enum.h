// Codecs of enumerations without content, described by their names.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "tolm/codec/codec.h"
#include "tolm/codec/options.h"

namespace tolm::codec {

// Enumerations without content: the C++ enumerators 0..N-1 carry the names in order.
//
//   template <> struct Enum<TaskType> {
//     static constexpr std::string_view name = "TaskType";
//     static constexpr std::array<std::string_view, 3> names = {"Regression", ...};
//   };
//
// Read from a string holding the name, or from an object whose single key is the name
// and whose value is null (from a held copy an empty object serves as well).

// Reads the name of a variant that carries no content; returns its index.
ReadResult<std::size_t> read_unit_variant(Source& src, std::span<const std::string_view> names);

// An enumeration may also opt in to the option `positions`: an unsigned integer then selects
// the member by its position ("variant index 0 <= i < N" when beyond the last).
ReadResult<std::size_t> read_unit_variant(Source& src, std::span<const std::string_view> names,
                                          bool positions);

namespace detail {
// The description's options, checked once where the codec is compiled.
template <class E>
consteval bool check_enum_description() {
  static_assert(
      !requires { Enum<E>::positions; }, "enumeration options belong in `options` (EnumOptions)");
  return true;
}
}  // namespace detail

template <EnumDescribed E>
struct Codec<E> {
  static_assert(detail::check_enum_description<E>());

  static ReadResult<E> read(Source& src) {
    auto i = read_unit_variant(src, std::span<const std::string_view>(Enum<E>::names),
                               enum_options<E>.positions);
    if (!i) return std::unexpected(std::move(i.error()));
    return static_cast<E>(*i);
  }
  static void write(Sink& sink, E v) { sink.string(Enum<E>::names[static_cast<std::size_t>(v)]); }
};

template <EnumDescribed E>
constexpr std::string_view enum_name(E v) {
  return Enum<E>::names[static_cast<std::size_t>(v)];
}

}  // namespace tolm::codec
