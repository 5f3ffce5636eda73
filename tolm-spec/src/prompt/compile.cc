#include "tolm/prompt/compile.h"

#include "tolm/codec/try.h"
#include "tolm/prompt/errors.h"

namespace tolm::prompt {

namespace {

constexpr bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Every byte of a non-ASCII character is 0x80 or above, so testing bytes gives the same
// answer as testing decoded characters.
bool is_prompt_variable_name(std::string_view name) {
  if (name.empty()) return false;
  if (!is_ascii_letter(name.front()) && name.front() != '_') return false;
  for (char c : name.substr(1)) {
    if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '_') return false;
  }
  return true;
}

std::expected<void, error::TolmError> check_prompt_variable_names(const Prompt& prompt) {
  for (const auto* names : {&prompt.variables(), &prompt.media_variables()}) {
    for (const std::string& name : *names) {
      if (!is_prompt_variable_name(name)) {
        return std::unexpected(
            prompt_card_error_into_tolm_error(PromptCardError::invalid_variable_name(name)));
      }
    }
  }
  return {};
}

std::expected<Prompt, error::TolmError> compile_authored_prompt(Prompt prompt) {
  auto authored = authored_prompt_json(prompt);
  if (!authored) return std::unexpected(prompt_spec_error_into_tolm_error(std::move(authored.error())));
  auto fresh = validate_prompt(std::move(*authored));
  if (!fresh) return std::unexpected(prompt_spec_error_into_tolm_error(std::move(fresh.error())));
  TOLM_TRY(check_prompt_variable_names(*fresh));
  return std::move(*fresh);
}

std::expected<PromptCardFormat, error::TolmError> prompt_card_format_from_extension(
    std::optional<std::string_view> extension) {
  if (!extension) {
    return std::unexpected(
        prompt_card_error_into_tolm_error(PromptCardError::loader_bad_extension(std::nullopt)));
  }
  std::string lower(*extension);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  if (lower == "json") return PromptCardFormat::Json;
  if (lower == "yaml" || lower == "yml") return PromptCardFormat::Yaml;
  return std::unexpected(
      prompt_card_error_into_tolm_error(PromptCardError::loader_bad_extension(std::move(lower))));
}

std::optional<std::string_view> prompt_file_extension(std::string_view path) {
  std::size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

}  // namespace tolm::prompt
