#include "tolm/prompt/canonical_json.h"

#include <cmath>

#include "tolm/codec/number_text.h"
#include "tolm/codec/sink.h"

namespace tolm::prompt {

namespace {
// The failure of a write that finds no open object where it needs one.
constexpr std::string_view kNoOpenObject = "oh no";
}  // namespace

std::string& CanonicalJsonWriter::current() {
  return frames_.empty() ? final_ : frames_.back().value;
}

void CanonicalJsonWriter::before_value() {
  if (open_.empty() || !open_.back().is_array) return;
  if (!open_.back().first) current().push_back(',');
  open_.back().first = false;
}

// Moves the member just written into the frame's map; a later member with the same
// written key replaces the earlier one.
void CanonicalJsonWriter::finish_member(Frame& frame) {
  if (frame.key.empty()) return;
  frame.members.insert_or_assign(std::move(frame.key), std::move(frame.value));
  frame.key.clear();
  frame.value.clear();
}

void CanonicalJsonWriter::begin_object() {
  before_value();
  current().push_back('{');
  frames_.emplace_back();
  open_.push_back(Open{false});
}

void CanonicalJsonWriter::key(std::string_view key) {
  if (!in_object()) {
    fail(std::string(kNoOpenObject));
    return;
  }
  Frame& frame = frames_.back();
  finish_member(frame);
  codec::append_json_string(frame.key, key);
}

void CanonicalJsonWriter::end_object() {
  if (!in_object()) {
    fail(std::string(kNoOpenObject));
    return;
  }
  Frame frame = std::move(frames_.back());
  frames_.pop_back();
  open_.pop_back();
  finish_member(frame);
  std::string& out = current();
  bool first = true;
  for (const auto& [k, v] : frame.members) {
    if (!first) out.push_back(',');
    first = false;
    out += k;
    out.push_back(':');
    out += v;
  }
  out.push_back('}');
}

void CanonicalJsonWriter::begin_array() {
  before_value();
  current().push_back('[');
  open_.push_back(Open{true});
}

void CanonicalJsonWriter::end_array() {
  if (open_.empty() || !open_.back().is_array) {
    fail(std::string(kNoOpenObject));
    return;
  }
  open_.pop_back();
  current().push_back(']');
}

void CanonicalJsonWriter::null() {
  before_value();
  current() += "null";
}

void CanonicalJsonWriter::boolean(bool b) {
  before_value();
  current() += b ? "true" : "false";
}

void CanonicalJsonWriter::int64(std::int64_t v) {
  before_value();
  codec::append_int(current(), v);
}

void CanonicalJsonWriter::uint64(std::uint64_t v) {
  before_value();
  codec::append_uint(current(), v);
}

void CanonicalJsonWriter::float64(double v) {
  before_value();
  append_canonical_number(current(), v);
}

void CanonicalJsonWriter::string(std::string_view s) {
  before_value();
  codec::append_json_string(current(), s);
}

// The ECMAScript Number-to-String layout over the shortest round-trip digits.
void append_canonical_number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == 0) {
    out.push_back('0');
    return;
  }
  if (value < 0) out.push_back('-');
  codec::ShortestDigits d = codec::shortest_digits(std::fabs(value));
  const std::string_view digits(d.digits, static_cast<std::size_t>(d.length));
  const int k = d.length;
  const int n = d.point;
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out += digits.substr(0, static_cast<std::size_t>(n));
    out.push_back('.');
    out += digits.substr(static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += digits;
  } else {
    out.push_back(digits.front());
    if (k > 1) {
      out.push_back('.');
      out += digits.substr(1);
    }
    out.push_back('e');
    const int exponent = n - 1;
    out.push_back(exponent >= 0 ? '+' : '-');
    codec::append_uint(out, static_cast<std::uint64_t>(exponent >= 0 ? exponent : -exponent));
  }
}

std::expected<void, codec::WriteError> write_canonical_json(const codec::Value& value,
                                                            std::string& out) {
  CanonicalJsonWriter writer(out);
  codec::write_value(writer, value);
  if (writer.error()) return std::unexpected(*writer.error());
  return {};
}

}  // namespace tolm::prompt
