// YAML readers of an authored prompt's values: portable messages, the request format,
// free JSON objects (`body`, `response_format`) and the numeric settings, plus the pieces
// the prompt spec loader reads its own keys with (text values, absent values, mappings
// with a fixed set of keys).
//
//   auto doc = codec::yaml::parse_document("- role: user\n  content: Hi\n");
//   auto messages = read_yaml_messages(*doc, YamlPath::key_of(YamlPath::root(), "messages"));
//   if (!messages) return messages.error().to_string();
//     // e.g. "messages[0].role: unknown variant `system`, expected `user` or `assistant`
//     //       at line 1 column 9"
//
// These readers work on the YAML node tree itself, not on a JSON value converted from
// it, because how a scalar is taken depends on what its key wants: any scalar is text
// where text is due (a plain 42 as a model id is "42"), numbers follow their own rules
// per type ("007" is no u32 but is 7.0 as a float; "0x10" is 16 as an integer but no
// float), variants may be named by a local tag ("!user" on an empty node), and an empty
// plain scalar stands for an empty collection where one is due. The record codec's
// sources say what a value is before the reader says what it wants, so they cannot make
// these choices; the values that need no such choice (the untagged content union and its
// blocks and media sources) are read by the described records' own codecs from a held
// generic value.
//
// Scalars read as values ("generic values") by the YAML core schema of codec/yaml.h.
// Every failure carries the path of the node being read (mapping keys joined by ".",
// sequence positions in brackets: messages[0].role) and, when it has one, a position.
// Pure functions; the node tree is only read.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tolm/codec/value.h"
#include "tolm/codec/yaml.h"
#include "tolm/prompt/authored.h"
#include "tolm/prompt/portable.h"

namespace tolm::prompt {

// Where a node stands in its document. A path refers to its parent, so a child lives no
// longer than the path it was made from (children are made on the stack while walking).
class YamlPath {
 public:
  static YamlPath root() { return YamlPath(); }
  static YamlPath key_of(const YamlPath& parent, std::string_view key) {
    return YamlPath(&parent, key, 0);
  }
  static YamlPath index_of(const YamlPath& parent, std::size_t index) {
    return YamlPath(&parent, {}, index + 1);
  }
  // "" for the root; "a.b", "messages[0].role".
  std::string text() const;

 private:
  YamlPath() = default;
  YamlPath(const YamlPath* parent, std::string_view key, std::size_t index_plus_one)
      : parent_(parent), key_(key), index_plus_one_(index_plus_one) {}
  void append_to(std::string& out) const;

  const YamlPath* parent_ = nullptr;
  std::string_view key_;
  std::size_t index_plus_one_ = 0;  // 0 for a key (or the root)
};

struct YamlReadError {
  std::string message;
  std::string path;                        // "" at the top of the document
  std::optional<codec::yaml::Mark> mark;   // none for failures without a position

