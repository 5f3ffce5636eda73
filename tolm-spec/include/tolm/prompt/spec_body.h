// Readers of a Prompt card's spec body and of inline authored prompts.
//
//   read_prompt_card_spec(spec)          the Prompt card body: the authored record read
//                                        from the card's JSON value, validated by the
//                                        prompt engine, its variable names tested
//   read_buffered_authored_prompt(value) an inline prompt read from a held copy, validated;
//                                        names are not tested
//
// Every failure is one reader error: the field readers' texts, the engine's display text,
// or "[TOLM_PROMPT_400_INVALID_VARIABLE_NAME] invalid variable name: {name}". The value is
// consumed in every case.
#pragma once

#include "tolm/codec/describe.h"
#include "tolm/prompt/authored.h"
#include "tolm/prompt/engine.h"

namespace tolm::prompt {

// The authored record alone, read from a card's JSON value.
codec::ReadResult<AuthoredPrompt> read_authored_prompt(codec::Value value);

codec::ReadResult<Prompt> read_prompt_card_spec(codec::Value value);

codec::ReadResult<Prompt> read_buffered_authored_prompt(codec::Value value);

}  // namespace tolm::prompt
