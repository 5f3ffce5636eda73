// Secret text: tokens, API keys, refresh tokens and credentials.
//
// A Secret owns a heap buffer of exactly its text's length and overwrites it with zeros
// before the memory is released (on destruction, assignment and clear()). It has no
// stream or format support and no implicit conversion to a string, so it cannot end up in
// an error text, a log line or a repr by accident; `view()` is the one way to read it.
// Copies are deep (each holder wipes its own copy): a bearer handed to a caller is a
// fresh copy.
//
//   Secret key("tolm_sk_abc");
//   send(key.view());          // the only read access
//   Secret mine = key;         // an independent copy, wiped on its own
//
// Not thread-safe for concurrent mutation; concurrent reads are fine.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "tolm/codec/describe.h"
#include "tolm/codec/try.h"

namespace tolm::client {

// Overwrites `size` bytes at `data` with zeros in a way the compiler keeps.
void wipe_bytes(void* data, std::size_t size);
// Overwrites the whole capacity of a string with zeros, then clears it.
void wipe_string(std::string& s);

class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string_view text);
  // Takes the text over and wipes the string's buffer.
  static Secret take(std::string& text);
  // A buffer of `size` zero bytes to be filled through data().
  static Secret with_size(std::size_t size);

  Secret(const Secret& other) : Secret(other.view()) {}
  Secret(Secret&& other) noexcept : data_(std::move(other.data_)), size_(other.size_) { other.size_ = 0; }
  Secret& operator=(const Secret& other);
  Secret& operator=(Secret&& other) noexcept;
  ~Secret() { clear(); }

  std::string_view view() const { return {data_.get(), size_}; }
  char* data() { return data_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Wipes and releases the buffer.
  void clear() noexcept;

  // Byte-for-byte comparison (not constant-time; used for matching stored keys).
  friend bool operator==(const Secret& a, const Secret& b) { return a.view() == b.view(); }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
};

// A growable byte buffer that wipes every buffer it lets go of (on growth and at the
// end), for response bodies and request forms that carry secrets.
class SecretBuffer {
 public:
  SecretBuffer() = default;
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;
  SecretBuffer(SecretBuffer&& other) noexcept;
  SecretBuffer& operator=(SecretBuffer&& other) noexcept;
  ~SecretBuffer() { clear(); }

  void append(std::string_view bytes);
  void push_back(char c) { append(std::string_view(&c, 1)); }
  std::string_view view() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() noexcept;
  // The bytes as a Secret of exactly their length; the buffer is wiped.
  Secret take();

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace tolm::client

// A secret reads from a string; the temporary text of the reader is wiped. Secrets are
// written as plain strings (only into the user's own credential files and token forms).
template <>
struct tolm::codec::Codec<tolm::client::Secret> {
  static ReadResult<tolm::client::Secret> read(Source& src) {
    TOLM_ASSIGN_OR_RETURN(auto&& text, Codec<std::string>::read(src));  // no moved-from copy
    return tolm::client::Secret::take(text);
  }
  static void write(Sink& sink, const tolm::client::Secret& s) { sink.string(s.view()); }
};
