#include "tolm/prompt/prompt_error.h"

#include <array>

#include "tolm/codec/number_text.h"
#include "tolm/semver/char_literal.h"

namespace tolm::prompt {

std::string_view media_kind_name(MediaKind kind) {
  return kind == MediaKind::Image ? "Image" : "Document";
}

namespace {

using K = PromptError::Kind;

struct KindInfo {
  std::string_view name;  // the debug name of the kind
  std::string_view code;
};

constexpr std::array<KindInfo, 18> kKinds = {{
    {"RenderVariableMissing", "PELKO_SPEC_422_MISSING_VARIABLE"},
    {"NativeSerialize", "PELKO_SPEC_500_SERIALIZE"},
    {"NativeDeserialize", "PELKO_SPEC_422_DESERIALIZE"},
    {"UnsupportedMessageConversion", "PELKO_SPEC_501_UNSUPPORTED_CONVERSION"},
    {"UnsupportedOperation", "PELKO_SPEC_501_PROVIDER_UNSUPPORTED"},
    {"ModelSettingsProviderMismatch", "PELKO_SPEC_400_SETTINGS_PROVIDER_MISMATCH"},
    {"ModelSettingsDecode", "PELKO_SPEC_400_SETTINGS_DECODE"},
    {"MediaPlaceholderNotFound", "PELKO_SPEC_422_MEDIA_PLACEHOLDER_NOT_FOUND"},
    {"MediaPlaceholderNotIsolated", "PELKO_SPEC_422_MEDIA_PLACEHOLDER_NOT_ISOLATED"},
    {"MediaInSystemContent", "PELKO_SPEC_400_MEDIA_IN_SYSTEM_MESSAGE"},
    {"MediaKindUnsupported", "PELKO_SPEC_400_UNSUPPORTED_MEDIA_FOR_PROVIDER"},
    {"InvalidMedia", "PELKO_SPEC_400_INVALID_MEDIA_TYPE"},
    {"MediaVariableUnbound", "PELKO_SPEC_422_MISSING_MEDIA_VARIABLE"},
    {"MediaPathNotRegularFile", "PELKO_SPEC_400_MEDIA_NOT_REGULAR_FILE"},
    {"MediaFileTooLarge", "PELKO_SPEC_400_MEDIA_TOO_LARGE"},
    {"MediaExtensionUnrecognized", "PELKO_SPEC_400_MEDIA_INVALID_EXTENSION"},
    {"MediaIo", "PELKO_SPEC_500_MEDIA_IO"},
    {"InvalidField", "PELKO_SPEC_400_PROMPT_INVALID"},
}};

const KindInfo& info(K kind) { return kKinds[static_cast<std::size_t>(kind)]; }

std::string decimal(std::uint64_t v) {
  std::string out;
  codec::append_uint(out, v);
  return out;
}

}  // namespace

PromptError PromptError::render_variable_missing(std::string name) {
  PromptError e(K::RenderVariableMissing);
  e.text_ = std::move(name);
  return e;
}
PromptError PromptError::native_serialize(std::string detail) {
  PromptError e(K::NativeSerialize);
  e.text_ = std::move(detail);
  return e;
}
PromptError PromptError::native_deserialize(std::string detail) {
  PromptError e(K::NativeDeserialize);
  e.text_ = std::move(detail);
  return e;
}
PromptError PromptError::unsupported_message_conversion(ProviderName from, ProviderName to) {
  PromptError e(K::UnsupportedMessageConversion);
  e.provider_ = std::move(from);
  e.provider2_ = std::move(to);
  return e;
}
PromptError PromptError::unsupported_operation(ProviderName provider, std::string operation) {
  PromptError e(K::UnsupportedOperation);
  e.provider_ = std::move(provider);
  e.text_ = std::move(operation);
  return e;
}
PromptError PromptError::model_settings_provider_mismatch(ProviderName expected, ProviderName got) {
  PromptError e(K::ModelSettingsProviderMismatch);
  e.provider_ = std::move(expected);
  e.provider2_ = std::move(got);
  return e;
}
PromptError PromptError::model_settings_decode(ProviderName provider, std::string detail) {
  PromptError e(K::ModelSettingsDecode);
  e.provider_ = std::move(provider);
  e.text_ = std::move(detail);
  return e;
}
PromptError PromptError::media_placeholder_not_found(std::string name) {
  PromptError e(K::MediaPlaceholderNotFound);
  e.text_ = std::move(name);
  return e;
}
PromptError PromptError::media_placeholder_not_isolated(std::string name) {
  PromptError e(K::MediaPlaceholderNotIsolated);
  e.text_ = std::move(name);
  return e;
}
PromptError PromptError::media_in_system_content(std::string name) {
  PromptError e(K::MediaInSystemContent);
  e.text_ = std::move(name);
  return e;
}
PromptError PromptError::media_kind_unsupported(MediaKind kind, ProviderName provider) {
  PromptError e(K::MediaKindUnsupported);
  e.media_kind_ = kind;
  e.provider_ = std::move(provider);
  return e;
}
PromptError PromptError::invalid_media(std::string detail) {
  PromptError e(K::InvalidMedia);
  e.text_ = std::move(detail);
  return e;
}
PromptError PromptError::media_variable_unbound(std::string name) {
  PromptError e(K::MediaVariableUnbound);
  e.text_ = std::move(name);
  return e;
}
PromptError PromptError::media_path_not_regular_file(std::string path) {
  PromptError e(K::MediaPathNotRegularFile);
  e.text_ = std::move(path);
  return e;
}
PromptError PromptError::media_file_too_large(std::string path, std::uint64_t size,
                                              std::uint64_t limit) {
  PromptError e(K::MediaFileTooLarge);
  e.text_ = std::move(path);
  e.size_ = size;
  e.limit_ = limit;
  return e;
}
PromptError PromptError::media_extension_unrecognized(std::string path, MediaKind kind) {
  PromptError e(K::MediaExtensionUnrecognized);
  e.text_ = std::move(path);
  e.media_kind_ = kind;
  return e;
}
PromptError PromptError::media_io(std::string detail) {
  PromptError e(K::MediaIo);
  e.text_ = std::move(detail);
  return e;
}
PromptError PromptError::invalid_field(std::string_view field, std::string_view message) {
  PromptError e(K::InvalidField);
  e.text_ = std::string(field);
  e.text2_ = std::string(message);
  return e;
}

std::string_view PromptError::code() const { return info(kind_).code; }

std::string PromptError::display() const {
  switch (kind_) {
    case K::RenderVariableMissing:
      return "render variable missing: " + text_;
    case K::NativeSerialize:
      return "native request serialize failed: " + text_;
    case K::NativeDeserialize:
      return "native request deserialize failed: " + text_;
    case K::UnsupportedMessageConversion:
      return "unsupported message conversion from " + provider_debug_name(provider_) + " to " +
             provider_debug_name(provider2_);
    case K::UnsupportedOperation:
      return "provider " + provider_debug_name(provider_) + " does not support operation " + text_;
    case K::ModelSettingsProviderMismatch:
      return "model_settings provider mismatch: expected " + provider_debug_name(provider_) +
             ", got " + provider_debug_name(provider2_);
    case K::ModelSettingsDecode:
      return "model_settings for " + provider_debug_name(provider_) + " failed to decode: " + text_;
    case K::MediaPlaceholderNotFound:
      return "media placeholder not found: " + text_;
    case K::MediaPlaceholderNotIsolated:
      return "media placeholder '" + text_ + "' is not isolated; it must occupy its own text part";
    case K::MediaInSystemContent:
      return "media placeholder '" + text_ +
             "' found in a system message; media is not allowed in system content";
    case K::MediaKindUnsupported:
      return "media kind " + std::string(media_kind_name(media_kind_)) +
             " unsupported for provider " + provider_debug_name(provider_);
    case K::InvalidMedia:
      return "invalid media type: " + text_;
    case K::MediaVariableUnbound:
      return "media variable '" + text_ + "' was declared but never bound before render";
    case K::MediaPathNotRegularFile:
      return "media path " + text_ + " is not a regular file";
    case K::MediaFileTooLarge:
      return "media file " + text_ + " is " + decimal(size_) + " bytes; exceeds limit of " +
             decimal(limit_);
    case K::MediaExtensionUnrecognized:
      return "media file " + text_ + " has unrecognized extension for kind " +
             std::string(media_kind_name(media_kind_));
    case K::MediaIo:
      return "media io error: " + text_;
    case K::InvalidField:
      return "invalid prompt field " + text_ + ": " + text2_;
  }
  return {};
}

std::string prompt_error_debug(const PromptError& error) {
  using semver::quoted_string;
  std::string out(info(error.kind()).name);
  auto text = [&](std::string_view name, const std::string& value) {
    return std::string(name) + ": " + quoted_string(value);
  };
  auto provider = [&](std::string_view name, const ProviderName& value) {
    return std::string(name) + ": " + provider_debug_name(value);
  };
  auto kind = [&](MediaKind value) { return "kind: " + std::string(media_kind_name(value)); };
  std::string members;
  switch (error.kind()) {
    case K::RenderVariableMissing:
    case K::MediaPlaceholderNotFound:
    case K::MediaPlaceholderNotIsolated:
    case K::MediaInSystemContent:
    case K::MediaVariableUnbound:
      members = text("name", error.text());
      break;
    case K::NativeSerialize:
    case K::NativeDeserialize:
    case K::InvalidMedia:
    case K::MediaIo:
      members = text("detail", error.text());
      break;
    case K::UnsupportedMessageConversion:
      members = provider("from", error.provider()) + ", " + provider("to", error.provider2());
      break;
    case K::UnsupportedOperation:
      members = provider("provider", error.provider()) + ", " + text("operation", error.text());
      break;
    case K::ModelSettingsProviderMismatch:
      members = provider("expected", error.provider()) + ", " + provider("got", error.provider2());
      break;
    case K::ModelSettingsDecode:
      members = provider("provider", error.provider()) + ", " + text("detail", error.text());
      break;
    case K::MediaKindUnsupported:
      members = kind(error.media_kind()) + ", " + provider("provider", error.provider());
      break;
    case K::MediaPathNotRegularFile:
      members = text("path", error.text());
      break;
    case K::MediaFileTooLarge:
      members = text("path", error.text()) + ", size: " + decimal(error.size()) +
                ", limit: " + decimal(error.limit());
      break;
    case K::MediaExtensionUnrecognized:
      members = text("path", error.text()) + ", " + kind(error.media_kind());
      break;
    case K::InvalidField:
      members = text("field", error.text()) + ", " + text("message", error.text2());
      break;
  }
  out += " { ";
  out += members;
  out += " }";
  return out;
}

codec::ReadError prompt_error_as_read_error(PromptError error) {
  return codec::custom_error(error.display());
}

}  // namespace tolm::prompt
