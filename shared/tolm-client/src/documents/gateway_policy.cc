#include "tolm/client/documents/gateway_policy.h"

#include <algorithm>
#include <array>

#include "tolm/client/text.h"
#include "tolm/codec/define.h"
#include "tolm/codec/try.h"
#include "tolm/spec/identifier.h"

namespace tolm::client {
namespace {

// The JSON syntax failures that mean the text ended inside a value.
constexpr std::array<std::string_view, 4> kIncomplete = {
    codec::syntax::kEofWhileParsingList, codec::syntax::kEofWhileParsingObject,
    codec::syntax::kEofWhileParsingString, codec::syntax::kEofWhileParsingValue};

// Every other JSON syntax failure.
constexpr std::array<std::string_view, 16> kMalformed = {
    codec::syntax::kExpectedColon,
    codec::syntax::kExpectedListCommaOrEnd,
    codec::syntax::kExpectedObjectCommaOrEnd,
    codec::syntax::kExpectedIdent,
    codec::syntax::kExpectedValue,
    codec::syntax::kInvalidEscape,
    codec::syntax::kInvalidNumber,
    codec::syntax::kNumberOutOfRange,
    codec::syntax::kInvalidUnicodeCodePoint,
    codec::syntax::kControlCharacter,
    codec::syntax::kKeyMustBeAString,
    codec::syntax::kLoneLeadingSurrogate,
    codec::syntax::kUnexpectedEndOfHexEscape,
    codec::syntax::kTrailingComma,
    codec::syntax::kTrailingCharacters,
    codec::syntax::kRecursionLimitExceeded,
};

// The externally tagged unions' refusal of an object with other than one key; in the
// documents' grammar a union object closes after its one key, so a second key is a
// syntax failure.
constexpr std::string_view kNotOneKey = "invalid value: map, expected map with a single key";

constexpr std::string_view kNonzeroU64 = "a nonzero u64";

bool is_one_of(std::string_view message, std::span<const std::string_view> texts) {
  return std::find(texts.begin(), texts.end(), message) != texts.end();
}

}  // namespace

DocumentDecodeCategory classify_decode_failure(const codec::ReadError& error) {
  if (is_one_of(error.message, kIncomplete)) return DocumentDecodeCategory::Incomplete;
  if (is_one_of(error.message, kMalformed) || error.message == kNotOneKey) {
    return DocumentDecodeCategory::Malformed;
  }
  return DocumentDecodeCategory::Contract;
}

std::expected<void, std::string> check_gateway_identifier(const std::string& text) {
  if (auto ok = spec::is_valid_identifier(text, 3); !ok) {
    return std::unexpected(std::string(spec::message(ok.error())));
  }
  return {};
}

std::expected<void, std::string> check_model_identifier(const std::string& text) {
  if (auto ok = spec::is_valid_model_id(text); !ok) {
    return std::unexpected(std::string(spec::message(ok.error())));
  }
  return {};
}

std::string gateway_field_error(std::string_view field, std::string_view message) {
  return cat({"gateway field ", field, " is invalid: ", message});
}

codec::ReadResult<std::uint64_t> PositiveCount::read(codec::Source& src) {
  TOLM_ASSIGN_OR_RETURN(auto tok, src.peek());
  if (tok != codec::Token::Number) return std::unexpected(src.invalid_type(kNonzeroU64));
  TOLM_ASSIGN_OR_RETURN(auto v, src.read_number());
  if (v.is_float()) {
    return std::unexpected(src.fix(codec::invalid_type(codec::describe_found(v), kNonzeroU64)));
  }
  if (!v.is_uint() || v.as_uint() == 0) return std::unexpected(src.invalid_value(v, kNonzeroU64));
  return v.as_uint();
}

codec::ReadResult<std::optional<std::uint64_t>> OptionalPositiveCount::read(codec::Source& src) {
  TOLM_ASSIGN_OR_RETURN(auto tok, src.peek());
  if (tok == codec::Token::Null) {
    TOLM_TRY(src.read_null());
    return std::optional<std::uint64_t>();
  }
  TOLM_ASSIGN_OR_RETURN(auto v, PositiveCount::read(src));
  return std::optional<std::uint64_t>(v);
}

void OptionalPositiveCount::write(codec::Sink& sink, const std::optional<std::uint64_t>& v) {
  if (v) {
    sink.uint64(*v);
  } else {
    sink.null();
  }
}

std::expected<GatewayCapturePolicy, DocumentDecodeError> decode_capture_policy(std::string_view text) {
  return decode_gateway_document<GatewayCapturePolicy>(text);
}
std::expected<GatewayCapturePolicy, DocumentDecodeError> decode_capture_policy_value(
    codec::Value value) {
  return decode_gateway_value<GatewayCapturePolicy>(std::move(value));
}
std::expected<GatewayCapturePolicyWrite, DocumentDecodeError> decode_capture_policy_write(
    std::string_view text) {
  return decode_gateway_document<GatewayCapturePolicyWrite>(text);
}
std::expected<GatewayCapturePolicyWrite, DocumentDecodeError> decode_capture_policy_write_value(
    codec::Value value) {
  return decode_gateway_value<GatewayCapturePolicyWrite>(std::move(value));
}
std::expected<GatewayFallbackPolicy, DocumentDecodeError> decode_fallback_policy(std::string_view text) {
  return decode_gateway_document<GatewayFallbackPolicy>(text);
}
std::expected<GatewayFallbackPolicy, DocumentDecodeError> decode_fallback_policy_value(
    codec::Value value) {
  return decode_gateway_value<GatewayFallbackPolicy>(std::move(value));
}

codec::Value capture_policy_to_value(const GatewayCapturePolicy& policy) {
  return codec::encode_value(policy);
}
codec::Value fallback_policy_to_value(const GatewayFallbackPolicy& policy) {
  return codec::encode_value(policy);
}

}  // namespace tolm::client

namespace tolm::codec {

ReadResult<client::GatewayPayloadFields> Codec<client::GatewayPayloadFields>::read(Source& src) {
  TOLM_ASSIGN_OR_RETURN(auto tok, src.peek());
  if (tok != Token::Array) return std::unexpected(src.invalid_type("a sequence"));
  TOLM_TRY(src.begin_array());
  client::GatewayPayloadFields out;
  std::size_t count = 0;
  while (true) {
    TOLM_ASSIGN_OR_RETURN(auto more, src.next_element());
    if (!more) break;
    TOLM_ASSIGN_OR_RETURN(auto item, Codec<client::GatewayPayloadField>::read(src));
    out.insert(item);
    ++count;
  }
  TOLM_TRY(src.end_array(count));
  return out;
}

void Codec<client::GatewayPayloadFields>::write(Sink& sink, const client::GatewayPayloadFields& fields) {
  sink.begin_array();
  for (auto f : fields) Codec<client::GatewayPayloadField>::write(sink, f);
  sink.end_array();
}

}  // namespace tolm::codec

namespace tolm::codec {

TOLM_DEFINE_CODEC(client::ModelRef)
TOLM_DEFINE_CODEC(client::GatewayCapturePolicy)
TOLM_DEFINE_CODEC(client::GatewayCapturePolicyWrite)
TOLM_DEFINE_CODEC(client::OperationScope)
TOLM_DEFINE_CODEC(client::ModelSelector)
TOLM_DEFINE_CODEC(client::FallbackScope)
TOLM_DEFINE_CODEC(client::FallbackRule)
TOLM_DEFINE_CODEC(client::GatewayFallbackPolicy)

}  // namespace tolm::codec
