// Prompt-layer errors as catalogue errors.
//
// The prompt layer has two errors of its own, and neither leaves it unconverted:
// PromptCardError (prompt card compilation, the card file format choice, the card file
// loader, the prompt builder) and the engine's PromptError. Each converts into a
// TolmError with its catalogue kind, its display text as the message and a details
// object with fixed keys:
//
//   prompt_card_error_into_tolm_error(PromptCardError::loader_bad_extension("txt"))
//     -> [TOLM_PROMPT_400_LOADER_BAD_EXTENSION]
//        prompt card loader extension is unsupported: Some("txt")   {"extension": "txt"}
//   prompt_spec_error_into_tolm_error(PromptError::native_serialize("x"))
//     -> [TOLM_SPEC_500_INTERNAL] native request serialize failed: x
//                                                  {"pelko_code": "PELKO_SPEC_500_SERIALIZE"}
//
// Neither conversion fails. Plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tolm/codec/error.h"
#include "tolm/error/tolm_error.h"
#include "tolm/prompt/prompt_error.h"

namespace tolm::prompt {

class PromptCardError {
 public:
  // Declaration order is fixed.
  enum class Kind : std::uint8_t {
    InvalidVariableName,    // name
    EmptyModel,             //
    InvalidResponseSchema,  //
    LoaderBadExtension,     // extension (optional)
    LoaderIo,               // path, source
  };

  static PromptCardError invalid_variable_name(std::string name);
  static PromptCardError empty_model();
  static PromptCardError invalid_response_schema();
  static PromptCardError loader_bad_extension(std::optional<std::string> extension);
  // `path` as displayed; `source` the display text of the I/O error.
  static PromptCardError loader_io(std::string path, std::string source);

  Kind kind() const { return kind_; }
  const std::string& name() const { return text_; }    // InvalidVariableName
  const std::string& path() const { return text_; }    // LoaderIo
  const std::string& source() const { return text2_; }  // LoaderIo
  const std::optional<std::string>& extension() const { return extension_; }

  // "invalid variable name: {name}", "prompt model must be non-empty",
  // "response_type JsonSchema schema must be a JSON object",
  // "prompt card loader extension is unsupported: {None | Some("ext")}",
  // "prompt card loader IO failure at {path}: {source}".
  std::string display() const;

  friend bool operator==(const PromptCardError&, const PromptCardError&) = default;

 private:
  explicit PromptCardError(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::string text_;
  std::string text2_;
  std::optional<std::string> extension_;
};

error::TolmError prompt_card_error_into_tolm_error(PromptCardError error);

// The engine's kinds map to their own catalogue kinds, except serialising and
// deserialising the native request and an operation a provider does not support, which
// become Internal with details {"pelko_code": <engine code>}.
error::TolmError prompt_spec_error_into_tolm_error(PromptError error);

// A reader error whose text is the catalogue error's text form, "[CODE] message"; the
// kind and details are dropped. For value rules that fail with a TolmError while reading.
codec::ReadError tolm_error_as_read_error(error::TolmError error);

}  // namespace tolm::prompt
