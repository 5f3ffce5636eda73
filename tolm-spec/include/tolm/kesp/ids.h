// Trace and span identifiers of the OpenTelemetry traces that observations refer to.
//
// A TraceId is 16 bytes and a SpanId 8, in the order of their hex text (the first two
// digits are the first byte). Values from the parsers are never all zero: that value
// is the invalid sentinel of OpenTelemetry.
//
//   parse_trace_id("4BF92F3577B34DA6A3CE929D0E0E4736")  -> TraceId 4b f9 2f ...
//   trace_id_to_hex(id)                                  -> "4bf92f3577b34da6a3ce929d0e0e4736"
//   parse_span_id("0000000000000000")  -> IdParseError "span_id all-zero is the OTel invalid sentinel"
//
// Callers raise an IdParseError as a Validation TolmError ("TOLM_SPEC_400_VALIDATION")
// with message() as its message and no details. Plain values; pure functions.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace tolm::kesp {

struct TraceId {
  std::array<std::uint8_t, 16> bytes{};
  friend auto operator<=>(const TraceId&, const TraceId&) = default;
};

struct SpanId {
  std::array<std::uint8_t, 8> bytes{};
  friend auto operator<=>(const SpanId&, const SpanId&) = default;
};

struct IdParseError {
  enum class Kind : std::uint8_t {
    TraceIdLength,     // "trace_id hex length must be 32, got {length}"
    SpanIdLength,      // "span_id hex length must be 16, got {length}"
    InvalidHex,        // "invalid hex character: {byte}" (byte as a character literal)
    TraceIdAllZero,    // "trace_id all-zero is the OTel invalid sentinel"
    SpanIdAllZero,     // "span_id all-zero is the OTel invalid sentinel"
  };

  Kind kind;
  std::size_t length = 0;  // TraceIdLength, SpanIdLength: the text's length in bytes
  std::uint8_t byte = 0;   // InvalidHex: the offending byte

  // The byte of InvalidHex is shown as the character whose code point equals the byte
  // value, in character-literal form: 'x', '\u{80}', 'Ã' (for 0xC3).
  std::string message() const;

  friend bool operator==(const IdParseError&, const IdParseError&) = default;
};

// Exactly 32 (trace) or 16 (span) hex digits of either case; nothing trimmed, no prefix
// or hyphen skipped. Checks run in order: length, then each byte from the start, then
// all-zero.
std::expected<TraceId, IdParseError> parse_trace_id(std::string_view text);
std::expected<SpanId, IdParseError> parse_span_id(std::string_view text);

// Raw span id bytes; refused only when all zero.
std::expected<SpanId, IdParseError> span_id_from_bytes(std::span<const std::uint8_t, 8> bytes);

// Lower-case hex, high nibble first: 32 and 16 characters.
std::string trace_id_to_hex(const TraceId& id);
std::string span_id_to_hex(const SpanId& id);

}  // namespace tolm::kesp
