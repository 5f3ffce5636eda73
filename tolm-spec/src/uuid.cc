#include "tolm/spec/uuid.h"

#include <openssl/rand.h>
#include <sys/random.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tolm/codec/try.h"

namespace tolm::spec {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads 32 hex digits from `text`, skipping a hyphen at each of the four hyphen offsets
// when `hyphenated` is set.
std::optional<Uuid> parse_digits(std::string_view text, bool hyphenated) {
  Uuid uuid;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    if (hyphenated && (i == 4 || i == 6 || i == 8 || i == 10)) {
      if (text[pos] != '-') return std::nullopt;
      ++pos;
    }
    const int hi = hex_value(text[pos]);
    const int lo = hex_value(text[pos + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    uuid.bytes[i] = static_cast<std::uint8_t>((hi << 4) | lo);
    pos += 2;
  }
  return uuid;
}

void fill_random(std::uint8_t* out, std::size_t n) {
  if (RAND_bytes(out, static_cast<int>(n)) == 1) return;
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = getrandom(out + got, n - got, 0);
    if (r <= 0) {
      std::fputs("tolm: no source of random bytes is available for minting identifiers\n",
                  stderr);
      std::abort();
    }
    got += static_cast<std::size_t>(r);
  }
}

}  // namespace

std::optional<Uuid> parse_uuid_text(std::string_view text) {
  switch (text.size()) {
    case 32:
      return parse_digits(text, false);
    case 36:
      return parse_digits(text, true);
    case 38:
      if (text.front() != '{' || text.back() != '}') return std::nullopt;
      return parse_digits(text.substr(1, 36), true);
    case 45:
      if (!text.starts_with("urn:uuid:")) return std::nullopt;
      return parse_digits(text.substr(9), true);
    default:
      return std::nullopt;
  }
}

std::string uuid_to_string(const Uuid& uuid) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[uuid.bytes[i] >> 4];
    out += kHex[uuid.bytes[i] & 0xF];
  }
  return out;
}

Uuid uuid_v7_from_parts(std::uint64_t unix_millis, const std::array<std::uint8_t, 10>& random) {
  Uuid uuid;
  for (std::size_t i = 0; i < 6; ++i) {
    uuid.bytes[i] = static_cast<std::uint8_t>(unix_millis >> (8 * (5 - i)));
  }
  for (std::size_t i = 0; i < 10; ++i) uuid.bytes[6 + i] = random[i];
  uuid.bytes[6] = static_cast<std::uint8_t>(0x70 | (uuid.bytes[6] & 0x0F));  // version 7
  uuid.bytes[8] = static_cast<std::uint8_t>(0x80 | (uuid.bytes[8] & 0x3F));  // variant 0b10
  return uuid;
}

Uuid new_uuid_v7() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  std::array<std::uint8_t, 10> random{};
  fill_random(random.data(), random.size());
  return uuid_v7_from_parts(static_cast<std::uint64_t>(millis), random);
}

}  // namespace tolm::spec

namespace tolm::codec {

ReadResult<spec::Uuid> Codec<spec::Uuid>::read(Source& src) {
  TOLM_ASSIGN_OR_RETURN(auto text, Codec<std::string>::read(src));
  auto v = spec::parse_uuid_text(text);
  if (!v) {
    return std::unexpected(src.invalid_value(Value(text), "a UUID string"));
  }
  return *v;
}

}  // namespace tolm::codec
