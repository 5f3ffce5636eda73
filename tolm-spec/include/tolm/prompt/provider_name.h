// Provider names: the provider family a prompt is written for, and the key by which the
// provider registry knows it.
//
//   parse_provider_name("openai")    -> ProviderName::open_ai()
//   parse_provider_name("my-llm_2")  -> ProviderName::custom("my-llm_2")
//   parse_provider_name("gemini")    -> "provider `gemini` is the gateway's built-in id; ..."
//   provider_wire_name(custom("acme"))   -> "acme"
//   provider_debug_name(custom("acme"))  -> Custom("acme")
//
// Plain values; pure functions.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "tolm/codec/describe.h"

namespace tolm::prompt {

class ProviderName {
 public:
  // Declaration order is fixed: it is the order of the variants everywhere.
  enum class Kind : std::uint8_t { OpenAi, Anthropic, Google, Vertex, Vyx, Custom };

  ProviderName() = default;  // OpenAi
  static ProviderName open_ai() { return ProviderName(Kind::OpenAi, {}); }
  static ProviderName anthropic() { return ProviderName(Kind::Anthropic, {}); }
  static ProviderName google() { return ProviderName(Kind::Google, {}); }
  static ProviderName vertex() { return ProviderName(Kind::Vertex, {}); }
  static ProviderName vyx() { return ProviderName(Kind::Vyx, {}); }
  // A registered provider's own name. Precondition: `name` passes the custom-name rule of
  // parse_provider_name (build custom names through the parser when they come from input).
  static ProviderName custom(std::string name) { return ProviderName(Kind::Custom, std::move(name)); }

  Kind kind() const { return kind_; }
  bool is_custom() const { return kind_ == Kind::Custom; }
  // The custom provider's name; empty for the built-ins.
  const std::string& custom_name() const { return name_; }

  friend auto operator<=>(const ProviderName&, const ProviderName&) = default;
  friend bool operator==(const ProviderName&, const ProviderName&) = default;

 private:
  ProviderName(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
  Kind kind_ = Kind::OpenAi;
  std::string name_;
};

// The text form: "openai", "anthropic", "google", "vertex", "vyx", or the custom name.
std::string provider_wire_name(const ProviderName& provider);

// The diagnostic form used inside error texts: "OpenAi", "Anthropic", "Google", "Vertex",
// "Vyx", or Custom("name") with the name as an escaped string literal.
std::string provider_debug_name(const ProviderName& provider);

// Why a text is not a provider name.
struct ProviderNameError {
  enum class Kind : std::uint8_t {
    GatewayId,      // "gemini": the gateway's id for the `google` provider
    NotRegistered,  // neither a built-in nor a custom name
  };
  Kind kind;
  std::string text;  // the refused text

  // "provider `gemini` is the gateway's built-in id; a Gemini Prompt names provider
  // `google`", or "provider `<text>` must be a built-in or a lowercase registered name".
  std::string message() const;
  bool operator==(const ProviderNameError&) const = default;
};

// Parses a provider's text form. Refused: "gemini" (GatewayId), and anything that is
// neither a built-in nor a custom name (non-empty; first character a-z or 0-9; every
// character a-z, 0-9, "_" or "-"), the empty text included (NotRegistered).
std::expected<ProviderName, ProviderNameError> parse_provider_name(std::string_view text);

}  // namespace tolm::prompt

namespace tolm::codec {

// A provider is written as its text form and read with parse_provider_name; a value that
// is not a string fails with the expectation "a string", a refused name with the parser's
// message unchanged.
template <>
struct Codec<prompt::ProviderName> {
  static ReadResult<prompt::ProviderName> read(Source& src);
  static void write(Sink& sink, const prompt::ProviderName& p) {
    sink.string(prompt::provider_wire_name(p));
  }
};

}  // namespace tolm::codec
