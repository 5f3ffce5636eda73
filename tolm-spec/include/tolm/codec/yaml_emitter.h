// The YAML text of card files, written from events.
//
// One Emitter writes one stream of one document, with no directive and no document
// markers: block style, nested mappings indented by two columns, the items of a
// sequence under a mapping key at the key's own indentation, empty collections as "[]"
// and "{}", no line width limit, UTF-8 written as it is, single line feeds, and a line
// break at the end. Keys and values are written in the order of the calls; nothing is
// sorted or filled in.
//
// Text scalars (keys and text values) take the first style that gives the text back:
//   - a text with a line feed: a literal block ("|", with the chomping and indentation
//     indicators that keep the exact text); double quotes with escapes where a block
//     cannot (a space at the end or before a line break, characters that are not
//     printable, or a place where blocks are not allowed);
//   - a text that would read back as something else: single quotes. These are the empty
//     text; "~", "null", "Null", "NULL"; "true", "True", "TRUE", "false", "False",
//     "FALSE"; integers (decimal, "0x", "0o", "0b", with an optional sign); floats (digits
//     with a point and/or an exponent, with an optional sign; ".inf" forms with an
//     optional sign; ".nan" forms); and signed or unsigned runs of two or more digits
//     starting with "0". So are the texts that readers of the older YAML rules take
//     for something else, so that every YAML reader gives the text back: the words
//     "yes", "no", "on", "off" (capitalised and upper case too), "=" and
//     "<<"; numbers with "_" separators or sexagesimal parts ("1_000", "12:30"); and
//     dates and date-times ("2024-01-01", "2024-1-2 3:04:05"). A date-time value
//     itself (`timestamp`) stays plain;
//   - any other text: plain where the plain style allows it, else single quotes, else
//     double quotes with escapes. Texts with a carriage return or one of the other line
//     breaks (U+0085, U+2028, U+2029) are always double-quoted, since no other style
//     keeps those characters as they are.
// Booleans, null and integers are plain ("true", "null", "-7"); floats are plain in the
// shortest form that reads back to the same double (see FloatStyle::Plain), with ".nan",
// ".inf" and "-.inf" for the others.
//
// Every call returns the first failure met by this emitter, and does nothing once there
// is one, so a writer may stop at the first failure or check only at the end.
//
// Example:
//   Emitter out;
//   out.begin_mapping();
//   out.text("name");
//   out.text("demo");
//   out.text("tags");
//   write_string_list_yaml(out, tags);
//   out.end_mapping();
//   auto text = out.finish();   // "name: demo\ntags:\n- a\n"
//
// Not thread-safe.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tolm/codec/sink.h"
#include "tolm/codec/value.h"

namespace tolm::codec::yaml {

using EmitResult = std::expected<void, WriteError>;

class Emitter {
 public:
  Emitter();
  ~Emitter();
  Emitter(const Emitter&) = delete;
  Emitter& operator=(const Emitter&) = delete;

  // A block mapping; `tag`, when not empty, is written before it (a local tag such as
  // "!pre").
  EmitResult begin_mapping(std::string_view tag = {});
  EmitResult end_mapping();
  EmitResult begin_sequence();
  EmitResult end_sequence();

  // A text scalar, in the style chosen by the rules above. The text must be UTF-8.
  EmitResult text(std::string_view text);
  // A date-time's RFC 3339 text: plain, although older YAML readers take it for a
  // date-time rather than a text (it is one); otherwise as `text`.
  EmitResult timestamp(std::string_view text);
  EmitResult boolean(bool value);
  EmitResult null();
  EmitResult integer(std::int64_t value);
  EmitResult unsigned_integer(std::uint64_t value);
  EmitResult floating(double value);

  // Records a failure met by a writer (a value it cannot represent): every later call,
  // and finish(), report it, so no text is given.
  EmitResult fail(std::string message);

  // Ends the document and gives the whole text. The emitter is spent afterwards. On a
  // failure no partial text is given.
  std::expected<std::string, WriteError> finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A JSON value at the current place: null, booleans, integers as integers, floats as
// floats, strings as text scalars, arrays as sequences in order, and objects as mappings
// in their stored order.
EmitResult write_json_value_yaml(Emitter& out, const Value& value);

// A block sequence of text scalars in stored order; "[]" when empty. The caller writes
// the key.
EmitResult write_string_list_yaml(Emitter& out, std::span<const std::string> items);

// The key, then the text, or "null" when absent.
EmitResult write_optional_string_yaml(Emitter& out, std::string_view key,
                                      const std::optional<std::string>& value);

}  // namespace tolm::codec::yaml
