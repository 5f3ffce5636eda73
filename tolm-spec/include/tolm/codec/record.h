// Records described once; their readers and writers derived.
//
// A record type T gets a description, a specialisation of Record<T> beside the type:
//
//   struct Origin { std::string repo, commit; std::optional<std::string> path; bool dirty; };
//   template <> struct tolm::codec::Record<Origin> {
//     static constexpr std::string_view name = "Origin";     // "struct Origin" in messages
//     static constexpr Unknown unknown = Unknown::Skip;       // or Refuse, or Collect
//     static constexpr bool array_form = true;                // also read from [repo, commit, ...]
//     static constexpr auto fields = std::make_tuple(
//         field("repo", &Origin::repo).check(non_empty),
//         field("commit", &Origin::commit),
//         field("path", &Origin::path).skip_if_none(),
//         field("dirty", &Origin::dirty).or_default().skip_if_false());
//   };
//
// and then decode_json<Origin>(text), decode_value<Origin>(value), read<Origin>(source),
// encode_json(origin), encode_value(origin) and write(sink, origin) all work, over every
// source and sink. Enumerations without content describe their names with Enum<E>;
// unions (std::variant aliases) their tagging with Union<V>. Any type may instead
// specialise Codec<T> by hand (a validating string, a decimal kept as text, ...).
//
// Reading follows one set of rules everywhere: object and array forms, defaults, optional
// values (null reads as absent), integer widths, enumerations, first failure wins, and the
// standard error texts of error.h.
#pragma once

#include <array>
#include <bitset>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "tolm/codec/error.h"
#include "tolm/codec/number_text.h"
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

// ---------------------------------------------------------------------------------------
// Field descriptors.

template <class Owner, class M, class C>
struct FieldDesc {
  using owner_type = Owner;
  using member_type = M;
  using codec = C;
  using Check = std::expected<void, std::string> (*)(const M&);

  std::string_view name;
  M Owner::*member;
  std::string_view alias = {};
  bool has_default = false;
  M (*default_fn)() = nullptr;
  Skip skip = Skip::Never;
  Check check_fn = nullptr;

  // Absent reads as the member's default value (or `fn()`).
  constexpr FieldDesc or_default(M (*fn)() = nullptr) const {
    FieldDesc f = *this;
    f.has_default = true;
    f.default_fn = fn;
    return f;
  }
  // Another accepted spelling of the key.
  constexpr FieldDesc also(std::string_view other) const {
    FieldDesc f = *this;
    f.alias = other;
    return f;
  }
  constexpr FieldDesc skip_if_none() const { return with_skip(Skip::IfNone); }
  constexpr FieldDesc skip_if_empty() const { return with_skip(Skip::IfEmpty); }
  constexpr FieldDesc skip_if_false() const { return with_skip(Skip::IfFalse); }
  // A check run on the value read; its failure text becomes the reader's error.
  constexpr FieldDesc check(Check fn) const {
    FieldDesc f = *this;
    f.check_fn = fn;
    return f;
  }

 private:
  constexpr FieldDesc with_skip(Skip s) const {
    FieldDesc f = *this;
    f.skip = s;
    return f;
  }
};

// field("name", &T::member) reads and writes the member with Codec<M>;
// field<MyCodec>("name", &T::member) with a codec of its own.
template <class C = void, class Owner, class M>
constexpr auto field(std::string_view name, M Owner::*member) {
  using UseCodec = std::conditional_t<std::is_void_v<C>, Codec<M>, C>;
  return FieldDesc<Owner, M, UseCodec>{name, member};
}

