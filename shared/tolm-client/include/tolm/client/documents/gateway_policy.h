// Gateway administration documents, part one: the model reference, the payload capture
// policy and the fallback policy, with the reading rules and text forms that every
// gateway document shares (the governance policy and the provider credential document
// are in gateway_governance.h and gateway_credential.h).
//
// One JSON form serves the administration calls' bodies, the Python dictionaries of the
// Gateway handle and the command line's document files:
//
//   {"mode": "payload", "payload_fields": ["request", "response"], "version": 3}
//   {"rules": [{"scope": {"operation": {"operation": "responses"}},
//               "candidates": [{"deployment": "primary", "model": "gpt-x"}]}]}
//
// Reading rules of every gateway document and of each object inside one:
//   - members in any order; an unknown, repeated or missing member is refused (nothing
//     is ignored); the array of the member values in declaration order is accepted too,
//     with exactly one element per member (null for an absent optional one);
//   - union values are externally tagged: a value without fields is its name as a
//     string (or {"name": null}); one with fields is {"name": {fields}} and never a bare
//     string; an unknown name is refused with the list of the allowed names;
//   - counts and versions are JSON integers from 1 to 2^64-1: 0 and negative integers
//     are invalid values, fractions, exponents and larger numbers the wrong type;
//   - member checks (identifier rule, model identifier, decimals, currencies, secret
//     references) run while the member is read; the first failure ends the read.
// Writers put every member, in declaration order, empty arrays and null optionals
// included. Writing cannot fail.
//
// Thread-compatible values; the functions are pure.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tolm/codec/describe.h"
#include "tolm/codec/source.h"

namespace tolm::client {

// ---------------------------------------------------------------------------------------
// Decode failures.

// What kind of failure ended a document read; callers show the category, not the
// reader's message.
enum class DocumentDecodeCategory : std::uint8_t {
  Contract,    // well-formed JSON that breaks the document's contract
  Unreadable,  // the input could not be read
  Incomplete,  // the text ended inside a value
  Malformed,   // any other JSON syntax failure, text after the document included
};

struct DocumentDecodeError {
  DocumentDecodeCategory category = DocumentDecodeCategory::Contract;
  // The reader's message, with the line and column where reading stopped (both 0 when
  // the document was read from a JSON value).
  codec::ReadError error;

