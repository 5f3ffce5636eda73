// Options of record, union and enumeration descriptions: one aggregate per description,
// so that a misspelt option does not compile.
//
//   template <> struct Record<Loose> {
//     static constexpr std::string_view name = "Loose";
//     static constexpr RecordOptions options{.unknown = Unknown::Collect, .extra = &Loose::extra};
//     static constexpr auto fields = std::make_tuple(field("id", &Loose::id));
//   };
//
// A description without `options` has the defaults below. The readers check the options
// against the description where the codec is compiled (record_walk.h, union_walk.h).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "tolm/codec/codec.h"

namespace tolm::codec {

// The owner of options that name no member of the record.
struct NoOwner {};

// Options of Record<T>. `T` is deduced from `extra` or `after_read` when they are given.
template <class T = NoOwner>
struct RecordOptions {
  // Members the description does not name: refused, passed over, or kept in `extra`.
  Unknown unknown = Unknown::Refuse;
  // Also read from an array holding the fields in their order.
  bool array_form = true;
  // The expected text of a type mismatch instead of "struct <name>".
  std::string_view expected = {};
  // With Unknown::Collect: the member that keeps the unknown members, written back after
  // the described fields.
  Object T::*extra = nullptr;
  // Run on the record once read; its failure text becomes the reader's error.
  std::expected<void, std::string> (*after_read)(T&) = nullptr;
};

// Options of Union<V>.
struct UnionOptions {
  // Internal and adjacent tagging: the key naming the variant.
  std::string_view tag = {};
  // Adjacent tagging: the key holding the variant's content.
  std::string_view content = {};
  // Internal tagging: also read the sequence [name, field, ...].
  bool array_form = false;
  // Adjacent tagging: read in document order (see read_adjacent_in_order).
  bool in_order = false;
  // Adjacent tagging: keys other than the tag and the content are passed over or refused.
  Unknown unknown = Unknown::Skip;
  // Adjacent tagging with Unknown::Refuse: refuse such a key with the wording of a key
  // classifier (see refused_adjacent_key).
  bool refuse_as_invalid_value = false;
  // Untagged: a check of the text alternative before it is written (a path that would
  // not read back, say); its failure is the sink's.
  std::expected<void, std::string> (*text_check)(const std::string&) = nullptr;
};

// Options of Enum<E>.
struct EnumOptions {
  // An unsigned integer also selects the member by its position.
  bool positions = false;
};

namespace detail {

template <class D>
constexpr auto options_of(auto defaults) {
  if constexpr (requires { D::options; }) {
    return D::options;
  } else {
    return defaults;
  }
}

}  // namespace detail

template <class T>
inline constexpr auto record_options = detail::options_of<Record<T>>(RecordOptions<>{});
template <class V>
inline constexpr UnionOptions union_options = detail::options_of<Union<V>>(UnionOptions{});
template <class E>
inline constexpr EnumOptions enum_options = detail::options_of<Enum<E>>(EnumOptions{});

}  // namespace tolm::codec
