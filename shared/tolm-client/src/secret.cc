#include "tolm/client/secret.h"

#include <cstring>

#include <openssl/crypto.h>

namespace tolm::client {

void wipe_bytes(void* data, std::size_t size) {
  if (data != nullptr && size != 0) OPENSSL_cleanse(data, size);
}

void wipe_string(std::string& s) {
  // The whole capacity: a string that shrank keeps older bytes beyond its size.
  s.resize(s.capacity());
  wipe_bytes(s.data(), s.size());
  s.clear();
}

Secret::Secret(std::string_view text) {
  if (text.empty()) return;
  data_ = std::make_unique_for_overwrite<char[]>(text.size());
  std::memcpy(data_.get(), text.data(), text.size());
  size_ = text.size();
}

Secret Secret::take(std::string& text) {
  Secret s(text);
  wipe_string(text);
  return s;
}

Secret Secret::with_size(std::size_t size) {
  Secret s;
  if (size == 0) return s;
  s.data_ = std::make_unique<char[]>(size);
  s.size_ = size;
  return s;
}

Secret& Secret::operator=(const Secret& other) {
  if (this != &other) *this = Secret(other.view());
  return *this;
}

Secret& Secret::operator=(Secret&& other) noexcept {
  if (this != &other) {
    clear();
    data_ = std::move(other.data_);
    size_ = other.size_;
    other.size_ = 0;
  }
  return *this;
}

void Secret::clear() noexcept {
  wipe_bytes(data_.get(), size_);
  data_.reset();
  size_ = 0;
}

SecretBuffer::SecretBuffer(SecretBuffer&& other) noexcept
    : data_(std::move(other.data_)), size_(other.size_), capacity_(other.capacity_) {
  other.size_ = other.capacity_ = 0;
}

SecretBuffer& SecretBuffer::operator=(SecretBuffer&& other) noexcept {
  if (this != &other) {
    clear();
    data_ = std::move(other.data_);
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.size_ = other.capacity_ = 0;
  }
  return *this;
}

void SecretBuffer::append(std::string_view bytes) {
  if (bytes.empty()) return;
  if (size_ + bytes.size() > capacity_) {
    std::size_t cap = capacity_ == 0 ? 256 : capacity_;
    while (cap < size_ + bytes.size()) cap *= 2;
    auto grown = std::make_unique_for_overwrite<char[]>(cap);
    if (size_ != 0) std::memcpy(grown.get(), data_.get(), size_);
    wipe_bytes(data_.get(), capacity_);
    data_ = std::move(grown);
    capacity_ = cap;
  }
  std::memcpy(data_.get() + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
}

void SecretBuffer::clear() noexcept {
  wipe_bytes(data_.get(), capacity_);
  data_.reset();
  size_ = capacity_ = 0;
}

Secret SecretBuffer::take() {
  Secret s(view());
  clear();
  return s;
}

}  // namespace tolm::client
