// The shared side of the two nested error families (artifact storage and telemetry
// tables). Each payload struct describes its fields once, in wire order, with a
// codec::Record specialisation (or, for a kind whose data is one bare value, a BareField
// specialisation); the display text walks that same description, and the catalogue tables
// are checked against it at compile time. Private to tolm-spec.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "error/catalogue_table.h"
#include "tolm/codec/number_text.h"
#include "tolm/codec/record.h"
#include "tolm/error/common.h"
#include "tolm/error/tessary_error.h"

namespace tolm::error::detail {

// For a kind whose whole "data" value is its one field:
//   static constexpr auto fields = std::tuple{codec::field("0", &S::member)};
template <class S>
struct BareField;

template <class S>
concept HasBareField = requires {
  BareField<S>::fields;
};

inline constexpr std::tuple<> kNoFields{};

// The fields a display template may name, in wire order.
template <class S>
constexpr const auto& display_fields() {
  if constexpr (codec::Described<S>) {
    return codec::Record<S>::fields;
  } else if constexpr (HasBareField<S>) {
    return BareField<S>::fields;
  } else {
    static_assert(std::is_empty_v<S>, "a payload with fields needs a description");
    return kNoFields;
  }
}

template <class S>
inline constexpr std::size_t display_field_count =
    std::tuple_size_v<std::remove_cvref_t<decltype(display_fields<S>())>>;

// Calls fn(index, field) for every field of the tuple, in order.
template <class Tuple, class Fn>
constexpr void for_each_field(const Tuple& t, Fn&& fn) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (fn(I, std::get<I>(t)), ...);
  }
  (std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

// ---- The text of each field type.

inline void append_field_text(std::string& out, const std::string& s) {
  out += s;
}
inline void append_field_text(std::string& out, std::uint64_t v) {
  codec::append_uint(out, v);
}
inline void append_field_text(std::string& out, std::uint32_t v) {
  codec::append_uint(out, v);
}
inline void append_field_text(std::string& out, std::uint16_t v) {
  codec::append_uint(out, v);
}
inline void append_field_text(std::string& out, const std::optional<std::string>& s) {
  if (s) out += *s;
}
inline void append_field_text(std::string& out, PhysicalLayoutField f) {
  out += physical_layout_field_printed_name(f);
}
inline void append_field_text(std::string& out, PhysicalLayoutViolation v) {
  out += physical_layout_violation_printed_name(v);
}

// ---- Display templates.
//
// A template is literal text with placeholders: "{}" takes the next field in wire order,
// "{0}" the first field, "{name}" the field of that name. Templates hold no literal
// braces.

template <class S>
constexpr std::optional<std::size_t> field_index(std::string_view name) {
  std::optional<std::size_t> found;
  for_each_field(display_fields<S>(), [&](std::size_t i, const auto& f) {
    if (!found && f.name == name) found = i;
  });
  return found;
}

// Checked at compile time for every kind: every placeholder names a field of S.
template <class S>
constexpr bool template_matches(std::string_view tmpl) {
  std::size_t next = 0;
  for (std::size_t i = 0; i < tmpl.size(); ++i) {
    if (tmpl[i] == '}') return false;
    if (tmpl[i] != '{') continue;
    std::size_t close = tmpl.find('}', i);
    if (close == std::string_view::npos) return false;
    std::string_view name = tmpl.substr(i + 1, close - i - 1);
    if (name.empty()) {
      if (next++ >= display_field_count<S>) return false;
    } else if (name == "0") {
      if (display_field_count<S> == 0) return false;
    } else if (!field_index<S>(name)) {
      return false;
    }
    i = close;
  }
  return true;
}

template <class S>
void append_template(std::string& out, std::string_view tmpl, const S& s) {
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < tmpl.size()) {
    std::size_t open = tmpl.find('{', i);
    if (open == std::string_view::npos) {
      out += tmpl.substr(i);
      return;
    }
    out += tmpl.substr(i, open - i);
    std::size_t close = tmpl.find('}', open);
    std::string_view name = tmpl.substr(open + 1, close - open - 1);
    std::size_t n = name.empty() ? next++ : name == "0" ? 0 : field_index<S>(name).value_or(0);
    for_each_field(display_fields<S>(), [&](std::size_t k, const auto& f) {
      if (k == n) append_field_text(out, s.*(f.member));
    });
    i = close + 1;
  }
}

template <class Payload, std::size_t N>
void append_display(std::string& out, const Payload& payload,
                    const std::array<std::string_view, N>& templates) {
  std::visit([&](const auto& s) { append_template(out, templates[payload.index()], s); }, payload);
}

template <class Payload, std::size_t... I>
constexpr bool templates_match(const std::array<std::string_view, sizeof...(I)>& templates,
                               std::index_sequence<I...>) {
  return (template_matches<std::variant_alternative_t<I, Payload>>(templates[I]) && ...);
}

}  // namespace tolm::error::detail
