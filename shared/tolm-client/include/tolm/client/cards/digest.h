// Digests of artifact bytes: SHA-256 (the digest the registry exchanges, as standard
// Base64 with padding, 44 characters) and BLAKE3 (the hash of a card's artifact manifest,
// as 64 lower-case hexadecimal characters), both fed in pieces.
//
//   Sha256 sha;                         // OpenSSL's EVP
//   sha.update(chunk); ...
//   std::string b64 = sha.finish_base64();
//
//   Blake3 b3;                          // portable, one thread, 32-byte output
//   b3.update(bytes);
//   std::string hex = b3.finish_hex();
//
// A hasher is used by one thread at a time; `finish_*` ends it (call it once).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolm::client::cards {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  void update(std::string_view bytes);
  std::array<std::uint8_t, 32> finish();
  std::string finish_base64();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Standard Base64 (RFC 4648, "+" and "/", "=" padding).
std::string base64_encode(std::span<const std::uint8_t> bytes);

// The SHA-256 of `bytes` as standard Base64.
std::string sha256_base64(std::string_view bytes);

class Blake3 {
 public:
  Blake3();
  void update(std::string_view bytes);
  std::array<std::uint8_t, 32> finish() const;
  std::string finish_hex() const;

 private:
  struct Chunk {
    std::array<std::uint32_t, 8> cv;
    std::uint64_t counter = 0;
    std::array<std::uint8_t, 64> block{};
    std::size_t block_len = 0;
    std::size_t blocks_compressed = 0;
    std::size_t len() const { return 64 * blocks_compressed + block_len; }
  };
  void push_chunk_cv(std::array<std::uint32_t, 8> cv, std::uint64_t total_chunks);
  Chunk chunk_;
  std::vector<std::array<std::uint32_t, 8>> stack_;
};

// The BLAKE3 of `bytes` as 64 lower-case hexadecimal characters.
std::string blake3_hex(std::string_view bytes);

}  // namespace tolm::client::cards
