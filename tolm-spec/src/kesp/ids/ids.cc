#include "tolm/kesp/ids.h"

#include <algorithm>

#include "tolm/codec/try.h"
#include "tolm/semver/char_literal.h"

namespace tolm::kesp {
namespace {

constexpr char kHex[] = "0123456789abcdef";

int hex_value(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

template <std::size_t N>
std::expected<std::array<std::uint8_t, N>, IdParseError> parse_hex(std::string_view text,
                                                                   IdParseError::Kind length_kind,
                                                                   IdParseError::Kind zero_kind) {
  if (text.size() != 2 * N) return std::unexpected(IdParseError{length_kind, text.size(), 0});
  std::array<std::uint8_t, N> bytes{};
  for (std::size_t i = 0; i < N; ++i) {
    const auto hi_byte = static_cast<std::uint8_t>(text[2 * i]);
    const int hi = hex_value(hi_byte);
    if (hi < 0) return std::unexpected(IdParseError{IdParseError::Kind::InvalidHex, 0, hi_byte});
    const auto lo_byte = static_cast<std::uint8_t>(text[2 * i + 1]);
    const int lo = hex_value(lo_byte);
    if (lo < 0) return std::unexpected(IdParseError{IdParseError::Kind::InvalidHex, 0, lo_byte});
    bytes[i] = static_cast<std::uint8_t>((hi << 4) | lo);
  }
  if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; })) {
    return std::unexpected(IdParseError{zero_kind, 0, 0});
  }
  return bytes;
}

template <std::size_t N>
std::string to_hex(const std::array<std::uint8_t, N>& bytes) {
  std::string out;
  out.reserve(2 * N);
  for (std::uint8_t b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

}  // namespace

std::string IdParseError::message() const {
  switch (kind) {
    case Kind::TraceIdLength:
      return "trace_id hex length must be 32, got " + std::to_string(length);
    case Kind::SpanIdLength:
      return "span_id hex length must be 16, got " + std::to_string(length);
    case Kind::InvalidHex:
      return "invalid hex character: " + semver::char_literal(static_cast<char32_t>(byte));
    case Kind::TraceIdAllZero:
      return "trace_id all-zero is the OTel invalid sentinel";
    case Kind::SpanIdAllZero:
      return "span_id all-zero is the OTel invalid sentinel";
  }
  return "invalid id";
}

std::expected<TraceId, IdParseError> parse_trace_id(std::string_view text) {
  TOLM_ASSIGN_OR_RETURN(auto bytes,
                        parse_hex<16>(text, IdParseError::Kind::TraceIdLength, IdParseError::Kind::TraceIdAllZero));
  return TraceId{bytes};
}

std::expected<SpanId, IdParseError> parse_span_id(std::string_view text) {
  TOLM_ASSIGN_OR_RETURN(auto bytes,
                        parse_hex<8>(text, IdParseError::Kind::SpanIdLength, IdParseError::Kind::SpanIdAllZero));
  return SpanId{bytes};
}

std::expected<SpanId, IdParseError> span_id_from_bytes(std::span<const std::uint8_t, 8> bytes) {
  SpanId id;
  std::copy(bytes.begin(), bytes.end(), id.bytes.begin());
  if (std::all_of(id.bytes.begin(), id.bytes.end(), [](std::uint8_t b) { return b == 0; })) {
    return std::unexpected(IdParseError{IdParseError::Kind::SpanIdAllZero, 0, 0});
  }
  return id;
}

std::string trace_id_to_hex(const TraceId& id) { return to_hex(id.bytes); }

std::string span_id_to_hex(const SpanId& id) { return to_hex(id.bytes); }

}  // namespace tolm::kesp
