#include "tolm/client/documents/gateway_credential.h"

#include <array>

#include "tolm/codec/define.h"
#include "tolm/codec/try.h"
#include "tolm/spec/text_rules.h"

namespace tolm::client {

std::expected<void, std::string> check_secret_reference(const std::string& reference) {
  if (auto ok = spec::check_source_reference(reference); !ok) {
    return std::unexpected(gateway_field_error(ok.error().field, ok.error().message));
  }
  return {};
}

std::expected<ProviderCredentialWrite, DocumentDecodeError> decode_provider_credential_write(
    std::string_view text) {
  return decode_gateway_document<ProviderCredentialWrite>(text);
}

}  // namespace tolm::client

namespace tolm::codec {
namespace {

using client::ProviderCredentialWriteSource;

constexpr std::array<std::string_view, 3> kSourceNames = {"environment", "external_secret",
                                                          "managed_secret"};
constexpr std::string_view kSourceExpected = "enum ProviderCredentialWriteSource";

std::optional<std::size_t> source_index(std::string_view name) {
  for (std::size_t i = 0; i < kSourceNames.size(); ++i) {
    if (kSourceNames[i] == name) return i;
  }
  return std::nullopt;
}

ReadResult<ProviderCredentialWriteSource> read_source_content(Source& src, std::size_t index) {
  switch (index) {
    case 0: {
      TOLM_ASSIGN_OR_RETURN(auto v, Codec<client::EnvironmentSource>::read(src));
      return ProviderCredentialWriteSource(std::move(v));
    }
    case 1: {
      TOLM_ASSIGN_OR_RETURN(auto v, Codec<client::ExternalSecretSource>::read(src));
      return ProviderCredentialWriteSource(std::move(v));
    }
    default: {
      // A bare string here may well be the secret itself: refuse it without quoting it.
      TOLM_ASSIGN_OR_RETURN(auto tok, src.peek());
      if (tok == Token::String) {
        TOLM_ASSIGN_OR_RETURN(auto s, src.read_string());
        client::wipe_string(s);
        return std::unexpected(src.fix(invalid_type("string", "struct ManagedSecretSource")));
      }
      TOLM_ASSIGN_OR_RETURN(auto v, Codec<client::ManagedSecretSource>::read(src));
      return ProviderCredentialWriteSource(std::move(v));
    }
  }
}

}  // namespace

// Externally tagged, every form with fields: {"name": {fields}} with exactly one key.
ReadResult<ProviderCredentialWriteSource> Codec<ProviderCredentialWriteSource>::read(Source& src) {
  const std::span<const std::string_view> names(kSourceNames);
  TOLM_ASSIGN_OR_RETURN(auto tok, src.peek());
  if (tok == Token::String) {
    TOLM_ASSIGN_OR_RETURN(auto name, src.read_string());
    if (!source_index(name)) {
      std::string shown = std::move(name);
      return std::unexpected(src.fix(unknown_variant(shown, names)));
    }
    return std::unexpected(src.fix(invalid_type("unit variant", "struct variant")));
  }
  if (tok != Token::Object) return std::unexpected(src.invalid_type(kSourceExpected));
  TOLM_TRY(src.begin_object());
  auto fail = [&](ReadError e) {
    src.abandon_object();
    return std::unexpected(src.fix(std::move(e)));
  };
  TOLM_ASSIGN_OR_RETURN(auto key, src.next_key());
  if (!key) return fail(invalid_value("map", "map with a single key"));
  auto index = source_index(*key);
  if (!index) return fail(unknown_variant(*key, names));
  auto out = read_source_content(src, *index);
  if (!out) return fail(std::move(out.error()));
  TOLM_ASSIGN_OR_RETURN(auto more, src.next_key());
  if (more) return fail(invalid_value("map", "map with a single key"));
  TOLM_TRY(src.end_object());
  return out;
}

void Codec<ProviderCredentialWriteSource>::write(Sink& sink, const ProviderCredentialWriteSource& source) {
  std::visit(
      [&](const auto& alt) {
        sink.begin_tagged_object(kSourceNames[source.index()]);
        write_fields(sink, alt);
        sink.end_tagged_object();
      },
      static_cast<const std::variant<client::EnvironmentSource, client::ExternalSecretSource,
                                     client::ManagedSecretSource>&>(source));
}

}  // namespace tolm::codec

namespace tolm::codec {

TOLM_DEFINE_CODEC(client::EnvironmentSource)
TOLM_DEFINE_CODEC(client::ExternalSecretSource)
TOLM_DEFINE_CODEC(client::ManagedSecretSource)
TOLM_DEFINE_CODEC(client::ProviderCredentialWrite)

}  // namespace tolm::codec
