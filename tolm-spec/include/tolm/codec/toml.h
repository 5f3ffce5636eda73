// TOML documents as plain node trees with positions, and their reading through the
// generic record readers.
//
// parse_document turns TOML text (toml++) into a tree of Nodes that keeps what readers
// and in-place editors need: each table's entries in file order, every key's and value's
// span in the text, and how a table or array was written (inline, under a header, or
// implied by a dotted key or a deeper header). TomlSource walks such a tree for the
// record readers of record.h, so a record described once reads from TOML like from JSON
// or YAML, with the same error texts and " at line L column C" appended:
//
//   auto cfg = tolm::codec::toml::decode_toml<GlobalConfig>(text);
//   if (!cfg) return cfg.error().to_string();  // "unknown field `x`, expected `client` at line 3 column 1"
//
// TOML has no null, so optional fields are simply absent. A TOML date, time or date-time
// is Token::DateTime: the readers of this system take timestamps as quoted RFC 3339
// strings, so each refuses it through invalid_type(), whose text names it as
// "datetime `...`"; read_string() and hold() give its TOML text.
//
// Tables and arrays nest at most as deep as every reader walks (kRecursionLimit levels,
// the root table included): deeper input fails to parse with "recursion limit exceeded"
// where the level begins, and a value held at the cursor must fit what is left.
//
// Parse errors carry toml++'s description and position; a key defined twice reads
// "duplicate key `k`". Positions are 1-based lines and columns counted in characters
// (code points) of the line.
//
// Pure functions and single-owner objects; distinct objects may be used on distinct
// threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolm/codec/error.h"
#include "tolm/codec/describe.h"
#include "tolm/codec/source.h"

namespace tolm::codec::toml {

struct Position {
  std::size_t line = 0;    // from 1; 0 when unknown
  std::size_t column = 0;  // from 1, in characters of the line
  friend auto operator<=>(const Position&, const Position&) = default;
};

// A stretch of text: `end` is one past the last character.
struct Span {
  Position begin;
  Position end;
  friend bool operator==(const Span&, const Span&) = default;
};

enum class NodeKind : std::uint8_t { String, Integer, Float, Boolean, DateTime, Array, Table };

// How a table or an array was written.
enum class Layout : std::uint8_t {
  Inline,    // a value: "{ ... }", "[ ... ]", or a scalar
  Header,    // a table under "[name]", an element of "[[name]]", or the array of "[[name]]"
  Implicit,  // a table made by a dotted key ("a.b = 1") or the root
};

struct Entry;

struct Node {
  NodeKind kind = NodeKind::Table;
  Layout layout = Layout::Inline;
  // Tables under a header: the header; arrays of "[[name]]": first to last header; other
  // values: the value itself.
  Span span;
  std::string text;  // String: the value; DateTime: its TOML text
  std::int64_t integer = 0;
  double number = 0;
  bool boolean = false;
  std::vector<Node> items;      // Array
  std::vector<Entry> entries;   // Table, in file order of the keys

  bool is_table() const { return kind == NodeKind::Table; }
  bool is_array() const { return kind == NodeKind::Array; }
  bool is_string() const { return kind == NodeKind::String; }
  // The entry with this key of a table; null when absent or not a table.
  const Entry* find(std::string_view key) const;
};

struct Entry {
  std::string key;
  Span key_span;  // the last segment of the key as written (the "b" of "a.b")
  Node value;
};

// Parses a whole document into its root table.
ReadResult<Node> parse_document(std::string_view text);

// The found-value description of a node in messages: "string \"x\"", "integer `7`",
// "floating point `1.5`", "boolean `true`", "datetime `1979-05-27`", "sequence", "map".
std::string describe_node(const Node& node);

// Reads a node tree for the record readers. The source consumes the tree (strings are
// moved out). Errors without a position get the position of what was read last: a key
// for "unknown field", the table for "missing field", the value otherwise.
class TomlSource final : public Source {
 public:
  explicit TomlSource(Node& root);

  ReadResult<Token> peek() override;
  ReadResult<void> read_null() override;
  ReadResult<bool> read_bool() override;
  ReadResult<Value> read_number() override;
  ReadResult<std::string> read_string() override;
  ReadError invalid_type(std::string_view expected) override;
  ReadResult<void> begin_object() override;
  ReadResult<std::optional<std::string_view>> next_key() override;
  ReadResult<void> end_object() override;
  ReadResult<void> begin_array() override;
  ReadResult<bool> next_element() override;
  ReadResult<void> end_array(std::size_t count) override;
  ReadResult<void> skip() override;
  ReadResult<Value> hold() override;
  ReadError fix(ReadError error) override;
  void abandon_object() override;
  void abandon_array() override;
  int depth() const override { return static_cast<int>(stack_.size()); }

  // The node at the cursor (for hand-written readers that must look at a TOML value).
  const Node* current_node() const;

 private:
  struct Frame {
    Node* container;
    std::size_t next = 0;
  };
  Node* current() const;
  void advance();
  void look_at(Position p) { last_ = p; }

  Node* root_;
  bool root_taken_ = false;
  std::vector<Frame> stack_;
  Node* pending_ = nullptr;  // the value under the key just returned
  Position last_;
};

// Converts a node (a held copy) that stands inside `depth` open tables and arrays:
// tables to objects, arrays to arrays, date-times to their text. A node nesting beyond
// the readers' bound fails with "recursion limit exceeded".
ReadResult<Value> to_value(const Node& node, int depth = 0);

// Reads T from a TOML document.
template <class T>
ReadResult<T> decode_toml(std::string_view text) {
  auto root = parse_document(text);
  if (!root) return std::unexpected(std::move(root.error()));
  TomlSource src(*root);
  return Codec<T>::read(src);
}

// Reads T from a parsed tree (which it consumes).
template <class T>
ReadResult<T> read_toml(Node& root) {
  TomlSource src(root);
  return Codec<T>::read(src);
}

}  // namespace tolm::codec::toml
