// Records whose array form needs one element per member, optional members included
// (the engine's array form lets trailing optional members be left out).
#pragma once

#include <optional>
#include <string>

#include "tolm/codec/record.h"
#include "tolm/codec/try.h"

namespace tolm::client::documents_detail {

// Reads a described record from its object form, or from an array holding exactly one
// element per member ("invalid length N, expected struct T with M elements" when short;
// an extra element is "trailing characters" as for every record).
template <class T>
codec::ReadResult<T> read_record_strict_array(codec::Source& src) {
  using namespace codec;
  TOLM_ASSIGN_OR_RETURN(auto tok, src.peek());
  if (tok == Token::Object) return read_record_object<T>(src);
  if (tok != Token::Array) return std::unexpected(src.invalid_type("struct " + std::string(Record<T>::name)));
  constexpr std::size_t n = codec::detail::field_count<T>();
  T out{};
  TOLM_TRY(src.begin_array());
  std::optional<ReadError> err;
  std::size_t index = 0;
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              if (err) return;
              auto more = src.next_element();
              if (!more) {
                err = std::move(more.error());
                return;
              }
              if (!*more) {
                std::string expected = "struct " + std::string(Record<T>::name) + " with ";
                append_uint(expected, n);
                expected += " elements";
                src.abandon_array();
                err = src.fix(invalid_length(index, expected));
                return;
              }
              if (auto r = codec::detail::read_field(src, out, f); !r) err = std::move(r.error());
              ++index;
            }(),
            ...);
      },
      Record<T>::fields);
  if (err) return std::unexpected(std::move(*err));
  TOLM_TRY(src.end_array(n));
  return out;
}

}  // namespace tolm::client::documents_detail
