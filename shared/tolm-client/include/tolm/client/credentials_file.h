// `credentials.toml`: its records and the default profile.
//
// The file holds the default profile (table `default`: `api_key`, and the access token
// last minted for it with its expiry) and the saved logins (array of tables `logins`).
// Three views read the same document, none refusing what another owns:
//
//   DefaultProfileFile  `default` with `api_key`, `access_token`, `access_expires_at`,
//                       each checked for its type (the token cache of the API key);
//   CredentialsFile     `default.api_key` only (the credential chain's last step);
//   StoredLogins        `logins`, a list of SavedLogin records (every key required,
//                       unknown keys refused, the tenant key checked as a tenant slug).
//
// Expiries are RFC 3339 strings. The default profile writes them with "+00:00", the saved
// logins with "Z"; both with a fraction only when it is not zero (3, 6 or 9 digits).
//
// Tokens and keys are Secrets from the moment they are read and appear in no message.
// The readers are pure; the store operations block (they go through store.h).
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolm/client/client_auth_error.h"
#include "tolm/client/clock.h"
#include "tolm/client/secret.h"
#include "tolm/client/store.h"
#include "tolm/codec/error.h"

namespace tolm::client {

// ---- Default profile.

struct DefaultProfile {
  std::optional<Secret> api_key;
  std::optional<Secret> access_token;
  std::optional<UtcDateTime> access_expires_at;
};

struct DefaultProfileFile {
  std::optional<DefaultProfile> profile;  // the table `default`
};

// Reads the default profile: other keys are ignored; a known key of the wrong type, or an
// expiry that is not an RFC 3339 string with an offset, refuses the whole profile. The
// expiry may use "T", "t" or a blank between date and time, "Z" or "z", and an offset
// with or without the colon.
codec::ReadResult<DefaultProfileFile> read_default_profile_file(std::string_view text);

// The non-empty `api_key` of the default profile, or nothing; SavedLoginUnusable
// "corrupt" ("credentials.toml has an invalid default profile") when the profile does
// not read.
std::expected<std::optional<Secret>, ClientAuthError> default_api_key(const TomlDocument& document);

// Under the directory lock: checks `config.toml` (safe and parsable) and returns
// default_api_key of `credentials.toml`. ConfigInvalid "config_home" when no directory
// resolves.
std::expected<std::optional<Secret>, ClientAuthError> read_default_api_key(const EnvSource& env);
std::expected<std::optional<Secret>, ClientAuthError> read_default_api_key();

// Under the directory lock: when the default profile's `api_key` equals `api_key` byte
// for byte, sets `access_token` and `access_expires_at` in that table (in place, the rest
// of the file unchanged) and replaces the file; otherwise writes nothing.
std::expected<void, ClientAuthError> store_default_profile_token(const StoreFile& file, std::string_view api_key,
                                                                 std::string_view access_token,
                                                                 UtcDateTime expires_at);

// The written forms of an expiry: "2026-01-02T03:04:05.250+00:00" and
// "2026-01-02T03:04:05.250Z". Instants after the year 9999 are written as
// 9999-12-31T23:59:59.999999999 (RFC 3339 has four-digit years; a later expiry written
// as such would make the file unreadable).
std::string format_profile_expiry(UtcDateTime t);
std::string format_login_expiry(UtcDateTime t);

// ---- The credential chain's view.

struct CredentialsFile {
  bool has_default = false;       // a `default` table is present
  std::optional<Secret> api_key;  // its `api_key`, as written (possibly empty)
};

// Reads `default.api_key`: `default` must be a table and `api_key` a string; every other
// key is skipped unread.
codec::ReadResult<CredentialsFile> read_credentials_file(std::string_view text);

// ---- Saved logins.

struct SavedLogin {
  std::string origin;      // the server's origin; compared byte for byte
  std::string tenant_key;  // a tenant slug
  Secret access_token;
  UtcDateTime access_expires_at;
  Secret refresh_token;
};

struct StoredLogins {
  std::vector<SavedLogin> logins;  // in file order; absent means empty
};

// Reads the `logins` of a parsed document (which it consumes); other top-level keys are
// ignored. The first refusal ends the read.
codec::ReadResult<StoredLogins> read_stored_logins(codec::toml::Node root);
codec::ReadResult<StoredLogins> read_stored_logins(std::string_view text);

// The sections written for a list of logins, for TomlDocument::set_tables. The tables
// hold copies of the tokens: wipe them with wipe_tables when done.
std::vector<TomlDocument::StringTable> saved_login_tables(const std::vector<SavedLogin>& logins);
void wipe_tables(std::vector<TomlDocument::StringTable>& tables);

// The listing view of a saved login, without secrets.
struct SavedLoginSummary {
  std::string origin;
  std::string tenant_key;
  UtcDateTime access_expires_at;
  friend bool operator==(const SavedLoginSummary&, const SavedLoginSummary&) = default;
};

SavedLoginSummary summarize(const SavedLogin& login);

}  // namespace tolm::client
