#include "tolm/codec/source.h"

#include "tolm/codec/number_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <iterator>
#include <utility>
#include <cmath>
#include <cstring>

namespace tolm::codec {

// ---------------------------------------------------------------------------------------
// Generic operations.

namespace {

// One walk for every source; instantiated for the concrete JSON text source too, so that
// parsing a document makes no virtual calls. Members and elements gather on one scratch
// stack shared by the whole walk, so each container is allocated once at its final size.
struct Scratch {
  std::vector<Member> members;
  std::vector<Value> items;
  // For a buffered copy of JSON text: where each key gathered in `members` ends, the
  // repeated keys of the map just read, and every repeat of the copy.
  std::vector<std::size_t> key_ends;
  std::vector<std::size_t> repeated;
  std::vector<JsonTextSource::Repeat>* repeats = nullptr;
  // The failure that ended the walk.
  std::optional<ReadError> failure;
};

// Reads one value. Values are returned as they are built, so each is moved only into the
// scratch stack and from there into its container; a failure is kept in the scratch, the
// walk stops there and the value returned is null. kBuffer: a buffered copy of JSON text
// (JsonTextSource::buffer), keeping repeated keys.
template <bool kBuffer, class S>
Value read_tree(S& src, Scratch& scratch) {
  auto fail = [&](ReadError&& error) {
    scratch.failure = std::move(error);
    return Value();
  };
  auto tok = src.peek();
  if (!tok) return fail(std::move(tok.error()));
  switch (*tok) {
    case Token::Null: {
      if (auto r = src.read_null(); !r) return fail(std::move(r.error()));
      return Value();
    }
    case Token::Bool: {
      auto r = src.read_bool();
      if (!r) return fail(std::move(r.error()));
      return Value(*r);
    }
    case Token::Number: {
      auto r = src.read_number();
      if (!r) return fail(std::move(r.error()));
      return std::move(*r);
    }
    case Token::String:
    case Token::DateTime: {  // a TOML date-time is held as its text
      auto r = src.read_string();
      if (!r) return fail(std::move(r.error()));
      return Value(std::move(*r));
    }
    case Token::Array: {
      if (auto r = src.begin_array(); !r) return fail(std::move(r.error()));
      const std::size_t base = scratch.items.size();
      while (true) {
        auto more = src.next_element();
        if (!more) return fail(std::move(more.error()));
        if (!*more) break;
        scratch.items.push_back(read_tree<kBuffer>(src, scratch));
        if (scratch.failure) return Value();
      }
      Array items(std::make_move_iterator(scratch.items.begin() + base),
                  std::make_move_iterator(scratch.items.end()));
      scratch.items.resize(base);
      if (auto r = src.end_array(items.size()); !r) return fail(std::move(r.error()));
      return Value(std::move(items));
    }
    case Token::Object: {
      if (auto r = src.begin_object(); !r) return fail(std::move(r.error()));
      const std::size_t base = scratch.members.size();
      const std::size_t key_base = scratch.key_ends.size();
      while (true) {
        auto key = src.next_key();
        if (!key) return fail(std::move(key.error()));
        if (!*key) break;
        std::string k(**key);
        if constexpr (kBuffer) scratch.key_ends.push_back(src.offset());
        scratch.members.push_back(Member{std::move(k), read_tree<kBuffer>(src, scratch)});
        if (scratch.failure) return Value();
      }
      std::vector<Member> gathered(std::make_move_iterator(scratch.members.begin() + base),
                                   std::make_move_iterator(scratch.members.end()));
      scratch.members.resize(base);
      Object members;
      if constexpr (kBuffer) {
        members = Object::keeping_repeats(std::move(gathered), &scratch.repeated);
        for (std::size_t i : scratch.repeated) {
          scratch.repeats->push_back(JsonTextSource::Repeat{std::as_const(members).members()[i].key,
                                                            scratch.key_ends[key_base + i]});
        }
        scratch.repeated.clear();
        scratch.key_ends.resize(key_base);
      } else {
        // A key met again keeps its first place and takes the later value.
        members = Object(std::move(gathered));
      }
      if (auto r = src.end_object(); !r) return fail(std::move(r.error()));
      return Value(std::move(members));
    }
  }
  return Value();
}

template <bool kBuffer = false, class S>
ReadResult<Value> read_value_from(S& src, Scratch& scratch) {
  Value value = read_tree<kBuffer>(src, scratch);
  if (scratch.failure) return std::unexpected(std::move(*scratch.failure));
  return value;
}

template <class S>
ReadResult<Value> read_value_from(S& src) {
  Scratch scratch;
  return read_value_from(src, scratch);
}

}  // namespace

ReadResult<Value> read_value(Source& src) {
  if (auto* text = dynamic_cast<JsonTextSource*>(&src)) return read_value_from(*text);
  return read_value_from(src);
}

ReadResult<void> Source::skip() {
  auto v = read_value(*this);
  if (!v) return std::unexpected(std::move(v.error()));
  return {};
}

ReadResult<Value> Source::hold() { return read_value(*this); }

// ---------------------------------------------------------------------------------------
// PositionTable

std::size_t PositionTable::slot_of(const Value* value) const {
  // Values are at least 8 bytes apart: the low bits carry nothing.
  std::uint64_t h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(value) >> 3) *
                    0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(h ^ (h >> 32)) & (slots_.size() - 1);
}

