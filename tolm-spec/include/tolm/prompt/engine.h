// The seam to the prompt engine.
//
// The engine (its own component, which builds on this library) turns an authored prompt
// into a compiled `Prompt`: the provider's native request with its placeholders, the
// declared variables, the output schema, and a copy of the authored record. The spec
// types here need only three things of it, and reach it through this interface:
//
//   validate_prompt(authored)    -> Prompt, or the engine's PromptError
//   authored_prompt_json(prompt) -> the authored record the prompt stands for
//   prompt.variables(), prompt.media_variables()
//
// The engine implements PromptEngine and Prompt::Impl and installs itself once at
// start-up with install_prompt_engine(). Until an engine is installed, validate_prompt
// fails with UnsupportedOperation ("provider {} does not support operation prompt
// validation (no prompt engine is installed)"): no prompt is ever taken as valid unchecked.
//
// A Prompt is a value: copies are deep (the engine's clone), moves are cheap. A moved-from
// Prompt may only be assigned to or destroyed.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "tolm/codec/describe.h"
#include "tolm/prompt/authored.h"
#include "tolm/prompt/prompt_error.h"

namespace tolm::prompt {

class Prompt {
 public:
  // The engine's compiled prompt. Implementations are plain values that own everything.
  class Impl {
   public:
    virtual ~Impl() = default;
    virtual std::unique_ptr<Impl> clone() const = 0;
    // Names of the declared text variables not yet bound, in the engine's order.
    virtual const std::vector<std::string>& variables() const = 0;
    // Names of the declared media placeholders not yet bound.
    virtual const std::vector<std::string>& media_variables() const = 0;
    // The authored record: the one compiled from while it still compiles to this prompt,
    // else a native-form record built from the current native request.
    virtual std::expected<AuthoredPrompt, PromptError> authored_form() const = 0;
    // Equality of compiled prompts (`other` may be of another implementation).
    virtual bool equals(const Impl& other) const = 0;
  };

  // Precondition: `impl` is not null.
  explicit Prompt(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
  Prompt(const Prompt& other) : impl_(other.impl_->clone()) {}
  Prompt& operator=(const Prompt& other) {
    if (this != &other) impl_ = other.impl_->clone();
    return *this;
  }
  Prompt(Prompt&&) noexcept = default;
  Prompt& operator=(Prompt&&) noexcept = default;

  const std::vector<std::string>& variables() const { return impl_->variables(); }
  const std::vector<std::string>& media_variables() const { return impl_->media_variables(); }

  // The engine's side; it downcasts to its own implementation.
  const Impl& impl() const { return *impl_; }
  Impl& impl() { return *impl_; }

  friend bool operator==(const Prompt& a, const Prompt& b) { return a.impl_->equals(*b.impl_); }

 private:
  std::unique_ptr<Impl> impl_;
};

class PromptEngine {
 public:
  virtual ~PromptEngine() = default;
  // Validates an authored prompt and compiles it; the first failing check is returned.
  virtual std::expected<Prompt, PromptError> validate_prompt(AuthoredPrompt authored) const = 0;
};

// Installs the engine every prompt is validated with (null removes it). Called once at
// start-up before any prompt is read; `engine` must outlive its use. Reading the installed
// engine is safe from any thread.
void install_prompt_engine(const PromptEngine* engine);
const PromptEngine* installed_prompt_engine();

// Validates and compiles through the installed engine; the record is consumed.
std::expected<Prompt, PromptError> validate_prompt(AuthoredPrompt authored);

// The authored record of a compiled prompt (see Prompt::Impl::authored_form).
std::expected<AuthoredPrompt, PromptError> authored_prompt_json(const Prompt& prompt);

}  // namespace tolm::prompt

namespace tolm::codec {

// A prompt reads as its authored record, validated on the spot (a refusal becomes a reader
// error with the engine's display text), and writes as its authored record (a failure to
// get it is the sink's failure, with the display text).
template <>
struct Codec<prompt::Prompt> {
  static ReadResult<prompt::Prompt> read(Source& src);
  static void write(Sink& sink, const prompt::Prompt& prompt);
};

}  // namespace tolm::codec
