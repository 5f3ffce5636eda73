#include "tolm/prompt/provider_name.h"

#include "tolm/codec/try.h"
#include "tolm/semver/char_literal.h"

namespace tolm::prompt {

namespace {

constexpr bool is_lower_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool is_custom_name(std::string_view text) {
  if (text.empty() || !is_lower_or_digit(text.front())) return false;
  for (char c : text) {
    if (!is_lower_or_digit(c) && c != '_' && c != '-') return false;
  }
  return true;
}

}  // namespace

std::string provider_wire_name(const ProviderName& provider) {
  switch (provider.kind()) {
    case ProviderName::Kind::OpenAi:
      return "openai";
    case ProviderName::Kind::Anthropic:
      return "anthropic";
    case ProviderName::Kind::Google:
      return "google";
    case ProviderName::Kind::Vertex:
      return "vertex";
    case ProviderName::Kind::Vyx:
      return "vyx";
    case ProviderName::Kind::Custom:
      return provider.custom_name();
  }
  return {};
}

std::string provider_debug_name(const ProviderName& provider) {
  switch (provider.kind()) {
    case ProviderName::Kind::OpenAi:
      return "OpenAi";
    case ProviderName::Kind::Anthropic:
      return "Anthropic";
    case ProviderName::Kind::Google:
      return "Google";
    case ProviderName::Kind::Vertex:
      return "Vertex";
    case ProviderName::Kind::Vyx:
      return "Vyx";
    case ProviderName::Kind::Custom:
      return "Custom(" + semver::quoted_string(provider.custom_name()) + ")";
  }
  return {};
}

std::string ProviderNameError::message() const {
  if (kind == Kind::GatewayId) {
    return "provider `" + text + "` is the gateway's built-in id; a Gemini Prompt names provider `google`";
  }
  return "provider `" + text + "` must be a built-in or a lowercase registered name";
}

std::expected<ProviderName, ProviderNameError> parse_provider_name(std::string_view text) {
  if (text == "openai") return ProviderName::open_ai();
  if (text == "anthropic") return ProviderName::anthropic();
  if (text == "google") return ProviderName::google();
  if (text == "vertex") return ProviderName::vertex();
  if (text == "vyx") return ProviderName::vyx();
  if (text == "gemini") return std::unexpected(ProviderNameError{ProviderNameError::Kind::GatewayId, std::string(text)});
  if (is_custom_name(text)) return ProviderName::custom(std::string(text));
  return std::unexpected(ProviderNameError{ProviderNameError::Kind::NotRegistered, std::string(text)});
}

}  // namespace tolm::prompt

namespace tolm::codec {

ReadResult<prompt::ProviderName> Codec<prompt::ProviderName>::read(Source& src) {
  TOLM_ASSIGN_OR_RETURN(auto text, Codec<std::string>::read(src));
  auto name = prompt::parse_provider_name(text);
  if (!name) return std::unexpected(src.fix(custom_error(name.error().message())));
  return std::move(*name);
}

}  // namespace tolm::codec
