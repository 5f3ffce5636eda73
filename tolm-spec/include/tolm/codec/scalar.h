// Codecs of scalars and containers: booleans, strings, integers, floats, JSON values,
// optional values, lists and maps with text keys.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "tolm/codec/codec.h"
#include "tolm/codec/number_text.h"

namespace tolm::codec {

template <>
struct Codec<bool> {
  static ReadResult<bool> read(Source& src) {
    auto tok = src.peek();
    if (!tok) return std::unexpected(std::move(tok.error()));
    if (*tok == Token::Bool) return src.read_bool();
    return std::unexpected(src.invalid_type("a boolean"));
  }
  static void write(Sink& sink, bool v) { sink.boolean(v); }
};

template <>
struct Codec<std::string> {
  static ReadResult<std::string> read(Source& src) {
    auto tok = src.peek();
    if (!tok) return std::unexpected(std::move(tok.error()));
    if (*tok == Token::String) return src.read_string();
    return std::unexpected(src.invalid_type("a string"));
  }
  static void write(Sink& sink, const std::string& v) { sink.string(v); }
};

namespace detail {
template <class I>
constexpr std::string_view int_name() {
  if constexpr (std::is_same_v<I, std::uint64_t>) return "u64";
  if constexpr (std::is_same_v<I, std::uint32_t>) return "u32";
  if constexpr (std::is_same_v<I, std::uint16_t>) return "u16";
  if constexpr (std::is_same_v<I, std::uint8_t>) return "u8";
  if constexpr (std::is_same_v<I, std::int64_t>) return "i64";
  if constexpr (std::is_same_v<I, std::int32_t>) return "i32";
  if constexpr (std::is_same_v<I, std::int16_t>) return "i16";
  if constexpr (std::is_same_v<I, std::int8_t>) return "i8";
  return "integer";
}
}  // namespace detail

namespace detail {
// Reads an integer of type I; `name` is the type's name in messages ("u32", "usize", ...).
template <class I>
ReadResult<I> read_integer(Source& src, std::string_view name) {
  auto tok = src.peek();
  if (!tok) return std::unexpected(std::move(tok.error()));
  if (*tok != Token::Number) return std::unexpected(src.invalid_type(name));
  auto v = src.read_number();
  if (!v) return std::unexpected(std::move(v.error()));
  if (v->is_float()) {
    return std::unexpected(src.fix(invalid_type(describe_found(*v), name)));
  }
  if (v->is_uint()) {
    std::uint64_t u = v->as_uint();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
      return std::unexpected(src.invalid_value(*v, name));
    }
    return static_cast<I>(u);
  }
  std::int64_t s = v->as_int();
  if constexpr (std::is_unsigned_v<I>) {
    return std::unexpected(src.invalid_value(*v, name));
  } else {
    if (s < static_cast<std::int64_t>(std::numeric_limits<I>::min())) {
      return std::unexpected(src.invalid_value(*v, name));
    }
    return static_cast<I>(s);
  }
}
}  // namespace detail

template <class I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
struct Codec<I> {
  static ReadResult<I> read(Source& src) {
    return detail::read_integer<I>(src, detail::int_name<I>());
  }
  static void write(Sink& sink, I v) {
    if constexpr (std::is_unsigned_v<I>) {
      sink.uint64(v);
    } else {
      sink.int64(v);
    }
  }
};

// A 64-bit unsigned count named "usize" in messages (the platform's size type):
// field<Usize>("max", &Limits::max).
struct Usize {
  static ReadResult<std::uint64_t> read(Source& src) {
    return detail::read_integer<std::uint64_t>(src, "usize");
  }
  static void write(Sink& sink, std::uint64_t v) { sink.uint64(v); }
};

template <>
struct Codec<double> {
  static ReadResult<double> read(Source& src) {
    auto tok = src.peek();
    if (!tok) return std::unexpected(std::move(tok.error()));
    if (*tok != Token::Number) return std::unexpected(src.invalid_type("f64"));
    auto v = src.read_number();
    if (!v) return std::unexpected(std::move(v.error()));
    return v->number_as_double();
  }
  static void write(Sink& sink, double v) { sink.float64(v); }
};

