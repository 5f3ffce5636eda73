#include "tolm/codec/value.h"

#include <algorithm>

namespace tolm::codec {

Object::Object(std::initializer_list<Member> members) {
  for (const auto& m : members) set(m.key, m.value);
}

const Value* Object::find(std::string_view key) const {
  for (const auto& m : members_) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

Value* Object::find(std::string_view key) {
  for (auto& m : members_) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

Value& Object::set(std::string key, Value value) {
  if (Value* existing = find(key)) {
    *existing = std::move(value);
    return *existing;
  }
  return push_back(std::move(key), std::move(value));
}

Value& Object::push_back(std::string key, Value value) {
  members_.push_back(Member{std::move(key), std::move(value)});
  return members_.back().value;
}

bool Object::swap_remove(std::string_view key) {
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (members_[i].key == key) {
      if (i + 1 != members_.size()) members_[i] = std::move(members_.back());
      members_.pop_back();
      return true;
    }
  }
  return false;
}

bool Object::remove(std::string_view key) {
  auto it = std::find_if(members_.begin(), members_.end(),
                         [&](const Member& m) { return m.key == key; });
  if (it == members_.end()) return false;
  members_.erase(it);
  return true;
}

bool operator==(const Object& a, const Object& b) { return a.members_ == b.members_; }

double Value::number_as_double() const {
  switch (kind()) {
    case ValueKind::Int:
      return static_cast<double>(as_int());
    case ValueKind::UInt:
      return static_cast<double>(as_uint());
    case ValueKind::Float:
      return as_float();
    default:
      return 0.0;
  }
}

const Value* Value::get(std::string_view key) const {
  if (!is_object()) return nullptr;
  return as_object().find(key);
}

}  // namespace tolm::codec
