// PromptError: the one error of the prompt engine, raised when a prompt is validated,
// converted to or from its authored record, bound or rendered.
//
// Eighteen kinds in a fixed order, each with its engine code, its members and its
// display text:
//
//   PromptError::invalid_field("model", "must be a nonempty provider model id")
//     .display()  -> "invalid prompt field model: must be a nonempty provider model id"
//     .code()     -> "PELKO_SPEC_400_PROMPT_INVALID"
//
// Providers are shown in their diagnostic form (OpenAi, Custom("acme")), media kinds as
// Image or Document. Plain values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "tolm/codec/error.h"
#include "tolm/prompt/provider_name.h"

namespace tolm::prompt {

enum class MediaKind : std::uint8_t { Image, Document };

// "Image" or "Document".
std::string_view media_kind_name(MediaKind kind);

class PromptError {
 public:
  // Declaration order is fixed.
  enum class Kind : std::uint8_t {
    RenderVariableMissing,          // name
    NativeSerialize,                // detail
    NativeDeserialize,              // detail
    UnsupportedMessageConversion,   // from, to
    UnsupportedOperation,           // provider, operation
    ModelSettingsProviderMismatch,  // expected, got
    ModelSettingsDecode,            // provider, detail
    MediaPlaceholderNotFound,       // name
    MediaPlaceholderNotIsolated,    // name
    MediaInSystemContent,           // name
    MediaKindUnsupported,           // kind, provider
    InvalidMedia,                   // detail
    MediaVariableUnbound,           // name
    MediaPathNotRegularFile,        // path
    MediaFileTooLarge,              // path, size, limit
    MediaExtensionUnrecognized,     // path, kind
    MediaIo,                        // detail
    InvalidField,                   // field, message
  };

  static PromptError render_variable_missing(std::string name);
  static PromptError native_serialize(std::string detail);
  static PromptError native_deserialize(std::string detail);
  static PromptError unsupported_message_conversion(ProviderName from, ProviderName to);
  static PromptError unsupported_operation(ProviderName provider, std::string operation);
  static PromptError model_settings_provider_mismatch(ProviderName expected, ProviderName got);
  static PromptError model_settings_decode(ProviderName provider, std::string detail);
  static PromptError media_placeholder_not_found(std::string name);
  static PromptError media_placeholder_not_isolated(std::string name);
  static PromptError media_in_system_content(std::string name);
  static PromptError media_kind_unsupported(MediaKind kind, ProviderName provider);
  static PromptError invalid_media(std::string detail);
  static PromptError media_variable_unbound(std::string name);
  static PromptError media_path_not_regular_file(std::string path);
  static PromptError media_file_too_large(std::string path, std::uint64_t size, std::uint64_t limit);
  static PromptError media_extension_unrecognized(std::string path, MediaKind kind);
  static PromptError media_io(std::string detail);
  // Every validation failure: a dotted path into the authored prompt or its native body
  // ("model", "body.model", "settings.seed", ...) and what is wrong with it.
  static PromptError invalid_field(std::string_view field, std::string_view message);

  Kind kind() const { return kind_; }

  // The engine's own code, "PELKO_SPEC_422_MISSING_VARIABLE" and so on.
  std::string_view code() const;

  // The display text of the kind, members filled in.
  std::string display() const;

  // The members. Texts: name, detail, operation, path or field (the first text member of
  // the kind); `text2` holds the second (the message of InvalidField).
  const std::string& text() const { return text_; }
  const std::string& text2() const { return text2_; }
  const ProviderName& provider() const { return provider_; }    // provider, from, expected
  const ProviderName& provider2() const { return provider2_; }  // to, got
  MediaKind media_kind() const { return media_kind_; }
  std::uint64_t size() const { return size_; }
  std::uint64_t limit() const { return limit_; }

  friend bool operator==(const PromptError&, const PromptError&) = default;

 private:
  explicit PromptError(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::string text_;
  std::string text2_;
  ProviderName provider_;
  ProviderName provider2_;
  MediaKind media_kind_ = MediaKind::Image;
  std::uint64_t size_ = 0;
  std::uint64_t limit_ = 0;
};

// The debug form: the kind's name and its members, as in
// InvalidField { field: "model", message: "must not be empty" }.
std::string prompt_error_debug(const PromptError& error);

// A reader error whose text is the engine error's display text; the error is dropped.
codec::ReadError prompt_error_as_read_error(PromptError error);

}  // namespace tolm::prompt
