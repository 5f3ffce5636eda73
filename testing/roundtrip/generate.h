// Random values of described types, for round-trip tests.
//
// Gen walks a type's description (record fields, union alternatives, enumerations,
// optional values, lists, maps, scalars and JSON values) and makes a value, seeded and
// reproducible, within a size and depth budget. Strings are drawn from awkward texts
// (empty, "yes", "null", "2024-01-01", leading and trailing blanks, line feeds, quotes,
// control characters, multi-byte and astral characters) and plain words.
//
// What the description cannot say needs a sample, declared in samples.h:
//   - a type with a codec of its own (a validating string, a decimal kept as text, a
//     union whose reader adds a rule): Sample<T> with `static T make(Gen&)`;
//   - a field read with a codec of its own: FieldSample<C> with `static M make(Gen&)`;
//   - a field check that refuses nearly every generated value: check_sample(check, fn),
//     registered at run time (a check that a few tries pass needs nothing).
// A type without its sample does not compile (the error names the type); a check that
// refuses every try fails the value with the record and field named.
//
// Heavy (the record and union walks): include it only in the files that instantiate
// values of a group of types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "tolm/codec/define.h"
#include "tolm/codec/value.h"

namespace tolm::roundtrip {

// splitmix64: small, fast, and the same sequence everywhere.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // 0 <= result < n (n > 0).
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  // True once in `n` draws.
  bool one_in(std::size_t n) { return below(n) == 0; }

 private:
  std::uint64_t state_;
};

struct GenOptions {
  // Containers (lists, maps, JSON values) nest at most this deep below the value asked for.
  int nesting = 4;
  // The written form's nesting bound: the first JSON value made is a chain of containers
  // reaching it (counted in the JSON form, the top-level container being level one).
  std::optional<int> deep_to;
  // Unsigned integers stay within the signed 64-bit range (a Python integer beyond it
  // does not convert back to a JSON value).
  bool signed_range = false;
};

template <class T>
struct Sample;  // see the header comment
template <class C>
struct FieldSample;  // see the header comment

class Gen {
 public:
  explicit Gen(std::uint64_t seed, GenOptions options = {}) : rng(seed), options_(options) {}

  Rng rng;

  template <class T>
  T make();
  // The description walk of a record or union, also for a Sample that adjusts it.
  template <class T>
  T by_description();

  std::string text();   // any text: awkward, words, unicode, control characters
  std::string word();   // [a-z][a-z0-9_-]{2,11}
  std::string key();    // a map key: text(), or a word
  codec::Value value();  // a JSON value within the budget (or the deep chain)
  double number();      // a finite double
  std::size_t count();  // the length of a list or map: 0..3, 0 or 1 past the nesting budget
  bool signed_range() const { return options_.signed_range; }

  // The first failure to make a value (a check no try passes); the value made is then
  // not meant to be used.
  const std::optional<std::string>& failure() const { return failure_; }
  void fail(std::string why) {
    if (!failure_) failure_ = std::move(why);
  }
  // Containers open around the value being made, in the JSON form.
  int depth = 0;
  // Whether the deep chain was made.
  bool deep_made() const { return deep_made_; }
  // For the first value asked for that can nest without bound, when this value is to
  // reach the bound: the containers it is to open (the deep chain is then made).
  std::optional<int> take_deep();

 private:
  template <class T>
  T make_record();
  template <class T>
  T make_union();
  template <class F, class T>
  void make_field(const F& f, T& out);
  template <class I>
  I integer();
  codec::Value value_at(int nesting);

  GenOptions options_;
  int nesting_ = 0;  // containers opened by the generator itself
  bool deep_made_ = false;
  std::optional<std::string> failure_;
};

// Samples of field checks that a few tries of the plain generator do not pass, found by the
// check's address. `fn` makes a value the check accepts.
void add_check_sample(const void* check, const void* fn);
const void* find_check_sample(const void* check);

template <class M>
void check_sample(std::expected<void, std::string> (*check)(const M&), M (*fn)(Gen&)) {
  add_check_sample(reinterpret_cast<const void*>(check), reinterpret_cast<const void*>(fn));
}

namespace detail {

template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};
template <class T>
struct is_string_map : std::false_type {};
template <class T>
struct is_string_map<std::map<std::string, T>> : std::true_type {};

template <class T>
constexpr bool dependent_false = false;

