// The card-file YAML emitter: libyaml's event emitter with the layout of card files and
// our own choice of scalar styles.
#include "tolm/codec/yaml_emitter.h"

#include <yaml.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tolm/codec/number_text.h"

namespace tolm::codec::yaml {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool all_digits(std::string_view s, int base) {
  if (s.empty()) return false;
  for (char c : s) {
    bool ok = base == 16  ? (is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
              : base == 8 ? (c >= '0' && c <= '7')
              : base == 2 ? (c == '0' || c == '1')
                          : is_digit(c);
    if (!ok) return false;
  }
  return true;
}

// An integer ("0123" included), with an optional sign.
bool looks_like_integer(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'o' || s[1] == 'b')) {
    return all_digits(s.substr(2), s[1] == 'x' ? 16 : s[1] == 'o' ? 8 : 2);
  }
  return all_digits(s, 10);
}

// Digits with a point and/or an exponent, or the infinity and not-a-number words.
bool looks_like_float(std::string_view s) {
  if (s == ".nan" || s == ".NaN" || s == ".NAN") return true;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (s == ".inf" || s == ".Inf" || s == ".INF") return true;
  std::size_t i = 0;
  std::size_t digits = 0;
  bool point = false;
  bool exponent = false;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    point = true;
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    exponent = true;
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t start = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    if (i == start) return false;
  }
  return i == s.size() && (point || exponent);
}

// Whether a plain scalar with this text would read back as something other than the
// text itself.
bool reads_as_non_string(std::string_view s) {
  return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL" || s == "true" ||
         s == "True" || s == "TRUE" || s == "false" || s == "False" || s == "FALSE" ||
         looks_like_integer(s) || looks_like_float(s);
}

// Counts the characters of `s` from `i` on that are digits or, when `underscores`,
// "_", and moves `i` past them.
std::size_t take_digits(std::string_view s, std::size_t& i, bool underscores) {
  std::size_t start = i;
  while (i < s.size() && (is_digit(s[i]) || (underscores && s[i] == '_'))) ++i;
  return i - start;
}

// A number as the older YAML rules read it: "_" separators in integers ("1_000",
// "0b1_0", "0x_F") and floats ("1_0.5"), and sexagesimal integers and floats ("1:30",
// "-1:30:00.5").
bool looks_like_yaml11_number(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'b')) {
    bool hex = s[1] == 'x';
    for (char c : s.substr(2)) {
      bool ok = c == '_' || (hex ? (is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
                                 : (c == '0' || c == '1'));
      if (!ok) return false;
    }
    return true;
  }
  std::size_t i = 0;
  if (s.empty() || !is_digit(s[0])) {
    // ".5_0" and the like: a point, then digits.
    if (s.size() < 2 || s[0] != '.') return false;
    i = 1;
    if (take_digits(s, i, true) == 0) return false;
  } else {
    take_digits(s, i, true);
    bool sexagesimal = false;
    while (i < s.size() && s[i] == ':') {
      // Each further part is one or two digits, the first of two from 0 to 5.
      std::size_t start = ++i;
      std::size_t n = take_digits(s, i, false);
      if (n == 0 || n > 2 || (n == 2 && s[start] > '5')) return false;
      sexagesimal = true;
    }
    if (i == s.size()) return true;
    if (s[i] != '.') return false;
    ++i;
    take_digits(s, i, true);
    if (sexagesimal) return i == s.size();
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i == s.size() || (s[i] != '+' && s[i] != '-')) return false;
    ++i;
    if (take_digits(s, i, false) == 0) return false;
  }
  return i == s.size();
}

