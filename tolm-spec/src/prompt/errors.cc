#include "tolm/prompt/errors.h"

#include "tolm/semver/char_literal.h"

namespace tolm::prompt {

using error::ErrorKind;
using error::TolmError;

PromptCardError PromptCardError::invalid_variable_name(std::string name) {
  PromptCardError e(Kind::InvalidVariableName);
  e.text_ = std::move(name);
  return e;
}
PromptCardError PromptCardError::empty_model() { return PromptCardError(Kind::EmptyModel); }
PromptCardError PromptCardError::invalid_response_schema() {
  return PromptCardError(Kind::InvalidResponseSchema);
}
PromptCardError PromptCardError::loader_bad_extension(std::optional<std::string> extension) {
  PromptCardError e(Kind::LoaderBadExtension);
  e.extension_ = std::move(extension);
  return e;
}
PromptCardError PromptCardError::loader_io(std::string path, std::string source) {
  PromptCardError e(Kind::LoaderIo);
  e.text_ = std::move(path);
  e.text2_ = std::move(source);
  return e;
}

std::string PromptCardError::display() const {
  switch (kind_) {
    case Kind::InvalidVariableName:
      return "invalid variable name: " + text_;
    case Kind::EmptyModel:
      return "prompt model must be non-empty";
    case Kind::InvalidResponseSchema:
      return "response_type JsonSchema schema must be a JSON object";
    case Kind::LoaderBadExtension:
      return "prompt card loader extension is unsupported: " +
             (extension_ ? "Some(" + semver::quoted_string(*extension_) + ")" : std::string("None"));
    case Kind::LoaderIo:
      return "prompt card loader IO failure at " + text_ + ": " + text2_;
  }
  return {};
}

TolmError prompt_card_error_into_tolm_error(PromptCardError e) {
  std::string message = e.display();
  switch (e.kind()) {
    case PromptCardError::Kind::InvalidVariableName:
      return TolmError::make(ErrorKind::PromptInvalidVariableName, std::move(message),
                             codec::Object{{"name", e.name()}});
    case PromptCardError::Kind::EmptyModel:
      return TolmError::make(ErrorKind::PromptEmptyModel, std::move(message), codec::Object{});
    case PromptCardError::Kind::InvalidResponseSchema:
      return TolmError::make(ErrorKind::PromptInvalidResponseSchema, std::move(message),
                             codec::Object{});
    case PromptCardError::Kind::LoaderBadExtension: {
      codec::Value extension = e.extension() ? codec::Value(*e.extension()) : codec::Value();
      return TolmError::make(ErrorKind::PromptLoaderBadExtension, std::move(message),
                             codec::Object{{"extension", std::move(extension)}});
    }
    case PromptCardError::Kind::LoaderIo:
      return TolmError::make(ErrorKind::PromptLoaderIo, std::move(message),
                             codec::Object{{"path", e.path()}, {"source", e.source()}});
  }
  return TolmError::make(ErrorKind::Internal, std::move(message), codec::Object{});
}

TolmError prompt_spec_error_into_tolm_error(PromptError e) {
  using K = PromptError::Kind;
  std::string message = e.display();
  auto with = [&](ErrorKind kind, codec::Object details) {
    return TolmError::make(kind, std::move(message), std::move(details));
  };
  auto internal = [&] {
    return with(ErrorKind::Internal, codec::Object{{"pelko_code", std::string(e.code())}});
  };
  auto provider = [](const ProviderName& p) { return codec::Value(provider_debug_name(p)); };
  auto media = [](MediaKind k) { return codec::Value(std::string(media_kind_name(k))); };
  switch (e.kind()) {
    case K::RenderVariableMissing:
      return with(ErrorKind::PromptMissingVariable, {{"name", e.text()}});
    case K::NativeSerialize:
    case K::NativeDeserialize:
    case K::UnsupportedOperation:
      return internal();
    case K::UnsupportedMessageConversion:
      return with(ErrorKind::PromptUnsupportedHandoff,
                  {{"src", provider(e.provider())}, {"dst", provider(e.provider2())}});
    case K::ModelSettingsProviderMismatch:
      return with(ErrorKind::PromptSettingsProviderMismatch,
                  {{"expected", provider(e.provider())}, {"got", provider(e.provider2())}});
    case K::ModelSettingsDecode:
      return with(ErrorKind::PromptSettingsDecode,
                  {{"provider", provider(e.provider())}, {"source", e.text()}});
    case K::MediaPlaceholderNotFound:
      return with(ErrorKind::PromptUndeclaredMediaPlaceholder, {{"name", e.text()}});
    case K::MediaPlaceholderNotIsolated:
      return with(ErrorKind::PromptMediaPlaceholderNotIsolated, {{"name", e.text()}});
    case K::MediaInSystemContent:
      return with(ErrorKind::PromptMediaInSystemMessage, {{"name", e.text()}});
    case K::MediaKindUnsupported:
      return with(ErrorKind::PromptUnsupportedMediaForProvider,
                  {{"provider", provider(e.provider())}, {"kind", media(e.media_kind())}});
    case K::InvalidMedia:
      return with(ErrorKind::PromptInvalidMediaType, {{"source", e.text()}});
    case K::MediaVariableUnbound:
      return with(ErrorKind::PromptMissingMediaVariable, {{"name", e.text()}});
    case K::MediaPathNotRegularFile:
      return with(ErrorKind::PromptMediaNotRegularFile, {{"path", e.text()}});
    case K::MediaFileTooLarge:
      return with(ErrorKind::PromptMediaTooLarge,
                  {{"path", e.text()},
                   {"size", codec::Value(static_cast<unsigned long long>(e.size()))},
                   {"limit", codec::Value(static_cast<unsigned long long>(e.limit()))}});
    case K::MediaExtensionUnrecognized:
      return with(ErrorKind::PromptMediaInvalidExtension,
                  {{"path", e.text()}, {"kind", media(e.media_kind())}});
    case K::MediaIo:
      return with(ErrorKind::PromptMediaIo, {{"source", e.text()}});
    case K::InvalidField:
      return with(ErrorKind::PromptInvalid, {{"field", e.text()}, {"source", e.text2()}});
  }
  return internal();
}

codec::ReadError tolm_error_as_read_error(TolmError error) {
  std::string text;
  error::display_tolm_error(error, text);
  return codec::custom_error(std::move(text));
}

}  // namespace tolm::prompt