void PositionTable::set(const Value* value, Position position) {
  recorded_.push_back(Entry{value, position});
  slots_.clear();
}

void PositionTable::index() const {
  if (!slots_.empty() || recorded_.empty()) return;
  std::size_t n = 64;
  while (n < 2 * recorded_.size()) n *= 2;
  slots_.assign(n, Entry{});
  used_ = 0;
  for (const Entry& e : recorded_) {
    std::size_t i = slot_of(e.value);
    while (slots_[i].value != nullptr && slots_[i].value != e.value) i = (i + 1) & (n - 1);
    if (slots_[i].value == nullptr) ++used_;
    slots_[i] = e;
  }
}

std::optional<PositionTable::Position> PositionTable::find(const Value* value) const {
  index();
  if (slots_.empty() || value == nullptr) return std::nullopt;
  for (std::size_t i = slot_of(value); slots_[i].value != nullptr; i = (i + 1) & (slots_.size() - 1)) {
    if (slots_[i].value == value) return slots_[i].position;
  }
  return std::nullopt;
}

std::size_t PositionTable::size() const {
  index();
  return recorded_.empty() ? 0 : used_;
}

// ---------------------------------------------------------------------------------------
// ValueSource

ValueSource::ValueSource(Value& root, bool held, const PositionTable* positions)
    : root_(&root), held_(held), positions_(positions) {}

ValueSource::ValueSource(Value& root, bool held, const Source& outer, int inside)
    : root_(&root),
      held_(held),
      base_depth_(outer.depth() + inside),
      positions_(nullptr),
      position_keys_(outer.reads_position_keys()) {}

namespace {
constexpr std::string_view kPositionMark{"\x00\xff", 2};
}  // namespace

std::string position_key(std::uint64_t position) {
  std::string key(kPositionMark);
  append_uint(key, position);
  return key;
}

