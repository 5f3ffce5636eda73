// Records whose tagged union is merged into their own map (the Operator and Trigger
// bodies): the record's own keys are read as they come, every other entry is set aside in
// document order, and the union is then read from those entries as a held copy.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tolm/codec/record.h"
#include "tolm/codec/try.h"

namespace tolm::ops::detail {

// Reads one of the record's own fields at most once: a second occurrence is a duplicate.
template <class M>
codec::ReadResult<void> read_own_field(codec::Source& src, std::string_view name, bool& seen,
                                       M& out) {
  if (seen) return std::unexpected(src.fix(codec::duplicate_field(name)));
  seen = true;
  TOLM_ASSIGN_OR_RETURN(auto v, codec::Codec<M>::read(src));
  out = std::move(v);
  return {};
}

// Walks the map at the cursor. `own(key)` reads the value of one of the record's own keys
// and returns true, or returns false for a key that is not its own; such entries are held
// in order (a repeated key stays repeated, so the union's reader can refuse it). The map
// is required: any other value fails with invalid type, expected `expected`.
template <class U, class Own>
codec::ReadResult<U> read_merged(codec::Source& src, std::string_view expected, Own&& own) {
  TOLM_ASSIGN_OR_RETURN(auto tok, src.peek());
  if (tok != codec::Token::Object) return std::unexpected(src.invalid_type(expected));
  TOLM_TRY(src.begin_object());
  std::vector<codec::Member> rest;
  while (true) {
    TOLM_ASSIGN_OR_RETURN(auto key, src.next_key());
    if (!key) break;
    std::string k(*key);
    codec::ReadResult<bool> mine = own(std::string_view(k));
    if (!mine) {
      src.abandon_object();
      return std::unexpected(src.fix(std::move(mine.error())));
    }
    if (*mine) continue;
    TOLM_ASSIGN_OR_RETURN(auto v, src.buffer());
    rest.push_back(codec::Member{std::move(k), std::move(v)});
  }
  TOLM_TRY(src.end_object());
  codec::Value held(codec::Object::keeping_repeats(std::move(rest)));
  codec::ValueSource inner(held, /*held=*/true, src);
  auto out = codec::read<U>(inner);
  if (!out) return std::unexpected(src.fix(std::move(out.error())));
  return out;
}

// Writes the union's tag and the selected alternative's fields into an open map.
template <class U>
void write_merged(codec::Sink& sink, const U& value) {
  std::visit(
      [&](const auto& alt) {
        using A = std::remove_cvref_t<decltype(alt)>;
        sink.key(codec::union_options<U>.tag);
        sink.string(codec::Union<U>::names[value.index()]);
        if constexpr (codec::Described<A>) codec::write_fields(sink, alt);
      },
      value);
}

}  // namespace tolm::ops::detail
