// ClientAuthError: the one error of the client's configuration and credential area, its
// display texts, and its conversion into the product-wide TolmError.
//
//   ClientAuthError::config_invalid("tenant", "must not be empty").display()
//     -> "config validation failed: tenant: must not be empty"
//   to_tolm_error(ClientAuthError::no_credentials()).code()
//     -> "TOLM_CLIENT_401_NO_CREDENTIALS"
//
// Operations that talk to the platform's auth endpoints can also fail with the structured
// error the server sent back; `AuthFailure` holds either kind.
//
// No text of this file ever carries a secret. Values are regular and thread-compatible.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "tolm/error/tolm_error.h"

namespace tolm::client {

// The reason codes of a saved login (or credential store) that cannot be used.
enum class SavedLoginReason : std::uint8_t {
  Io,              // "io": an input/output failure of the store files
  UnsafeStore,     // "unsafe_store": a safety test refused the directory or a file
  Corrupt,         // "corrupt": a store file or its records do not read
  TenantMismatch,  // "tenant_mismatch": no saved login of the origin has the tenant
  LoggedOut,       // "logged_out": the saved login was removed
  RefreshRefused,  // "refresh_refused": the server did not renew the login
};

std::string_view saved_login_reason_text(SavedLoginReason reason);

class ClientAuthError {
 public:
  enum class Kind : std::uint8_t { ConfigInvalid, TransportDown, NoCredentials, SavedLoginUnusable };

  // "config validation failed: " + field + ": " + reason
  static ClientAuthError config_invalid(std::string field, std::string reason);
  // "transport unavailable (" + transport + "): " + detail
  static ClientAuthError transport_down(std::string transport, std::string detail);
  // The fixed text naming every credential source.
  static ClientAuthError no_credentials();
  // "saved user login cannot be used (" + reason + "): " + detail
  static ClientAuthError saved_login_unusable(SavedLoginReason reason, std::string detail);

  Kind kind() const { return kind_; }
  // ConfigInvalid: the field; TransportDown: the transport; otherwise empty.
  const std::string& field() const { return first_; }
  const std::string& transport() const { return first_; }
  // ConfigInvalid: the reason; TransportDown and SavedLoginUnusable: the detail.
  const std::string& reason() const { return second_; }
  const std::string& detail() const { return second_; }
  // SavedLoginUnusable only.
  SavedLoginReason saved_login_reason() const { return reason_code_; }

  std::string display() const;

  friend bool operator==(const ClientAuthError&, const ClientAuthError&) = default;

 private:
  ClientAuthError(Kind kind, std::string first, std::string second, SavedLoginReason code)
      : kind_(kind), first_(std::move(first)), second_(std::move(second)), reason_code_(code) {}

  Kind kind_;
  std::string first_;
  std::string second_;
  SavedLoginReason reason_code_ = SavedLoginReason::Io;
};

inline constexpr std::string_view kNoCredentialsText =
    "no credentials available; set TOLM_ACCESS_TOKEN, TOLM_WORKLOAD_TOKEN+TOLM_TENANT, or "
    "TOLM_API_KEY, pass ClientConfig::credential, or add [default].api_key to "
    "~/.config/tolm/credentials.toml";

// The TolmError of a client error: the display text as message, and per kind
//   ConfigInvalid      TOLM_CLIENT_400_CONFIG_INVALID       {"field", "reason"}
//   TransportDown      TOLM_CLIENT_503_TRANSPORT_DOWN       {"transport"}
//   NoCredentials      TOLM_CLIENT_401_NO_CREDENTIALS       {}
//   SavedLoginUnusable TOLM_CLIENT_401_SAVED_LOGIN_UNUSABLE {"reason"}
error::TolmError client_auth_error_to_tolm_error(const ClientAuthError& error);

// The failure of an exchange with the auth endpoints: a client error, or the structured
// error that the server's answer named.
using AuthFailure = std::variant<ClientAuthError, error::TolmError>;

error::TolmError to_tolm_error(const AuthFailure& failure);
// The display text (a client error's display, a TolmError's text form).
std::string display(const AuthFailure& failure);

}  // namespace tolm::client
