// Gateway administration documents, part three: the provider credential document of
// `gateway credential put`, which names a credential, its provider and the source of its
// secret. Reading rules and text forms are those of gateway_policy.h.
//
//   {"name": "openai-main", "provider": "openai",
//    "source": {"external_secret": {"backend": "vault", "reference": "teams/llm/openai#api_key"}}}
//
// The source is always an object with exactly one key naming its form:
//   {"environment": {"binding": B}}                          B: identifier rule
//   {"external_secret": {"backend": S, "reference": R}}      S: identifier rule,
//                                                            R: "<path>#<key>" reference rule
//   {"managed_secret": {"secret": K}}                        K: the secret text itself
//
// A managed secret is held in a Secret (wiped when the document is released) and never
// appears in an error text of these readers. encode_compact writes it in the clear,
// since that text is the request body: callers wipe the body (wipe_string) once sent.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "tolm/client/documents/gateway_policy.h"
#include "tolm/client/secret.h"

namespace tolm::client {

// Secret reference rule of an external source: at most 1024 bytes, no control
// character, "<path>#<key>" split at the first "#", a non-empty key, a non-empty path
// without "?", "%" or "\" whose "/"-separated segments are non-empty and not "." or "..".
// A refusal reads "gateway field source.reference is invalid: must be `<path>#<key>`
// within 1024 bytes: ...".
std::expected<void, std::string> check_secret_reference(const std::string& reference);

struct EnvironmentSource {
  std::string binding;  // identifier rule
  friend bool operator==(const EnvironmentSource&, const EnvironmentSource&) = default;
};

struct ExternalSecretSource {
  std::string backend;    // identifier rule
  std::string reference;  // secret reference rule
  friend bool operator==(const ExternalSecretSource&, const ExternalSecretSource&) = default;
};

struct ManagedSecretSource {
  Secret secret;  // any text
  friend bool operator==(const ManagedSecretSource&, const ManagedSecretSource&) = default;
};

struct ProviderCredentialWriteSource
    : std::variant<EnvironmentSource, ExternalSecretSource, ManagedSecretSource> {
  using variant::variant;
};

struct ProviderCredentialWrite {
  std::string name;      // identifier rule
  std::string provider;  // identifier rule
  ProviderCredentialWriteSource source;
  friend bool operator==(const ProviderCredentialWrite&, const ProviderCredentialWrite&) = default;
};

std::expected<ProviderCredentialWrite, DocumentDecodeError> decode_provider_credential_write(
    std::string_view text);

}  // namespace tolm::client

namespace tolm::codec {

template <>
struct Record<client::EnvironmentSource> {
  static constexpr std::string_view name = "EnvironmentSource";
  static constexpr auto fields = std::make_tuple(
      field("binding", &client::EnvironmentSource::binding).check(client::check_gateway_identifier));
};
TOLM_DECLARE_CODEC(client::EnvironmentSource);

template <>
struct Record<client::ExternalSecretSource> {
  static constexpr std::string_view name = "ExternalSecretSource";
  static constexpr auto fields = std::make_tuple(
      field("backend", &client::ExternalSecretSource::backend).check(client::check_gateway_identifier),
      field("reference", &client::ExternalSecretSource::reference).check(client::check_secret_reference));
};
TOLM_DECLARE_CODEC(client::ExternalSecretSource);

template <>
struct Record<client::ManagedSecretSource> {
  static constexpr std::string_view name = "ManagedSecretSource";
  static constexpr auto fields = std::make_tuple(field("secret", &client::ManagedSecretSource::secret));
};
TOLM_DECLARE_CODEC(client::ManagedSecretSource);

// Read straight from the source rather than through a held copy, so that a managed
// secret only ever passes through its Secret.
template <>
struct Codec<client::ProviderCredentialWriteSource> {
  static ReadResult<client::ProviderCredentialWriteSource> read(Source& src);
  static void write(Sink& sink, const client::ProviderCredentialWriteSource& source);
};

template <>
struct Record<client::ProviderCredentialWrite> {
  static constexpr std::string_view name = "ProviderCredentialWrite";
  static constexpr auto fields = std::make_tuple(
      field("name", &client::ProviderCredentialWrite::name).check(client::check_gateway_identifier),
      field("provider", &client::ProviderCredentialWrite::provider).check(client::check_gateway_identifier),
      field("source", &client::ProviderCredentialWrite::source));
};
TOLM_DECLARE_CODEC(client::ProviderCredentialWrite);

}  // namespace tolm::codec
