#include "tolm/prompt/spec_body.h"

#include "tolm/codec/try.h"
#include "tolm/prompt/compile.h"
#include "tolm/prompt/errors.h"

namespace tolm::prompt {

codec::ReadResult<AuthoredPrompt> read_authored_prompt(codec::Value value) {
  return codec::decode_value<AuthoredPrompt>(std::move(value));
}

codec::ReadResult<Prompt> read_prompt_card_spec(codec::Value value) {
  TOLM_ASSIGN_OR_RETURN(auto authored, read_authored_prompt(std::move(value)));
  auto compiled = validate_prompt(std::move(authored));
  if (!compiled) return std::unexpected(prompt_error_as_read_error(std::move(compiled.error())));
  if (auto names = check_prompt_variable_names(*compiled); !names) {
    return std::unexpected(tolm_error_as_read_error(std::move(names.error())));
  }
  return std::move(*compiled);
}

codec::ReadResult<Prompt> read_buffered_authored_prompt(codec::Value value) {
  codec::ValueSource src(value, /*held=*/true);
  return codec::Codec<Prompt>::read(src);
}

}  // namespace tolm::prompt
