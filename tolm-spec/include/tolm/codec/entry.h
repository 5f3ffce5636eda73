// Entry points: whole JSON documents and JSON values read as T, and T written as them.
// They call Codec<T> only, so a record whose codec is compiled in its own source file
// (see describe.h) is not compiled again where they are used.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "tolm/codec/codec.h"

namespace tolm::codec {

// Reads a whole JSON document as T (nothing but whitespace may follow).
template <class T>
ReadResult<T> decode_json(std::string_view text) {
  JsonTextSource src(text);
  auto v = Codec<T>::read(src);
  if (!v) return v;
  if (auto r = src.finish(); !r) return std::unexpected(std::move(r.error()));
  return v;
}

// Reads T from a JSON value, which it consumes.
template <class T>
ReadResult<T> decode_value(Value value) {
  ValueSource src(value);
  return Codec<T>::read(src);
}

template <class T>
Value encode_value(const T& value) {
  ValueSink sink;
  Codec<T>::write(sink, value);
  return sink.take();
}

template <class T>
std::expected<std::string, WriteError> encode_json(const T& value, JsonTextOptions options = {}) {
  JsonTextSink sink(options);
  Codec<T>::write(sink, value);
  if (sink.error()) return std::unexpected(*sink.error());
  return sink.take();
}


}  // namespace tolm::codec
