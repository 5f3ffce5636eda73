// Saved user logins: reading and writing the `logins` of `credentials.toml`, choosing
// the login of a server, and renewing it.
//
// A login saved by the command line's device login holds an access token, its expiry
// and a refresh token, keyed by the server's origin and a tenant key. The credential
// chain wraps the chosen login in a SavedLoginRenewer; its renew() hands out the saved
// access token while it has more than 60 seconds left and otherwise spends the refresh
// token at the token endpoint and writes the new tokens back, all under the directory
// lock, so that two processes never spend the same refresh token:
//
//   SavedLoginRenewer r(store, "https://tolm.example.com", "acme", auth_client, clock);
//   auto token = r.renew();   // blocking; on a blocking-pool thread of the runtime
//
// Keying and order of the table (every writer here follows them): an entry is
// identified by (origin, tenant_key), compared byte for byte; saving a login removes
// every entry of its pair and appends it at the end; removing takes the first entry of
// the pair; renewal rewrites the first entry of the pair and leaves the others alone.
// Rewrites change only the `logins` sections of the file: the default profile, comments
// and other keys stay exactly as they were.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolm/client/client_auth_error.h"
#include "tolm/client/clock.h"
#include "tolm/client/credential.h"
#include "tolm/client/credentials_file.h"
#include "tolm/client/oauth.h"
#include "tolm/client/store.h"

namespace tolm::client {

// The saved logins of `credentials.toml` in file order (the store checks of store.h
// apply; no file means none). SavedLoginUnusable "corrupt": "<path> is not valid TOML"
// when the file does not parse, "<path> has saved logins that do not decode" when it
// parses but a login does not decode. Blocking.
std::expected<std::vector<SavedLogin>, ClientAuthError> read_saved_logins(const StoreFile& store);

// Replaces the `logins` of the file with the list (an empty list removes the key) and
// replaces the file atomically. The caller holds the directory lock. Blocking.
std::expected<void, ClientAuthError> write_saved_logins(const StoreFile& store, const std::vector<SavedLogin>& logins);

// Under the directory lock: drops every entry of the login's pair and appends it.
std::expected<void, ClientAuthError> save_login(const StoreFile& store, SavedLogin login);
// Under the directory lock: removes the first entry of the pair and returns it (nothing
// when there is none).
std::expected<std::optional<SavedLogin>, ClientAuthError> remove_saved_login(const StoreFile& store,
                                                                            std::string_view origin,
                                                                            std::string_view tenant_key);

// The login of a server: the entries of `origin`, then, when a tenant is asked for (even
// an empty one), those of that tenant key; the last entry left wins. Nothing when no
// entry has the origin; SavedLoginUnusable "tenant_mismatch" when entries have the origin
// but none the tenant.
std::expected<std::optional<SavedLogin>, ClientAuthError> select_saved_login(std::vector<SavedLogin> logins,
                                                                            std::string_view origin,
                                                                            const std::optional<std::string>& tenant);

// The answer of a refresh-token grant.
struct RefreshedLogin {
  Secret access_token;
  std::uint64_t expires_in = 0;  // 0 when the answer has none
  std::optional<Secret> refresh_token;
};

// The refresh-token grant at the auth client's token endpoint (form: grant_type,
// refresh_token, client_id), read as the standard OAuth answers: 200 with a JSON body
// (a Content-Type, when present, must name application/json) is the token answer; any
// other status an error answer, mapped through auth_error_from_body. Blocking.
std::expected<RefreshedLogin, AuthFailure> refresh_saved_login(const AuthClient& auth, const Secret& refresh_token);

class SavedLoginRenewer final : public TokenRenewer {
 public:
  SavedLoginRenewer(StoreFile store, std::string origin, std::string tenant_key,
                    std::shared_ptr<const AuthClient> auth_client, Clock clock = system_clock());

  // "saved-login:" + origin + ":" + tenant key
  std::string renewer_id() const override;
  // Must run on a thread of the client's runtime that may block (its blocking pool).
  std::expected<RenewedToken, ClientAuthError> renew() override;

  const StoreFile& store() const { return store_; }
  const std::string& origin() const { return origin_; }
  const std::string& tenant_key() const { return tenant_key_; }
  const std::shared_ptr<const AuthClient>& auth_client() const { return auth_client_; }

 private:
  StoreFile store_;
  std::string origin_;
  std::string tenant_key_;
  std::shared_ptr<const AuthClient> auth_client_;
  Clock clock_;
};

// The renewal margin of a saved login's access token.
inline constexpr std::int64_t kSavedLoginMarginSeconds = 60;

}  // namespace tolm::client
