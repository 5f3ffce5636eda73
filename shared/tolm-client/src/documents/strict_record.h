// Records whose array form needs one element per member, optional members included
// (the engine's array form lets trailing optional members be left out).
#pragma once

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
  T out{};
  TOLM_TRY(src.begin_array());
  TOLM_TRY(codec::detail::read_array_body(src, out, /*every_element=*/true));
  return out;
}

}  // namespace tolm::client::documents_detail
