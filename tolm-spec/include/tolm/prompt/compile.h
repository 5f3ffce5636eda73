// Prompt card compilation, the variable-name rule, and the prompt card file format.
//
// A compiled prompt can change after it was compiled (its native request or model
// replaced), so before a prompt card is stored, hashed or asked for its parameters its
// prompt is compiled again from its authored record:
//
//   auto fresh = compile_authored_prompt(card_prompt);   // a copy; the argument is consumed
//   if (!fresh) return std::unexpected(fresh.error());   // TolmError of the prompt kinds
//
// Every failure is a TolmError built by the conversions of errors.h.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "tolm/error/tolm_error.h"
#include "tolm/prompt/engine.h"

namespace tolm::prompt {

// The variable-name rule: not empty; first an ASCII letter or "_"; then ASCII letters,
// digits or "_". Any other character (a hyphen, a dot, a blank, a non-ASCII letter) fails.
bool is_prompt_variable_name(std::string_view name);

// Tests the declared text variables in order, then the media placeholders in order; the
// first bad name fails with PromptInvalidVariableName, "invalid variable name: {name}",
// details {"name": name}.
std::expected<void, error::TolmError> check_prompt_variable_names(const Prompt& prompt);

// Recompiles a prompt from its authored record: authored_prompt_json, validate_prompt,
// then the name check on the fresh prompt. The first failure wins (so an engine failure
// always wins over a bad name); engine errors convert with prompt_spec_error_into_tolm_error.
std::expected<Prompt, error::TolmError> compile_authored_prompt(Prompt prompt);

enum class PromptCardFormat : std::uint8_t { Json, Yaml };

// "json" gives Json, "yaml" and "yml" give Yaml, compared after lower-casing A-Z. No
// extension, or any other, fails with PromptLoaderBadExtension carrying the lower-cased
// extension (or none).
std::expected<PromptCardFormat, error::TolmError> prompt_card_format_from_extension(
    std::optional<std::string_view> extension);

// The extension callers pass above: the text after the last dot of the file name (the
// last path component), or none when the name has no dot or its only dot is its first
// character.
std::optional<std::string_view> prompt_file_extension(std::string_view path);

}  // namespace tolm::prompt
