// Text signatures and argument binding.
//
// A Python-visible callable declares its parameters once, as the text signature at the
// head of its docstring ("get($self, card_ref, *, limit=None)\n--\n\nDoc."). The
// signature is parsed at compile time; binding a call follows Python's rules for it and
// fails with CPython's own wording ("Cards.get() missing 1 required positional argument:
// 'card_ref'").
//
// Supported parameter forms: "$self" (first), "name", "name=default", "/" (end of the
// positional-only ones), "*" (start of the keyword-only ones) and a final "**kwargs".
// The text signature is the one place where a default is written: an omitted parameter
// binds as its default's object, so a body receives a value for every parameter. A
// default is a Python literal: None, True, False, an integer, a float, or a str in single
// or double quotes without backslashes; anything else makes the signature unusable.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace tolm::py {

enum class ParamKind : std::uint8_t { PositionalOnly, PositionalOrKeyword, KeywordOnly };

enum class DefaultKind : std::uint8_t { None, True, False, Int, Float, Str };

struct Param {
  std::string_view name;
  ParamKind kind = ParamKind::PositionalOrKeyword;
  bool has_default = false;
  DefaultKind default_kind = DefaultKind::None;
  std::string_view default_text;  // Int and Float: the literal; Str: the text between the quotes
};

inline constexpr std::size_t kMaxParams = 24;

struct Signature {
  std::string_view name;   // the callable's name, before "("
  std::string_view text;   // "(...)": the text signature as Python shows it
  bool has_self = false;
  bool has_cls = false;  // "$cls" first: a class method (the class is not passed on)
  // Positional parameters first (positional-only ones leading), then keyword-only.
  std::array<Param, kMaxParams> params{};
  std::size_t count = 0;              // params used, excluding "**kwargs"
  std::size_t positional = 0;         // positional-only + positional-or-keyword
  std::size_t positional_only = 0;
  std::size_t required_positional = 0;  // positional parameters without default
  std::size_t required_keyword_only = 0;
  bool var_keyword = false;
  std::string_view var_keyword_name;
  bool valid = false;
};

namespace detail {
constexpr std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}
constexpr bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
constexpr bool is_name(std::string_view s) {
  if (s.empty() || (s.front() >= '0' && s.front() <= '9')) return false;
  for (char c : s)
    if (!is_name_char(c)) return false;
  return true;
}
constexpr bool is_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}
// Reads a default literal into `p`; false when it is not one of the supported forms.
constexpr bool read_default(std::string_view text, Param& p) {
  if (text == "None") {
    p.default_kind = DefaultKind::None;
  } else if (text == "True") {
    p.default_kind = DefaultKind::True;
  } else if (text == "False") {
    p.default_kind = DefaultKind::False;
  } else if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
    std::string_view inner = text.substr(1, text.size() - 2);
    if (inner.find(text.front()) != std::string_view::npos || inner.find('\\') != std::string_view::npos) return false;
    p.default_kind = DefaultKind::Str;
    p.default_text = inner;
  } else {
    std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    std::size_t dot = digits.find('.');
    if (dot == std::string_view::npos) {
      if (!is_digits(digits)) return false;
      p.default_kind = DefaultKind::Int;
    } else {
      if (!is_digits(digits.substr(0, dot)) || !is_digits(digits.substr(dot + 1))) return false;
      p.default_kind = DefaultKind::Float;
    }
    p.default_text = text;
  }
  return true;
}
}  // namespace detail

