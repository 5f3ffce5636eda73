// The generic record walk: reading a described record from any source (object and array
// forms, defaults, checks, unknown members) and writing its fields to any sink.
//
// Heavy: include it (through define.h) only where a record's codec is compiled.
#pragma once

#include <array>
#include <bitset>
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

// Reads the entries of an object that is already open, up to its end (not consumed).
// `skip_key`, when not empty, is a key to pass over (the tag of an internally tagged
// union read from a held copy never reaches here; this serves adjacent tagging).
template <class T>
ReadResult<void> read_object_body(Source& src, T& out) {
  constexpr std::size_t n = field_count<T>();
  static constexpr auto names = field_names<T>();
  std::bitset<n + 1> seen;
  while (true) {
    auto key = src.next_key();
    if (!key) return std::unexpected(std::move(key.error()));
    if (!*key) break;
    std::string_view k = **key;
    // A field named by its position (see position_key).
    std::optional<std::uint64_t> position;
    if (src.reads_position_keys()) position = key_position(k);
    if (position && *position < n) k = names[*position];
    bool matched = false;
    std::optional<ReadError> err;
    std::size_t index = 0;
    std::apply(
        [&](const auto&... f) {
          (
              [&] {
                if (!matched && (f.name == k || (!f.alias.empty() && f.alias == k))) {
                  matched = true;
                  if (seen[index]) {
                    err = src.fix(duplicate_field(f.name));
                    return;
                  }
                  seen[index] = true;
                  if (auto r = read_field(src, out, f); !r) err = std::move(r.error());
                }
                ++index;
              }(),
              ...);
        },
        Record<T>::fields);
    if (err) {
      src.abandon_object();
      return std::unexpected(src.fix(std::move(*err)));
    }
    if (matched) continue;
    constexpr Unknown policy = record_options<T>.unknown;
    if (position && policy == Unknown::Refuse) {
      std::string found = "integer `";
      append_uint(found, *position);
      std::string expected = "field index 0 <= i < ";
      append_uint(expected, n);
      return std::unexpected(src.fix(invalid_value(found + "`", expected)));
    }
    if constexpr (policy == Unknown::Refuse) {
      ReadError e = unknown_field(k, std::span<const std::string_view>(names));
      return std::unexpected(src.fix(std::move(e)));
    } else if constexpr (policy == Unknown::Collect) {
      std::string owned(k);
      auto v = src.hold();
      if (!v) return std::unexpected(std::move(v.error()));
      (out.*(record_options<T>.extra)).set(std::move(owned), std::move(*v));
    } else {
      TOLM_TRY(src.skip());
    }
  }
  std::optional<ReadError> missing;
  std::size_t index = 0;
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              if (!missing && !seen[index]) missing = absent_field(out, f);
              ++index;
            }(),
            ...);
      },
      Record<T>::fields);
  if (missing) {
    src.abandon_object();
    return std::unexpected(src.fix(std::move(*missing)));
  }
  return {};
}

template <class T>
ReadResult<void> read_array_body(Source& src, T& out) {
  constexpr std::size_t n = field_count<T>();
  std::optional<ReadError> err;
  bool exhausted = false;
  std::size_t index = 0;
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              if (err) return;
              if (!exhausted) {
                auto more = src.next_element();
                if (!more) {
                  err = std::move(more.error());
                  return;
                }
                exhausted = !*more;
              }
              if (exhausted) {
                if (absent_field(out, f)) {
                  std::string expected = "struct " + std::string(Record<T>::name) + " with ";
                  append_uint(expected, n);
                  expected += n == 1 ? " element" : " elements";
                  src.abandon_array();
                  err = src.fix(invalid_length(index, expected));
                }
              } else if (auto r = read_field(src, out, f); !r) {
                err = std::move(r.error());
              }
              ++index;
            }(),
            ...);
      },
      Record<T>::fields);
  if (err) return std::unexpected(std::move(*err));
  if (exhausted) return src.end_array(n);
  // Count what is left for the wording of the leftover error.
  std::size_t count = n;
  return src.end_array(count);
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