std::optional<std::uint64_t> key_position(std::string_view key) {
  if (!key.starts_with(kPositionMark)) return std::nullopt;
  std::uint64_t n = 0;
  auto digits = key.substr(kPositionMark.size());
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

ReadError ValueSource::fix(ReadError error) {
  if (error.has_position() || !positions_ || !last_) return error;
  if (auto at = positions_->find(last_)) {
    error.line = at->line;
    error.column = at->column;
  }
  return error;
}

Value* ValueSource::current() {
  if (pending_) return pending_;
  if (stack_.empty()) return root_taken_ ? nullptr : root_;
  Frame& f = stack_.back();
  if (f.container->is_array()) {
    auto& a = f.container->as_array();
    return f.next <= a.size() && f.next > 0 ? &a[f.next - 1] : nullptr;
  }
  return nullptr;
}

// Marks the value at the cursor as consumed.
void ValueSource::advance() {
  if (pending_) {
    pending_ = nullptr;
  } else if (stack_.empty()) {
    root_taken_ = true;
  }
}

ReadResult<Token> ValueSource::peek() {
  Value* v = current();
  if (!v) return std::unexpected(ReadError{"value is missing"});
  last_ = v;
  switch (v->kind()) {
    case ValueKind::Null:
      return Token::Null;
    case ValueKind::Bool:
      return Token::Bool;
    case ValueKind::Int:
    case ValueKind::UInt:
    case ValueKind::Float:
      return Token::Number;
    case ValueKind::String:
      return Token::String;
    case ValueKind::Array:
      return Token::Array;
    case ValueKind::Object:
      return Token::Object;
  }
  return Token::Null;
}

ReadResult<void> ValueSource::read_null() {
  advance();
  return {};
}

ReadResult<bool> ValueSource::read_bool() {
  bool b = current()->as_bool();
  advance();
  return b;
}

ReadResult<Value> ValueSource::read_number() {
  Value v = std::move(*current());
  advance();
  return v;
}

ReadResult<std::string> ValueSource::read_string() {
  std::string s = std::move(current()->as_string());
  advance();
  return s;
}

ReadError ValueSource::invalid_type(std::string_view expected) {
  Value* v = current();
  if (!v) return ReadError{"value is missing"};
  last_ = v;
  return fix(codec::invalid_type(describe_found(*v), expected));
}

ReadResult<void> ValueSource::enter() {
  if (depth() + 1 >= kRecursionLimit) {
    return std::unexpected(ReadError{std::string(syntax::kRecursionLimitExceeded)});
  }
  Value* v = current();
  advance();
  stack_.push_back(Frame{v, 0});
  return {};
}

ReadResult<void> ValueSource::begin_object() { return enter(); }

ReadResult<std::optional<std::string_view>> ValueSource::next_key() {
  Frame& f = stack_.back();
  auto& members = f.container->as_object().members();
  if (f.next >= members.size()) return std::optional<std::string_view>();
  Member& m = members[f.next++];
  pending_ = &m.value;
  last_ = &m.value;
  return std::optional<std::string_view>(m.key);
}

void ValueSource::abandon_object() {
  if (!stack_.empty()) last_ = stack_.back().container;
}

ReadResult<void> ValueSource::end_object() {
  // A record reads every entry, so nothing can be left over here.
  stack_.pop_back();
  return {};
}

ReadResult<void> ValueSource::begin_array() { return enter(); }

ReadResult<bool> ValueSource::next_element() {
  Frame& f = stack_.back();
  auto& a = f.container->as_array();
  if (f.next >= a.size()) return false;
  ++f.next;
  return true;
}

ReadResult<void> ValueSource::end_array(std::size_t count) {
  Frame f = stack_.back();
  stack_.pop_back();
  std::size_t len = f.container->as_array().size();
  if (count < len) {
    if (held_) {
      std::string expected;
      append_uint(expected, count);
      expected += count == 1 ? " element in sequence" : " elements in sequence";
      return std::unexpected(codec::invalid_length(len, expected));
    }
    return std::unexpected(codec::invalid_length(len, "fewer elements in array"));
  }
  return {};
}

ReadResult<void> ValueSource::skip() {
  auto v = take(false);
  if (!v) return std::unexpected(std::move(v.error()));
  return {};
}

ReadResult<Value> ValueSource::take(bool as_json_value) {
  Value* root = current();
  // Every container of the value, with the containers its reading would have open.
  std::vector<std::pair<Value*, int>> open;
  if (root->is_array() || root->is_object()) open.emplace_back(root, 1);
  while (!open.empty()) {
    auto [v, level] = open.back();
    open.pop_back();
    if (depth() + level >= kRecursionLimit) {
      return std::unexpected(ReadError{std::string(syntax::kRecursionLimitExceeded)});
    }
    auto visit = [&](Value& inner) {
      if (inner.is_array() || inner.is_object()) open.emplace_back(&inner, level + 1);
    };
    if (v->is_array()) {
      for (Value& item : v->as_array()) visit(item);
    } else {
      Object& members = v->as_object();
      if (as_json_value) members.collapse_repeats();
      for (Member& m : members) visit(m.value);
    }
  }
  Value v = std::move(*root);
  advance();
  return v;
}

ReadResult<Value> ValueSource::hold() { return take(true); }

ReadResult<Value> ValueSource::buffer() { return take(false); }

// ---------------------------------------------------------------------------------------
// JsonTextSource

JsonTextSource::JsonTextSource(std::string_view text) : s_(text) {}

ReadError JsonTextSource::error_at(std::string_view message, std::size_t index) const {
  // Line: 1 + line feeds before the start of the line holding `index`; column: bytes
  // from that line's start up to `index`.
  std::size_t start_of_line = 0;
  std::size_t line = 1;
  for (std::size_t k = 0; k < index; ++k) {
    if (s_[k] == '\n') {
      ++line;
      start_of_line = k + 1;
    }
  }
  return ReadError{std::string(message), line, index - start_of_line};
}

ReadError JsonTextSource::fix(ReadError e) {
  if (e.has_position()) return e;
  // A key refused as repeated while a buffered copy was read again goes where a record
  // read straight from the text refuses it: just past the repeat, the latest one of that
  // key buffered so far. (With a colon pending, the reader refuses the key it has just
  // been given, at the cursor.)
  if (!colon_pending_ && !repeats_.empty()) {
    for (auto r = repeats_.rbegin(); r != repeats_.rend(); ++r) {
      if (e.message == duplicate_field(r->key).message) return error_at(e.message, r->end);
    }
  }
  return error(e.message);
}

ReadResult<Value> JsonTextSource::buffer() {
  Scratch scratch;
  scratch.repeats = &repeats_;
  return read_value_from<true>(*this, scratch);
}

namespace {

// Text is scanned eight bytes at a time where a run is likely (indentation, the plain
// part of a string): each byte of interest is flagged by its top bit in a word, and the
// lowest flag of each test is exact, so the first flagged byte is the first byte of
// interest.
constexpr std::uint64_t kEachByte = 0x0101010101010101ull;
constexpr std::uint64_t kTopBits = 0x8080808080808080ull;

std::uint64_t load_word(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = std::byteswap(w);
  return w;  // the byte at p lowest
}
// Flags the bytes equal to zero.
std::uint64_t zero_bytes(std::uint64_t w) { return (w - kEachByte) & ~w & kTopBits; }
// Index of the lowest flagged byte.
std::size_t first_flagged(std::uint64_t flags) {
  return static_cast<std::size_t>(std::countr_zero(flags)) / 8;
}

// First byte at or after p that is not a space.
const char* skip_spaces(const char* p, const char* end) {
  while (end - p >= 8) {
    const std::uint64_t other = load_word(p) ^ (kEachByte * ' ');
    if (other != 0) return p + first_flagged(other);
    p += 8;
  }
  while (p != end && *p == ' ') ++p;
  return p;
}

}  // namespace

int JsonTextSource::skip_whitespace() {
  const char* const begin = s_.data();
  const char* const end = begin + s_.size();
  const char* p = begin + i_;
  while (p != end) {
    const char c = *p;
    if (c == ' ') {
      p = skip_spaces(p, end);
    } else if (c == '\n' || c == '\t' || c == '\r') {
      ++p;
    } else {
      i_ = static_cast<std::size_t>(p - begin);
      return static_cast<unsigned char>(c);
    }
  }
  i_ = s_.size();
  return -1;
}

ReadResult<void> JsonTextSource::consume_colon() {
  colon_pending_ = false;
  int c = skip_whitespace();
  if (c == ':') {
    ++i_;
    return {};
  }
  if (c < 0) return std::unexpected(peek_error(syntax::kEofWhileParsingObject));
  return std::unexpected(peek_error(syntax::kExpectedColon));
}

ReadResult<Token> JsonTextSource::peek() {
  if (colon_pending_) {
    if (auto r = consume_colon(); !r) return std::unexpected(std::move(r.error()));
  }
  int c = skip_whitespace();
  switch (c) {
    case -1:
      return std::unexpected(peek_error(syntax::kEofWhileParsingValue));
    case 'n':
      return Token::Null;
    case 't':
    case 'f':
      return Token::Bool;
    case '"':
      return Token::String;
    case '[':
      return Token::Array;
    case '{':
      return Token::Object;
    default:
      if (c == '-' || (c >= '0' && c <= '9')) return Token::Number;
      return std::unexpected(peek_error(syntax::kExpectedValue));
  }
}

ReadResult<void> JsonTextSource::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (i_ >= s_.size()) return std::unexpected(error(syntax::kEofWhileParsingValue));
    char c = s_[i_++];
    if (c != expected) return std::unexpected(error(syntax::kExpectedIdent));
  }
  return {};
}