// Parses the head of a docstring. An unusable signature gives `valid == false` (checked
// by a static_assert where callables are declared).
constexpr Signature parse_signature(std::string_view doc) {
  Signature sig;
  std::size_t open = doc.find('(');
  std::size_t marker = doc.find("\n--\n\n");
  if (open == std::string_view::npos || open == 0) return sig;
  sig.name = doc.substr(0, open);
  if (!detail::is_name(sig.name)) return sig;
  // Find the closing parenthesis at depth 0, skipping quoted defaults.
  std::size_t close = std::string_view::npos;
  int depth = 0;
  char quote = 0;
  for (std::size_t i = open; i < doc.size(); ++i) {
    char c = doc[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (--depth == 0) {
        close = i;
        break;
      }
    }
  }
  if (close == std::string_view::npos) return sig;
  if (marker != std::string_view::npos && marker != close + 1) return sig;
  sig.text = doc.substr(open, close - open + 1);
  std::string_view inner = doc.substr(open + 1, close - open - 1);

  bool keyword_only = false;
  bool seen_default = false;
  std::size_t start = 0;
  std::size_t index = 0;
  depth = 0;
  quote = 0;
  for (std::size_t i = 0; i <= inner.size(); ++i) {
    bool at_end = i == inner.size();
    if (!at_end) {
      char c = inner[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
        continue;
      }
      if (c == '"' || c == '\'') { quote = c; continue; }
      if (c == '(' || c == '[' || c == '{') { ++depth; continue; }
      if (c == ')' || c == ']' || c == '}') { --depth; continue; }
      if (c != ',' || depth != 0) continue;
    }
    std::string_view token = detail::trim(inner.substr(start, i - start));
    start = i + 1;
    if (token.empty()) {
      if (at_end && index == 0) break;  // "()"
      return sig;
    }
    if (sig.var_keyword) return sig;  // nothing may follow **kwargs
    if (token == "$self") {
      if (index != 0) return sig;
      sig.has_self = true;
    } else if (token == "$cls") {
      if (index != 0) return sig;
      sig.has_cls = true;
    } else if (token == "/") {
      if (keyword_only || sig.positional_only != 0) return sig;
      for (std::size_t k = 0; k < sig.count; ++k) sig.params[k].kind = ParamKind::PositionalOnly;
      sig.positional_only = sig.count;
    } else if (token == "*") {
      if (keyword_only) return sig;
      keyword_only = true;
    } else if (token.starts_with("**")) {
      if (!detail::is_name(token.substr(2))) return sig;
      sig.var_keyword = true;
      sig.var_keyword_name = token.substr(2);
    } else if (token.starts_with("*")) {
      return sig;  // *args is not supported
    } else {
      Param p;
      std::size_t eq = token.find('=');
      p.name = detail::trim(token.substr(0, eq));
      p.has_default = eq != std::string_view::npos;
      if (!detail::is_name(p.name)) return sig;
      if (p.has_default && !detail::read_default(detail::trim(token.substr(eq + 1)), p)) return sig;
      if (sig.count == kMaxParams) return sig;
      if (keyword_only) {
        p.kind = ParamKind::KeywordOnly;
        if (!p.has_default) ++sig.required_keyword_only;
      } else {
        // Required positional parameters must precede the ones with defaults.
        if (p.has_default) {
          seen_default = true;
        } else if (seen_default) {
          return sig;
        } else {
          ++sig.required_positional;
        }
        ++sig.positional;
      }
      for (std::size_t k = 0; k < sig.count; ++k)
        if (sig.params[k].name == p.name) return sig;
      sig.params[sig.count++] = p;
    }
    ++index;
  }
  sig.valid = true;
  return sig;
}

// Number of native parameters a body receives for the signature: one per parameter
// plus one for "**kwargs".
constexpr std::size_t bound_slot_count(const Signature& sig) {
  return sig.count + (sig.var_keyword ? 1 : 0);
}

// The name a callable shows in argument errors: "Cards.get()" for a member of a class
// (owner "Cards"), "timestamp_format()" for a module function (no owner).
struct CallName {
  std::string_view owner;
  std::string_view name;
  std::string full() const {
    std::string out;
    if (!owner.empty()) {
      out += owner;
      out += '.';
    }
    out += name;
    out += "()";
    return out;
  }
};

// The default objects of one callable's parameters, made from their literals on first
// use and kept for the life of the process (as Python keeps a function's defaults).
// Each callable's wrapper owns one. GIL held.
class DefaultObjects {
 public:
  // The default of parameter `index` (a borrowed reference), or null with the exception
  // set when it cannot be made.
  PyObject* get(const Signature& sig, std::size_t index);

 private:
  std::array<PyObject*, kMaxParams> made_{};
};

// Binds a vectorcall (`args[0..nargs)`, `kwnames` naming the trailing values) to the
// signature's parameters. `out` receives one borrowed object per parameter, the default
// when omitted; `kwargs` (when the signature has "**kwargs") receives a new dict of the
// remaining keywords, or null when there are none. `name` gives the messages' name.
// Returns false with a TypeError set on failure.
bool bind_arguments(const Signature& sig, const CallName& name, DefaultObjects& defaults,
                    PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject** out,
                    PyObject** kwargs);

// The same for a classic call (argument tuple, keyword dict or null).
bool bind_arguments_tuple(const Signature& sig, const CallName& name, DefaultObjects& defaults,
                          PyObject* args, PyObject* kwds, PyObject** out, PyObject** kwargs);

// The message texts, exposed for tests.
std::string too_many_positional_text(const Signature& sig, std::string_view full_name,
                                      std::size_t given);
std::string missing_arguments_text(std::string_view full_name, std::string_view kind,
                                   const std::string_view* names, std::size_t count);

}  // namespace tolm::py