// A date ("2024-01-01") or a date-time ("2024-1-2T3:04:05.5Z", "2024-01-02 03:04:05 +1")
// as the older YAML rules read them.
bool looks_like_yaml11_timestamp(std::string_view s) {
  std::size_t i = 0;
  auto digits = [&](std::size_t min, std::size_t max) {
    std::size_t start = i;
    while (i < s.size() && i - start < max && is_digit(s[i])) ++i;
    return i - start >= min;
  };
  auto at = [&](char c) {
    if (i < s.size() && s[i] == c) return ++i, true;
    return false;
  };
  if (!digits(4, 4) || !at('-')) return false;
  std::size_t date_start = i;
  if (!digits(1, 2) || !at('-') || !digits(1, 2)) return false;
  if (i == s.size()) return i - date_start == 5;  // a bare date has two-digit parts
  if (s[i] == 'T' || s[i] == 't') {
    ++i;
  } else {
    std::size_t blanks = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i, ++blanks;
    if (blanks == 0) return false;
  }
  if (!digits(1, 2) || !at(':') || !digits(2, 2) || !at(':') || !digits(2, 2)) return false;
  if (at('.')) digits(0, s.size());
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i == s.size() || at('Z')) return i == s.size();
  if (!at('+') && !at('-')) return false;
  if (!digits(1, 2)) return false;
  if (at(':') && !digits(2, 2)) return false;
  return i == s.size();
}

// Whether a reader of the older YAML rules would read this plain scalar as something
// other than the text: their further booleans, numbers and dates, and the "=" and "<<"
// keys.
bool reads_as_non_string_in_yaml11(std::string_view s) {
  static constexpr std::string_view kWords[] = {"yes", "Yes", "YES", "no",  "No",  "NO",  "on",
                                                "On",  "ON",  "off", "Off", "OFF", "=",   "<<"};
  for (std::string_view word : kWords) {
    if (s == word) return true;
  }
  return looks_like_yaml11_number(s) || looks_like_yaml11_timestamp(s);
}

// Line breaks that only escapes keep: carriage return, U+0085, U+2028, U+2029.
bool has_other_break(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c == '\r') return true;
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85) {
      return true;
    }
    if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) == 0xA8 ||
         static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
      return true;
    }
  }
  return false;
}

// The style asked of libyaml; it falls back from plain to single quotes to double
// quotes, and from a literal block to double quotes, where the text needs it.
// A date-time value (`timestamp`) is written plain where an older reader would take
// it for a date-time, which it is.
yaml_scalar_style_t text_style(std::string_view s, bool is_timestamp = false) {
  if (has_other_break(s)) return YAML_DOUBLE_QUOTED_SCALAR_STYLE;
  if (s.find('\n') != std::string_view::npos) return YAML_LITERAL_SCALAR_STYLE;
  if (reads_as_non_string(s)) return YAML_SINGLE_QUOTED_SCALAR_STYLE;
  if (!is_timestamp && reads_as_non_string_in_yaml11(s)) return YAML_SINGLE_QUOTED_SCALAR_STYLE;
  return YAML_PLAIN_SCALAR_STYLE;
}

int append_to_string(void* data, unsigned char* buffer, std::size_t size) {
  static_cast<std::string*>(data)->append(reinterpret_cast<const char*>(buffer), size);
  return 1;
}

// What libyaml appends after a document that ends in a block scalar with kept trailing
// line breaks. The stream end ends that scalar as well, so the marker is left out.
constexpr std::string_view kDocumentEndLine = "...\n";

}  // namespace

struct Emitter::Impl {
  yaml_emitter_t emitter{};
  std::string out;
  std::optional<WriteError> failure;
  bool finished = false;

