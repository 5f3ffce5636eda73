// The content hash of a prompt card's prompt: "sha256:" and the 64 lower-case hex digits
// of the SHA-256 digest of the canonical JSON of the prompt's authored record.
//
// The prompt is recompiled first (compile.h), so the hash is that of what the authored
// record yields, never of a prompt that no longer compiles; two records that differ only
// in member order hash the same. Pure; the caller's prompt is left as it was.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "tolm/error/tolm_error.h"
#include "tolm/prompt/engine.h"

namespace tolm::prompt {

// The hash, 71 characters; or the compile failure, or Internal when the compiled prompt
// cannot give its authored record ("a compiled PromptSpec always serializes its authored
// form: ..."), which the engine rules out.
std::expected<std::string, error::TolmError> prompt_content_hash(const Prompt& prompt);

// "sha256:" and the hex digest of `bytes`; Internal when the digest cannot be computed.
std::expected<std::string, error::TolmError> sha256_content_hash(std::string_view bytes);

}  // namespace tolm::prompt
