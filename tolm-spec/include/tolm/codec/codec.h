// The codec's core declarations: the traits a type specialises to be read and written
// (Codec, Record, Enum, Union), the description option enums, and read/write by type.
//
// How records are described and how their codecs are compiled is explained in describe.h.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

#include "tolm/codec/error.h"
#include "tolm/codec/sink.h"
#include "tolm/codec/source.h"
#include "tolm/codec/value.h"

namespace tolm::codec {

template <class T, class = void>
struct Codec;  // read/write of one type; specialised below and by hand
template <class T>
struct Record;  // description of a record with named fields
template <class E>
struct Enum;  // names of an enumeration without content
template <class V>
struct Union;  // tagging of a union

enum class Unknown : std::uint8_t { Refuse, Skip, Collect };
enum class Tagging : std::uint8_t { External, Internal, Adjacent, Untagged };
enum class Skip : std::uint8_t { Never, IfNone, IfEmpty, IfFalse };

template <class T>
concept Described = requires { Record<T>::fields; };
template <class T>
concept EnumDescribed = requires { Enum<T>::names; };
template <class T>
concept UnionDescribed = requires { Union<T>::names; };

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// A unit alternative of a union: an empty struct with no description.
template <class T>
concept Unit = std::is_empty_v<T> && !Described<T> && !EnumDescribed<T>;

template <class T>
ReadResult<T> read(Source& src) {
  return Codec<T>::read(src);
}
template <class T>
void write(Sink& sink, const T& value) {
  Codec<T>::write(sink, value);
}

}  // namespace tolm::codec