  friend bool operator==(const DocumentDecodeError&, const DocumentDecodeError&) = default;
};

// The category of a reading failure. A reader failure is Contract unless it is one of
// the JSON syntax failures; a second key in a union's one-key object and an extra
// element in an object's array form are syntax (Malformed), like text after the document.
DocumentDecodeCategory classify_decode_failure(const codec::ReadError& error);

// Reads a whole JSON text (only whitespace around the value) as the document T.
template <class T>
std::expected<T, DocumentDecodeError> decode_gateway_document(std::string_view text) {
  auto v = codec::decode_json<T>(text);
  if (!v) {
    DocumentDecodeCategory category = classify_decode_failure(v.error());
    return std::unexpected(DocumentDecodeError{category, std::move(v.error())});
  }
  return std::move(*v);
}

// Reads an already parsed JSON value (consumed) as the document T, by the same rules.
template <class T>
std::expected<T, DocumentDecodeError> decode_gateway_value(codec::Value value) {
  auto v = codec::decode_value<T>(std::move(value));
  if (!v) {
    DocumentDecodeCategory category = classify_decode_failure(v.error());
    return std::unexpected(DocumentDecodeError{category, std::move(v.error())});
  }
  return std::move(*v);
}

// The document as compact JSON text (no whitespace at all): the request bodies.
template <class T>
std::string encode_compact(const T& document) {
  codec::JsonTextSink sink;
  codec::write(sink, document);
  return sink.take();
}

// The document as indented JSON text (two spaces per level, ": " after each key, no
// final line feed): the command line's output.
template <class T>
std::string encode_pretty(const T& document) {
  codec::JsonTextSink sink(codec::JsonTextOptions{.pretty = true});
  codec::write(sink, document);
  return sink.take();
}

// ---------------------------------------------------------------------------------------
// Member checks shared by the gateway documents.

// Identifier rule: "identifier must match [a-z][a-z0-9_-]{2,63}".
std::expected<void, std::string> check_gateway_identifier(const std::string& text);
// Model identifier rule: "model identifier must be 1..=255 UTF-8 bytes without control
// characters".
std::expected<void, std::string> check_model_identifier(const std::string& text);
// "gateway field " + field + " is invalid: " + message
std::string gateway_field_error(std::string_view field, std::string_view message);

// A count or version: a JSON integer from 1 to 2^64-1 ("a nonzero u64").
struct PositiveCount {
  static codec::ReadResult<std::uint64_t> read(codec::Source& src);
  static void write(codec::Sink& sink, std::uint64_t v) { sink.uint64(v); }
};

// An optional count: null (or an absent member) is none; written as null when none.
struct OptionalPositiveCount {
  static codec::ReadResult<std::optional<std::uint64_t>> read(codec::Source& src);
  static void write(codec::Sink& sink, const std::optional<std::uint64_t>& v);
};

// ---------------------------------------------------------------------------------------
// The model reference.

// One model behind one provider deployment.
struct ModelRef {
  std::string deployment;  // identifier rule
  std::string model;       // model identifier rule
  friend bool operator==(const ModelRef&, const ModelRef&) = default;
};

// The kinds of gateway endpoint.
enum class GatewayOperation : std::uint8_t {
  ChatCompletions,
  Responses,
  Embeddings,
  Images,
  Audio,
  Batches,
  SystemOne,
};

// ---------------------------------------------------------------------------------------
// The capture policy.

enum class GatewayCaptureMode : std::uint8_t { Disabled, Metadata, Payload };
enum class GatewayPayloadField : std::uint8_t { Request, Response };

// An ordered set: read from an array in any order, repeats merged; written request
// before response.
using GatewayPayloadFields = std::set<GatewayPayloadField>;

// The capture policy as the server reports it (the versioned view).
struct GatewayCapturePolicy {
  GatewayCaptureMode mode = GatewayCaptureMode::Disabled;
  GatewayPayloadFields payload_fields;
  std::uint64_t version = 1;  // positive
  friend bool operator==(const GatewayCapturePolicy&, const GatewayCapturePolicy&) = default;
};

// The body that replaces the capture policy: the view without `version`.
struct GatewayCapturePolicyWrite {
  GatewayCaptureMode mode = GatewayCaptureMode::Disabled;
  GatewayPayloadFields payload_fields;
  friend bool operator==(const GatewayCapturePolicyWrite&, const GatewayCapturePolicyWrite&) = default;
};

// ---------------------------------------------------------------------------------------
// The fallback policy.

// Every call.
struct GlobalScope {
  friend bool operator==(const GlobalScope&, const GlobalScope&) = default;
};
// The calls of one operation: {"operation": {"operation": name}}.
struct OperationScope {
  GatewayOperation operation = GatewayOperation::ChatCompletions;
  friend bool operator==(const OperationScope&, const OperationScope&) = default;
};
// The calls to one model: {"model": {"model": {"deployment": ..., "model": ...}}}; also
// the model target of a governance limit.
struct ModelSelector {
  ModelRef model;
  friend bool operator==(const ModelSelector&, const ModelSelector&) = default;
};

// Which calls a fallback rule applies to.
struct FallbackScope : std::variant<GlobalScope, OperationScope, ModelSelector> {
  using variant::variant;
};

struct FallbackRule {
  FallbackScope scope;
  std::vector<ModelRef> candidates;  // in order; may be empty
  friend bool operator==(const FallbackRule&, const FallbackRule&) = default;
};

struct GatewayFallbackPolicy {
  std::vector<FallbackRule> rules;  // in order; may be empty
  friend bool operator==(const GatewayFallbackPolicy&, const GatewayFallbackPolicy&) = default;
};

// Readers of the three documents over JSON text, and (`_value`) over a JSON value.
std::expected<GatewayCapturePolicy, DocumentDecodeError> decode_capture_policy(std::string_view text);
std::expected<GatewayCapturePolicy, DocumentDecodeError> decode_capture_policy_value(
    codec::Value value);
std::expected<GatewayCapturePolicyWrite, DocumentDecodeError> decode_capture_policy_write(
    std::string_view text);
std::expected<GatewayCapturePolicyWrite, DocumentDecodeError> decode_capture_policy_write_value(
    codec::Value value);
std::expected<GatewayFallbackPolicy, DocumentDecodeError> decode_fallback_policy(std::string_view text);
std::expected<GatewayFallbackPolicy, DocumentDecodeError> decode_fallback_policy_value(
    codec::Value value);

// The JSON object forms handed to Python: "mode", "payload_fields", "version"; "rules".
codec::Value capture_policy_to_value(const GatewayCapturePolicy& policy);
codec::Value fallback_policy_to_value(const GatewayFallbackPolicy& policy);

}  // namespace tolm::client

