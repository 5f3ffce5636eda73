// Canonical JSON: the text content hashes are taken over.
//
// No whitespace; object members sorted by the bytes of their written keys (the escaped
// key between its quotes: "B" before "a", "a" before "ab", "a b" before "a"); integers
// exact in decimal; floats in the ECMAScript number-to-text form (1.0 -> 1, 0.1 -> 0.1,
// 1e-7 -> 1e-7, 1e21 -> 1e+21, -0.0 -> 0), NaN and infinities as null; strings with only
// the quote, the backslash and the characters below U+0020 escaped (\b \t \n \f \r, the
// rest as \u00xx in lower case).
//
//   std::string out;
//   write_canonical_json(record, out);   // any value with a codec, or a codec::Value
//
// Each object is sorted on its own, from the member texts already written, in one pass
// over the value; no sorted copy of the value is made.
#pragma once

#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tolm/codec/describe.h"

namespace tolm::prompt {

// A sink that appends canonical JSON to a caller's buffer. Writes must be well formed
// (keys only inside objects, objects ended once); a write that finds no open object where
// it needs one records the failure "oh no".
class CanonicalJsonWriter final : public codec::Sink {
 public:
  explicit CanonicalJsonWriter(std::string& out) : final_(out) {}

  void begin_object() override;
  void key(std::string_view key) override;
  void end_object() override;
  void begin_array() override;
  void end_array() override;
  void null() override;
  void boolean(bool b) override;
  void int64(std::int64_t v) override;
  void uint64(std::uint64_t v) override;
  void float64(double v) override;
  void string(std::string_view s) override;

 private:
  // One open object: the member being written goes to `key` then `value`; finished
  // members wait in `members`, ordered by their written key bytes.
  struct Frame {
    std::string key;
    std::string value;
    std::map<std::string, std::string> members;
  };
  // One open container, innermost last.
  struct Open {
    bool is_array;
    bool first = true;  // arrays: no element written yet
  };
  std::string& current();
  void before_value();
  void finish_member(Frame& frame);
  bool in_object() const { return !open_.empty() && !open_.back().is_array; }

  std::string& final_;
  std::vector<Frame> frames_;
  std::vector<Open> open_;
};

// Appends a finite or non-finite double in the canonical form.
void append_canonical_number(std::string& out, double value);

// Appends the canonical text of `value` to `out`.
std::expected<void, codec::WriteError> write_canonical_json(const codec::Value& value,
                                                            std::string& out);

template <class T>
std::expected<void, codec::WriteError> write_canonical_json(const T& value, std::string& out) {
  CanonicalJsonWriter writer(out);
  codec::Codec<T>::write(writer, value);
  if (writer.error()) return std::unexpected(*writer.error());
  return {};
}

}  // namespace tolm::prompt
