#include "tolm/prompt/errors.h"

#include <gtest/gtest.h>

#include "tolm/codec/sink.h"

namespace tolm::prompt {
namespace {

TEST(PromptError, DisplayTextsAndCodes) {
  struct Case {
    PromptError error;
    const char* code;
    const char* text;
  };
  const Case cases[] = {
      {PromptError::render_variable_missing("x"), "PELKO_SPEC_422_MISSING_VARIABLE", "render variable missing: x"},
      {PromptError::native_serialize("s"), "PELKO_SPEC_500_SERIALIZE", "native request serialize failed: s"},
      {PromptError::native_deserialize("d"), "PELKO_SPEC_422_DESERIALIZE", "native request deserialize failed: d"},
      {PromptError::unsupported_message_conversion(ProviderName::open_ai(), ProviderName::google()),
       "PELKO_SPEC_501_UNSUPPORTED_CONVERSION", "unsupported message conversion from OpenAi to Google"},
      {PromptError::unsupported_operation(ProviderName::anthropic(), "embeddings"),
       "PELKO_SPEC_501_PROVIDER_UNSUPPORTED", "provider Anthropic does not support operation embeddings"},
      {PromptError::unsupported_operation(ProviderName::custom("mock"), "embeddings"),
       "PELKO_SPEC_501_PROVIDER_UNSUPPORTED", "provider Custom(\"mock\") does not support operation embeddings"},
      {PromptError::model_settings_provider_mismatch(ProviderName::open_ai(), ProviderName::vyx()),
       "PELKO_SPEC_400_SETTINGS_PROVIDER_MISMATCH", "model_settings provider mismatch: expected OpenAi, got Vyx"},
      {PromptError::model_settings_decode(ProviderName::vertex(), "bad"), "PELKO_SPEC_400_SETTINGS_DECODE",
       "model_settings for Vertex failed to decode: bad"},
      {PromptError::media_placeholder_not_found("p"), "PELKO_SPEC_422_MEDIA_PLACEHOLDER_NOT_FOUND",
       "media placeholder not found: p"},
      {PromptError::media_placeholder_not_isolated("p"), "PELKO_SPEC_422_MEDIA_PLACEHOLDER_NOT_ISOLATED",
       "media placeholder 'p' is not isolated; it must occupy its own text part"},
      {PromptError::media_in_system_content("p"), "PELKO_SPEC_400_MEDIA_IN_SYSTEM_MESSAGE",
       "media placeholder 'p' found in a system message; media is not allowed in system content"},
      {PromptError::media_kind_unsupported(MediaKind::Document, ProviderName::google()),
       "PELKO_SPEC_400_UNSUPPORTED_MEDIA_FOR_PROVIDER", "media kind Document unsupported for provider Google"},
      {PromptError::invalid_media("image/x"), "PELKO_SPEC_400_INVALID_MEDIA_TYPE", "invalid media type: image/x"},
      {PromptError::media_variable_unbound("p"), "PELKO_SPEC_422_MISSING_MEDIA_VARIABLE",
       "media variable 'p' was declared but never bound before render"},
      {PromptError::media_path_not_regular_file("/d"), "PELKO_SPEC_400_MEDIA_NOT_REGULAR_FILE",
       "media path /d is not a regular file"},
      {PromptError::media_file_too_large("a.png", 30000000, 20971520), "PELKO_SPEC_400_MEDIA_TOO_LARGE",
       "media file a.png is 30000000 bytes; exceeds limit of 20971520"},
      {PromptError::media_extension_unrecognized("a.xyz", MediaKind::Image), "PELKO_SPEC_400_MEDIA_INVALID_EXTENSION",
       "media file a.xyz has unrecognized extension for kind Image"},
      {PromptError::media_io("denied"), "PELKO_SPEC_500_MEDIA_IO", "media io error: denied"},
      {PromptError::invalid_field("model", "must be a nonempty provider model id"), "PELKO_SPEC_400_PROMPT_INVALID",
       "invalid prompt field model: must be a nonempty provider model id"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.code(), c.code);
    EXPECT_EQ(c.error.display(), c.text);
    EXPECT_EQ(prompt_error_as_read_error(c.error).to_string(), c.text);
  }
  EXPECT_EQ(prompt_error_debug(PromptError::invalid_field("model", "x")),
            "InvalidField { field: \"model\", message: \"x\" }");
}

struct Converted {
  std::string code;
  std::string message;
  std::string details;  // compact JSON
};

Converted convert(const error::TolmError& e) {
  return {std::string(e.code()), e.message(), codec::to_json(e.details())};
}

TEST(PromptCardError, IntoTolmError) {
  struct Case {
    PromptCardError error;
    Converted want;
  };
  const Case cases[] = {
      {PromptCardError::invalid_variable_name("9x"),
       {"TOLM_PROMPT_400_INVALID_VARIABLE_NAME", "invalid variable name: 9x", R"({"name":"9x"})"}},
      {PromptCardError::empty_model(), {"TOLM_PROMPT_400_EMPTY_MODEL", "prompt model must be non-empty", "{}"}},
      {PromptCardError::invalid_response_schema(),
       {"TOLM_PROMPT_400_INVALID_RESPONSE_SCHEMA", "response_type JsonSchema schema must be a JSON object", "{}"}},
      {PromptCardError::loader_bad_extension(std::nullopt),
       {"TOLM_PROMPT_400_LOADER_BAD_EXTENSION", "prompt card loader extension is unsupported: None",
        R"({"extension":null})"}},
      {PromptCardError::loader_bad_extension("md"),
       {"TOLM_PROMPT_400_LOADER_BAD_EXTENSION", "prompt card loader extension is unsupported: Some(\"md\")",
        R"({"extension":"md"})"}},
      {PromptCardError::loader_io("cards/p.yaml", "No such file or directory (os error 2)"),
       {"TOLM_PROMPT_500_LOADER_IO",
        "prompt card loader IO failure at cards/p.yaml: No such file or directory (os error 2)",
        R"j({"path":"cards/p.yaml","source":"No such file or directory (os error 2)"})j"}},
  };
  for (const Case& c : cases) {
    Converted got = convert(prompt_card_error_into_tolm_error(c.error));
    EXPECT_EQ(got.code, c.want.code);
    EXPECT_EQ(got.message, c.want.message);
    EXPECT_EQ(got.details, c.want.details);
  }
}

TEST(PromptSpecError, IntoTolmError) {
  struct Case {
    PromptError error;
    const char* code;
    const char* details;
  };
  const Case cases[] = {
      {PromptError::render_variable_missing("x"), "TOLM_PROMPT_422_MISSING_VARIABLE", R"({"name":"x"})"},
      {PromptError::native_serialize("s"), "TOLM_SPEC_500_INTERNAL", R"({"pelko_code":"PELKO_SPEC_500_SERIALIZE"})"},
      {PromptError::native_deserialize("d"), "TOLM_SPEC_500_INTERNAL", R"({"pelko_code":"PELKO_SPEC_422_DESERIALIZE"})"},
      {PromptError::unsupported_operation(ProviderName::vyx(), "x"), "TOLM_SPEC_500_INTERNAL",
       R"({"pelko_code":"PELKO_SPEC_501_PROVIDER_UNSUPPORTED"})"},
      {PromptError::unsupported_message_conversion(ProviderName::open_ai(), ProviderName::anthropic()),
       "TOLM_PROMPT_501_UNSUPPORTED_HANDOFF", R"({"src":"OpenAi","dst":"Anthropic"})"},
      {PromptError::model_settings_provider_mismatch(ProviderName::custom("acme"), ProviderName::open_ai()),
       "TOLM_PROMPT_400_SETTINGS_PROVIDER_MISMATCH", R"j({"expected":"Custom(\"acme\")","got":"OpenAi"})j"},
      {PromptError::model_settings_decode(ProviderName::google(), "t"), "TOLM_PROMPT_400_SETTINGS_DECODE",
       R"({"provider":"Google","source":"t"})"},
      {PromptError::media_placeholder_not_found("p"), "TOLM_PROMPT_422_UNDECLARED_MEDIA_PLACEHOLDER", R"({"name":"p"})"},
      {PromptError::media_placeholder_not_isolated("p"), "TOLM_PROMPT_422_MEDIA_PLACEHOLDER_NOT_ISOLATED",
       R"({"name":"p"})"},
      {PromptError::media_in_system_content("p"), "TOLM_PROMPT_400_MEDIA_IN_SYSTEM_MESSAGE", R"({"name":"p"})"},
      {PromptError::media_kind_unsupported(MediaKind::Image, ProviderName::vyx()),
       "TOLM_PROMPT_400_UNSUPPORTED_MEDIA_FOR_PROVIDER", R"({"provider":"Vyx","kind":"Image"})"},
      {PromptError::invalid_media("t"), "TOLM_PROMPT_400_INVALID_MEDIA_TYPE", R"({"source":"t"})"},
      {PromptError::media_variable_unbound("p"), "TOLM_PROMPT_422_MISSING_MEDIA_VARIABLE", R"({"name":"p"})"},
      {PromptError::media_path_not_regular_file("/d"), "TOLM_PROMPT_400_MEDIA_NOT_REGULAR_FILE", R"({"path":"/d"})"},
      {PromptError::media_file_too_large("a.png", 30000000, 20971520), "TOLM_PROMPT_400_MEDIA_TOO_LARGE",
       R"({"path":"a.png","size":30000000,"limit":20971520})"},
      {PromptError::media_extension_unrecognized("a.x", MediaKind::Document), "TOLM_PROMPT_400_MEDIA_INVALID_EXTENSION",
       R"({"path":"a.x","kind":"Document"})"},
      {PromptError::media_io("t"), "TOLM_PROMPT_500_MEDIA_IO", R"({"source":"t"})"},
      {PromptError::invalid_field("settings.seed", "m"), "TOLM_PROMPT_400_INVALID", R"({"field":"settings.seed","source":"m"})"},
  };
  for (const Case& c : cases) {
    Converted got = convert(prompt_spec_error_into_tolm_error(c.error));
    EXPECT_EQ(got.code, c.code) << c.error.display();
    EXPECT_EQ(got.message, c.error.display());
    EXPECT_EQ(got.details, c.details) << c.error.display();
  }
}

TEST(TolmErrorAsReadError, CarriesTheTextFormOnly) {
  auto e = prompt_card_error_into_tolm_error(PromptCardError::invalid_variable_name("a-b"));
  EXPECT_EQ(tolm_error_as_read_error(e).to_string(),
            "[TOLM_PROMPT_400_INVALID_VARIABLE_NAME] invalid variable name: a-b");
}

}  // namespace
}  // namespace tolm::prompt
