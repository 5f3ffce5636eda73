// Sources: the inputs a reader walks. Every source answers the same few questions
// (what comes next, its scalar, its entries or elements) and knows how to word and
// place its errors, so one generic reader serves JSON text, JSON values, YAML and
// Python objects alike.
//
// Protocol, for a reader of one value:
//   peek() tells the kind of the next value;
//   then exactly one of read_null / read_bool / read_number / read_string, or
//   begin_object + (next_key + <read the value>)* + end_object, or
//   begin_array + (next_element + <read the value>)* + end_array, or skip() / hold(),
//   or invalid_type() to refuse the value.
// After a failure the source is not used again, except for fix() and abandon().
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolm/codec/error.h"
#include "tolm/codec/value.h"

namespace tolm::codec {

// DateTime: a TOML date, time or date-time, which only TOML sources give; read_string()
// reads its TOML text. Readers take timestamps as strings, so every reader refuses it
// by type (its text names it as "datetime `...`").
enum class Token : std::uint8_t { Null, Bool, Number, String, Array, Object, DateTime };

class Source {
 public:
  virtual ~Source() = default;

  virtual ReadResult<Token> peek() = 0;
  virtual ReadResult<void> read_null() = 0;
  virtual ReadResult<bool> read_bool() = 0;
  // The number as a Value of kind Int, UInt or Float.
  virtual ReadResult<Value> read_number() = 0;
  virtual ReadResult<std::string> read_string() = 0;

  // The invalid-type error for the value at the cursor (a scalar is consumed first so
  // that a text source reports the position after it).
  virtual ReadError invalid_type(std::string_view expected) = 0;
  // The refusal of a value at the cursor that can name no variant (neither a name nor a
  // map) where an enumeration is due: a type mismatch, wanted "string or map". JSON text
  // refuses it as no value at all ("expected value" at the value).
  virtual ReadError not_a_variant() { return invalid_type("string or map"); }
  // The invalid-value error for a value that has been read already.
  ReadError invalid_value(const Value& found, std::string_view expected) {
    return fix(codec::invalid_value(describe_found(found), expected));
  }

  virtual ReadResult<void> begin_object() = 0;
  // The next key, or nothing at the end of the object. The view stays valid until the
  // next call on the source.
  virtual ReadResult<std::optional<std::string_view>> next_key() = 0;
  virtual ReadResult<void> end_object() = 0;

  virtual ReadResult<void> begin_array() = 0;
  virtual ReadResult<bool> next_element() = 0;
  // Closes an array of which `count` elements were read; fails when elements remain,
  // with the wording of this source.
  virtual ReadResult<void> end_array(std::size_t count) = 0;

  // Skips one value (bounded in depth like reading).
  virtual ReadResult<void> skip();
  // Reads one value as a JSON value (bounded in depth like reading): a key repeated in a
  // map keeps its first position and takes the later value.
  virtual ReadResult<Value> hold();
  // Reads one value into a held copy that a reader will read again as records (for unions
  // that must look before they read). A key repeated in a map is kept as often as it was
  // given (Object::keeping_repeats), so that the record reading the copy refuses it as a
  // record read straight from this source would; reading a part of the copy as a JSON
  // value (hold) gives it the later value again.
  virtual ReadResult<Value> buffer() { return hold(); }

  // Gives an error without position the position where reading stopped (text sources).
  virtual ReadError fix(ReadError error) { return error; }
  // After a failure inside an object: lets a text source step over the closing brace,
  // so that the error's position is where a complete read would have stopped.
  virtual void abandon_object() {}
  virtual void abandon_array() {}

  // Whether this source reads a held copy (array leftovers are worded differently).
  virtual bool is_held() const { return false; }

  // Whether keys made by position_key name fields by their position here.
  virtual bool reads_position_keys() const { return false; }

  // The containers open at the cursor, counting those of the outer sources whose depth
  // bound this source shares. Every reader of one input spends this one budget.
  virtual int depth() const = 0;
};

// Where each value of a tree came from in its text (1-based line and column), for trees
// converted from a document format that has positions of its own (YAML). Values are known
// by their addresses, so the tree must not move while the table is used. Recording is an
// append; the index for lookups, which are rare (failures only), is built by the first
// one. Not thread-safe, lookups included.
class PositionTable {
 public:
  struct Position {
    std::size_t line = 0;
    std::size_t column = 0;
    friend bool operator==(const Position&, const Position&) = default;
  };

  // Records the position of `value`, replacing any recorded before.
  void set(const Value* value, Position position);
  std::optional<Position> find(const Value* value) const;
  // The number of values with a position.
  std::size_t size() const;

 private:
  struct Entry {
    const Value* value = nullptr;  // null: a free slot of the index
    Position position;
  };
  void index() const;
  std::size_t slot_of(const Value* value) const;

