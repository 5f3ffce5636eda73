// The generic record walk: reading a described record from any source (object and array
// forms, defaults, checks, unknown members) and writing its fields to any sink.
//
// Heavy: include it (through define.h) only where a record's codec is compiled.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "tolm/codec/describe.h"
#include "tolm/codec/try.h"

namespace tolm::codec {

namespace detail {

// A record's fields as the shared reading walk sees them: each field's keys, and its
// reading and its absence compiled for that field.
struct FieldReader {
  std::string_view name;
  std::string_view alias;  // empty: none
  ReadResult<void> (*read)(Source& src, void* out);
  // Gives an absent field its default, or the error of its absence.
  std::optional<ReadError> (*absent)(void* out);
};

inline constexpr std::size_t kMaxRecordFields = 128;

struct RecordReader {
  std::string_view name;
  std::span<const FieldReader> fields;
  std::span<const std::string_view> names;  // the fields' names, for "unknown field"
  Unknown unknown;
  // With Unknown::Collect: keeps a member no field names.
  ReadResult<void> (*collect)(Source& src, void* out, std::string_view key);
};

// Reads the entries of an open object into `out` up to the object's end (not consumed):
// each key goes to the first field of that name or alias, a field met twice is refused,
// other keys follow the record's Unknown policy, and absent fields take their defaults.
ReadResult<void> read_object_body(Source& src, const RecordReader& record, void* out);
// Reads the elements of an open array into the fields in order, up to its end (consumed).
// Fields past the last element take their defaults, unless `every_element`: then each field
// needs its element.
ReadResult<void> read_array_body(Source& src, const RecordReader& record, void* out,
                                 bool every_element = false);

template <class T>
std::string struct_expected() {
  constexpr std::string_view custom = record_options<T>.expected;
  if constexpr (!custom.empty()) {
    return std::string(custom);
  } else {
    return "struct " + std::string(Record<T>::name);
  }
}

// The description's options, checked once where the codec is compiled.
template <class T>
consteval bool check_record_description() {
  static_assert(
      !requires { Record<T>::unknown; } && !requires { Record<T>::array_form; } &&
          !requires { Record<T>::expected; } && !requires { Record<T>::extra; } &&
          !requires { Record<T>::after_read; },
      "record options belong in `options` (RecordOptions)");
  using O = std::remove_cvref_t<decltype(record_options<T>)>;
  static_assert(std::is_same_v<O, RecordOptions<NoOwner>> || std::is_same_v<O, RecordOptions<T>>,
                "the options of a record name members of that record");
  static_assert(
      (record_options<T>.unknown == Unknown::Collect) == (record_options<T>.extra != nullptr),
      "Unknown::Collect keeps unknown members in `extra`, and only it");
  return true;
}

template <class T>
constexpr std::size_t field_count() {
  return std::tuple_size_v<std::remove_cvref_t<decltype(Record<T>::fields)>>;
}

template <class T>
constexpr auto field_names() {
  constexpr std::size_t n = field_count<T>();
  std::array<std::string_view, n> names{};
  std::apply(
      [&](const auto&... f) {
        std::size_t i = 0;
        ((names[i++] = f.name), ...);
      },
      Record<T>::fields);
  return names;
}

template <class M>
bool is_empty_value(const M& m) {
  if constexpr (requires { m.empty(); }) {
    return m.empty();
  } else if constexpr (is_optional<M>::value) {
    return !m.has_value();
  } else {
    return false;
  }
}

template <class F>
bool skip_on_write(const F& f, const typename F::member_type& m) {
  using M = typename F::member_type;
  switch (f.skip) {
    case Skip::Never:
      return false;
    case Skip::IfNone:
      if constexpr (is_optional<M>::value) return !m.has_value();
      return false;
    case Skip::IfEmpty:
      return is_empty_value(m);
    case Skip::IfFalse:
      if constexpr (std::is_same_v<M, bool>) return !m;
      return false;
  }
  return false;
}

// Reads one field's value into the record.
template <class T, class F>
ReadResult<void> read_field(Source& src, T& out, const F& f) {
  auto v = F::codec::read(src);
  if (!v) return std::unexpected(std::move(v.error()));
  if (f.check_fn) {
    if (auto ok = f.check_fn(*v); !ok) return std::unexpected(src.fix(custom_error(ok.error())));
  }
  out.*(f.member) = std::move(*v);
  return {};
}

// A field absent from the input: its default, or the missing-field error.
template <class T, class F>
std::optional<ReadError> absent_field(T& out, const F& f) {
  using M = typename F::member_type;
  if (f.has_default) {
    out.*(f.member) = f.default_fn ? f.default_fn() : M{};
    return std::nullopt;
  }
  if constexpr (is_optional<M>::value) {
    out.*(f.member) = std::nullopt;
    return std::nullopt;
  }
  return missing_field(f.name);
}

template <class T>
ReadResult<void> after_read(Source& src, T& out) {
  constexpr auto check = record_options<T>.after_read;
  if constexpr (check != nullptr) {
    auto r = check(out);
    if (!r) return std::unexpected(src.fix(custom_error(std::move(r.error()))));
  }
  return {};
}

// The per-field parts of a record's reader; the walk over the entries is shared by every
// record (record.cc), so a record's codec compiles only the reading of each field.
template <class T, std::size_t I>
ReadResult<void> read_field_at(Source& src, void* out) {
  return read_field(src, *static_cast<T*>(out), std::get<I>(Record<T>::fields));
}

template <class T, std::size_t I>
std::optional<ReadError> absent_field_at(void* out) {
  return absent_field(*static_cast<T*>(out), std::get<I>(Record<T>::fields));
}

template <class T>
ReadResult<void> collect_unknown(Source& src, void* out, std::string_view key) {
  std::string owned(key);  // the key may view text that reading the value replaces
  auto v = src.hold();
  if (!v) return std::unexpected(std::move(v.error()));
  (static_cast<T*>(out)->*(record_options<T>.extra)).set(std::move(owned), std::move(*v));
  return {};
}

template <class T>
constexpr auto unknown_collector() -> decltype(RecordReader::collect) {
  if constexpr (record_options<T>.unknown == Unknown::Collect) {
    return &collect_unknown<T>;
  } else {
    return nullptr;
  }
}

template <class T, std::size_t... I>
constexpr std::array<FieldReader, sizeof...(I)> field_readers(std::index_sequence<I...>) {
  return {FieldReader{std::get<I>(Record<T>::fields).name, std::get<I>(Record<T>::fields).alias,
                      &read_field_at<T, I>, &absent_field_at<T, I>}...};
}

template <class T>
struct RecordReaderOf {
  static_assert(field_count<T>() <= kMaxRecordFields, "a record has at most 128 fields");
  static constexpr auto fields = field_readers<T>(std::make_index_sequence<field_count<T>()>());
  static constexpr auto names = field_names<T>();
  static constexpr RecordReader reader{
      Record<T>::name, fields, names, record_options<T>.unknown, unknown_collector<T>()};
};

// Reads the entries of an object that is already open, up to its end (not consumed).
template <class T>
ReadResult<void> read_object_body(Source& src, T& out) {
  return read_object_body(src, RecordReaderOf<T>::reader, &out);
}

template <class T>
ReadResult<void> read_array_body(Source& src, T& out, bool every_element = false) {
  return read_array_body(src, RecordReaderOf<T>::reader, &out, every_element);
}

}  // namespace detail

// The record reader for a record whose value is open: object form.
template <class T>
ReadResult<T> read_record_object(Source& src) {
  T out{};
  TOLM_TRY(src.begin_object());
  TOLM_TRY(detail::read_object_body(src, out));
  TOLM_TRY(src.end_object());
  TOLM_TRY(detail::after_read(src, out));
  return out;
}

// Writes a record's fields into an object that the caller has opened.
template <class T>
void write_fields(Sink& sink, const T& value) {
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              const auto& m = value.*(f.member);
              if (detail::skip_on_write(f, m)) return;
              sink.key(f.name);
              std::remove_cvref_t<decltype(f)>::codec::write(sink, m);
            }(),
            ...);
      },
      Record<T>::fields);
  if constexpr (record_options<T>.unknown == Unknown::Collect) {
    for (const auto& member : value.*(record_options<T>.extra)) {
      sink.key(member.key);
      write_value(sink, member.value);
    }
  }
}

// Reading and writing of a described record; a record's Codec is this walk, compiled once
// in the record's own source file (TOLM_DEFINE_CODEC) or, for a record without declared
// entry points, wherever it is used.
template <class T>
struct RecordWalk {
  static_assert(detail::check_record_description<T>());

  static ReadResult<T> read(Source& src) {
    auto tok = src.peek();
    if (!tok) return std::unexpected(std::move(tok.error()));
    if (*tok == Token::Object) return read_record_object<T>(src);
    if (*tok == Token::Array && record_options<T>.array_form) {
      T out{};
      TOLM_TRY(src.begin_array());
      TOLM_TRY(detail::read_array_body(src, out));
      TOLM_TRY(detail::after_read(src, out));
      return out;
    }
    return std::unexpected(src.invalid_type(detail::struct_expected<T>()));
  }
  static void write(Sink& sink, const T& value) {
    sink.begin_object();
    write_fields(sink, value);
    sink.end_object();
  }
};

template <Described T>
struct Codec<T> : RecordWalk<T> {};

}  // namespace tolm::codec