  Impl() {
    out.reserve(128);
    yaml_emitter_initialize(&emitter);
    yaml_emitter_set_output(&emitter, append_to_string, &out);
    yaml_emitter_set_encoding(&emitter, YAML_UTF8_ENCODING);
    yaml_emitter_set_unicode(&emitter, 1);
    yaml_emitter_set_width(&emitter, -1);
    yaml_emitter_set_indent(&emitter, 2);
    yaml_emitter_set_break(&emitter, YAML_LN_BREAK);
    // One stream, one document with neither directives nor a start marker.
    yaml_event_t event;
    yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING);
    if (!emit(event).has_value()) return;
    if (yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, 1)) {
      (void)emit(event);
    } else {
      fail("out of memory");
    }
  }
  ~Impl() { yaml_emitter_delete(&emitter); }

  EmitResult fail(std::string message) {
    if (!failure) failure = WriteError{std::move(message)};
    return std::unexpected(*failure);
  }

  // Emits an initialized event (libyaml takes it over either way).
  EmitResult emit(yaml_event_t& event) {
    if (failure) {
      yaml_event_delete(&event);
      return std::unexpected(*failure);
    }
    if (!yaml_emitter_emit(&emitter, &event)) {
      return fail(emitter.problem != nullptr ? emitter.problem : "out of memory");
    }
    return {};
  }

  EmitResult ready() {
    if (failure) return std::unexpected(*failure);
    if (finished) return fail("the YAML document is already finished");
    return {};
  }

  EmitResult scalar(std::string_view value, yaml_scalar_style_t style) {
    if (auto ok = ready(); !ok) return ok;
    if (value.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
      return fail("text too long for a YAML scalar");
    }
    yaml_event_t event;
    // An empty view may have no storage at all; the event needs a text to point at.
    const char* text = value.empty() ? "" : value.data();
    if (!yaml_scalar_event_initialize(
            &event, nullptr, nullptr, reinterpret_cast<yaml_char_t*>(const_cast<char*>(text)),
            static_cast<int>(value.size()), 1, 1, style)) {
      return fail("text is not valid UTF-8");
    }
    return emit(event);
  }
};

Emitter::Emitter() : impl_(std::make_unique<Impl>()) {}
Emitter::~Emitter() = default;

EmitResult Emitter::begin_mapping(std::string_view tag) {
  if (auto ok = impl_->ready(); !ok) return ok;
  std::string tag_text(tag);
  yaml_event_t event;
  bool tagged = !tag_text.empty();
  if (!yaml_mapping_start_event_initialize(
          &event, nullptr, tagged ? reinterpret_cast<yaml_char_t*>(tag_text.data()) : nullptr,
          tagged ? 0 : 1, YAML_BLOCK_MAPPING_STYLE)) {
    return impl_->fail("tag is not valid UTF-8");
  }
  return impl_->emit(event);
}

EmitResult Emitter::end_mapping() {
  if (auto ok = impl_->ready(); !ok) return ok;
  yaml_event_t event;
  yaml_mapping_end_event_initialize(&event);
  return impl_->emit(event);
}

EmitResult Emitter::begin_sequence() {
  if (auto ok = impl_->ready(); !ok) return ok;
  yaml_event_t event;
  yaml_sequence_start_event_initialize(&event, nullptr, nullptr, 1, YAML_BLOCK_SEQUENCE_STYLE);
  return impl_->emit(event);
}

EmitResult Emitter::end_sequence() {
  if (auto ok = impl_->ready(); !ok) return ok;
  yaml_event_t event;
  yaml_sequence_end_event_initialize(&event);
  return impl_->emit(event);
}

EmitResult Emitter::text(std::string_view text) {
  return impl_->scalar(text, text_style(text));
}

EmitResult Emitter::timestamp(std::string_view text) {
  return impl_->scalar(text, text_style(text, /*is_timestamp=*/true));
}

EmitResult Emitter::boolean(bool value) {
  return impl_->scalar(value ? "true" : "false", YAML_PLAIN_SCALAR_STYLE);
}

EmitResult Emitter::null() {
  return impl_->scalar("null", YAML_PLAIN_SCALAR_STYLE);
}

EmitResult Emitter::integer(std::int64_t value) {
  std::string s;
  append_int(s, value);
  return impl_->scalar(s, YAML_PLAIN_SCALAR_STYLE);
}

