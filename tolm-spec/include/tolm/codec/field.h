// Field descriptions of records: field("name", &T::member) and its modifiers.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <type_traits>

#include "tolm/codec/codec.h"

namespace tolm::codec {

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
  // Not written when absent (an optional member), empty (a member with empty(), or an
  // absent optional), or false (a boolean member); other members cannot ask for these.
  constexpr FieldDesc skip_if_none() const
    requires is_optional<M>::value
  {
    return with_skip(Skip::IfNone);
  }
  constexpr FieldDesc skip_if_empty() const
    requires(is_optional<M>::value || requires(const M& m) { m.empty(); })
  {
    return with_skip(Skip::IfEmpty);
  }
  constexpr FieldDesc skip_if_false() const
    requires std::is_same_v<M, bool>
  {
    return with_skip(Skip::IfFalse);
  }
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

}  // namespace tolm::codec
