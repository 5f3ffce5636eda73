// Field data type names: which texts are valid `dtype`s of schema and signature fields.
//
// A data type is one of 34 plain Arrow logical type names ("int32", "large_utf8",
// "timestamp[ms, tz=UTC]", ...) or a parameterised form that nests:
//   decimal128(P, S)  decimal256(P, S)  list<T>  large_list<T>  fixed_size_list<T, N>
//   struct<name: T, ...>  dictionary<K, V>
//
//   is_valid_dtype("list<struct<ids: large_list<int64>, label: dictionary<int32, utf8>>>")
//       -> true
//   is_valid_dtype("list< int32>") -> false   (no blanks inside list<...>)
//   is_valid_dtype(" int32")       -> false   (the whole text is never trimmed)
//
// A yes-or-no check: no parsed form, no normalised spelling. Blanks (Unicode White_Space)
// are allowed only around the parameters of decimal, fixed_size_list and dictionary and
// around struct fields, names and types. Parameters are split at commas (and struct
// fields at colons) outside round and angle brackets only, so a zoned timestamp is valid
// as the element of list and large_list but not inside struct, fixed_size_list or
// dictionary, where its comma splits. Nesting deeper than 128 forms is refused.
//
// Pure; safe from any thread.
#pragma once

#include <string_view>

namespace tolm::card {

bool is_valid_dtype(std::string_view text);

}  // namespace tolm::card
