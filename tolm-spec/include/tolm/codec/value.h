// The JSON value model shared by every reader and writer.
//
// A Value is null, a boolean, a number, a string, an array or an object. Numbers keep
// their kind: an unsigned integer (every non-negative integer), a negative signed integer,
// or a float. Objects keep their members in insertion order (for a parsed document, the
// document's order) and hold each key once.
//
// Values are regular: copies are deep, moves are cheap. Not thread-safe for concurrent
// mutation; concurrent reads are fine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tolm::codec {

class Value;
struct Member;

enum class ValueKind : std::uint8_t { Null, Bool, Int, UInt, Float, String, Array, Object };

using Array = std::vector<Value>;

// An insertion-ordered map from string keys to values.
class Object {
 public:
  Object() = default;
  Object(std::initializer_list<Member> members);

  std::size_t size() const { return members_.size(); }
  bool empty() const { return members_.empty(); }

  // Linear lookups: objects in cards are small, and order matters more than speed.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // Sets `key` to `value`: replaces the value in place when the key exists (the key keeps
  // its position), else appends. Returns the stored value.
  Value& set(std::string key, Value value);
  // Appends without looking for an existing key. The caller guarantees uniqueness.
  Value& push_back(std::string key, Value value);
  // Removes `key` by moving the last member into its place (the order of the other
  // members is kept). Returns whether the key was present.
  bool swap_remove(std::string_view key);
  // Removes `key` keeping the order of the remaining members.
  bool remove(std::string_view key);

  std::vector<Member>& members() { return members_; }
  const std::vector<Member>& members() const { return members_; }
  auto begin() const { return members_.begin(); }
  auto end() const { return members_.end(); }
  auto begin() { return members_.begin(); }
  auto end() { return members_.end(); }

  friend bool operator==(const Object& a, const Object& b);

 private:
  std::vector<Member> members_;
};

class Value {
 public:
  Value() = default;  // null
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  // Signed integers: non-negative ones are stored as unsigned.
  Value(int v) : Value(static_cast<long long>(v)) {}
  Value(long v) : Value(static_cast<long long>(v)) {}
  Value(long long v) {
    if (v >= 0) {
      v_ = static_cast<std::uint64_t>(v);
    } else {
      v_ = static_cast<std::int64_t>(v);
    }
  }
  Value(unsigned v) : v_(static_cast<std::uint64_t>(v)) {}
  Value(unsigned long v) : v_(static_cast<std::uint64_t>(v)) {}
  Value(unsigned long long v) : v_(static_cast<std::uint64_t>(v)) {}
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Object o) : v_(std::move(o)) {}

  ValueKind kind() const { return static_cast<ValueKind>(v_.index()); }
  bool is_null() const { return kind() == ValueKind::Null; }
  bool is_bool() const { return kind() == ValueKind::Bool; }
  bool is_int() const { return kind() == ValueKind::Int; }
  bool is_uint() const { return kind() == ValueKind::UInt; }
  bool is_float() const { return kind() == ValueKind::Float; }
  bool is_number() const { return is_int() || is_uint() || is_float(); }
  bool is_string() const { return kind() == ValueKind::String; }
  bool is_array() const { return kind() == ValueKind::Array; }
  bool is_object() const { return kind() == ValueKind::Object; }

  // Accessors; calling the wrong one is a programming error (std::bad_variant_access).
  bool as_bool() const { return std::get<bool>(v_); }
  std::int64_t as_int() const { return std::get<std::int64_t>(v_); }  // negative only
  std::uint64_t as_uint() const { return std::get<std::uint64_t>(v_); }
  double as_float() const { return std::get<double>(v_); }
  const std::string& as_string() const { return std::get<std::string>(v_); }
  std::string& as_string() { return std::get<std::string>(v_); }
  const Array& as_array() const { return std::get<Array>(v_); }
  Array& as_array() { return std::get<Array>(v_); }
  const Object& as_object() const { return std::get<Object>(v_); }
  Object& as_object() { return std::get<Object>(v_); }

  // Any number as a double (integers converted).
  double number_as_double() const;

  // Member lookup on an object; null when this is not an object or the key is absent.
  const Value* get(std::string_view key) const;

  friend bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

 private:
  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Array,
               Object>
      v_;
};

struct Member {
  std::string key;
  Value value;
  friend bool operator==(const Member& a, const Member& b) = default;
};

}  // namespace tolm::codec