namespace detail {

template <class T>
constexpr std::string_view record_expected() {
  if constexpr (requires { Record<T>::expected; }) {
    return Record<T>::expected;
  } else {
    return {};
  }
}

template <class T>
std::string struct_expected() {
  constexpr std::string_view custom = record_expected<T>();
  if constexpr (!custom.empty()) {
    return std::string(custom);
  } else {
    return "struct " + std::string(Record<T>::name);
  }
}

template <class T>
constexpr Unknown record_unknown() {
  if constexpr (requires { Record<T>::unknown; }) {
    return Record<T>::unknown;
  } else {
    return Unknown::Refuse;
  }
}

template <class T>
constexpr bool record_array_form() {
  if constexpr (requires { Record<T>::array_form; }) {
    return Record<T>::array_form;
  } else {
    return true;
  }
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
  if constexpr (requires { Record<T>::after_read(out); }) {
    auto r = Record<T>::after_read(out);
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
    constexpr Unknown policy = record_unknown<T>();
    if constexpr (policy == Unknown::Refuse) {
      ReadError e = unknown_field(k, std::span<const std::string_view>(names));
      return std::unexpected(src.fix(std::move(e)));
    } else if constexpr (policy == Unknown::Collect) {
      std::string owned(k);
      auto v = src.hold();
      if (!v) return std::unexpected(std::move(v.error()));
      (out.*(Record<T>::extra)).set(std::move(owned), std::move(*v));
    } else {
      if (auto r = src.skip(); !r) return std::unexpected(std::move(r.error()));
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
  if (auto r = src.begin_object(); !r) return std::unexpected(std::move(r.error()));
  if (auto r = detail::read_object_body(src, out); !r) return std::unexpected(std::move(r.error()));
  if (auto r = src.end_object(); !r) return std::unexpected(std::move(r.error()));
  if (auto r = detail::after_read(src, out); !r) return std::unexpected(std::move(r.error()));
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
  if constexpr (detail::record_unknown<T>() == Unknown::Collect) {
    for (const auto& member : value.*(Record<T>::extra)) {
      sink.key(member.key);
      write_value(sink, member.value);
    }
  }
}

template <Described T>
struct Codec<T> {
  static ReadResult<T> read(Source& src) {
    auto tok = src.peek();
    if (!tok) return std::unexpected(std::move(tok.error()));
    if (*tok == Token::Object) return read_record_object<T>(src);
    if (*tok == Token::Array && detail::record_array_form<T>()) {
      T out{};
      if (auto r = src.begin_array(); !r) return std::unexpected(std::move(r.error()));
      if (auto r = detail::read_array_body(src, out); !r) {
        return std::unexpected(std::move(r.error()));
      }
      if (auto r = detail::after_read(src, out); !r) return std::unexpected(std::move(r.error()));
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

// ---------------------------------------------------------------------------------------
// Scalars.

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

// ---------------------------------------------------------------------------------------
// Enumerations without content: the C++ enumerators 0..N-1 carry the names in order.
//
//   template <> struct Enum<TaskType> {
//     static constexpr std::string_view name = "TaskType";
//     static constexpr std::array<std::string_view, 3> names = {"Regression", ...};
//   };
//
// Read from a string holding the name, or from an object whose single key is the name
// and whose value is null (from a held copy an empty object serves as well).

// Reads the name of a variant that carries no content; returns its index.
ReadResult<std::size_t> read_unit_variant(Source& src, std::span<const std::string_view> names);

// An enumeration may also opt in to `positions = true`: an unsigned integer then selects
// the member by its position ("variant index 0 <= i < N" when beyond the last).
ReadResult<std::size_t> read_unit_variant(Source& src, std::span<const std::string_view> names,
                                          bool positions);

namespace detail {
template <class E>
constexpr bool enum_positions() {
  if constexpr (requires { Enum<E>::positions; }) {
    return Enum<E>::positions;
  } else {
    return false;
  }
}
}  // namespace detail

template <EnumDescribed E>
struct Codec<E> {
  static ReadResult<E> read(Source& src) {
    auto i = read_unit_variant(src, std::span<const std::string_view>(Enum<E>::names),
                               detail::enum_positions<E>());
    if (!i) return std::unexpected(std::move(i.error()));
    return static_cast<E>(*i);
  }
  static void write(Sink& sink, E v) { sink.string(Enum<E>::names[static_cast<std::size_t>(v)]); }
};

template <EnumDescribed E>
constexpr std::string_view enum_name(E v) {
  return Enum<E>::names[static_cast<std::size_t>(v)];
}

// ---------------------------------------------------------------------------------------
// Unions: std::variant aliases whose alternatives stand in the order of their names.
//
//   using VersionBump = std::variant<Major, Minor, Patch, Pre, Build, PreBuild>;
//   template <> struct Union<VersionBump> {
//     static constexpr std::string_view name = "VersionBump";
//     static constexpr Tagging tagging = Tagging::External;
//     static constexpr std::array<std::string_view, 6> names = {"major", ..., "pre_build"};
//   };
//
// Internal tagging also gives `tag` ("kind", "type", "scheme", ...) and optionally
// `array_form = true` to accept the sequence [name, field, ...]; adjacent tagging
// `tag` and `content` ("kind"/"meta", "provider"/"body", "variant"/"data", ...), and
// optionally `in_order = true` to read in document order (see read_adjacent_in_order).
// Alternatives are records, unit structs (empty, undescribed) or, for adjacent, external
// and untagged unions, any type with a codec.

ReadError untagged_mismatch(std::string_view union_name);

namespace detail {

// Unions may be std::variant aliases or classes derived from std::variant (to give two
// unions with the same alternatives their own descriptions).
template <class... A>
std::variant<A...> variant_base(const std::variant<A...>&);
template <class V>
using variant_of = decltype(variant_base(std::declval<const V&>()));
template <class V>
inline constexpr std::size_t alternatives_v = std::variant_size_v<variant_of<V>>;
template <std::size_t I, class V>
using alternative_t = std::variant_alternative_t<I, variant_of<V>>;

// Reads alternative `index` of union V from the source.
template <class V, std::size_t I = 0>
ReadResult<V> read_alternative(Source& src, std::size_t index) {
  if constexpr (I == alternatives_v<V>) {
    return std::unexpected(ReadError{"no such variant"});
  } else {
    if (index != I) return read_alternative<V, I + 1>(src, index);
    using A = alternative_t<I, V>;
    if constexpr (Unit<A>) {
      auto tok = src.peek();
      if (!tok) return std::unexpected(std::move(tok.error()));
      if (*tok != Token::Null) return std::unexpected(src.invalid_type("unit variant"));
      if (auto r = src.read_null(); !r) return std::unexpected(std::move(r.error()));
      return ReadResult<V>(std::in_place, std::in_place_index<I>);
    } else {
      auto a = Codec<A>::read(src);
      if (!a) return std::unexpected(std::move(a.error()));
      return ReadResult<V>(std::in_place, std::in_place_index<I>, std::move(*a));
    }
  }
}

template <class V>
std::optional<std::size_t> variant_index(std::string_view name) {
  const auto& names = Union<V>::names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return std::nullopt;
}

template <class V>
bool is_unit_alternative(std::size_t index) {
  bool unit = false;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((index == I ? (void)(unit = Unit<alternative_t<I, V>>) : (void)0), ...);
  }(std::make_index_sequence<alternatives_v<V>>{});
  return unit;
}

template <class V>
ReadResult<V> read_external(Source& src) {
  static constexpr auto& names = Union<V>::names;
  std::span<const std::string_view> name_span(names);
  auto tok = src.peek();
  if (!tok) return std::unexpected(std::move(tok.error()));
  if (*tok == Token::String) {
    auto s = src.read_string();
    if (!s) return std::unexpected(std::move(s.error()));
    auto index = variant_index<V>(*s);
    if (!index) return std::unexpected(src.fix(unknown_variant(*s, name_span)));
    if (!is_unit_alternative<V>(*index)) {
      return std::unexpected(src.fix(invalid_type("unit variant", "struct variant")));
    }
    Value null;
    ValueSource unit(null, true);
    return read_alternative<V>(unit, *index);
  }
  if (*tok != Token::Object) {
    return std::unexpected(src.invalid_type("enum " + std::string(Union<V>::name)));
  }
  auto held = src.hold();
  if (!held) return std::unexpected(std::move(held.error()));
  auto& obj = held->as_object();
  if (obj.size() != 1) {
    return std::unexpected(src.fix(invalid_value("map", "map with a single key")));
  }
  auto& [key, content] = obj.members().front();
  auto index = variant_index<V>(key);
  if (!index) return std::unexpected(src.fix(unknown_variant(key, name_span)));
  ValueSource inner(content, true);
  auto out = read_alternative<V>(inner, *index);
  if (!out) return std::unexpected(src.fix(std::move(out.error())));
  return out;
}

// The variant selected by the tag of an internally tagged union: its name as a string or,
// from a held copy, its position as an unsigned integer.
template <class V>
ReadResult<std::size_t> internal_tag_index(Source& src, const Value& tag_value) {
  static constexpr auto& names = Union<V>::names;
  if (tag_value.is_string()) {
    auto index = variant_index<V>(tag_value.as_string());
    if (!index) {
      return std::unexpected(src.fix(
          unknown_variant(tag_value.as_string(), std::span<const std::string_view>(names))));
    }
    return *index;
  }
  if (tag_value.is_uint() && src.is_held()) {
    if (tag_value.as_uint() >= names.size()) {
      std::string expected = "variant index 0 <= i < ";
      append_uint(expected, names.size());
      return std::unexpected(src.fix(invalid_value(describe_found(tag_value), expected)));
    }
    return static_cast<std::size_t>(tag_value.as_uint());
  }
  return std::unexpected(src.fix(invalid_type(describe_found(tag_value), "variant identifier")));
}

template <class V>
constexpr bool union_array_form() {
  if constexpr (requires { Union<V>::array_form; }) {
    return Union<V>::array_form;
  } else {
    return false;
  }
}

// Internal tagging: {"<tag>": name, ...fields} with the tag anywhere in the map and, for
// a union with `array_form = true`, the sequence [name, field, ...] with the fields in
// declaration order. From a held copy the tag may also be the variant's position. A
// faulty tag is reported before any fault of the remainder.
template <class V>
ReadResult<V> read_internal(Source& src) {
  constexpr std::string_view tag = Union<V>::tag;
  auto tok = src.peek();
  if (!tok) return std::unexpected(std::move(tok.error()));
  if (*tok != Token::Object && !(*tok == Token::Array && union_array_form<V>())) {
    return std::unexpected(
        src.invalid_type("internally tagged enum " + std::string(Union<V>::name)));
  }
  auto held = src.hold();
  if (!held) return std::unexpected(std::move(held.error()));
  Value rest;
  std::size_t index = 0;
  if (held->is_array()) {
    auto& items = held->as_array();
    if (items.empty()) return std::unexpected(src.fix(missing_field(tag)));
    auto i = internal_tag_index<V>(src, items.front());
    if (!i) return std::unexpected(std::move(i.error()));
    index = *i;
    items.erase(items.begin());
    rest = std::move(*held);
  } else {
    auto& obj = held->as_object();
    Value* tag_value = obj.find(tag);
    if (!tag_value) return std::unexpected(src.fix(missing_field(tag)));
    // A map built by other means than parsing may hold the tag twice.
    std::size_t tags = 0;
    for (const auto& m : obj) tags += m.key == tag ? 1 : 0;
    if (tags > 1) return std::unexpected(src.fix(duplicate_field(tag)));
    auto i = internal_tag_index<V>(src, *tag_value);
    if (!i) return std::unexpected(std::move(i.error()));
    index = *i;
    obj.remove(tag);
    rest = std::move(*held);
  }
  if (is_unit_alternative<V>(index)) {
    // A variant without fields: leftover elements of the sequence form are refused,
    // leftover entries of the map form are passed over.
    if (rest.is_array() && !rest.as_array().empty()) {
      return std::unexpected(
          src.fix(invalid_length(rest.as_array().size(), "0 elements in sequence")));
    }
    Value null;
    ValueSource unit(null, true);
    return read_alternative<V>(unit, index);
  }
  ValueSource inner(rest, true);
  auto out = read_alternative<V>(inner, index);
  if (!out) return std::unexpected(src.fix(std::move(out.error())));
  return out;
}

template <class V>
constexpr Unknown union_unknown() {
  if constexpr (requires { Union<V>::unknown; }) {
    return Union<V>::unknown;
  } else {
    return Unknown::Skip;
  }
}

// The error for a key of an adjacently tagged union that is neither its tag nor its
// content key: "unknown field `k`, expected `tag` or `content`", or, for a union with
// `refuse_as_invalid_value = true`, the wording of a key classifier:
// "invalid value: string \"k\", expected \"tag\" or \"content\"".
template <class V>
ReadError refused_adjacent_key(std::string_view key) {
  constexpr std::string_view tag = Union<V>::tag;
  constexpr std::string_view content = Union<V>::content;
  if constexpr (requires { Union<V>::refuse_as_invalid_value; }) {
    if constexpr (Union<V>::refuse_as_invalid_value) {
      std::string expected = "\"" + std::string(tag) + "\" or \"" + std::string(content) + "\"";
      return invalid_value(describe_string(key), expected);
    }
  }
  const std::string_view keys[] = {tag, content};
  return unknown_field(key, keys);
}

// Adjacent tagging: {"<tag>": name, "<content>": payload} with the keys in either order
// (other keys skipped unless the union refuses them, see refused_adjacent_key), or the
// sequence [name, payload].
// The tag is read like a variant without content: a string, or a map whose single key
// is the name and whose value is null. The content reads as a held copy when it stood
// before the tag (or the whole value is a held copy), as read_adjacent_in_order does.
template <class V>
ReadResult<V> read_adjacent(Source& src) {
  static constexpr auto& names = Union<V>::names;
  constexpr std::string_view tag = Union<V>::tag;
  constexpr std::string_view content = Union<V>::content;
  const std::string expected = "adjacently tagged enum " + std::string(Union<V>::name);
  auto tok = src.peek();
  if (!tok) return std::unexpected(std::move(tok.error()));
  if (*tok != Token::Object && *tok != Token::Array) {
    return std::unexpected(src.invalid_type(expected));
  }
  auto held = src.hold();
  if (!held) return std::unexpected(std::move(held.error()));
  Value* tag_value = nullptr;
  Value* body = nullptr;
  bool content_first = false;
  if (held->is_array()) {
    auto& items = held->as_array();
    if (items.size() < 2) return std::unexpected(src.fix(invalid_length(items.size(), expected)));
    if (items.size() > 2) {
      return std::unexpected(src.fix(src.is_held()
                                         ? invalid_length(items.size(), "2 elements in sequence")
                                         : invalid_length(items.size(), "fewer elements in array")));
    }
    tag_value = &items[0];
    body = &items[1];
  } else {
    for (auto& m : held->as_object()) {
      if (m.key == tag) {
        tag_value = &m.value;
      } else if (m.key == content) {
        body = &m.value;
        content_first = tag_value == nullptr;
      } else if constexpr (union_unknown<V>() == Unknown::Refuse) {
        return std::unexpected(src.fix(refused_adjacent_key<V>(m.key)));
      }
    }
  }
  if (!tag_value) return std::unexpected(src.fix(missing_field(tag)));
  ValueSource tag_source(*tag_value, src.is_held());
  auto index = read_unit_variant(tag_source, std::span<const std::string_view>(names));
  if (!index) return std::unexpected(src.fix(std::move(index.error())));
  Value null;
  if (!body) {
    if (!is_unit_alternative<V>(*index)) return std::unexpected(src.fix(missing_field(content)));
    body = &null;
  }
  ValueSource inner(*body, src.is_held() || content_first);
  auto out = read_alternative<V>(inner, *index);
  if (!out) return std::unexpected(src.fix(std::move(out.error())));
  return out;
}

template <class V>
constexpr bool union_in_order() {
  if constexpr (requires { Union<V>::in_order; }) {
    return Union<V>::in_order;
  } else {
    return false;
  }
}

// Whether alternative `index` may be given without content: a unit alternative, or one
// whose content is a std::optional (absent content then reads as none).
template <class V>
bool content_may_be_absent(std::size_t index) {
  bool may = false;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((index == I ? (void)(may = Unit<alternative_t<I, V>> ||
                                is_optional<alternative_t<I, V>>::value)
                 : (void)0),
     ...);
  }(std::make_index_sequence<alternatives_v<V>>{});
  return may;
}

// Adjacent tagging read in document order (a union opts in with `in_order = true`).
// Object form: when the tag comes first, the content is read straight from the source;
// when the content comes first, it is held and read after the tag, as a held copy. A
// second tag or content key is a duplicate field; a missing tag is reported before a
// missing content, and a bad tag before any fault of held content. Sequence form
// [name, content]: the name must be a plain string ("variant identifier"), the content
// is read before leftover elements are looked for.
template <class V>
ReadResult<V> read_adjacent_in_order(Source& src) {
  static constexpr auto& names = Union<V>::names;
  std::span<const std::string_view> name_span(names);
  constexpr std::string_view tag = Union<V>::tag;
  constexpr std::string_view content = Union<V>::content;
  const std::string expected = "adjacently tagged enum " + std::string(Union<V>::name);
  auto absent_content = [](std::size_t index) {
    Value null;
    ValueSource unit(null, true);
    return read_alternative<V>(unit, index);
  };
  auto tok = src.peek();
  if (!tok) return std::unexpected(std::move(tok.error()));
  if (*tok == Token::Array) {
    if (auto r = src.begin_array(); !r) return std::unexpected(std::move(r.error()));
    auto more = src.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) {
      src.abandon_array();
      return std::unexpected(src.fix(invalid_length(0, expected)));
    }
    auto name_tok = src.peek();
    if (!name_tok) return std::unexpected(std::move(name_tok.error()));
    if (*name_tok != Token::String) return std::unexpected(src.invalid_type("variant identifier"));
    auto name = src.read_string();
    if (!name) return std::unexpected(std::move(name.error()));
    auto index = variant_index<V>(*name);
    if (!index) return std::unexpected(src.fix(unknown_variant(*name, name_span)));
    more = src.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) {
      src.abandon_array();
      return std::unexpected(src.fix(invalid_length(1, expected)));
    }
    auto out = read_alternative<V>(src, *index);
    if (!out) return out;
    if (auto r = src.end_array(2); !r) return std::unexpected(src.fix(std::move(r.error())));
    return out;
  }
  if (*tok != Token::Object) return std::unexpected(src.invalid_type(expected));
  if (auto r = src.begin_object(); !r) return std::unexpected(std::move(r.error()));
  std::optional<std::size_t> index;
  std::optional<Value> held;
  std::optional<V> out;
  bool content_seen = false;
  auto fail = [&](ReadError e) {
    src.abandon_object();
    return std::unexpected(src.fix(std::move(e)));
  };
  while (true) {
    auto key = src.next_key();
    if (!key) return std::unexpected(std::move(key.error()));
    if (!*key) break;
    std::string_view k = **key;
    if (k == tag) {
      if (index) return fail(duplicate_field(tag));
      auto i = read_unit_variant(src, name_span);
      if (!i) return fail(std::move(i.error()));
      index = *i;
      if (held) {
        ValueSource inner(*held, true);
        auto r = read_alternative<V>(inner, *index);
        if (!r) return fail(std::move(r.error()));
        out = std::move(*r);
        held.reset();
      }
    } else if (k == content) {
      if (content_seen) return fail(duplicate_field(content));
      content_seen = true;
      if (index) {
        auto r = read_alternative<V>(src, *index);
        if (!r) return fail(std::move(r.error()));
        out = std::move(*r);
      } else {
        auto v = src.hold();
        if (!v) return fail(std::move(v.error()));
        held = std::move(*v);
      }
    } else if constexpr (union_unknown<V>() == Unknown::Refuse) {
      return fail(refused_adjacent_key<V>(k));
    } else {
      if (auto r = src.skip(); !r) return std::unexpected(std::move(r.error()));
    }
  }
  if (!index) return fail(missing_field(tag));
  if (!out) {
    if (!content_may_be_absent<V>(*index)) return fail(missing_field(content));
    auto r = absent_content(*index);
    if (!r) return fail(std::move(r.error()));
    out = std::move(*r);
  }
  if (auto r = src.end_object(); !r) return std::unexpected(std::move(r.error()));
  return std::move(*out);
}

template <class V>
ReadResult<V> read_untagged(Source& src) {
  auto held = src.hold();
  if (!held) return std::unexpected(std::move(held.error()));
  for (std::size_t i = 0; i < alternatives_v<V>; ++i) {
    Value copy = *held;
    ValueSource attempt(copy, true);
    auto out = read_alternative<V>(attempt, i);
    if (out) return out;
  }
  return std::unexpected(src.fix(untagged_mismatch(Union<V>::name)));
}

template <class V>
constexpr Tagging union_tagging() {
  return Union<V>::tagging;
}

}  // namespace detail

template <UnionDescribed V>
struct Codec<V> {
  static ReadResult<V> read(Source& src) {
    constexpr Tagging tagging = detail::union_tagging<V>();
    if constexpr (tagging == Tagging::External) {
      return detail::read_external<V>(src);
    } else if constexpr (tagging == Tagging::Internal) {
      return detail::read_internal<V>(src);
    } else if constexpr (tagging == Tagging::Adjacent) {
      if constexpr (detail::union_in_order<V>()) {
        return detail::read_adjacent_in_order<V>(src);
      } else {
        return detail::read_adjacent<V>(src);
      }
    } else {
      return detail::read_untagged<V>(src);
    }
  }

  static void write(Sink& sink, const V& value) {
    constexpr Tagging tagging = detail::union_tagging<V>();
    std::visit(
        [&](const auto& alt) {
          using A = std::remove_cvref_t<decltype(alt)>;
          std::string_view name = Union<V>::names[value.index()];
          if constexpr (tagging == Tagging::External) {
            if constexpr (Unit<A>) {
              sink.string(name);
            } else if constexpr (Described<A>) {
              sink.begin_tagged_object(name);
              write_fields(sink, alt);
              sink.end_tagged_object();
            } else {
              sink.begin_object();
              sink.key(name);
              Codec<A>::write(sink, alt);
              sink.end_object();
            }
          } else if constexpr (tagging == Tagging::Internal) {
            sink.begin_object();
            sink.key(Union<V>::tag);
            sink.string(name);
            if constexpr (Described<A>) write_fields(sink, alt);
            sink.end_object();
          } else if constexpr (tagging == Tagging::Adjacent) {
            sink.begin_object();
            sink.key(Union<V>::tag);
            sink.string(name);
            if constexpr (!Unit<A>) {
              sink.key(Union<V>::content);
              Codec<A>::write(sink, alt);
            }
            sink.end_object();
          } else {
            if constexpr (Unit<A>) {
              sink.null();
            } else {
              Codec<A>::write(sink, alt);
            }
          }
        },
        value);
  }
};

// ---------------------------------------------------------------------------------------
// Entry points.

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
