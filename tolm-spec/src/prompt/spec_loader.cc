#include "tolm/prompt/spec_loader.h"

#include <optional>
#include <string>
#include <utility>

#include "tolm/codec/codec.h"
#include "tolm/codec/record_walk.h"
#include "tolm/codec/yaml.h"
#include "tolm/prompt/compile.h"
#include "tolm/prompt/yaml_content.h"

namespace tolm::prompt {

namespace yaml = codec::yaml;

namespace {

// A read that either gives the record or the full text of its failure.
template <class T>
using TextResult = std::expected<T, std::string>;

error::TolmError spec_error(PromptSpecFormat format, std::string source) {
  codec::Object details;
  details.push_back("source", codec::Value(std::move(source)));
  return error::TolmError::make(error::ErrorKind::Validation,
                                format == PromptSpecFormat::Json ? "failed to parse prompt spec JSON"
                                                                 : "failed to parse prompt spec YAML",
                                codec::Value(std::move(details)));
}

// ---- YAML ----------------------------------------------------------------------------

constexpr auto kPromptKeys = codec::detail::field_names<AuthoredPrompt>();
constexpr auto kSettingsKeys = codec::detail::field_names<PortableSettings>();

// Reads an optional value: absent for an absent or null node, else by `read`.
template <class T, class Read>
YamlReadResult<void> read_optional(const yaml::Node& node, const YamlPath& path, std::optional<T>& out,
                                   Read read) {
  auto absent = yaml_value_absent(node, path);
  if (!absent) return std::unexpected(std::move(absent.error()));
  if (*absent) {
    out.reset();
    return {};
  }
  auto v = read(node, path);
  if (!v) return std::unexpected(std::move(v.error()));
  out = std::move(*v);
  return {};
}

YamlReadResult<PortableSettings> read_yaml_settings(const yaml::Node& node, const YamlPath& path) {
  PortableSettings out;
  auto seen = read_yaml_fields(
      node, path, kSettingsKeys, "struct PortableSettings",
      [&](std::size_t index, const yaml::Node& value, const YamlPath& at) -> YamlReadResult<void> {
        switch (index) {
          case 0:
            return read_optional(value, at, out.temperature, read_yaml_f64);
          case 1:
            return read_optional(value, at, out.top_p, read_yaml_f64);
          case 2:
            return read_optional(value, at, out.max_output_tokens, read_yaml_u32);
          case 3:
            return read_optional(value, at, out.top_k, read_yaml_u32);
          case 4:
            return read_optional(value, at, out.stop_sequences, read_yaml_texts);
          case 5:
            return read_optional(value, at, out.seed, read_yaml_i64);
          case 6:
            return read_optional(value, at, out.presence_penalty, read_yaml_f64);
          default:
            return read_optional(value, at, out.frequency_penalty, read_yaml_f64);
        }
      });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return out;
}

YamlReadResult<AuthoredPrompt> read_yaml_prompt(const yaml::Node& root) {
  const YamlPath top = YamlPath::root();
  AuthoredPrompt out;
  auto seen = read_yaml_fields(
      root, top, kPromptKeys, "struct AuthoredPrompt",
      [&](std::size_t index, const yaml::Node& value, const YamlPath& at) -> YamlReadResult<void> {
        switch (index) {
          case 0: {
            auto text = read_yaml_text(value, at);
            if (!text) return std::unexpected(std::move(text.error()));
            // A refused name is reported at the prompt mapping, once its value was read.
            auto provider = parse_provider_name(*text);
            if (!provider) return std::unexpected(yaml_error_at(root, top, codec::custom_error(provider.error().message())));
            out.provider = std::move(*provider);
            return {};
          }
          case 1: {
            auto text = read_yaml_text(value, at);
            if (!text) return std::unexpected(std::move(text.error()));
            out.model = std::move(*text);
            return {};
          }
          case 2:
            return read_optional(value, at, out.format, read_yaml_prompt_format);
          case 3:
            return read_optional(value, at, out.body, read_yaml_json_object);
          case 4:
            return read_optional(value, at, out.system, read_yaml_text);
          case 5:
            return read_optional(value, at, out.messages, read_yaml_messages);
          case 6:
            return read_optional(value, at, out.settings, read_yaml_settings);
          default:
            return read_optional(value, at, out.response_format, read_yaml_json_object);
        }
      });
  if (!seen) return std::unexpected(std::move(seen.error()));
  if (auto missing = yaml_missing_field(root, top, kPromptKeys, *seen, {0, 1})) {
    return std::unexpected(std::move(*missing));
  }
  return out;
}

std::string yaml_failure_text(yaml::Error e) {
  return YamlReadError{std::move(e.message), {}, e.mark}.to_string();
}

// The one document of the text, read; then no second document may follow. A syntax
// error of the first document is met before its reading starts.
TextResult<AuthoredPrompt> read_yaml_document(std::string_view text) {
  yaml::DocumentReader reader(text);
  auto doc = reader.next();
  if (!doc) return std::unexpected(yaml_failure_text(std::move(doc.error())));
  // A stream without a document is one empty document.
  yaml::Node root = doc->has_value() ? std::move(**doc) : yaml::Node{};
  auto prompt = read_yaml_prompt(root);
  if (!prompt) return std::unexpected(prompt.error().to_string());
  auto next = reader.next();
  if (!next || next->has_value()) return std::unexpected(std::string(yaml::kMoreThanOneDocument));
  return std::move(*prompt);
}

// ---- JSON ----------------------------------------------------------------------------

// The JSON reading; the check for trailing text is left to the caller, which runs it
// after validation.
struct JsonRead {
  codec::JsonTextSource source;
  explicit JsonRead(std::string_view text) : source(text) {}
  TextResult<AuthoredPrompt> read() {
    auto prompt = codec::read<AuthoredPrompt>(source);
    if (!prompt) return std::unexpected(prompt.error().to_string());
    return std::move(*prompt);
  }
  TextResult<void> finish() {
    if (auto r = source.finish(); !r) return std::unexpected(r.error().to_string());
    return {};
  }
};

// ---- The steps after reading ---------------------------------------------------------

TextResult<Prompt> validate_and_check(AuthoredPrompt authored) {
  auto prompt = validate_prompt(std::move(authored));
  if (!prompt) return std::unexpected(prompt.error().display());
  if (auto names = check_prompt_variable_names(*prompt); !names) {
    std::string text;
    error::display_tolm_error(names.error(), text);
    return std::unexpected(std::move(text));
  }
  return std::move(*prompt);
}

}  // namespace

std::expected<AuthoredPrompt, error::TolmError> read_prompt_spec(std::string_view text, PromptSpecFormat format) {
  TextResult<AuthoredPrompt> out;
  if (format == PromptSpecFormat::Yaml) {
    out = read_yaml_document(text);
  } else {
    JsonRead json(text);
    out = json.read();
    if (out) {
      if (auto end = json.finish(); !end) out = std::unexpected(std::move(end.error()));
    }
  }
  if (!out) return std::unexpected(spec_error(format, std::move(out.error())));
  return std::move(*out);
}

std::expected<Prompt, error::TolmError> load_prompt_spec(std::string_view text, PromptSpecFormat format) {
  if (format == PromptSpecFormat::Yaml) {
    auto authored = read_yaml_document(text);
    if (!authored) return std::unexpected(spec_error(format, std::move(authored.error())));
    auto prompt = validate_and_check(std::move(*authored));
    if (!prompt) return std::unexpected(spec_error(format, std::move(prompt.error())));
    return std::move(*prompt);
  }
  JsonRead json(text);
  auto authored = json.read();
  if (!authored) return std::unexpected(spec_error(format, std::move(authored.error())));
  auto prompt = validate_and_check(std::move(*authored));
  if (!prompt) return std::unexpected(spec_error(format, std::move(prompt.error())));
  if (auto end = json.finish(); !end) return std::unexpected(spec_error(format, std::move(end.error())));
  return std::move(*prompt);
}

}  // namespace tolm::prompt