namespace tolm::codec {

template <>
struct Record<client::ModelRef> {
  static constexpr std::string_view name = "ModelRef";
  static constexpr auto fields = std::make_tuple(
      field("deployment", &client::ModelRef::deployment).check(client::check_gateway_identifier),
      field("model", &client::ModelRef::model).check(client::check_model_identifier));
};
TOLM_DECLARE_CODEC(client::ModelRef);

template <>
struct Enum<client::GatewayOperation> {
  static constexpr std::string_view name = "GatewayOperation";
  static constexpr std::array<std::string_view, 7> names = {
      "chat_completions", "responses", "embeddings", "images", "audio", "batches", "system_one"};
};

template <>
struct Enum<client::GatewayCaptureMode> {
  static constexpr std::string_view name = "GatewayCaptureMode";
  static constexpr std::array<std::string_view, 3> names = {"disabled", "metadata", "payload"};
};

template <>
struct Enum<client::GatewayPayloadField> {
  static constexpr std::string_view name = "GatewayPayloadField";
  static constexpr std::array<std::string_view, 2> names = {"request", "response"};
};

template <>
struct Codec<client::GatewayPayloadFields> {
  static ReadResult<client::GatewayPayloadFields> read(Source& src);
  static void write(Sink& sink, const client::GatewayPayloadFields& fields);
};

template <>
struct Record<client::GatewayCapturePolicy> {
  static constexpr std::string_view name = "GatewayCapturePolicy";
  static constexpr auto fields = std::make_tuple(
      field("mode", &client::GatewayCapturePolicy::mode),
      field("payload_fields", &client::GatewayCapturePolicy::payload_fields),
      field<client::PositiveCount>("version", &client::GatewayCapturePolicy::version));
};
TOLM_DECLARE_CODEC(client::GatewayCapturePolicy);

template <>
struct Record<client::GatewayCapturePolicyWrite> {
  static constexpr std::string_view name = "GatewayCapturePolicyWrite";
  static constexpr auto fields =
      std::make_tuple(field("mode", &client::GatewayCapturePolicyWrite::mode),
                      field("payload_fields", &client::GatewayCapturePolicyWrite::payload_fields));
};
TOLM_DECLARE_CODEC(client::GatewayCapturePolicyWrite);

template <>
struct Record<client::OperationScope> {
  static constexpr std::string_view name = "OperationScope";
  static constexpr auto fields = std::make_tuple(field("operation", &client::OperationScope::operation));
};
TOLM_DECLARE_CODEC(client::OperationScope);

template <>
struct Record<client::ModelSelector> {
  static constexpr std::string_view name = "ModelSelector";
  static constexpr auto fields = std::make_tuple(field("model", &client::ModelSelector::model));
};
TOLM_DECLARE_CODEC(client::ModelSelector);

template <>
struct Union<client::FallbackScope> {
  static constexpr std::string_view name = "FallbackScope";
  static constexpr Tagging tagging = Tagging::External;
  static constexpr std::array<std::string_view, 3> names = {"global", "operation", "model"};
};
TOLM_DECLARE_CODEC(client::FallbackScope);

template <>
struct Record<client::FallbackRule> {
  static constexpr std::string_view name = "FallbackRule";
  static constexpr auto fields =
      std::make_tuple(field("scope", &client::FallbackRule::scope),
                      field("candidates", &client::FallbackRule::candidates));
};
TOLM_DECLARE_CODEC(client::FallbackRule);

template <>
struct Record<client::GatewayFallbackPolicy> {
  static constexpr std::string_view name = "GatewayFallbackPolicy";
  static constexpr auto fields = std::make_tuple(field("rules", &client::GatewayFallbackPolicy::rules));
};
TOLM_DECLARE_CODEC(client::GatewayFallbackPolicy);

}  // namespace tolm::codec
