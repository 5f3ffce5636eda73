// The credential a client authenticates with, and the interface through which a saved
// user login hands out tokens.
//
//   Credential c = credential::ApiKey{Secret("tolm_sk_...")};
//   std::holds_alternative<credential::ApiKey>(c);
//
// Every secret here is a Secret: wiped when the credential is dropped, never printed.
// How each kind becomes an access token is auth_state.h.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "tolm/client/client_auth_error.h"
#include "tolm/client/clock.h"
#include "tolm/client/oauth.h"
#include "tolm/client/secret.h"

namespace tolm::client {

class AuthState;

// A bearer access token with its expiry.
struct RenewedToken {
  Secret token;
  UtcDateTime expires_at;
};

// Hands out tokens for one saved user login. Shared (reference-counted), usable from any
// thread; renew() blocks, so it runs on the blocking pool.
class TokenRenewer {
 public:
  virtual ~TokenRenewer() = default;
  // The renewer's identifying text.
  virtual std::string renewer_id() const = 0;
  // A bearer with its expiry, or the reason the login cannot be used. Blocks.
  virtual std::expected<RenewedToken, ClientAuthError> renew() = 0;
};

namespace credential {

// A saved user login, renewed through its renewer.
struct LoginRenewer {
  std::shared_ptr<TokenRenewer> renewer;
};

// A bearer used unchanged: never cached, never renewed.
struct AccessToken {
  Secret token;
};

// A workload identity token, exchanged (jwt-bearer) for the tenant.
struct Workload {
  std::string tenant;
  Secret token;
};

// An API key, exchanged (token exchange) for access tokens.
struct ApiKey {
  Secret key;
};

// Acting for another token holder: the subject token is exchanged with the acting
// client's own token as actor.
struct OnBehalfOf {
  Secret subject_token;
  std::shared_ptr<AuthState> base;  // the acting client's authentication state
  std::optional<TokenAudience> audience;
};

}  // namespace credential

using Credential = std::variant<credential::LoginRenewer, credential::AccessToken, credential::Workload,
                                credential::ApiKey, credential::OnBehalfOf>;

// The API-key prefix: an explicit credential that starts with these 8 bytes is an API
// key, any other an access token.
inline constexpr std::string_view kApiKeyPrefix = "tolm_sk_";

}  // namespace tolm::client
