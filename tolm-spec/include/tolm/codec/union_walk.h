// The generic union walk: reading and writing described unions by their tagging.
//
// Heavy: include it (through define.h) only where a union's codec is compiled.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "tolm/codec/describe.h"
#include "tolm/codec/record_walk.h"
#include "tolm/codec/try.h"

namespace tolm::codec {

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
// `unit_expected` names what a unit alternative's content must be in the error when it is
// not null: "unit" in the externally tagged map form, "unit variant" elsewhere.
template <class V, std::size_t I = 0>
ReadResult<V> read_alternative(Source& src, std::size_t index,
                               std::string_view unit_expected = "unit variant") {
  if constexpr (I == alternatives_v<V>) {
    return std::unexpected(ReadError{"no such variant"});
  } else {
    if (index != I) return read_alternative<V, I + 1>(src, index, unit_expected);
    using A = alternative_t<I, V>;
    if constexpr (Unit<A>) {
      auto tok = src.peek();
      if (!tok) return std::unexpected(std::move(tok.error()));
      if (*tok != Token::Null) return std::unexpected(src.invalid_type(unit_expected));
      TOLM_TRY(src.read_null());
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
    ValueSource unit(null, true, src);
    return read_alternative<V>(unit, *index);
  }
  if (*tok != Token::Object) {
    return std::unexpected(src.invalid_type("enum " + std::string(Union<V>::name)));
  }
  auto held = src.buffer();
  if (!held) return std::unexpected(std::move(held.error()));
  auto& obj = held->as_object();
  if (obj.size() != 1) {
    return std::unexpected(src.fix(invalid_value("map", "map with a single key")));
  }
  auto& [key, content] = obj.members().front();
  auto index = variant_index<V>(key);
  if (!index) return std::unexpected(src.fix(unknown_variant(key, name_span)));
  ValueSource inner(content, true, src, 1);
  auto out = read_alternative<V>(inner, *index, "unit");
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

// Internal tagging: {"<tag>": name, ...fields} with the tag anywhere in the map and, for
// a union with the option `array_form`, the sequence [name, field, ...] with the fields in
// declaration order. From a held copy the tag may also be the variant's position. A
// faulty tag is reported before any fault of the remainder.
template <class V>
ReadResult<V> read_internal(Source& src) {
  constexpr std::string_view tag = union_options<V>.tag;
  auto tok = src.peek();
  if (!tok) return std::unexpected(std::move(tok.error()));
  if (*tok != Token::Object && !(*tok == Token::Array && union_options<V>.array_form)) {
    return std::unexpected(
        src.invalid_type("internally tagged enum " + std::string(Union<V>::name)));
  }
  auto held = src.buffer();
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
    ValueSource unit(null, true, src);
    return read_alternative<V>(unit, index);
  }
  ValueSource inner(rest, true, src);
  auto out = read_alternative<V>(inner, index);
  if (!out) return std::unexpected(src.fix(std::move(out.error())));
  return out;
}

// The error for a key of an adjacently tagged union that is neither its tag nor its
// content key: "unknown field `k`, expected `tag` or `content`", or, for a union with
// the option `refuse_as_invalid_value`, the wording of a key classifier:
// "invalid value: string \"k\", expected \"tag\" or \"content\"".
template <class V>
ReadError refused_adjacent_key(std::string_view key) {
  constexpr std::string_view tag = union_options<V>.tag;
  constexpr std::string_view content = union_options<V>.content;
  if constexpr (union_options<V>.refuse_as_invalid_value) {
    std::string expected = "\"" + std::string(tag) + "\" or \"" + std::string(content) + "\"";
    return invalid_value(describe_string(key), expected);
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
  constexpr std::string_view tag = union_options<V>.tag;
  constexpr std::string_view content = union_options<V>.content;
  const std::string expected = "adjacently tagged enum " + std::string(Union<V>::name);
  auto tok = src.peek();
  if (!tok) return std::unexpected(std::move(tok.error()));
  if (*tok != Token::Object && *tok != Token::Array) {
    return std::unexpected(src.invalid_type(expected));
  }
  auto held = src.buffer();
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
        if (tag_value) return std::unexpected(src.fix(duplicate_field(tag)));
        tag_value = &m.value;
      } else if (m.key == content) {
        if (body) return std::unexpected(src.fix(duplicate_field(content)));
        body = &m.value;
        content_first = tag_value == nullptr;
      } else if constexpr (union_options<V>.unknown == Unknown::Refuse) {
        return std::unexpected(src.fix(refused_adjacent_key<V>(m.key)));
      }
    }
  }
  if (!tag_value) return std::unexpected(src.fix(missing_field(tag)));
  ValueSource tag_source(*tag_value, src.is_held(), src, 1);
  auto index = read_unit_variant(tag_source, std::span<const std::string_view>(names));
  if (!index) return std::unexpected(src.fix(std::move(index.error())));
  Value null;
  if (!body) {
    if (!is_unit_alternative<V>(*index)) return std::unexpected(src.fix(missing_field(content)));
    body = &null;
  }
  ValueSource inner(*body, src.is_held() || content_first, src, 1);
  auto out = read_alternative<V>(inner, *index);
  if (!out) return std::unexpected(src.fix(std::move(out.error())));
  return out;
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

// Adjacent tagging read in document order (a union opts in with the option `in_order`).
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
  constexpr std::string_view tag = union_options<V>.tag;
  constexpr std::string_view content = union_options<V>.content;
  const std::string expected = "adjacently tagged enum " + std::string(Union<V>::name);
  auto absent_content = [&src](std::size_t index) {
    Value null;
    ValueSource unit(null, true, src);
    return read_alternative<V>(unit, index);
  };
  auto tok = src.peek();
  if (!tok) return std::unexpected(std::move(tok.error()));
  if (*tok == Token::Array) {
    TOLM_TRY(src.begin_array());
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
  TOLM_TRY(src.begin_object());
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
        ValueSource inner(*held, true, src);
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
        auto v = src.buffer();
        if (!v) return fail(std::move(v.error()));
        held = std::move(*v);
      }
    } else if constexpr (union_options<V>.unknown == Unknown::Refuse) {
      return fail(refused_adjacent_key<V>(k));
    } else {
      TOLM_TRY(src.skip());
    }
  }
  if (!index) return fail(missing_field(tag));
  if (!out) {
    if (!content_may_be_absent<V>(*index)) return fail(missing_field(content));
    auto r = absent_content(*index);
    if (!r) return fail(std::move(r.error()));
    out = std::move(*r);
  }
  TOLM_TRY(src.end_object());
  return std::move(*out);
}

