// UUID values: the four RFC 9562 text forms and version-7 minting.
//
// Text forms accepted by parse_uuid_text, chosen by length (hex digits in either case):
//   32  simple      0190a4b2c3d47e8f9a0b1c2d3e4f5a6b
//   36  hyphenated  0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b
//   38  braced      {0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b}
//   45  URN         urn:uuid:0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b  (lower-case prefix only)
//
// Pure functions, except new_uuid_v7 which reads the clock and the OpenSSL random
// generator; all are safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tolm/codec/describe.h"

namespace tolm::spec {

struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  // The high four bits of the seventh byte.
  constexpr unsigned version() const { return bytes[6] >> 4; }

  friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

// Parses one of the four text forms above; nothing else (no blanks, no other lengths).
std::optional<Uuid> parse_uuid_text(std::string_view text);

// Lower-case hyphenated form, 36 characters.
std::string uuid_to_string(const Uuid& uuid);

// A version-7 UUID as RFC 9562 lays it out: 48-bit Unix time in milliseconds from the
// wall clock, version 7, variant 0b10, the remaining 74 bits random (no sub-millisecond
// counter). Randomness comes from OpenSSL's generator; if that generator cannot serve,
// the kernel's is used, and if neither can the process stops with a message, since no
// identifier may be minted from predictable bits.
Uuid new_uuid_v7();

// The same from a given time and 10 random bytes (of which 74 bits are kept).
Uuid uuid_v7_from_parts(std::uint64_t unix_millis, const std::array<std::uint8_t, 10>& random);

}  // namespace tolm::spec

namespace tolm::codec {

// A UUID in any standard text form (see parse_uuid_text), written lower-case hyphenated.
template <>
struct Codec<spec::Uuid> {
  static ReadResult<spec::Uuid> read(Source& src);
  static void write(Sink& sink, const spec::Uuid& v) { sink.string(spec::uuid_to_string(v)); }
};

}  // namespace tolm::codec
