#include "tolm/client/auth_state.h"

#include "async_slot.h"
#include "tolm/client/text.h"
#include "tolm/client/credentials_file.h"
#include "tolm/codec/try.h"
#include "tolm/runtime/runtime.h"
#include "tolm/spec/identifier.h"

namespace tolm::client {

namespace asio = boost::asio;
using error::ErrorKind;
using error::TolmError;

using RenewOutcome = std::expected<RenewedToken, ClientAuthError>;

struct AuthState::Slots {
  detail::AsyncMutex cache_mutex;  // held across a whole mint
  mutable std::mutex cache_data;   // guards `cache` for peek_cached_token
  std::optional<CachedToken> cache;
  detail::AsyncMutex renewal_mutex;  // taken only while cache_mutex is held
  std::shared_ptr<detail::SharedOutcome<RenewOutcome>> renewal;
};

bool needs_renewal(UtcDateTime expires_at, UtcDateTime now) {
  return expires_within(expires_at, now, kRenewalMarginSeconds);
}

UtcDateTime expiry_from_expires_in(std::uint64_t seconds, UtcDateTime now) {
  // The largest whole-second span the date-time arithmetic of the platform accepts.
  constexpr std::uint64_t kMaxSpan = 9'223'372'036'854'775ull;
  if (seconds > kMaxSpan) return kLatestExpiry;
  return add_seconds(now, static_cast<std::int64_t>(seconds));
}

AuthState::AuthState(std::shared_ptr<const AuthClient> auth_client, Credential credential,
                     std::optional<StoreFile> disk_token_cache, std::chrono::milliseconds timeout,
                     std::optional<CachedToken> seed, Clock clock)
    : auth_client_(std::move(auth_client)),
      credential_(std::move(credential)),
      disk_token_cache_(std::move(disk_token_cache)),
      timeout_(timeout),
      clock_(clock ? std::move(clock) : system_clock()),
      slots_(std::make_unique<Slots>()) {
  slots_->cache = std::move(seed);
}

AuthState::~AuthState() = default;

std::optional<CachedToken> AuthState::peek_cached_token() const {
  std::lock_guard l(slots_->cache_data);
  if (!slots_->cache) return std::nullopt;
  return CachedToken{Secret(slots_->cache->token), slots_->cache->expires_at};
}

namespace {

// Replaces the cached token (the old one is wiped) and hands out a copy of the new one.
Secret store_cached_token(AuthState::Slots& slots, CachedToken cached) {
  std::lock_guard l(slots.cache_data);
  slots.cache = std::move(cached);
  return Secret(slots.cache->token);
}

asio::awaitable<std::expected<RenewedToken, AuthFailure>> mint_with_grant(AuthState& auth, TokenGrant grant) {
  TOLM_CO_ASSIGN_OR_RETURN(auto res, co_await request_token(auth.auth_client(), std::string(kTokenPath), std::move(grant)));
  UtcDateTime expires_at = expiry_from_expires_in(res.expires_in, auth.clock()());
  // The refresh token of the answer, if any, is dropped (and wiped) with `res`.
  co_return RenewedToken{std::move(res.access_token), expires_at};
}

asio::awaitable<std::expected<Secret, AuthFailure>> mint_for_workload(AuthState& auth, AuthState::Slots& slots,
                                                                      const credential::Workload& w) {
  if (auto ok = spec::is_valid_tenant_slug(w.tenant); !ok) {
    co_return std::unexpected(ClientAuthError::config_invalid(
        "tenant", cat({"invalid workload tenant slug: ", spec::message(ok.error())})));
  }
  TokenGrant grant = JwtBearer{Secret(w.token), w.tenant};
  TOLM_CO_ASSIGN_OR_RETURN(auto minted, co_await mint_with_grant(auth, std::move(grant)));
  co_return store_cached_token(slots, CachedToken{std::move(minted.token), minted.expires_at});
}

asio::awaitable<std::expected<Secret, AuthFailure>> mint_for_api_key(AuthState& auth, AuthState::Slots& slots,
                                                                     const credential::ApiKey& k) {
  TokenGrant grant = TokenExchange{Secret(k.key), TokenType::ApiKey, std::nullopt, std::nullopt, std::nullopt};
  TOLM_CO_ASSIGN_OR_RETURN(auto minted, co_await mint_with_grant(auth, std::move(grant)));
  if (const auto& file = auth.disk_token_cache()) {
    // Kept beside the key in credentials.toml for the next process; whatever happens
    // there (failure or fault) does not concern this call.
    auto store = [file = *file, key = Secret(k.key), token = Secret(minted.token), at = minted.expires_at]() {
      (void)store_default_profile_token(file, key.view(), token.view(), at);
    };
    try {
      co_await runtime::spawn_blocking(std::move(store));
    } catch (...) {
    }
  }
  co_return store_cached_token(slots, CachedToken{std::move(minted.token), minted.expires_at});
}

asio::awaitable<std::expected<Secret, AuthFailure>> mint_on_behalf_of(AuthState& auth, AuthState::Slots& slots,
                                                                      const credential::OnBehalfOf& o) {
  Secret subject(o.subject_token);
  // The acting client's bearer, under its own cache and rules.
  TOLM_CO_ASSIGN_OR_RETURN(auto actor, co_await current_access_token(*o.base));
  TokenGrant grant = TokenExchange{std::move(subject), TokenType::AccessToken, std::move(actor),
                                   TokenType::AccessToken, o.audience};
  TOLM_CO_ASSIGN_OR_RETURN(auto minted, co_await mint_with_grant(auth, std::move(grant)));
  co_return store_cached_token(slots, CachedToken{std::move(minted.token), minted.expires_at});
}

// Joins the running renewal of the saved login, or starts one on the blocking pool. The
// task's handle stays in the slot until a caller takes its outcome, so a task whose
// waiter went away is joined by the next caller instead of being repeated.
asio::awaitable<std::expected<Secret, AuthFailure>> join_renewal_task(AuthState::Slots& slots,
                                                                      const credential::LoginRenewer& r) {
  auto guard = co_await slots.renewal_mutex.lock();
  if (!slots.renewal) {
    auto rt = runtime::shared_runtime();
    if (!rt) co_return std::unexpected(TolmError::make(ErrorKind::Internal, rt.error().text(), codec::Value(codec::Object{})));
    auto task = std::make_shared<detail::SharedOutcome<RenewOutcome>>();
    slots.renewal = task;
    (*rt)->blocking().submit([task, renewer = r.renewer]() {
      std::optional<RenewOutcome> outcome;
      try {
        outcome = renewer->renew();
      } catch (...) {
        outcome.reset();  // ended without an outcome
      }
      task->set(std::move(outcome));
    });
  }
  auto task = slots.renewal;
  co_await task->wait();
  slots.renewal.reset();
  auto outcome = task->take();
  if (!outcome) {
    co_return std::unexpected(
        TolmError::make(ErrorKind::Internal, "renewable mint task joins", codec::Value(codec::Object{})));
  }
  if (!*outcome) co_return std::unexpected(AuthFailure(std::move(outcome->error())));
  co_return store_cached_token(slots, CachedToken{std::move((*outcome)->token), (*outcome)->expires_at});
}

}  // namespace

asio::awaitable<std::expected<Secret, AuthFailure>> obtain_token(AuthState& auth, bool use_cache) {
  if (const auto* fixed = std::get_if<credential::AccessToken>(&auth.credential_)) {
    co_return Secret(fixed->token);
  }
  AuthState::Slots& slots = *auth.slots_;
  auto guard = co_await slots.cache_mutex.lock();
  if (use_cache) {
    std::optional<Secret> cached;
    {
      std::lock_guard l(slots.cache_data);
      if (slots.cache && !needs_renewal(slots.cache->expires_at, auth.clock_())) cached.emplace(slots.cache->token);
    }
    if (cached) co_return std::move(*cached);
  }
  if (const auto* r = std::get_if<credential::LoginRenewer>(&auth.credential_)) {
    auto out = co_await join_renewal_task(slots, *r);
    co_return out;
  }
  if (const auto* w = std::get_if<credential::Workload>(&auth.credential_)) {
    auto out = co_await mint_for_workload(auth, slots, *w);
    co_return out;
  }
  if (const auto* k = std::get_if<credential::ApiKey>(&auth.credential_)) {
    auto out = co_await mint_for_api_key(auth, slots, *k);
    co_return out;
  }
  const auto& o = std::get<credential::OnBehalfOf>(auth.credential_);
  auto out = co_await mint_on_behalf_of(auth, slots, o);
  co_return out;
}

asio::awaitable<std::expected<Secret, AuthFailure>> current_access_token(AuthState& auth) {
  auto out = co_await obtain_token(auth, true);
  co_return out;
}

asio::awaitable<std::expected<Secret, AuthFailure>> mint_access_token(AuthState& auth) {
  auto out = co_await obtain_token(auth, false);
  co_return out;
}

asio::awaitable<std::expected<Secret, TolmError>> AuthState::current_access_token() {
  auto out = co_await obtain_token(*this, true);
  if (!out) co_return std::unexpected(to_tolm_error(out.error()));
  co_return std::move(*out);
}

asio::awaitable<std::expected<Secret, TolmError>> AuthState::mint_access_token() {
  auto out = co_await obtain_token(*this, false);
  if (!out) co_return std::unexpected(to_tolm_error(out.error()));
  co_return std::move(*out);
}

std::expected<std::shared_ptr<AuthState>, ClientAuthError> build_auth_state(const ClientConfig& config,
                                                                            Credential credential) {
  Clock clock = config.clock ? config.clock : system_clock();
  std::optional<StoreFile> disk;
  if (config.token_cache == TokenCacheKind::Disk) {
    if (auto dir = resolve_config_home(config.env)) disk = StoreFile{*dir, std::string(kCredentialsFile)};
  }
  TOLM_ASSIGN_OR_RETURN(auto auth_client, build_auth_client(config.http_config.base_url, config.http_config.timeout_ms));

  std::optional<CachedToken> seed;
  const auto* key = std::get_if<credential::ApiKey>(&credential);
  if (disk && key != nullptr) {
    // The token an earlier process stored beside this key, while it stays valid for more
    // than 30 seconds. Any problem with the file only means there is none.
    auto text = read_store_text(*disk);
    if (text && *text) {
      auto file = read_default_profile_file(**text);
      wipe_string(**text);
      if (file && file->profile && file->profile->api_key && *file->profile->api_key == key->key &&
          file->profile->access_token && file->profile->access_expires_at) {
        if (!needs_renewal(*file->profile->access_expires_at, clock())) {
          seed = CachedToken{std::move(*file->profile->access_token), *file->profile->access_expires_at};
        }
      }
    }
  }
  return std::make_shared<AuthState>(std::move(auth_client), std::move(credential), std::move(disk),
                                     std::chrono::milliseconds(config.http_config.timeout_ms), std::move(seed),
                                     std::move(clock));
}

}  // namespace tolm::client