template <>
struct Codec<Value> {
  static ReadResult<Value> read(Source& src) { return src.hold(); }
  static void write(Sink& sink, const Value& v) { write_value(sink, v); }
};

// Optional values: null reads as absent; absent writes null (fields usually skip it).
template <class T>
struct Codec<std::optional<T>> {
  static ReadResult<std::optional<T>> read(Source& src) {
    auto tok = src.peek();
    if (!tok) return std::unexpected(std::move(tok.error()));
    if (*tok == Token::Null) {
      if (auto r = src.read_null(); !r) return std::unexpected(std::move(r.error()));
      return std::optional<T>();
    }
    auto v = Codec<T>::read(src);
    if (!v) return std::unexpected(std::move(v.error()));
    return std::optional<T>(std::move(*v));
  }
  static void write(Sink& sink, const std::optional<T>& v) {
    if (v) {
      Codec<T>::write(sink, *v);
    } else {
      sink.null();
    }
  }
};

// Lists: a JSON array, element by element.
template <class T>
struct Codec<std::vector<T>> {
  static ReadResult<std::vector<T>> read(Source& src) {
    auto tok = src.peek();
    if (!tok) return std::unexpected(std::move(tok.error()));
    if (*tok != Token::Array) return std::unexpected(src.invalid_type("a sequence"));
    if (auto r = src.begin_array(); !r) return std::unexpected(std::move(r.error()));
    std::vector<T> out;
    while (true) {
      auto more = src.next_element();
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      auto item = Codec<T>::read(src);
      if (!item) return std::unexpected(std::move(item.error()));
      out.push_back(std::move(*item));
    }
    if (auto r = src.end_array(out.size()); !r) return std::unexpected(std::move(r.error()));
    return out;
  }
  static void write(Sink& sink, const std::vector<T>& v) {
    sink.begin_array();
    for (const auto& item : v) Codec<T>::write(sink, item);
    sink.end_array();
  }
};

// Ordered maps with text keys: kept and written in ascending byte order of the keys; a
// key met twice keeps the later value. With a `KeyCheck` (a function from the key text to
// std::expected<void, std::string>), every key is checked before its value is read and
// a refused key fails with the check's text.
template <class T, auto KeyCheck = nullptr>
struct MapCodec {
  static ReadResult<std::map<std::string, T>> read(Source& src) {
    auto tok = src.peek();
    if (!tok) return std::unexpected(std::move(tok.error()));
    if (*tok != Token::Object) return std::unexpected(src.invalid_type("a map"));
    if (auto r = src.begin_object(); !r) return std::unexpected(std::move(r.error()));
    std::map<std::string, T> out;
    while (true) {
      auto key = src.next_key();
      if (!key) return std::unexpected(std::move(key.error()));
      if (!*key) break;
      std::string k(**key);
      if constexpr (!std::is_same_v<decltype(KeyCheck), std::nullptr_t>) {
        if (auto ok = KeyCheck(k); !ok) return std::unexpected(src.fix(custom_error(ok.error())));
      }
      auto item = Codec<T>::read(src);
      if (!item) {
        src.abandon_object();
        return std::unexpected(src.fix(std::move(item.error())));
      }
      out.insert_or_assign(std::move(k), std::move(*item));
    }
    if (auto r = src.end_object(); !r) return std::unexpected(std::move(r.error()));
    return out;
  }
  static void write(Sink& sink, const std::map<std::string, T>& v) {
    sink.begin_object();
    for (const auto& [k, item] : v) {
      sink.key(k);
      Codec<T>::write(sink, item);
    }
    sink.end_object();
  }
};

template <class T>
struct Codec<std::map<std::string, T>> : MapCodec<T> {};

}  // namespace tolm::codec
