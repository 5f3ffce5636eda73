#include "generate.h"

#include <cxxabi.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <unordered_map>

namespace tolm::roundtrip {

std::uint64_t Rng::next() {
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

namespace {

// Texts that a careless writer or reader takes for something else.
constexpr std::array<std::string_view, 44> kAwkward = {
    "",
    "yes",
    "no",
    "true",
    "False",
    "on",
    "1.0",
    "1",
    "-7",
    "1e3",
    ".inf",
    "-.inf",
    ".nan",
    "null",
    "Null",
    "~",
    "0x1F",
    "0o17",
    "0b101",
    "2024-01-01",
    "2024-01-01T10:00:00Z",
    " lead",
    "trail ",
    " ",
    "a: b",
    "a:b",
    "- x",
    "-",
    "? q",
    "#c",
    "a #c",
    "[x]",
    "{x}",
    "&anchor",
    "*alias",
    "!tag",
    "|",
    ">",
    "%YAML",
    "@at",
    "`tick",
    "line\nfeed",
    "trailing\n",
    "two\n\n",
};

// Pieces of longer texts: multi-byte, astral, quotes, backslashes, control characters.
constexpr std::array<std::string_view, 30> kPieces = {
    "é",        "ß",      "日本",     "\xF0\x9F\x98\x80" /* U+1F600 */, "\xF0\x9D\x84\x9E",
    "\"",       "'",      "\\",       "\\n",                            "\n",
    "\t",       "\r",     "\r\n",     std::string_view("\0", 1),        "\x01",
    "\x1f",     "\x7f",   "\u00a0",   "\u2028",                         "\ufeff",
    " ",        ": ",     " #",       "word",                           "\u0085",
    "\u2029",   "\ufffe", "\uffff",   "\U0010FFFF",                     "\u009f",
};

}  // namespace

std::string Gen::word() {
  static constexpr std::string_view first = "abcdefghijklmnopqrstuvwxyz";
  static constexpr std::string_view rest = "abcdefghijklmnopqrstuvwxyz0123456789_-";
  std::string out(1, first[rng.below(first.size())]);
  for (std::size_t n = 2 + rng.below(10); n > 0; --n) out += rest[rng.below(rest.size())];
  return out;
}

std::string Gen::text() {
  switch (rng.below(4)) {
    case 0:
      return std::string(kAwkward[rng.below(kAwkward.size())]);
    case 1:
      return word();
    case 2: {
      std::string out;
      for (std::size_t n = 1 + rng.below(5); n > 0; --n) out += kPieces[rng.below(kPieces.size())];
      return out;
    }
    default: {
      std::string out = word();
      out += kPieces[rng.below(kPieces.size())];
      out += kAwkward[rng.below(kAwkward.size())];
      return out;
    }
  }
}

std::string Gen::key() { return rng.one_in(2) ? word() : text(); }

double Gen::number() {
  static constexpr std::array<double, 12> kNumbers = {
      0.0, -0.0, 1.0, -1.5, 0.1, 1e-7, 1e21, 123456789.125, 1.7976931348623157e308,
      5e-324, -2.5e-300, 3.0};
  if (rng.one_in(3)) {
    // Any finite bit pattern.
    while (true) {
      std::uint64_t bits = rng.next();
      double d;
      static_assert(sizeof d == sizeof bits);
      __builtin_memcpy(&d, &bits, sizeof d);
      if (std::isfinite(d)) return d;
    }
  }
  return kNumbers[rng.below(kNumbers.size())];
}

std::size_t Gen::count() { return nesting_ >= options_.nesting ? rng.below(2) : rng.below(4); }

std::optional<int> Gen::take_deep() {
  if (!options_.deep_to || deep_made_) return std::nullopt;
  deep_made_ = true;
  return *options_.deep_to - depth;
}

codec::Value Gen::value() {
  if (auto deep = take_deep()) {
    // A chain of arrays and objects from here down to the bound, a scalar at the bottom.
    int levels = *deep;
    codec::Value v = rng.one_in(2) ? codec::Value(text()) : codec::Value(codec::Array{});
    if (v.is_array()) --levels;  // the empty array at the bottom is a level itself
    for (int i = 0; i < levels; ++i) {
      if (i % 2 == 0) {
        v = codec::Value(codec::Array{std::move(v)});
      } else {
        codec::Object o;
        o.set(key(), std::move(v));
        v = codec::Value(std::move(o));
      }
    }
    return v;
  }
  return value_at(0);
}

codec::Value Gen::value_at(int nesting) {
  using codec::Value;
  bool leaf = nesting_ + nesting >= options_.nesting;
  switch (rng.below(leaf ? 6 : 8)) {
    case 0:
      return Value();
    case 1:
      return Value(rng.one_in(2));
    case 2:
      return rng.one_in(2) ? Value(static_cast<long long>(rng.next() | (1ULL << 63)))
                           : Value(static_cast<unsigned long long>(
                                 options_.signed_range ? rng.next() >> 1 : rng.next()));
    case 3:
      return Value(number());
    case 4:
    case 5:
      return Value(text());
    case 6: {
      ++depth;
      codec::Array a;
      for (std::size_t n = count(); n > 0; --n) a.push_back(value_at(nesting + 1));
      --depth;
      return Value(std::move(a));
    }
    default: {
      ++depth;
      codec::Object o;
      for (std::size_t n = count(); n > 0; --n) o.set(key(), value_at(nesting + 1));
      --depth;
      return Value(std::move(o));
    }
  }
}

namespace {
std::unordered_map<const void*, const void*>& check_samples() {
  static std::unordered_map<const void*, const void*> samples;
  return samples;
}
}  // namespace

void add_check_sample(const void* check, const void* fn) { check_samples()[check] = fn; }

const void* find_check_sample(const void* check) {
  auto it = check_samples().find(check);
  return it == check_samples().end() ? nullptr : it->second;
}

namespace detail {
std::string type_label(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

namespace {
std::set<std::string>& reached_set() {
  static std::set<std::string> names;
  return names;
}
}  // namespace

bool note_reached(const std::type_info& type) {
  reached_set().insert(type_label(type));
  return true;
}
}  // namespace detail

const std::set<std::string>& reached_types() { return detail::reached_set(); }

}  // namespace tolm::roundtrip
