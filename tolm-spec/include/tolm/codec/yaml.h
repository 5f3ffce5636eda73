// YAML documents as plain node trees, and their reading as JSON values.
//
// The reader turns YAML text into a tree of Nodes that keeps what a card reader needs to
// see: each scalar's text exactly as read and its style, each node's tag and anchor, the
// order of mapping entries (repeated keys included), and where each node starts. Aliases
// are replaced by copies of the nodes they name, so a tree never shares or loops.
//
// Hostile input fails in order instead of exhausting the process:
//   - collections nest at most kMaxDepth levels deep (the top-level collection is level
//     one); the collection that would be one level deeper fails with "recursion limit
//     exceeded" at its own position;
//   - the nodes added by alias copies are limited to 100 times the number of parse events
//     of the document, and the scalar text they add (tags and anchors included) to 16
//     times the length of the stream (at least 1 MiB); the copy that passes either limit
//     fails with "repetition limit exceeded" (no position). A "billion laughs" document
//     fails this way, and so do many aliases of one large scalar;
//   - an alias to an anchor not defined before it fails with "unknown anchor", and one
//     that names a node still open around it (a recursive alias) with "recursion limit
//     exceeded", both at the alias.
// Syntax errors carry the parser's own problem text and the problem's position. Within
// one document a syntax error anywhere wins over the alias failures. Nesting beyond the
// bound ends the reading at once (the parser's cost per token grows with the nesting),
// so it is reported even when a syntax error follows, and no later document is read.
//
// Example:
//   auto doc = tolm::codec::yaml::parse_document("name: demo\ntags: [a, b]\n");
//   if (!doc) return doc.error().to_string();   // the message, " at line L column C"
//   const Node& name = doc->entries[0].value;   // name.text == "demo", name.mark.line == 1
//
// Not thread-safe per object; distinct objects may be used on distinct threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolm/codec/error.h"
#include "tolm/codec/value.h"

namespace tolm::codec::yaml {

inline constexpr int kMaxDepth = 128;

inline constexpr std::string_view kRecursionLimitExceeded = "recursion limit exceeded";
inline constexpr std::string_view kRepetitionLimitExceeded = "repetition limit exceeded";
inline constexpr std::string_view kUnknownAnchor = "unknown anchor";
inline constexpr std::string_view kMoreThanOneDocument =
    "deserializing from YAML containing more than one document is not supported";
inline constexpr std::string_view kEndOfStream = "EOF while parsing a value";

// A place in the text.
struct Mark {
  std::size_t line = 1;    // from 1
  std::size_t column = 1;  // from 1, counted in characters (code points) of the line
  std::size_t offset = 0;  // from 0, in bytes from the start of the text
  friend bool operator==(const Mark&, const Mark&) = default;
};

// A reader failure: the message, and the position when the failure has one.
struct Error {
  std::string message;
  std::optional<Mark> mark;

  // The message, then " at line L column C" when there is a position.
  std::string to_string() const;
  // The same failure in the form the record readers report.
  ReadError to_read_error() const;
  friend bool operator==(const Error&, const Error&) = default;
};

enum class NodeKind : std::uint8_t { Scalar, Sequence, Mapping };
enum class ScalarStyle : std::uint8_t { Plain, SingleQuoted, DoubleQuoted, Literal, Folded };
enum class CollectionStyle : std::uint8_t { Block, Flow };

struct Entry;

// One node of a document.
//
// `tag` is the node's tag in its short written form: "" when the node has none, a local
// tag as written ("!pre", "!file", "!" alone for the non-specific tag), a tag of the YAML
// core family with the usual "!!" handle ("!!str", "!!int", also when written verbatim
// as "!<tag:yaml.org,2002:int>"), and any other global tag in full.
struct Node {
  NodeKind kind = NodeKind::Scalar;
  ScalarStyle scalar_style = ScalarStyle::Plain;              // scalars only
  CollectionStyle collection_style = CollectionStyle::Block;  // collections only
  Mark mark;  // where the node starts (its anchor or tag, if written first)
  std::string tag;
  std::string anchor;          // "" when the node carries no anchor
  std::string alias;           // the alias name when the node is a copy made for an alias
  std::string text;            // scalars: the text as read (escapes and folding applied)
  std::vector<Node> items;     // sequences
  std::vector<Entry> entries;  // mappings, in document order

