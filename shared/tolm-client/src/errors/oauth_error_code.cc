#include "tolm/client/errors/oauth_error_code.h"

namespace tolm::client::errors {

std::optional<OAuthErrorCode> oauth_error_code_from_text(std::string_view text) {
  for (std::size_t i = 0; i < kOAuthErrorCodeTexts.size(); ++i) {
    if (kOAuthErrorCodeTexts[i] == text) return static_cast<OAuthErrorCode>(i);
  }
  return std::nullopt;
}

std::optional<OAuthErrorCode> oauth_error_code_from_value(const codec::Value& value) {
  if (value.is_string()) return oauth_error_code_from_text(value.as_string());
  if (!value.is_object() || value.as_object().size() != 1) return std::nullopt;
  const auto& member = value.as_object().members().front();
  if (!member.value.is_null()) return std::nullopt;
  return oauth_error_code_from_text(member.key);
}

}  // namespace tolm::client::errors
