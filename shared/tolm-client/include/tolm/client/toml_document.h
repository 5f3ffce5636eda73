// Editable TOML documents: the user's text, changed only where an edit touches it.
//
// The client rewrites `credentials.toml` (a minted token beside the default profile's API
// key, the saved logins) and must keep everything else of the user's file: comments,
// blank lines, key order, unrelated keys and tables, the way each value was written. A
// TomlDocument keeps the text and its parsed tree (tolm/codec/toml.h) and edits the text
// at the parsed spans; after each edit it parses the text again, so the spans stay true.
// An edit that would not leave valid TOML is refused and changes nothing.
//
//   auto doc = TomlDocument::parse(text);
//   doc->set_string("default", "access_token", token, /*after=*/"api_key");
//   doc->set_tables("logins", {...});  // replaces every [[logins]] table, or removes them
//   write(doc->text());
//
// New lines use the document's line ending ("\r\n" when it has one, else "\n"). The text
// is wiped when the document is dropped (it may hold secrets). Not thread-safe.
#pragma once

#include <expected>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tolm/codec/error.h"
#include "tolm/codec/toml.h"

namespace tolm::client {

// A TOML basic string: the text in double quotes, with `"`, `\` and control characters
// escaped.
std::string toml_basic_string(std::string_view text);

// Why an edit of a TomlDocument was refused; the document is then unchanged.
struct TomlEditError {
  enum class Kind : std::uint8_t {
    NotATable,         // the named top-level entry is not a table
    OwnSection,        // the key's present value is a table or array of its own section
    NoEntryToFollow,   // the table has no entry to place the new key after
    InvalidResult,     // the edited text would not be valid TOML
  };
  Kind kind;
  std::string message;  // says what was refused, for logs and error details
  bool operator==(const TomlEditError&) const = default;
};

class TomlDocument {
 public:
  // An empty document (a root table without entries).
  TomlDocument();
  // Parses the text; the parser's error when it is not TOML.
  static codec::ReadResult<TomlDocument> parse(std::string text);

  TomlDocument(const TomlDocument&) = delete;
  TomlDocument& operator=(const TomlDocument&) = delete;
  TomlDocument(TomlDocument&&) noexcept = default;
  TomlDocument& operator=(TomlDocument&& other) noexcept;
  ~TomlDocument();

  const std::string& text() const { return text_; }
  const codec::toml::Node& root() const { return root_; }

  // Sets `key` of the top-level table `table` (a standard, inline or dotted table) to
  // the string `value`. A present value is replaced where it stands. Otherwise the key
  // is added after the entry `after` (or after the table's last entry when `after` is
  // absent): on a line of its own written like that entry (same indentation and dotted
  // prefix), or, in an inline table, as ", key = value". Fails when `table` is not a
  // top-level table, when the present value is a table or array of its own section, or
  // when the table has no entry to follow.
  std::expected<void, TomlEditError> set_string(std::string_view table, std::string_view key,
                                              std::string_view value, std::string_view after = {});

  // Removes the top-level `key` with everything written for it: its line(s), or every
  // "[key]" / "[[key]]" section (header and entries) and its sub-tables. Comments and
  // blank lines around them stay. Nothing to remove is not a failure.
  std::expected<void, TomlEditError> remove(std::string_view key);

  // Replaces the top-level `key` by an array of tables, one "[[key]]" section per entry
  // with its string values in the given order; an empty list removes the key. The
  // sections take the place of the first old "[[key]]" section, or go to the end of the
  // document when the key was absent or written inline.
  using StringTable = std::vector<std::pair<std::string, std::string>>;
  std::expected<void, TomlEditError> set_tables(std::string_view key, const std::vector<StringTable>& tables);

 private:
  struct Range {
    std::size_t begin;  // byte offsets, end exclusive
    std::size_t end;
  };
  // Replaces the text with `next` when it parses; else keeps the old one.
  std::expected<void, TomlEditError> commit(std::string next);
  std::size_t offset_of(codec::toml::Position p) const;
  std::size_t line_start(std::size_t line) const;
  std::size_t line_end(std::size_t line) const;  // after the line's newline
  std::string_view newline() const;
  // Whole-line ranges of everything written for a top-level entry.
  void collect(const codec::toml::Node& node, const codec::toml::Span* key_span, std::vector<Range>& out) const;
  std::string without(std::vector<Range> ranges) const;

  std::string text_;
  codec::toml::Node root_;
  std::vector<std::size_t> lines_;  // byte offset of each line's start
};

}  // namespace tolm::client