  bool is_scalar() const { return kind == NodeKind::Scalar; }
  bool is_sequence() const { return kind == NodeKind::Sequence; }
  bool is_mapping() const { return kind == NodeKind::Mapping; }
  // A tag of the YAML core family ("!!" tags).
  bool has_core_tag() const { return tag.starts_with("!!"); }
  // Any other tag: local ("!name") or foreign global tags.
  bool has_local_tag() const { return !tag.empty() && !has_core_tag(); }
  // An untagged plain scalar whose text is empty, "~", "null", "Null" or "NULL".
  bool is_plain_null() const;

  friend bool operator==(const Node&, const Node&) = default;
};

struct Entry {
  Node key;
  Node value;
  friend bool operator==(const Entry&, const Entry&) = default;
};

// What parse_document does with a stream that holds no document at all (an empty text,
// or only comments and blank lines).
enum class EmptyStream : std::uint8_t {
  Fail,           // fails with kEndOfStream, no position
  EmptyDocument,  // reads as one document holding an empty plain scalar at line 1 column 1
};

// Receives the nodes of one document as the reader meets them, in document order: what
// the reader builds its trees from, for callers that build something else. A collection's
// nodes come between its begin() and end(), a mapping's as key, value, key, value. Tags
// are in the short form of Node::tag; the texts are valid during the call only.
class NodeReceiver {
 public:
  virtual void scalar(const Mark& mark, std::string_view tag, std::string_view anchor,
                      ScalarStyle style, std::string_view text) = 0;
  virtual void begin(const Mark& mark, NodeKind kind, CollectionStyle style, std::string_view tag,
                     std::string_view anchor) = 0;
  virtual void end() = 0;
  // An alias of an anchor met before it, not expanded.
  virtual void alias(const Mark& mark, std::string_view name) = 0;

 protected:
  ~NodeReceiver() = default;
};

// Reads the documents of a YAML stream one at a time. The text must outlive the reader.
class DocumentReader {
 public:
  explicit DocumentReader(std::string_view text);
  ~DocumentReader();
  DocumentReader(const DocumentReader&) = delete;
  DocumentReader& operator=(const DocumentReader&) = delete;

  // The next document's root node; nothing at the end of the stream. A document that
  // holds no node (for example "---" alone) gives an empty plain scalar. After an alias
  // failure inside a document the next call goes on with the following document; after
  // a syntax error or nesting beyond the bound the stream is over and every later call
  // gives nothing.
  std::expected<std::optional<Node>, Error> next();

