#include "tolm/codec/value.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace tolm::codec {

namespace {

constexpr std::size_t npos = static_cast<std::size_t>(-1);
constexpr std::uint64_t kPositionBits = 0xFFFFFFFFu;

std::size_t hash_key(std::string_view key) { return std::hash<std::string_view>{}(key); }

// The part of a hash kept in a slot beside the position, so that most probes that meet
// another key are told apart without comparing strings.
std::uint64_t tag_of(std::size_t hash) {
  return static_cast<std::uint64_t>(hash >> 32 | 1) << 32;  // never 0, so never a free slot
}

// A table size at least twice `members`, a power of two.
std::size_t table_size_for(std::size_t members) {
  std::size_t n = 16;
  while (n < 2 * members) n *= 2;
  return n;
}

}  // namespace

Object::Object(const Object& other) : members_(other.members_) {
  if (other.index_) {
    const std::size_t words = other.slots() + 1;
    index_ = std::make_unique_for_overwrite<std::uint64_t[]>(words);
    std::copy_n(other.index_.get(), words, index_.get());
  }
}

Object& Object::operator=(const Object& other) {
  if (this != &other) *this = Object(other);
  return *this;
}

Object::Object(std::initializer_list<Member> members) {
  for (const auto& m : members) set(m.key, m.value);
}

Object::Object(std::vector<Member> members) : members_(std::move(members)) {
  // Keys seen twice: the later value goes to the first position and the later member
  // is dropped, keeping the order of the rest.
  std::size_t kept = 0;
  const std::size_t n = members_.size();
  if (n > kIndexFrom) allocate_index(table_size_for(n));
  for (std::size_t i = 0; i < n; ++i) {
    Member& m = members_[i];
    std::size_t first = npos;
    std::size_t hash = 0;
    if (!index_) {
      for (std::size_t k = 0; k < kept; ++k) {
        if (members_[k].key == m.key) {
          first = k;
          break;
        }
      }
    } else {
      hash = hash_key(m.key);
      first = position_hashed(m.key, hash);
    }
    if (first != npos) {
      members_[first].value = std::move(m.value);
      continue;
    }
    if (kept != i) members_[kept] = std::move(m);
    if (index_) index_member(kept, hash);
    ++kept;
  }
  members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(kept), members_.end());
}

Object Object::keeping_repeats(std::vector<Member> members, std::vector<std::size_t>* repeated) {
  Object out;
  out.members_ = std::move(members);
  const std::size_t n = out.members_.size();
  bool repeats = false;
  auto note = [&](std::size_t i) {
    repeats = true;
    if (repeated) repeated->push_back(i);
  };
  if (n <= kIndexFrom) {
    for (std::size_t i = 1; i < n; ++i) {
      for (std::size_t k = 0; k < i; ++k) {
        if (out.members_[k].key == out.members_[i].key) {
          note(i);
          break;
        }
      }
    }
  } else {
    out.allocate_index(table_size_for(n));
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t hash = hash_key(out.members_[i].key);
      if (out.position_hashed(out.members_[i].key, hash) != npos) {
        note(i);
      } else {
        out.index_member(i, hash);
      }
    }
  }
  if (repeats) out.allocate_index(0);
  return out;
}

void Object::collapse_repeats() {
  if (!has_repeats()) return;
  index_.reset();
  *this = Object(std::move(members_));
}

std::size_t Object::position(std::string_view key) const {
  if (slots() == 0) {
    for (std::size_t i = 0; i < members_.size(); ++i) {
      if (members_[i].key == key) return i;
    }
    return npos;
  }
  return position_hashed(key, hash_key(key));
}

std::size_t Object::position_hashed(std::string_view key, std::size_t hash) const {
  const std::size_t mask = slots() - 1;
  const std::uint64_t tag = tag_of(hash);
  const std::uint64_t* table = index_.get() + 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint64_t entry = table[slot];
    if (entry == 0) return npos;
    if ((entry & ~kPositionBits) == tag) {
      const std::size_t pos = static_cast<std::size_t>(entry & kPositionBits) - 1;
      if (members_[pos].key == key) return pos;
    }
  }
}

void Object::index_member(std::size_t pos, std::size_t hash) {
  const std::size_t mask = slots() - 1;
  std::uint64_t* table = index_.get() + 1;
  std::size_t slot = hash & mask;
  while (table[slot] != 0) slot = (slot + 1) & mask;
  table[slot] = tag_of(hash) | static_cast<std::uint64_t>(pos + 1);
}

void Object::allocate_index(std::size_t slots) {
  index_ = std::make_unique<std::uint64_t[]>(slots + 1);  // zeroed: every slot free
  index_[0] = slots;
}

void Object::rebuild_index() {
  if (has_repeats()) return;  // searched member by member
  index_.reset();
  if (members_.size() <= kIndexFrom) return;
  allocate_index(table_size_for(members_.size()));
  for (std::size_t i = 0; i < members_.size(); ++i) index_member(i, hash_key(members_[i].key));
}