ReadResult<void> JsonTextSource::read_null() {
  ++i_;
  return parse_ident("ull");
}

ReadResult<bool> JsonTextSource::read_bool() {
  char c = s_[i_++];
  if (c == 't') {
    if (auto r = parse_ident("rue"); !r) return std::unexpected(std::move(r.error()));
    return true;
  }
  if (auto r = parse_ident("alse"); !r) return std::unexpected(std::move(r.error()));
  return false;
}

namespace {
bool is_digit(int c) { return c >= '0' && c <= '9'; }
}  // namespace

ReadResult<Value> JsonTextSource::parse_number() {
  const std::size_t start = i_;
  bool negative = false;
  if (s_[i_] == '-') {
    negative = true;
    ++i_;
  }
  auto peek_byte = [&]() -> int {
    return i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : -1;
  };
  // Integer part.
  if (i_ >= s_.size()) return std::unexpected(error(syntax::kInvalidNumber));
  char first = s_[i_++];
  std::uint64_t significand = 0;
  bool overflow = false;
  if (first == '0') {
    if (is_digit(peek_byte())) return std::unexpected(peek_error(syntax::kInvalidNumber));
  } else if (first >= '1' && first <= '9') {
    significand = static_cast<std::uint64_t>(first - '0');
    while (is_digit(peek_byte())) {
      auto d = static_cast<std::uint64_t>(s_[i_] - '0');
      if (!overflow) {
        if (significand > (UINT64_MAX - d) / 10) {
          overflow = true;
        } else {
          significand = significand * 10 + d;
        }
      }
      ++i_;
    }
  } else {
    return std::unexpected(error(syntax::kInvalidNumber));
  }
  bool is_float = overflow;
  if (peek_byte() == '.') {
    is_float = true;
    ++i_;
    if (!is_digit(peek_byte())) {
      if (peek_byte() < 0) return std::unexpected(peek_error(syntax::kEofWhileParsingValue));
      return std::unexpected(peek_error(syntax::kInvalidNumber));
    }
    while (is_digit(peek_byte())) ++i_;
  }
  bool exp_negative = false;
  if (peek_byte() == 'e' || peek_byte() == 'E') {
    is_float = true;
    ++i_;
    if (peek_byte() == '+') {
      ++i_;
    } else if (peek_byte() == '-') {
      exp_negative = true;
      ++i_;
    }
    if (i_ >= s_.size()) return std::unexpected(error(syntax::kEofWhileParsingValue));
    if (!is_digit(s_[i_])) {
      ++i_;
      return std::unexpected(error(syntax::kInvalidNumber));
    }
    while (is_digit(peek_byte())) ++i_;
  }
  if (!is_float) {
    if (!negative) return Value(significand);
    if (significand == 0 || significand > (1ull << 63)) {
      // "-0" and integers below the signed range are floats.
      return Value(-static_cast<double>(significand));
    }
    return Value(static_cast<long long>(-static_cast<std::int64_t>(significand - 1) - 1));
  }
  double d = 0;
  auto res = std::from_chars(s_.data() + start + (negative ? 1 : 0), s_.data() + i_, d);
  if (res.ec == std::errc::result_out_of_range) {
    if (!exp_negative) return std::unexpected(error(syntax::kNumberOutOfRange));
    d = 0.0;  // underflow rounds to zero
  }
  if (std::isinf(d)) return std::unexpected(error(syntax::kNumberOutOfRange));
  return Value(negative ? -d : d);
}

