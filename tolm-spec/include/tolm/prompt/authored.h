// The authored prompt: how a prompt is written down (a Prompt card's spec, an agent's
// inline prompt, a prompt spec file, the JSON form of the prompt class).
//
//   native form:    {"provider": "openai", "model": "gpt-x", "format": "chat_completion",
//                    "body": {"messages": [...]}}
//   portable form:  {"provider": "anthropic", "model": "m", "system": "Be brief.",
//                    "messages": [{"role": "user", "content": "${question}"}],
//                    "settings": {"max_output_tokens": 256}}
//
// Reading checks shape and types only: `provider` must be a built-in or registered name,
// everything else is taken as written. Which combinations of fields make a prompt, and
// every provider rule, belong to the prompt engine's validation (engine.h). Unknown keys
// are refused, in the record and in its settings; null reads as absent for every optional
// field. Writing emits keys in declaration order and leaves absent fields out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tolm/codec/describe.h"
#include "tolm/prompt/portable.h"
#include "tolm/prompt/provider_name.h"

namespace tolm::prompt {

// The kind of native request a native-form prompt holds in `body`.
enum class PromptFormat : std::uint8_t {
  ChatCompletion,   // "chat_completion": OpenAI Chat Completions (openai)
  Responses,        // "responses": OpenAI Responses (openai)
  Messages,         // "messages": Anthropic Messages (anthropic)
  GenerateContent,  // "generate_content": generate-content request (google, vertex)
  SystemOne,        // "system_one": the judge service's request (vyx)
};

// Provider-neutral generation settings; every one optional. No range is checked here.
struct PortableSettings {
  std::optional<double> temperature;
  std::optional<double> top_p;
  std::optional<std::uint32_t> max_output_tokens;
  std::optional<std::uint32_t> top_k;
  std::optional<std::vector<std::string>> stop_sequences;
  std::optional<std::int64_t> seed;
  std::optional<double> presence_penalty;
  std::optional<double> frequency_penalty;
  friend bool operator==(const PortableSettings&, const PortableSettings&) = default;
};

struct AuthoredPrompt {
  ProviderName provider;
  std::string model;                          // the provider's model id, literally
  std::optional<PromptFormat> format;         // native form
  std::optional<codec::Object> body;          // native form: the request without its model
  std::optional<std::string> system;          // portable form
  std::optional<std::vector<PortableMessage>> messages;
  std::optional<PortableSettings> settings;
  std::optional<codec::Object> response_format;  // portable output schema (JSON Schema)
  friend bool operator==(const AuthoredPrompt&, const AuthoredPrompt&) = default;
};

// The reader of `body` and `response_format`: null reads as absent, an object is taken
// whole in input order (a float that is not finite, which only YAML can give, reads as
// null), anything else fails with the expectation "a map".
struct OptionalJsonObjectCodec {
  static codec::ReadResult<std::optional<codec::Object>> read(codec::Source& src);
  static void write(codec::Sink& sink, const std::optional<codec::Object>& value);
};

}  // namespace tolm::prompt

namespace tolm::codec {

template <>
struct Enum<prompt::PromptFormat> {
  static constexpr std::string_view name = "PromptFormat";
  static constexpr std::array<std::string_view, 5> names = {
      "chat_completion", "responses", "messages", "generate_content", "system_one"};
};

template <>
struct Record<prompt::PortableSettings> {
  using S = prompt::PortableSettings;
  static constexpr std::string_view name = "PortableSettings";
  static constexpr auto fields = std::make_tuple(
      field("temperature", &S::temperature).skip_if_none(),
      field("top_p", &S::top_p).skip_if_none(),
      field("max_output_tokens", &S::max_output_tokens).skip_if_none(),
      field("top_k", &S::top_k).skip_if_none(),
      field("stop_sequences", &S::stop_sequences).skip_if_none(),
      field("seed", &S::seed).skip_if_none(),
      field("presence_penalty", &S::presence_penalty).skip_if_none(),
      field("frequency_penalty", &S::frequency_penalty).skip_if_none());
};
TOLM_DECLARE_CODEC(prompt::PortableSettings);

template <>
struct Record<prompt::AuthoredPrompt> {
  using A = prompt::AuthoredPrompt;
  static constexpr std::string_view name = "AuthoredPrompt";
  static constexpr auto fields = std::make_tuple(
      field("provider", &A::provider),
      field("model", &A::model),
      field("format", &A::format).skip_if_none(),
      field<prompt::OptionalJsonObjectCodec>("body", &A::body).skip_if_none(),
      field("system", &A::system).skip_if_none(),
      field("messages", &A::messages).skip_if_none(),
      field("settings", &A::settings).skip_if_none(),
      field<prompt::OptionalJsonObjectCodec>("response_format", &A::response_format)
          .skip_if_none());
};
TOLM_DECLARE_CODEC(prompt::AuthoredPrompt);

}  // namespace tolm::codec
