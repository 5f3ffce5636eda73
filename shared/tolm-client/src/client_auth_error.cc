#include "tolm/client/client_auth_error.h"

namespace tolm::client {

using error::ErrorKind;
using error::TolmError;

std::string_view saved_login_reason_text(SavedLoginReason reason) {
  switch (reason) {
    case SavedLoginReason::Io:
      return "io";
    case SavedLoginReason::UnsafeStore:
      return "unsafe_store";
    case SavedLoginReason::Corrupt:
      return "corrupt";
    case SavedLoginReason::TenantMismatch:
      return "tenant_mismatch";
    case SavedLoginReason::LoggedOut:
      return "logged_out";
    case SavedLoginReason::RefreshRefused:
      return "refresh_refused";
  }
  return "io";
}

ClientAuthError ClientAuthError::config_invalid(std::string field, std::string reason) {
  return {Kind::ConfigInvalid, std::move(field), std::move(reason), SavedLoginReason::Io};
}

ClientAuthError ClientAuthError::transport_down(std::string transport, std::string detail) {
  return {Kind::TransportDown, std::move(transport), std::move(detail), SavedLoginReason::Io};
}

ClientAuthError ClientAuthError::no_credentials() {
  return {Kind::NoCredentials, {}, {}, SavedLoginReason::Io};
}

ClientAuthError ClientAuthError::saved_login_unusable(SavedLoginReason reason, std::string detail) {
  return {Kind::SavedLoginUnusable, {}, std::move(detail), reason};
}

std::string ClientAuthError::display() const {
  switch (kind_) {
    case Kind::ConfigInvalid:
      return "config validation failed: " + first_ + ": " + second_;
    case Kind::TransportDown:
      return "transport unavailable (" + first_ + "): " + second_;
    case Kind::NoCredentials:
      return std::string(kNoCredentialsText);
    case Kind::SavedLoginUnusable:
      return "saved user login cannot be used (" + std::string(saved_login_reason_text(reason_code_)) +
             "): " + second_;
  }
  return {};
}

TolmError client_auth_error_to_tolm_error(const ClientAuthError& e) {
  codec::Object details;
  ErrorKind kind = ErrorKind::ClientConfigInvalid;
  switch (e.kind()) {
    case ClientAuthError::Kind::ConfigInvalid:
      kind = ErrorKind::ClientConfigInvalid;
      details.push_back("field", e.field());
      details.push_back("reason", e.reason());
      break;
    case ClientAuthError::Kind::TransportDown:
      kind = ErrorKind::ClientTransportDown;
      details.push_back("transport", e.transport());
      break;
    case ClientAuthError::Kind::NoCredentials:
      kind = ErrorKind::ClientNoCredentials;
      break;
    case ClientAuthError::Kind::SavedLoginUnusable:
      kind = ErrorKind::ClientSavedLoginUnusable;
      details.push_back("reason", std::string(saved_login_reason_text(e.saved_login_reason())));
      break;
  }
  return TolmError::make(kind, e.display(), codec::Value(std::move(details)));
}

TolmError to_tolm_error(const AuthFailure& failure) {
  if (const auto* c = std::get_if<ClientAuthError>(&failure)) return client_auth_error_to_tolm_error(*c);
  return std::get<TolmError>(failure);
}

std::string display(const AuthFailure& failure) {
  if (const auto* c = std::get_if<ClientAuthError>(&failure)) return c->display();
  return std::get<TolmError>(failure).to_text();
}

}  // namespace tolm::client