 private:
  friend std::expected<Node, Error> parse_document(std::string_view text, EmptyStream empty);
  friend std::expected<void, Error> read_document_events(std::string_view text,
                                                         NodeReceiver& receiver);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Reads a stream that must hold exactly one document. A second document, valid or not,
// fails with kMoreThanOneDocument (no position); a syntax error in the first document is
// reported before that.
std::expected<Node, Error> parse_document(std::string_view text,
                                          EmptyStream empty = EmptyStream::Fail);

// Reads a stream that must hold exactly one document, as parse_document does with
// EmptyStream::Fail, giving the document's nodes to `receiver` instead of building a
// tree. The failures are parse_document's except those of alias expansion: aliases are
// given as they are. After a failure the receiver may have been given part of the document.
std::expected<void, Error> read_document_events(std::string_view text, NodeReceiver& receiver);

// ---- Reading nodes as values ---------------------------------------------------------
//
// The functions below recurse once per nesting level; trees from the reader nest at most
// kMaxDepth levels deep.
//
// Scalars are read by the YAML core schema:
//   - an untagged quoted or block scalar is a string;
//   - an untagged plain scalar is null when empty, "~", "null", "Null" or "NULL"; a
//     boolean for "true", "True", "TRUE", "false", "False", "FALSE" (no other spelling);
//     an integer: at most one leading "+", then "0x", "0o" or "0b" digits, or "-0x",
//     "-0o", "-0b" digits, or decimal digits with an optional "-", except that a decimal
//     of two or more digits starting with "0" ("007", "-01") is a string; an integer is
//     unsigned when it fits 64 bits, else signed when it fits, else it fails (fits 128
//     bits) or goes on as a float (longer); a float: ".inf", ".Inf", ".INF" with an
//     optional "+" or "-", ".nan", ".NaN", ".NAN", or decimal text with a point and/or an
//     exponent that reads as a finite double; anything else is a string;
//   - the core tags force the type: "!!null" takes "~", "null", "Null", "NULL"; "!!bool",
//     "!!int" and "!!float" parse the text by the rules above; a text that does not fit
//     fails with "invalid value: string \"...\", expected null" (or "a boolean", "an
//     integer", "a float"); every other core tag ("!!str" and the rest) gives a string;
//   - local tags are not looked at here.

// The wanted part of the failure for an integer beyond 64 bits ("invalid type: integer
// `N` as u128, expected any YAML value").
inline constexpr std::string_view kAnyYamlValue = "any YAML value";

// The value of a scalar node (null, boolean, integer, float or string). Failures carry
// the node's position. `any_value` is the wanted part of the integer-too-large failure.
std::expected<Value, Error> resolve_scalar(const Node& scalar,
                                           std::string_view any_value = kAnyYamlValue);
// The same for a scalar given by its parts, as a NodeReceiver is given them.
std::expected<Value, Error> resolve_scalar(std::string_view text, std::string_view tag,
                                           ScalarStyle style, const Mark& mark,
                                           std::string_view any_value = kAnyYamlValue);

// The integer and float rules above applied to any text, for readers that pick the rule
// by the type they want rather than by the scalar's resolution. parse_core_integer gives
// the value when it fits 64 bits (unsigned first), nothing otherwise; `wide`, when given,
// tells whether the text was an integer that fits only 128 bits. parse_core_float has no
// leading-zero exception ("007" is 7.0) and reads the ".inf" and ".nan" forms.
std::optional<Value> parse_core_integer(std::string_view text, bool* wide = nullptr);
std::optional<double> parse_core_float(std::string_view text);

// Checks a whole document as the card-file loader reads it, in document order: every
// scalar must resolve (see above) and no mapping may hold the same key twice. Keys are
// the same when they resolve to the same value, tags included (a plain key and a tagged
// key with the same text differ). A repeated key fails, at the mapping's position, with
// "duplicate entry " followed by "with null key", "with key `true`" (booleans), "with
// key 7" (numbers), "with key \"name\"" (strings) or "in YAML map" (sequence, mapping
// or tagged keys).
std::expected<void, Error> check_document(const Node& root);

// A node as a JSON value: null, booleans and strings as they resolve; integers as
// integers; finite floats as floats and the others as null; sequences as arrays;
// mappings as objects whose keys (local tags dropped) must be strings, a repeated text
// keeping its first position and taking the later value. A node with a local tag fails
// with "invalid type: enum, expected any valid JSON value"; a key that is not a string
// with "invalid type: <found>, expected a string key" (the first key of a mapping) or
// "..., expected a string" (later keys). These failures carry no position; failures
// of scalar reading carry the scalar's.
std::expected<Value, Error> to_json_value(const Node& node);

// The description of a resolved scalar in messages: "unit value", "boolean `true`",
// "integer `7`", "floating point `1.5`", "string \"x\"" (with escapes).
std::string describe_scalar(const Value& value);

}  // namespace tolm::codec::yaml