  // "path: message at line L column C": the path and ": " only when there is a path, the
  // position only when there is one and it is not the very start of the text.
  std::string to_string() const;
  friend bool operator==(const YamlReadError&, const YamlReadError&) = default;
};

template <class T>
using YamlReadResult = std::expected<T, YamlReadError>;

// ---- Values of an authored prompt ----------------------------------------------------

// A sequence of messages; an empty plain scalar (reached with a tag only, the loader
// taking an untagged one as absent) is an empty list; anything else is refused with
// "invalid type: <found>, expected a sequence". Each message is a mapping of `role` and
// `content` (tags on it ignored; an empty plain scalar counts as an empty mapping).
// A content that fits neither the text nor the block-list form fails with
// "data did not match any variant of untagged enum PortableContent" at its message.
YamlReadResult<std::vector<PortableMessage>> read_yaml_messages(const codec::yaml::Node& node,
                                                                const YamlPath& path);

// "chat_completion", ..., as a scalar's text (any style) or as the local tag of an empty
// node ("!responses").
YamlReadResult<PromptFormat> read_yaml_prompt_format(const codec::yaml::Node& node,
                                                     const YamlPath& path);

// A mapping as a JSON object: keys are the key scalars' texts; members keep their first
// position and take their last value; values by the core schema, with non-finite floats
// as null, integers beyond 64 bits refused with "JSON number out of range" and local tags
// with "invalid type: enum, expected any valid JSON value".
YamlReadResult<codec::Object> read_yaml_json_object(const codec::yaml::Node& node,
                                                    const YamlPath& path);

// Numbers of the settings: a plain scalar (any tag), or a literal block scalar with the
// type's core tag; the text read by the integer or float rule of codec/yaml.h. Refusals:
// "invalid type: <found>, expected i64" (u32, f64), and for u32 a parsed value above its
// range "invalid value: integer `N`, expected u32".
YamlReadResult<std::int64_t> read_yaml_i64(const codec::yaml::Node& node, const YamlPath& path);
YamlReadResult<std::uint32_t> read_yaml_u32(const codec::yaml::Node& node, const YamlPath& path);
YamlReadResult<double> read_yaml_f64(const codec::yaml::Node& node, const YamlPath& path);

// ---- Pieces for readers of records ---------------------------------------------------

// How a node is described as the found part of a message: "sequence", "map", or the
// scalar by what it reads as (local tags ignored): "unit value", "boolean `true`",
// "integer `7`", "floating point `1.5`", "string \"x\"".
std::string describe_yaml_node(const codec::yaml::Node& node);

// Whether an optional value is absent: an untagged plain scalar that is empty, "~",
// "null", "Null" or "NULL", or a plain scalar with the core null tag and one of the four
// words (another text under that tag is refused with "invalid value: string \"x\",
// expected null"). Quoted, block and otherwise tagged scalars are present.
YamlReadResult<bool> yaml_value_absent(const codec::yaml::Node& node, const YamlPath& path);

// Any scalar as its text, whatever its style and tag; a sequence or mapping is refused
// with "invalid type: sequence, expected a string".
YamlReadResult<std::string> read_yaml_text(const codec::yaml::Node& node, const YamlPath& path);

// A sequence of texts (read_yaml_text); an empty plain scalar is an empty list; anything
// else is refused with "invalid type: <found>, expected a sequence".
YamlReadResult<std::vector<std::string>> read_yaml_texts(const codec::yaml::Node& node,
                                                         const YamlPath& path);

// Walks a mapping whose keys are the given names (tags on the mapping are ignored; an
// empty plain scalar counts as an empty mapping; anything else is refused with "invalid
// type: <found>, expected <expected>"). Each key must be a scalar whose text is one of
// the names, met once; its value goes to `on_value(index, value_node, value_path)` as
// soon as the key is met, and the first failure ends the walk. Returns which names were
// met. Refusals: "unknown field `k`, expected ...", "duplicate field `k`" and "invalid
// type: map, expected field identifier" (a collection as a key).
template <std::size_t N, class OnValue>
YamlReadResult<std::bitset<N>> read_yaml_fields(const codec::yaml::Node& node, const YamlPath& path,
                                                const std::array<std::string_view, N>& names,
                                                std::string_view expected, OnValue&& on_value);

// The missing-field failure of a mapping read by read_yaml_fields: the first name in
// `names` whose bit is not set in `seen` among `required`, at the mapping.
template <std::size_t N>
std::optional<YamlReadError> yaml_missing_field(const codec::yaml::Node& node, const YamlPath& path,
                                                const std::array<std::string_view, N>& names,
                                                const std::bitset<N>& seen,
                                                std::initializer_list<std::size_t> required);

// A failure at a node: its message, the path's text and the node's position.
YamlReadError yaml_error_at(const codec::yaml::Node& node, const YamlPath& path, codec::ReadError error);

namespace detail {
// The non-template part of read_yaml_fields: checks the node and gives its entries (none
// for an empty scalar), or the refusal.
YamlReadResult<std::span<const codec::yaml::Entry>> yaml_fields_of(const codec::yaml::Node& node,
                                                                   const YamlPath& path,
                                                                   std::string_view expected);
// The index of a key among the names, or the refusal of the key.
YamlReadResult<std::size_t> yaml_field_index(const codec::yaml::Entry& entry, const YamlPath& path,
                                             std::span<const std::string_view> names,
                                             std::span<const bool> seen,
                                             const codec::yaml::Node& mapping);
}  // namespace detail

template <std::size_t N, class OnValue>
YamlReadResult<std::bitset<N>> read_yaml_fields(const codec::yaml::Node& node, const YamlPath& path,
                                                const std::array<std::string_view, N>& names,
                                                std::string_view expected, OnValue&& on_value) {
  auto entries = detail::yaml_fields_of(node, path, expected);
  if (!entries) return std::unexpected(std::move(entries.error()));
  std::array<bool, N> seen{};
  std::bitset<N> met;
  for (const auto& entry : *entries) {
    auto index = detail::yaml_field_index(entry, path, names, seen, node);
    if (!index) return std::unexpected(std::move(index.error()));
    seen[*index] = true;
    met.set(*index);
    YamlPath value_path = YamlPath::key_of(path, names[*index]);
    if (auto r = on_value(*index, entry.value, value_path); !r) return std::unexpected(std::move(r.error()));
  }
  return met;
}

template <std::size_t N>
std::optional<YamlReadError> yaml_missing_field(const codec::yaml::Node& node, const YamlPath& path,
                                                const std::array<std::string_view, N>& names,
                                                const std::bitset<N>& seen,
                                                std::initializer_list<std::size_t> required) {
  for (std::size_t i : required) {
    if (!seen[i]) return yaml_error_at(node, path, codec::missing_field(names[i]));
  }
  return std::nullopt;
}

}  // namespace tolm::prompt