template <class V>
ReadResult<V> read_untagged(Source& src) {
  auto held = src.buffer();
  if (!held) return std::unexpected(std::move(held.error()));
  for (std::size_t i = 0; i < alternatives_v<V>; ++i) {
    Value copy = *held;
    ValueSource attempt(copy, true, src);
    auto out = read_alternative<V>(attempt, i);
    if (out) return out;
  }
  return std::unexpected(src.fix(untagged_mismatch(Union<V>::name)));
}

template <class V>
constexpr Tagging union_tagging() {
  return Union<V>::tagging;
}

// Whether every alternative is a record or a unit: what internal tagging can write, as the
// alternative's fields beside the tag.
template <class V>
constexpr bool alternatives_are_records_or_units() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    return ((Described<alternative_t<I, V>> || Unit<alternative_t<I, V>>)&&...);
  }
  (std::make_index_sequence<alternatives_v<V>>{});
}

// The description's options, checked once where the codec is compiled.
template <class V>
consteval bool check_union_description() {
  static_assert(
      !requires { Union<V>::tag; } && !requires { Union<V>::content; } &&
          !requires { Union<V>::array_form; } && !requires { Union<V>::in_order; } &&
          !requires { Union<V>::unknown; } && !requires { Union<V>::refuse_as_invalid_value; },
      "union options belong in `options` (UnionOptions)");
  constexpr Tagging tagging = Union<V>::tagging;
  constexpr UnionOptions o = union_options<V>;
  static_assert(Union<V>::names.size() == alternatives_v<V>, "one name per alternative");
  static_assert((tagging == Tagging::Internal || tagging == Tagging::Adjacent) == !o.tag.empty(),
                "internal and adjacent tagging name their `tag`, and only they");
  static_assert((tagging == Tagging::Adjacent) == !o.content.empty(),
                "adjacent tagging names its `content`, and only it");
  static_assert(!o.array_form || tagging == Tagging::Internal,
                "`array_form` is an option of internal tagging");
  static_assert((!o.in_order && o.unknown == Unknown::Skip) || tagging == Tagging::Adjacent,
                "`in_order` and `unknown` are options of adjacent tagging");
  static_assert(!o.refuse_as_invalid_value || o.unknown == Unknown::Refuse,
                "`refuse_as_invalid_value` words the refusal of Unknown::Refuse");
  static_assert(o.unknown != Unknown::Collect, "a union keeps no unknown members");
  static_assert(tagging != Tagging::Internal || alternatives_are_records_or_units<V>(),
                "an internally tagged alternative is a described record or a unit: the "
                "fields of any other type could not be written beside the tag");
  return true;
}

}  // namespace detail

// Reading and writing of a described union by its tagging; see RecordWalk.
template <class V>
struct UnionWalk {
  static_assert(detail::check_union_description<V>());

  static ReadResult<V> read(Source& src) {
    constexpr Tagging tagging = detail::union_tagging<V>();
    if constexpr (tagging == Tagging::External) {
      return detail::read_external<V>(src);
    } else if constexpr (tagging == Tagging::Internal) {
      return detail::read_internal<V>(src);
    } else if constexpr (tagging == Tagging::Adjacent) {
      if constexpr (union_options<V>.in_order) {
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
            sink.key(union_options<V>.tag);
            sink.string(name);
            if constexpr (Described<A>) write_fields(sink, alt);
            sink.end_object();
          } else if constexpr (tagging == Tagging::Adjacent) {
            sink.begin_object();
            sink.key(union_options<V>.tag);
            sink.string(name);
            if constexpr (!Unit<A>) {
              sink.key(union_options<V>.content);
              Codec<A>::write(sink, alt);
            }
            sink.end_object();
          } else {
            if constexpr (Unit<A>) {
              sink.null();
            } else {
              // A run-time test of the check: a function pointer compared in a constant
              // expression is refused by g++ 12 under the undefined-behaviour sanitizer.
              if constexpr (std::same_as<A, std::string>) {
                if (union_options<V>.text_check != nullptr) {
                  if (auto ok = union_options<V>.text_check(alt); !ok) {
                    sink.fail(std::move(ok.error()));
                    return;
                  }
                }
              }
              Codec<A>::write(sink, alt);
            }
          }
        },
        value);
  }
};


template <UnionDescribed V>
struct Codec<V> : UnionWalk<V> {};

}  // namespace tolm::codec