ReadResult<Value> JsonTextSource::read_number() { return parse_number(); }

ReadResult<std::uint16_t> JsonTextSource::hex_escape() {
  if (s_.size() - i_ < 4) {
    i_ = s_.size();
    return std::unexpected(error(syntax::kEofWhileParsingString));
  }
  std::uint16_t n = 0;
  for (int k = 0; k < 4; ++k) {
    char c = s_[i_ + k];
    int d = is_digit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                             : -1;
    if (d < 0) {
      i_ += 4;
      return std::unexpected(error(syntax::kInvalidEscape));
    }
    n = static_cast<std::uint16_t>(n * 16 + d);
  }
  i_ += 4;
  return n;
}

namespace {

void push_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Length of the valid UTF-8 prefix of [p, end) that holds no quote, backslash or
// control character.
std::size_t plain_run(const char* p, const char* end, bool& bad_utf8) {
  const char* q = p;
  while (q < end) {
    // Plain ASCII eight bytes at a time, up to a byte that is not: a quote, a backslash,
    // a control character or the first byte of a longer character.
    while (end - q >= 8) {
      const std::uint64_t w = load_word(q);
      const std::uint64_t flags = (w & kTopBits) | ((w - kEachByte * 0x20) & ~w & kTopBits) |
                                  zero_bytes(w ^ (kEachByte * '"')) |
                                  zero_bytes(w ^ (kEachByte * '\\'));
      if (flags != 0) {
        q += first_flagged(flags);
        break;
      }
      q += 8;
    }
    if (q == end) break;
    auto c = static_cast<unsigned char>(*q);
    if (c < 0x80) {
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++q;
      continue;
    }
    int len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || q + len > end) {
      bad_utf8 = true;
      break;
    }
    std::uint32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (int k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(q[k]);
      if ((cc & 0xC0) != 0x80) {
        bad_utf8 = true;
        return static_cast<std::size_t>(q - p);
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      bad_utf8 = true;
      break;
    }
    q += len;
  }
  return static_cast<std::size_t>(q - p);
}

}  // namespace

