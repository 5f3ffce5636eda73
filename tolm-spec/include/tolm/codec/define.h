// Compiling the codecs of described records and unions: include this in the one source
// file that defines them, and name each type once inside namespace tolm::codec:
//
//   TOLM_DEFINE_CODEC(card::Origin)
//
// The generic walks are instantiated there and nowhere else; see describe.h.
#pragma once

#include <type_traits>

#include "tolm/codec/describe.h"
#include "tolm/codec/record_walk.h"
#include "tolm/codec/union_walk.h"

namespace tolm::codec {

// The generic walk of a described record or union.
template <class T>
  requires(Described<T> || UnionDescribed<T>)
using Walk = std::conditional_t<Described<T>, RecordWalk<T>, UnionWalk<T>>;

}  // namespace tolm::codec

#define TOLM_DEFINE_CODEC(...)                                                    \
  ReadResult<__VA_ARGS__> Codec<__VA_ARGS__>::read(Source& src) {                 \
    return Walk<__VA_ARGS__>::read(src);                                          \
  }                                                                               \
  void Codec<__VA_ARGS__>::write(Sink& sink, const __VA_ARGS__& value) {          \
    Walk<__VA_ARGS__>::write(sink, value);                                        \
  }
