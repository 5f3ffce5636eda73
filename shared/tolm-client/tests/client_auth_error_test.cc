#include "tolm/client/client_auth_error.h"

#include <gtest/gtest.h>

#include "tolm/codec/record.h"

namespace tolm::client {
namespace {

using codec::Object;
using codec::Value;

struct Case {
  ClientAuthError error;
  std::string_view code;
  std::string_view message;
  Value details;
};

TEST(ClientAuthError, DisplayCodeAndDetails) {
  const Case cases[] = {
      {ClientAuthError::no_credentials(), "TOLM_CLIENT_401_NO_CREDENTIALS",
       "no credentials available; set TOLM_ACCESS_TOKEN, TOLM_WORKLOAD_TOKEN+TOLM_TENANT, or "
       "TOLM_API_KEY, pass ClientConfig::credential, or add [default].api_key to "
       "~/.config/tolm/credentials.toml",
       Value(Object{})},
      {ClientAuthError::config_invalid("tenant", "must be set"), "TOLM_CLIENT_400_CONFIG_INVALID",
       "config validation failed: tenant: must be set",
       Value(Object{{"field", "tenant"}, {"reason", "must be set"}})},
      {ClientAuthError::transport_down("http", "connection refused"), "TOLM_CLIENT_503_TRANSPORT_DOWN",
       "transport unavailable (http): connection refused", Value(Object{{"transport", "http"}})},
      {ClientAuthError::saved_login_unusable(SavedLoginReason::LoggedOut, "gone"),
       "TOLM_CLIENT_401_SAVED_LOGIN_UNUSABLE", "saved user login cannot be used (logged_out): gone",
       Value(Object{{"reason", "logged_out"}})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.display(), c.message);
    auto e = client_auth_error_to_tolm_error(c.error);
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(e.message(), c.message);
    EXPECT_EQ(e.details(), c.details);
    std::string text = "[";
    text.append(c.code).append("] ").append(c.message);
    EXPECT_EQ(e.to_text(), text);
  }
}

TEST(ClientAuthError, ReasonTexts) {
  const std::pair<SavedLoginReason, std::string_view> cases[] = {
      {SavedLoginReason::Io, "io"},
      {SavedLoginReason::UnsafeStore, "unsafe_store"},
      {SavedLoginReason::Corrupt, "corrupt"},
      {SavedLoginReason::TenantMismatch, "tenant_mismatch"},
      {SavedLoginReason::LoggedOut, "logged_out"},
      {SavedLoginReason::RefreshRefused, "refresh_refused"},
  };
  for (auto [reason, text] : cases) EXPECT_EQ(saved_login_reason_text(reason), text);
}

TEST(AuthFailure, ConvertsEitherKind) {
  AuthFailure a = ClientAuthError::transport_down("http", "x");
  EXPECT_EQ(to_tolm_error(a).code(), "TOLM_CLIENT_503_TRANSPORT_DOWN");
  EXPECT_EQ(display(a), "transport unavailable (http): x");
  AuthFailure b = error::TolmError::make(error::ErrorKind::InvalidToken, "bad", Value(Object{}));
  EXPECT_EQ(to_tolm_error(b).code(), "TOLM_AUTH_401_INVALID_TOKEN");
  EXPECT_EQ(display(b), "[TOLM_AUTH_401_INVALID_TOKEN] bad");
}

}  // namespace
}  // namespace tolm::client
