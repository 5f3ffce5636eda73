// The authentication state of a client: its credential, its auth client, and the token
// cache from which every platform request takes its bearer.
//
//   auto auth = build_auth_state(config, std::move(credential));     // no request yet
//   auto token = co_await current_access_token(**auth);             // cached or minted
//   auto fresh = co_await mint_access_token(**auth);                // after a 401
//
// A cached token is handed out (as a fresh copy) until 30 seconds before it expires;
// then a new one is minted by credential kind: a jwt-bearer grant for a workload token,
// a token exchange for an API key or on behalf of another holder (with the acting
// client's own token as actor), or a renewal by the saved login's renewer, which runs on
// the runtime's blocking pool. An access token given by the user is returned unchanged
// and never touches the cache or the network.
//
// Concurrency: the cache is guarded by an asynchronous mutex held across a whole mint,
// so concurrent callers that find the token stale cause one request and then share its
// result. A saved-login renewal runs as a task that outlives the caller waiting for it:
// a later caller joins the running task rather than starting another one (the server
// may rotate the refresh token, which must not be spent twice). Lock order: this state's
// cache before its renewal slot; a delegating state's cache before its acting state's.
// All operations run on the shared runtime (tolm/runtime/runtime.h).
//
// An AuthState is shared (std::shared_ptr) by a client, its clones, its transport and
// the clients derived from it. It implements the transport's AccessTokenSource, whose
// failures are TolmErrors.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "tolm/client/client_auth_error.h"
#include "tolm/client/clock.h"
#include "tolm/client/config.h"
#include "tolm/client/credential.h"
#include "tolm/client/oauth.h"
#include "tolm/client/store.h"
#include "tolm/client/transport/api_request.h"

namespace tolm::client {

// A cached bearer with its expiry.
struct CachedToken {
  Secret token;
  UtcDateTime expires_at;
};

// The renewal margin: a token this close to its expiry is renewed.
inline constexpr std::int64_t kRenewalMarginSeconds = 30;

// True when `now` is at or past `expires_at` minus 30 seconds.
bool needs_renewal(UtcDateTime expires_at, UtcDateTime now);
// `now` plus `seconds`; kLatestExpiry (never expires) beyond 9,223,372,036,854,775
// seconds or beyond the latest representable instant.
UtcDateTime expiry_from_expires_in(std::uint64_t seconds, UtcDateTime now);

class AuthState final : public transport::AccessTokenSource {
 public:
  AuthState(std::shared_ptr<const AuthClient> auth_client, Credential credential,
            std::optional<StoreFile> disk_token_cache, std::chrono::milliseconds timeout,
            std::optional<CachedToken> seed, Clock clock);
  ~AuthState() override;
  AuthState(const AuthState&) = delete;
  AuthState& operator=(const AuthState&) = delete;

  const std::shared_ptr<const AuthClient>& auth_client() const { return auth_client_; }
  const Credential& credential() const { return credential_; }
  const std::optional<StoreFile>& disk_token_cache() const { return disk_token_cache_; }
  std::chrono::milliseconds timeout() const { return timeout_; }
  const Clock& clock() const { return clock_; }

  // The transport's view: the same operations with failures as TolmError.
  boost::asio::awaitable<std::expected<Secret, error::TolmError>> current_access_token() override;
  boost::asio::awaitable<std::expected<Secret, error::TolmError>> mint_access_token() override;

  // A copy of the cached token, if any (for inspection; takes no lock).
  std::optional<CachedToken> peek_cached_token() const;

  struct Slots;  // the cache and the renewal slot

 private:
  friend boost::asio::awaitable<std::expected<Secret, AuthFailure>> obtain_token(AuthState& auth, bool use_cache);

  std::shared_ptr<const AuthClient> auth_client_;
  Credential credential_;
  std::optional<StoreFile> disk_token_cache_;
  std::chrono::milliseconds timeout_;
  Clock clock_;
  std::unique_ptr<Slots> slots_;
};

// Lifetimes: `auth` must outlive the operation; await these directly from an operation
// that owns the state (a Client or a shared_ptr to it). A cancelled caller unwinds them
// before its own frame goes.

// The bearer to send now: the cached one while valid, else a new one.
boost::asio::awaitable<std::expected<Secret, AuthFailure>> current_access_token(AuthState& auth);
// A new bearer even while the cached one is valid (an access-token credential returns
// its token unchanged).
boost::asio::awaitable<std::expected<Secret, AuthFailure>> mint_access_token(AuthState& auth);

// Builds a client's authentication state from its settings (server URL, time limit,
// token cache kind, environment, clock) and its credential: the auth client, the disk
// token cache (credentials.toml of the configuration directory, when the cache kind is
// Disk and a directory resolves), and for an API key with the disk cache the token an
// earlier process stored beside that key, when it is still valid for more than 30
// seconds. Only the auth client can fail; every disk-cache problem just skips the
// pre-seed. Makes no request.
std::expected<std::shared_ptr<AuthState>, ClientAuthError> build_auth_state(const ClientConfig& config,
                                                                            Credential credential);

}  // namespace tolm::client