ReadResult<std::string_view> JsonTextSource::parse_string_view() {
  // Fast path: a string without escapes is a view into the text itself.
  std::size_t start = i_ + 1;
  bool bad_utf8 = false;
  std::size_t run = plain_run(s_.data() + start, s_.data() + s_.size(), bad_utf8);
  if (!bad_utf8 && start + run < s_.size() && s_[start + run] == '"') {
    i_ = start + run + 1;
    return s_.substr(start, run);
  }
  if (auto r = parse_string_into(scratch_); !r) return std::unexpected(std::move(r.error()));
  return std::string_view(scratch_);
}

ReadResult<void> JsonTextSource::parse_string_into(std::string& out) {
  ++i_;  // opening quote
  out.clear();
  while (true) {
    bool bad_utf8 = false;
    std::size_t run = plain_run(s_.data() + i_, s_.data() + s_.size(), bad_utf8);
    out.append(s_.data() + i_, run);
    i_ += run;
    if (bad_utf8) {
      ++i_;
      return std::unexpected(error(syntax::kInvalidUnicodeCodePoint));
    }
    if (i_ >= s_.size()) return std::unexpected(error(syntax::kEofWhileParsingString));
    char c = s_[i_++];
    if (c == '"') return {};
    if (c != '\\') return std::unexpected(error(syntax::kControlCharacter));
    if (i_ >= s_.size()) return std::unexpected(error(syntax::kEofWhileParsingString));
    char e = s_[i_++];
    switch (e) {
      case '"':
        out.push_back('"');
        break;
      case '\\':
        out.push_back('\\');
        break;
      case '/':
        out.push_back('/');
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'u': {
        auto n = hex_escape();
        if (!n) return std::unexpected(std::move(n.error()));
        if (*n >= 0xDC00 && *n <= 0xDFFF) {
          return std::unexpected(error(syntax::kLoneLeadingSurrogate));
        }
        if (*n < 0xD800 || *n > 0xDBFF) {
          push_utf8(out, *n);
          break;
        }
        if (i_ >= s_.size()) return std::unexpected(error(syntax::kEofWhileParsingString));
        if (s_[i_] != '\\') {
          ++i_;
          return std::unexpected(error(syntax::kUnexpectedEndOfHexEscape));
        }
        ++i_;
        if (i_ >= s_.size()) return std::unexpected(error(syntax::kEofWhileParsingString));
        if (s_[i_] != 'u') {
          ++i_;
          return std::unexpected(error(syntax::kUnexpectedEndOfHexEscape));
        }
        ++i_;
        auto n2 = hex_escape();
        if (!n2) return std::unexpected(std::move(n2.error()));
        if (*n2 < 0xDC00 || *n2 > 0xDFFF) {
          return std::unexpected(error(syntax::kLoneLeadingSurrogate));
        }
        std::uint32_t cp = ((static_cast<std::uint32_t>(*n - 0xD800) << 10) |
                            static_cast<std::uint32_t>(*n2 - 0xDC00)) +
                           0x10000;
        push_utf8(out, cp);
        break;
      }
      default:
        return std::unexpected(error(syntax::kInvalidEscape));
    }
  }
}

