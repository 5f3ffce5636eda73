// Loading a prompt spec file's text: the authored prompt written as JSON or YAML, read,
// validated by the prompt engine and its variable names tested.
//
//   auto prompt = load_prompt_spec("provider: openai\nmodel: gpt-x\n", PromptSpecFormat::Yaml);
//   if (!prompt) prompt.error();   // [TOLM_SPEC_400_VALIDATION] failed to parse prompt spec YAML
//                                  // details {"source": "missing field `model`"}
//
// The format is the caller's choice (from the file's extension); the text is never tried
// in the other format. A load goes, stopping at the first failure:
//   1. read the document into an AuthoredPrompt (YAML: exactly one document; its values
//      by the readers of yaml_content.h);
//   2. validate_prompt (engine.h): the engine's refusal gives its display text;
//   3. check_prompt_variable_names (compile.h): "[TOLM_PROMPT_400_INVALID_VARIABLE_NAME]
//      invalid variable name: <name>";
//   4. JSON only: nothing but whitespace after the document ("trailing characters"), so a
//      document that fails 2 or 3 and has trailing text reports 2 or 3.
// Every failure is the TolmError of code TOLM_SPEC_400_VALIDATION with the message
// "failed to parse prompt spec JSON" (or YAML, by the format chosen) and the details
// {"source": <the read failure's full text>}: JSON failures of reading with " at line L
// column C" (C the bytes of the line up to the failure, 0 when the text ended), YAML ones
// with the node's path before ": " and its position after; those of steps 2 and 3 are
// the text alone.
//
// Steps 2 and 3 need the prompt engine: until one is installed every load fails at step 2
// with the engine seam's UnsupportedOperation text; read_prompt_spec gives the read and
// checked record without it. No I/O, no state kept.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "tolm/error/tolm_error.h"
#include "tolm/prompt/authored.h"
#include "tolm/prompt/engine.h"

namespace tolm::prompt {

enum class PromptSpecFormat : std::uint8_t { Json, Yaml };

std::expected<Prompt, error::TolmError> load_prompt_spec(std::string_view text, PromptSpecFormat format);

// Step 1 alone (with the JSON trailing-text check): the authored record as written, or
// the same TolmError as load_prompt_spec.
std::expected<AuthoredPrompt, error::TolmError> read_prompt_spec(std::string_view text,
                                                                 PromptSpecFormat format);

}  // namespace tolm::prompt
