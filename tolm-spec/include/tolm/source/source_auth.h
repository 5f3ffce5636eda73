// How a Source card's data store is authenticated to: by names of environment variables,
// a user name, or a secret-store reference, never by a credential. The consumer of the
// card resolves the names; nothing here checks their form.
//
//   {"scheme": "none"}
//   {"scheme": "env", "env": "TEMPO_TOKEN"}
//   {"scheme": "basic", "username": "reader", "password_env": "PG_PASSWORD"}
//   {"scheme": "multi_env", "vars": {"key_id": "AWS_KEY_ID", "secret": "AWS_SECRET"}}
//   {"scheme": "secret_store", "provider": "vault", "name": "warehouse/reader"}
//
// Internally tagged by "scheme", anywhere in the map; also read from the sequence
// [scheme, field, ...] with every field given. Unknown keys are skipped (for "none" every
// other key). Read from a held copy (inside a source kind), the scheme may also be the
// variant's position. Written with "scheme" first and every field; `auth` fields are
// always written, "none" included.
#pragma once

#include <array>
#include <map>
#include <string>
#include <variant>

#include "tolm/codec/describe.h"

namespace tolm::source {

struct NoAuth {
  friend bool operator==(const NoAuth&, const NoAuth&) = default;
};
struct EnvAuth {
  std::string env;  // the variable that holds the credential
  friend bool operator==(const EnvAuth&, const EnvAuth&) = default;
};
struct BasicAuth {
  std::string username;      // the user name itself (not a secret)
  std::string password_env;  // the variable that holds the password
  friend bool operator==(const BasicAuth&, const BasicAuth&) = default;
};
struct MultiEnvAuth {
  std::map<std::string, std::string> vars;  // part name -> variable name, key order
  friend bool operator==(const MultiEnvAuth&, const MultiEnvAuth&) = default;
};
struct SecretStoreAuth {
  std::string provider;  // the secret store
  std::string name;      // the credential's name within it
  friend bool operator==(const SecretStoreAuth&, const SecretStoreAuth&) = default;
};

// The default (and the value of every absent `auth`) is NoAuth.
struct SourceAuth : std::variant<NoAuth, EnvAuth, BasicAuth, MultiEnvAuth, SecretStoreAuth> {
  using variant::variant;
  friend bool operator==(const SourceAuth&, const SourceAuth&) = default;
};

// Reads a SourceAuth from a JSON value (consumed).
codec::ReadResult<SourceAuth> read_source_auth(codec::Value value);

}  // namespace tolm::source

namespace tolm::codec {

template <>
struct Record<source::EnvAuth> {
  static constexpr std::string_view name = "variant SourceAuth::Env";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("env", &source::EnvAuth::env));
};
TOLM_DECLARE_CODEC(source::EnvAuth);
template <>
struct Record<source::BasicAuth> {
  static constexpr std::string_view name = "variant SourceAuth::Basic";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("username", &source::BasicAuth::username),
                      field("password_env", &source::BasicAuth::password_env));
};
TOLM_DECLARE_CODEC(source::BasicAuth);
template <>
struct Record<source::MultiEnvAuth> {
  static constexpr std::string_view name = "variant SourceAuth::MultiEnv";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("vars", &source::MultiEnvAuth::vars));
};
TOLM_DECLARE_CODEC(source::MultiEnvAuth);
template <>
struct Record<source::SecretStoreAuth> {
  static constexpr std::string_view name = "variant SourceAuth::SecretStore";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("provider", &source::SecretStoreAuth::provider),
                      field("name", &source::SecretStoreAuth::name));
};
TOLM_DECLARE_CODEC(source::SecretStoreAuth);
template <>
struct Union<source::SourceAuth> {
  static constexpr std::string_view name = "SourceAuth";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "scheme", .array_form = true};
  static constexpr std::array<std::string_view, 5> names = {"none", "env", "basic", "multi_env",
                                                            "secret_store"};
};
TOLM_DECLARE_CODEC(source::SourceAuth);

}  // namespace tolm::codec