const Value* Object::find(std::string_view key) const {
  std::size_t pos = position(key);
  return pos == npos ? nullptr : &members_[pos].value;
}

Value* Object::find(std::string_view key) {
  std::size_t pos = position(key);
  return pos == npos ? nullptr : &members_[pos].value;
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
  const std::size_t n = members_.size();
  if (n > kIndexFrom) {
    if (!index_ || 2 * n > slots()) {
      rebuild_index();  // doubles the table: amortised constant per member
    } else {
      index_member(n - 1, hash_key(members_.back().key));
    }
  }
  return members_.back().value;
}

// Removals are rare (one member of a small object): the index is rebuilt.
bool Object::swap_remove(std::string_view key) {
  std::size_t i = position(key);
  if (i == npos) return false;
  if (i + 1 != members_.size()) members_[i] = std::move(members_.back());
  members_.pop_back();
  if (index_) rebuild_index();
  return true;
}

bool Object::remove(std::string_view key) {
  std::size_t i = position(key);
  if (i == npos) return false;
  members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(i));
  if (index_) rebuild_index();
  return true;
}

bool operator==(const Object& a, const Object& b) { return a.members_ == b.members_; }

// Destruction, copying and comparison of containers recurse through the standard
// containers up to kNestedCalls levels; a container met deeper is put on the work list of
// the outermost call, which takes it up once its own recursion has unwound. The stack a
// call uses stays bounded whatever the depth of the tree.
namespace {

constexpr int kNestedCalls = 48;

// The state of one kind of walk on this thread: how many calls are open, and the work
// list of the outermost one.
template <class Work>
struct Walk {
  int open = 0;
  std::vector<Work>* deferred = nullptr;
};

// Opens a call; the outermost call owns the work list.
template <class Work>
class WalkCall {
 public:
  WalkCall(Walk<Work>& walk, std::vector<Work>& own) : walk_(walk), outermost_(walk.open == 0) {
    if (outermost_) walk_.deferred = &own;
    ++walk_.open;
  }
  ~WalkCall() {
    --walk_.open;
    if (outermost_) walk_.deferred = nullptr;
  }
  WalkCall(const WalkCall&) = delete;
  WalkCall& operator=(const WalkCall&) = delete;
  bool outermost() const { return outermost_; }

 private:
  Walk<Work>& walk_;
  bool outermost_;
};

struct CopyWork {
  Value* to;
  const Value* from;
};
struct CompareWork {
  const Value* a;
  const Value* b;
};

// Destruction keeps the same state in two plain variables: it runs for every container
// of every tree, so it opens no call object and no work list of its own.
thread_local int release_depth = 0;
thread_local std::vector<Value>* release_deferred = nullptr;
thread_local Walk<CopyWork> copy_walk;
thread_local Walk<CompareWork> compare_walk;

}  // namespace

void Value::release() noexcept {
  if (release_depth >= kNestedCalls) {
    // Too deep for this call: the outermost call destroys the content later.
    release_deferred->push_back(std::move(*this));
    return;
  }
  if (release_depth > 0) {
    ++release_depth;
    v_ = std::monostate();
    --release_depth;
    return;
  }
  std::vector<Value> later;
  release_deferred = &later;
  release_depth = 1;
  v_ = std::monostate();
  while (!later.empty()) {
    Value next = std::move(later.back());
    later.pop_back();
    next.v_ = std::monostate();  // may defer more of the tree to `later`
  }
  release_depth = 0;
  release_deferred = nullptr;
}

void Value::copy_container(const Value& other) {
  if (copy_walk.open >= kNestedCalls) {
    // Stays null until the outermost call copies it: by then the containers holding this
    // value have their final size, so its address holds.
    copy_walk.deferred->push_back(CopyWork{this, &other});
    return;
  }
  std::vector<CopyWork> later;
  WalkCall call(copy_walk, later);
  v_ = other.v_;
  if (!call.outermost()) return;
  while (!later.empty()) {
    CopyWork next = later.back();
    later.pop_back();
    next.to->v_ = next.from->v_;
  }
}

bool Value::containers_equal(const Value& a, const Value& b) {
  if (a.v_.index() != b.v_.index()) return false;
  if (compare_walk.open >= kNestedCalls) {
    // Taken as equal here; the outermost call compares the pair before it answers.
    compare_walk.deferred->push_back(CompareWork{&a, &b});
    return true;
  }
  std::vector<CompareWork> later;
  WalkCall call(compare_walk, later);
  if (!(a.v_ == b.v_)) return false;
  if (!call.outermost()) return true;
  while (!later.empty()) {
    CompareWork next = later.back();
    later.pop_back();
    if (!(next.a->v_ == next.b->v_)) return false;
  }
  return true;
}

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