EmitResult Emitter::unsigned_integer(std::uint64_t value) {
  std::string s;
  append_uint(s, value);
  return impl_->scalar(s, YAML_PLAIN_SCALAR_STYLE);
}

EmitResult Emitter::floating(double value) {
  std::string s;
  if (std::isnan(value)) {
    s = ".nan";
  } else if (std::isinf(value)) {
    s = value < 0 ? "-.inf" : ".inf";
  } else {
    append_float(s, value, FloatStyle::Plain);
  }
  return impl_->scalar(s, YAML_PLAIN_SCALAR_STYLE);
}

EmitResult Emitter::fail(std::string message) {
  return impl_->fail(std::move(message));
}

std::expected<std::string, WriteError> Emitter::finish() {
  if (auto ok = impl_->ready(); !ok) return std::unexpected(ok.error());
  yaml_event_t event;
  yaml_document_end_event_initialize(&event, 1);
  if (auto ok = impl_->emit(event); !ok) return std::unexpected(ok.error());
  yaml_stream_end_event_initialize(&event);
  if (auto ok = impl_->emit(event); !ok) return std::unexpected(ok.error());
  if (!yaml_emitter_flush(&impl_->emitter)) {
    return std::unexpected(impl_->fail("failed to flush the YAML text").error());
  }
  impl_->finished = true;
  std::string text = std::move(impl_->out);
  if (text.ends_with(kDocumentEndLine) &&
      (text.size() == kDocumentEndLine.size() ||
       text[text.size() - kDocumentEndLine.size() - 1] == '\n')) {
    text.resize(text.size() - kDocumentEndLine.size());
  }
  return text;
}

EmitResult write_json_value_yaml(Emitter& out, const Value& value) {
  struct Frame {
    const Value* container;
    std::size_t next;
  };
  std::vector<Frame> stack;
  auto open = [&](const Value& v) -> EmitResult {
    switch (v.kind()) {
      case ValueKind::Null:
        return out.null();
      case ValueKind::Bool:
        return out.boolean(v.as_bool());
      case ValueKind::Int:
        return out.integer(v.as_int());
      case ValueKind::UInt:
        return out.unsigned_integer(v.as_uint());
      case ValueKind::Float:
        return out.floating(v.as_float());
      case ValueKind::String:
        return out.text(v.as_string());
      case ValueKind::Array:
        stack.push_back(Frame{&v, 0});
        return out.begin_sequence();
      case ValueKind::Object:
        stack.push_back(Frame{&v, 0});
        return out.begin_mapping();
    }
    return {};
  };
  if (auto ok = open(value); !ok) return ok;
  while (!stack.empty()) {
    const Value& container = *stack.back().container;
    std::size_t index = stack.back().next++;
    if (container.is_array()) {
      const Array& items = container.as_array();
      if (index == items.size()) {
        stack.pop_back();
        if (auto ok = out.end_sequence(); !ok) return ok;
      } else if (auto ok = open(items[index]); !ok) {
        return ok;
      }
    } else {
      const auto& members = container.as_object().members();
      if (index == members.size()) {
        stack.pop_back();
        if (auto ok = out.end_mapping(); !ok) return ok;
      } else {
        if (auto ok = out.text(members[index].key); !ok) return ok;
        if (auto ok = open(members[index].value); !ok) return ok;
      }
    }
  }
  return {};
}

EmitResult write_string_list_yaml(Emitter& out, std::span<const std::string> items) {
  if (auto ok = out.begin_sequence(); !ok) return ok;
  for (const std::string& item : items) {
    if (auto ok = out.text(item); !ok) return ok;
  }
  return out.end_sequence();
}

EmitResult write_optional_string_yaml(Emitter& out, std::string_view key,
                                      const std::optional<std::string>& value) {
  if (auto ok = out.text(key); !ok) return ok;
  return value ? out.text(*value) : out.null();
}

}  // namespace tolm::codec::yaml
