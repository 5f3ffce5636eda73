#include "tolm/prompt/engine.h"

#include "tolm/codec/try.h"

#include <atomic>

namespace tolm::prompt {

namespace {
std::atomic<const PromptEngine*> g_engine{nullptr};
}  // namespace

void install_prompt_engine(const PromptEngine* engine) {
  g_engine.store(engine, std::memory_order_release);
}

const PromptEngine* installed_prompt_engine() { return g_engine.load(std::memory_order_acquire); }

std::expected<Prompt, PromptError> validate_prompt(AuthoredPrompt authored) {
  const PromptEngine* engine = installed_prompt_engine();
  if (!engine) {
    return std::unexpected(PromptError::unsupported_operation(
        std::move(authored.provider), "prompt validation (no prompt engine is installed)"));
  }
  return engine->validate_prompt(std::move(authored));
}

std::expected<AuthoredPrompt, PromptError> authored_prompt_json(const Prompt& prompt) {
  return prompt.impl().authored_form();
}

}  // namespace tolm::prompt

namespace tolm::codec {

ReadResult<prompt::Prompt> Codec<prompt::Prompt>::read(Source& src) {
  TOLM_ASSIGN_OR_RETURN(auto authored, Codec<prompt::AuthoredPrompt>::read(src));
  auto compiled = prompt::validate_prompt(std::move(authored));
  if (!compiled) {
    return std::unexpected(src.fix(prompt::prompt_error_as_read_error(std::move(compiled.error()))));
  }
  return std::move(*compiled);
}

void Codec<prompt::Prompt>::write(Sink& sink, const prompt::Prompt& prompt) {
  auto authored = prompt::authored_prompt_json(prompt);
  if (!authored) {
    sink.fail(authored.error().display());
    sink.null();
    return;
  }
  Codec<prompt::AuthoredPrompt>::write(sink, *authored);
}

}  // namespace tolm::codec