ReadResult<std::string> JsonTextSource::read_string() {
  auto view = parse_string_view();
  if (!view) return std::unexpected(std::move(view.error()));
  return std::string(*view);
}

ReadError JsonTextSource::not_a_variant() {
  if (auto tok = peek(); !tok) return std::move(tok.error());
  return peek_error(syntax::kExpectedValue);
}

ReadError JsonTextSource::invalid_type(std::string_view expected) {
  auto tok = peek();
  if (!tok) return std::move(tok.error());
  std::string found;
  switch (*tok) {
    case Token::Null: {
      if (auto r = read_null(); !r) return std::move(r.error());
      found = "null";
      break;
    }
    case Token::Bool: {
      auto r = read_bool();
      if (!r) return std::move(r.error());
      found = *r ? "boolean `true`" : "boolean `false`";
      break;
    }
    case Token::Number: {
      auto r = parse_number();
      if (!r) return std::move(r.error());
      found = describe_found(*r);
      break;
    }
    case Token::String: {
      if (auto r = parse_string_into(scratch_); !r) return std::move(r.error());
      found = describe_string(scratch_);
      break;
    }
    case Token::Array:
      found = "sequence";
      break;
    case Token::Object:
      found = "map";
      break;
    case Token::DateTime:  // never given by JSON text
      found = "datetime";
      break;
  }
  return error(codec::invalid_type(found, expected).message);
}

ReadResult<void> JsonTextSource::begin_object() {
  if (--remaining_depth_ == 0) {
    return std::unexpected(peek_error(syntax::kRecursionLimitExceeded));
  }
  ++i_;
  first_.push_back(true);
  return {};
}

