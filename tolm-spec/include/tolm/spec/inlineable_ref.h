// InlineableRef<T>: a spec field that names another card or holds its content in place.
//
// Four forms, tried in this order when reading (the first that reads wins, the reasons
// of the others are dropped):
//   {"kind": "Operator", "name": "page-oncall", "version": "1.0.0"}   a card reference
//   {"sibling": {"kind": ..., "name": ..., "version": ...}}           a sibling reference
//   {...the wire form of T...}                                        the inline value
//   "operators/page.yaml"                                             a path to a card file
// When none reads: "data did not match any variant of untagged enum InlineableRef".
// Written back in the form read. Ref (card_ref.h) is the same union without the inline
// form.
//
// Plain values; copies are deep. Safe to share between threads for reading.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "tolm/codec/describe.h"
#include "tolm/spec/card_ref.h"

namespace tolm::spec {

// An owning pointer with value semantics: copies copy the value, == compares values.
// A moved-from box is empty and may only be assigned to or destroyed.
template <class T>
class Box {
 public:
  Box() : p_(std::make_unique<T>()) {}
  explicit Box(T value) : p_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& other) : p_(std::make_unique<T>(*other.p_)) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) p_ = std::make_unique<T>(*other.p_);
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;

  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }

  friend bool operator==(const Box& a, const Box& b) { return *a.p_ == *b.p_; }

 private:
  std::unique_ptr<T> p_;
};

template <class T>
struct InlineableRef : std::variant<CardRef, SiblingRef, Box<T>, std::string> {
  using std::variant<CardRef, SiblingRef, Box<T>, std::string>::variant;
  InlineableRef(T value) : InlineableRef(Box<T>(std::move(value))) {}  // NOLINT: implicit

  const CardRef* card() const { return std::get_if<CardRef>(this); }
  const SiblingRef* sibling() const { return std::get_if<SiblingRef>(this); }
  const T* inline_value() const {
    const Box<T>* b = std::get_if<Box<T>>(this);
    return b ? &**b : nullptr;
  }
  const std::string* path() const { return std::get_if<std::string>(this); }
  // The card reference of the card and sibling forms; null for the other two.
  const CardRef* card_ref() const {
    if (const CardRef* c = card()) return c;
    if (const SiblingRef* s = sibling()) return &s->sibling;
    return nullptr;
  }

  friend bool operator==(const InlineableRef& a, const InlineableRef& b) {
    using Base = std::variant<CardRef, SiblingRef, Box<T>, std::string>;
    return static_cast<const Base&>(a) == static_cast<const Base&>(b);
  }
};

}  // namespace tolm::spec

namespace tolm::codec {

template <class T>
struct Codec<spec::Box<T>> {
  static ReadResult<spec::Box<T>> read(Source& src) {
    auto v = Codec<T>::read(src);
    if (!v) return std::unexpected(std::move(v.error()));
    return spec::Box<T>(std::move(*v));
  }
  static void write(Sink& sink, const spec::Box<T>& v) { Codec<T>::write(sink, *v); }
};

template <class T>
struct Union<spec::InlineableRef<T>> {
  static constexpr std::string_view name = "InlineableRef";
  static constexpr Tagging tagging = Tagging::Untagged;
  static constexpr std::array<std::string_view, 4> names = {"Card", "Sibling", "Inline", "Path"};
  static constexpr UnionOptions options{.text_check = &spec::check_path_text};
};

}  // namespace tolm::codec