  std::vector<Entry> recorded_;  // in the order recorded
  // Open addressing over a power of two of slots, at most half of them used; the later of
  // two entries for one value wins. Empty until a lookup needs it, and after a change.
  mutable std::vector<Entry> slots_;
  mutable std::size_t used_ = 0;
};

// Field positions as keys. A document whose mapping keys need not be texts (YAML) may
// name a record's field by its position, an unsigned integer key; a held copy of such a
// document keeps that key as position_key(n), and a ValueSource made to read positions
// hands it to the record readers as the field at that position (beyond the last field:
// refused with "invalid value: integer `n`, expected field index 0 <= i < N" by records
// that refuse unknown keys, passed over by the others). The key begins with a NUL byte
// and the byte 0xFF, which no UTF-8 text holds, so no key of a document is taken for a
// position.
std::string position_key(std::uint64_t position);
// The position a key made by position_key stands for; nothing for any other key.
std::optional<std::uint64_t> key_position(std::string_view key);

// Reads a JSON value tree. The source consumes the tree: strings are moved out.
// `held` selects the wording of a held copy instead of a JSON value's. With a position
// table, errors without a position get the position of the value being read.
class ValueSource final : public Source {
 public:
  explicit ValueSource(Value& root, bool held = false, const PositionTable* positions = nullptr);
  // A source over a value taken from `outer` (what it held, or a part of that `inside`
  // containers down), sharing outer's depth bound: a reader that holds a copy and reads
  // it again through a new source never starts a fresh budget. It reads positions as
  // keys when `outer` does.
  ValueSource(Value& root, bool held, const Source& outer, int inside = 0);

  // Makes the source (and those made from it) read keys made by position_key as field
  // positions.
  ValueSource& read_position_keys() {
    position_keys_ = true;
    return *this;
  }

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
  ReadResult<Value> buffer() override;
  bool is_held() const override { return held_; }
  bool reads_position_keys() const override { return position_keys_; }
  int depth() const override { return base_depth_ + static_cast<int>(stack_.size()); }
  ReadError fix(ReadError error) override;
  void abandon_object() override;

 private:
  struct Frame {
    Value* container;
    std::size_t next = 0;
  };
  Value* current();
  void advance();
  // Opens the container at the cursor (an object or an array), bounded in depth.
  ReadResult<void> enter();
  // Takes the value at the cursor whole, refused when reading it would nest deeper than
  // the bound; `as_json_value` collapses the keys a buffered copy kept repeated.
  ReadResult<Value> take(bool as_json_value);

  Value* root_;
  bool root_taken_ = false;
  bool held_;
  int base_depth_ = 0;  // containers open in outer sources
  std::vector<Frame> stack_;
  Value* pending_ = nullptr;  // the value under the key just returned
  const PositionTable* positions_;
  const Value* last_ = nullptr;  // the value most recently looked at, for positions
  bool position_keys_ = false;
};

// Reads JSON text with the positions and syntax errors of a strict JSON parser.
class JsonTextSource final : public Source {
 public:
  explicit JsonTextSource(std::string_view text);

  ReadResult<Token> peek() override;
  ReadResult<void> read_null() override;
  ReadResult<bool> read_bool() override;
  ReadResult<Value> read_number() override;
  ReadResult<std::string> read_string() override;
  ReadError invalid_type(std::string_view expected) override;
  ReadError not_a_variant() override;
  ReadResult<void> begin_object() override;
  ReadResult<std::optional<std::string_view>> next_key() override;
  ReadResult<void> end_object() override;
  ReadResult<void> begin_array() override;
  ReadResult<bool> next_element() override;
  ReadResult<void> end_array(std::size_t count) override;
  ReadError fix(ReadError error) override;
  void abandon_object() override;
  void abandon_array() override;
  int depth() const override { return kRecursionLimit - remaining_depth_; }
  ReadResult<Value> buffer() override;

  // After the top-level value: only whitespace may follow.
  ReadResult<void> finish();
  // The byte offset of the cursor in the text.
  std::size_t offset() const { return i_; }

  // A key met again in one map of a buffered copy: its text, and the offset just past it,
  // where a record read straight from the text refuses it. Kept in text order.
  struct Repeat {
    std::string key;
    std::size_t end;
  };

 private:
  int skip_whitespace();  // next byte or -1 at the end, not consumed
  ReadError error_at(std::string_view message, std::size_t index) const;
  ReadError error(std::string_view message) const { return error_at(message, i_); }
  ReadError peek_error(std::string_view message) const {
    return error_at(message, i_ + 1 < s_.size() ? i_ + 1 : s_.size());
  }
  ReadResult<void> consume_colon();
  ReadResult<void> parse_ident(std::string_view rest);
  ReadResult<void> parse_string_into(std::string& out);
  ReadResult<std::string_view> parse_string_view();
  ReadResult<Value> parse_number();
  ReadResult<std::uint16_t> hex_escape();

  std::string_view s_;
  std::size_t i_ = 0;
  int remaining_depth_ = kRecursionLimit;
  bool colon_pending_ = false;
  std::vector<bool> first_;
  std::string scratch_;
  std::vector<Repeat> repeats_;
};

// Reads one complete JSON document into a value.
ReadResult<Value> parse_json(std::string_view text);

// Reads one value from any source into a JSON value tree.
ReadResult<Value> read_value(Source& source);

}  // namespace tolm::codec