// Whether T's codec is its description's walk (declared with TOLM_DECLARE_CODEC, or the
// generic codec of a described type), rather than a codec of its own.
template <class T>
constexpr bool walks_description() {
  if constexpr (requires { typename codec::Codec<T>::described_walk; }) {
    return true;
  } else if constexpr (codec::Described<T>) {
    return std::is_base_of_v<codec::RecordWalk<T>, codec::Codec<T>>;
  } else if constexpr (codec::UnionDescribed<T>) {
    return std::is_base_of_v<codec::UnionWalk<T>, codec::Codec<T>>;
  } else {
    return false;
  }
}

std::string type_label(const std::type_info& type);

// Notes a described type that a generator in this program can make (reached_types()).
bool note_reached(const std::type_info& type);
template <class T>
inline const bool reached = note_reached(typeid(T));

}  // namespace detail

template <class T>
T Gen::make() {
  using codec::Value;
  if constexpr (codec::Described<T> || codec::UnionDescribed<T>) (void)detail::reached<T>;
  if constexpr (requires(Gen& g) { Sample<T>::make(g); }) {
    return Sample<T>::make(*this);
  } else if constexpr (std::is_same_v<T, bool>) {
    return rng.one_in(2);
  } else if constexpr (std::is_integral_v<T>) {
    return integer<T>();
  } else if constexpr (std::is_same_v<T, double>) {
    return number();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return text();
  } else if constexpr (std::is_same_v<T, Value>) {
    return value();
  } else if constexpr (std::is_same_v<T, codec::Object>) {
    ++depth;
    ++nesting_;
    codec::Object out;
    // A repeated key is skipped: a value made for it and then replaced could be the deep
    // chain, which would then be missing from the value.
    for (std::size_t n = count(); n > 0; --n) {
      if (std::string k = key(); !out.contains(k)) out.set(std::move(k), value());
    }
    --nesting_;
    --depth;
    return out;
  } else if constexpr (codec::is_optional<T>::value) {
    if (rng.one_in(3)) return std::nullopt;
    auto v = make<typename T::value_type>();
    // A present JSON null is written as null, which reads back as absent.
    if constexpr (std::is_same_v<typename T::value_type, Value>) {
      if (v.is_null()) return std::nullopt;
    }
    return v;
  } else if constexpr (detail::is_vector<T>::value) {
    ++depth;
    ++nesting_;
    T out;
    for (std::size_t n = count(); n > 0; --n) out.push_back(make<typename T::value_type>());
    --nesting_;
    --depth;
    return out;
  } else if constexpr (detail::is_string_map<T>::value) {
    ++depth;
    ++nesting_;
    T out;
    for (std::size_t n = count(); n > 0; --n) {
      if (std::string k = key(); !out.contains(k)) out.emplace(std::move(k), make<typename T::mapped_type>());
    }
    --nesting_;
    --depth;
    return out;
  } else if constexpr (codec::EnumDescribed<T>) {
    return static_cast<T>(rng.below(codec::Enum<T>::names.size()));
  } else if constexpr (detail::walks_description<T>()) {
    return by_description<T>();
  } else {
    static_assert(detail::dependent_false<T>,
                  "this type's codec is its own: declare Sample<T> in samples.h");
  }
}

template <class T>
T Gen::by_description() {
  (void)detail::reached<T>;
  if constexpr (codec::Described<T>) {
    return make_record<T>();
  } else {
    return make_union<T>();
  }
}

template <class I>
I Gen::integer() {
  constexpr I lo = std::numeric_limits<I>::min();
  I hi = std::numeric_limits<I>::max();
  if constexpr (std::is_unsigned_v<I> && sizeof(I) == 8) {
    if (options_.signed_range) hi = static_cast<I>(std::numeric_limits<std::int64_t>::max());
  }
  switch (rng.below(6)) {
    case 0:
      return 0;
    case 1:
      return hi;
    case 2:
      return lo;
    case 3:
      return static_cast<I>(rng.below(10));
    default: {
      auto v = static_cast<I>(rng.next());
      if (v > hi) v = hi;
      return v;
    }
  }
}