ReadResult<std::optional<std::string_view>> JsonTextSource::next_key() {
  if (colon_pending_) {
    // The previous entry's value was never read: that only happens after a failure.
    return std::unexpected(ReadError{"value is missing"});
  }
  int c = skip_whitespace();
  if (c == '}') return std::optional<std::string_view>();
  if (c == ',' && !first_.back()) {
    ++i_;
    c = skip_whitespace();
  } else if (c >= 0) {
    if (!first_.back()) return std::unexpected(peek_error(syntax::kExpectedObjectCommaOrEnd));
    first_.back() = false;
  } else {
    return std::unexpected(peek_error(syntax::kEofWhileParsingObject));
  }
  if (c == '"') {
    auto key = parse_string_view();
    if (!key) return std::unexpected(std::move(key.error()));
    colon_pending_ = true;
    return std::optional<std::string_view>(*key);
  }
  if (c == '}') return std::unexpected(peek_error(syntax::kTrailingComma));
  if (c < 0) return std::unexpected(peek_error(syntax::kEofWhileParsingValue));
  return std::unexpected(peek_error(syntax::kKeyMustBeAString));
}

ReadResult<void> JsonTextSource::end_object() {
  ++remaining_depth_;
  first_.pop_back();
  int c = skip_whitespace();
  if (c == '}') {
    ++i_;
    return {};
  }
  if (c == ',') return std::unexpected(peek_error(syntax::kTrailingComma));
  if (c < 0) return std::unexpected(peek_error(syntax::kEofWhileParsingObject));
  return std::unexpected(peek_error(syntax::kTrailingCharacters));
}

void JsonTextSource::abandon_object() {
  if (colon_pending_) return;
  if (skip_whitespace() == '}') ++i_;
}

void JsonTextSource::abandon_array() {
  if (skip_whitespace() == ']') ++i_;
}

ReadResult<void> JsonTextSource::begin_array() {
  if (--remaining_depth_ == 0) {
    return std::unexpected(peek_error(syntax::kRecursionLimitExceeded));
  }
  ++i_;
  first_.push_back(true);
  return {};
}

ReadResult<bool> JsonTextSource::next_element() {
  int c = skip_whitespace();
  if (c == ']') return false;
  if (c == ',' && !first_.back()) {
    ++i_;
    c = skip_whitespace();
  } else if (c >= 0) {
    if (!first_.back()) return std::unexpected(peek_error(syntax::kExpectedListCommaOrEnd));
    first_.back() = false;
  } else {
    return std::unexpected(peek_error(syntax::kEofWhileParsingList));
  }
  if (c == ']') return std::unexpected(peek_error(syntax::kTrailingComma));
  if (c < 0) return std::unexpected(peek_error(syntax::kEofWhileParsingValue));
  return true;
}

ReadResult<void> JsonTextSource::end_array(std::size_t) {
  ++remaining_depth_;
  first_.pop_back();
  int c = skip_whitespace();
  if (c == ']') {
    ++i_;
    return {};
  }
  if (c == ',') {
    ++i_;
    if (skip_whitespace() == ']') return std::unexpected(peek_error(syntax::kTrailingComma));
    return std::unexpected(peek_error(syntax::kTrailingCharacters));
  }
  if (c < 0) return std::unexpected(peek_error(syntax::kEofWhileParsingList));
  return std::unexpected(peek_error(syntax::kTrailingCharacters));
}

ReadResult<void> JsonTextSource::finish() {
  if (skip_whitespace() >= 0) return std::unexpected(peek_error(syntax::kTrailingCharacters));
  return {};
}

ReadResult<Value> parse_json(std::string_view text) {
  JsonTextSource src(text);
  auto v = read_value_from(src);
  if (!v) return v;
  if (auto r = src.finish(); !r) return std::unexpected(std::move(r.error()));
  return v;
}

}  // namespace tolm::codec