template <class F, class T>
void Gen::make_field(const F& f, T& out) {
  using M = typename F::member_type;
  using C = typename F::codec;
  auto one = [&]() -> M {
    if constexpr (std::is_same_v<C, codec::Codec<M>>) {
      return make<M>();
    } else if constexpr (requires(Gen& g) { FieldSample<C>::make(g); }) {
      return FieldSample<C>::make(*this);
    } else {
      static_assert(detail::dependent_false<C>,
                    "this field's codec is its own: declare FieldSample<C> in samples.h");
    }
  };
  if (!f.check_fn) {
    out.*(f.member) = one();
    return;
  }
  if (const void* fn = find_check_sample(reinterpret_cast<const void*>(f.check_fn))) {
    out.*(f.member) = reinterpret_cast<M (*)(Gen&)>(fn)(*this);
    return;
  }
  // A check on an optional value passes every absent value: present values must pass it too.
  if constexpr (codec::is_optional<M>::value) {
    if (rng.one_in(3)) {
      out.*(f.member) = std::nullopt;
      return;
    }
  }
  for (int tries = 0; tries < 64; ++tries) {
    // A refused try that took the deep chain gives it back to the next.
    bool deep_before = deep_made_;
    // Every other try of a text is a plain word, which most name rules take.
    M m = one();
    if constexpr (std::is_same_v<M, std::string> || std::is_same_v<M, std::optional<std::string>>) {
      if (tries % 2 == 1) m = word();
    }
    if constexpr (codec::is_optional<M>::value) {
      if (!m) continue;
    }
    if (f.check_fn(m)) {
      out.*(f.member) = std::move(m);
      return;
    }
    deep_made_ = deep_before;
  }
  fail("field `" + std::string(f.name) + "` of " + std::string(codec::Record<T>::name) +
       ": its check refused 64 generated values; register a sample for the check (samples.h)");
}

template <class T>
T Gen::make_record() {
  T out{};
  ++depth;
  std::apply([&](const auto&... f) { (make_field(f, out), ...); }, codec::Record<T>::fields);
  if constexpr (codec::record_options<T>.unknown == codec::Unknown::Collect) {
    // Unknown members are kept and written back after the described ones.
    static constexpr auto names = codec::detail::field_names<T>();
    for (std::size_t n = rng.below(3); n > 0; --n) {
      std::string k = "x-" + word();
      bool taken = false;
      for (auto name : names) taken = taken || name == k;
      auto& extra = out.*(codec::record_options<T>.extra);
      if (!taken && !extra.contains(k)) extra.set(std::move(k), value());
    }
  }
  --depth;
  return out;
}

template <class T>
T Gen::make_union() {
  using codec::Tagging;
  constexpr Tagging tagging = codec::Union<T>::tagging;
  constexpr std::size_t n = codec::detail::alternatives_v<T>;
  auto make_alternative = [&]<std::size_t I>(std::integral_constant<std::size_t, I>) -> T {
    using A = codec::detail::alternative_t<I, T>;
    if constexpr (codec::Unit<A>) {
      return T(std::in_place_index<I>);
    } else {
      // The alternative's own wrapping object in the JSON form.
      int wrap = (tagging == Tagging::External || tagging == Tagging::Adjacent) ? 1 : 0;
      depth += wrap;
      T out(std::in_place_index<I>, make<A>());
      depth -= wrap;
      return out;
    }
  };
  auto make_index = [&](std::size_t index) -> T {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      std::optional<T> out;
      ((index == I ? (void)out.emplace(make_alternative(std::integral_constant<std::size_t, I>{}))
                   : (void)0),
       ...);
      return std::move(*out);
    }(std::make_index_sequence<n>{});
  };
  if constexpr (tagging != Tagging::Untagged) {
    return make_index(rng.below(n));
  } else {
    // An untagged union reads the first alternative that accepts the written form: a value
    // that an earlier alternative also reads cannot come back as itself, so it is made
    // again; so is a text that the union's text check refuses (it would not be written).
    for (int tries = 0; tries < 32; ++tries) {
      bool deep_before = deep_made_;  // given back by a value made again
      std::size_t index = rng.below(n);
      T v = make_index(index);
      bool refused = false;
      std::visit(
          [&](const auto& alt) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(alt)>, std::string>) {
              auto check = codec::union_options<T>.text_check;
              refused = check != nullptr && !check(alt);
            }
          },
          v);
      if (refused) {
        deep_made_ = deep_before;
        continue;
      }
      codec::Value written = codec::encode_value(v);
      bool earlier = false;
      [&]<std::size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
              if (I >= index || earlier) return;
              using A = codec::detail::alternative_t<I, T>;
              codec::Value copy = written;
              codec::ValueSource src(copy, true);
              if constexpr (codec::Unit<A>) {
                earlier = copy.is_null();
              } else {
                earlier = codec::Codec<A>::read(src).has_value();
              }
            }(),
            ...);
      }(std::make_index_sequence<n>{});
      if (!earlier) return v;
      deep_made_ = deep_before;
    }
    fail("untagged union " + std::string(codec::Union<T>::name) +
         ": 32 generated values were all read by an earlier alternative");
    return make_index(0);
  }
}

}  // namespace tolm::roundtrip
