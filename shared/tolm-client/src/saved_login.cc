#include "tolm/client/saved_login.h"

#include <cctype>

#include "tolm/client/text.h"
#include "tolm/client/auth_state.h"
#include "tolm/codec/record.h"
#include "tolm/codec/toml.h"
#include "tolm/codec/try.h"
#include "tolm/runtime/runtime.h"

namespace tolm::client {
namespace {

// The standard OAuth error answer (RFC 6749 5.2) as the refresh reads it.
struct StandardErrorResponse {
  std::string error;
  std::optional<std::string> error_description;
  std::optional<std::string> error_uri;
};

}  // namespace
}  // namespace tolm::client

namespace tolm::codec {
template <>
struct Record<client::StandardErrorResponse> {
  static constexpr std::string_view name = "StandardErrorResponse";
  static constexpr RecordOptions options{.unknown = Unknown::Skip, .array_form = false};
  static constexpr auto fields = std::make_tuple(field("error", &client::StandardErrorResponse::error),
                                                 field("error_description", &client::StandardErrorResponse::error_description),
                                                 field("error_uri", &client::StandardErrorResponse::error_uri));
};
}  // namespace tolm::codec

namespace tolm::client {
namespace {

bool same_pair(const SavedLogin& l, std::string_view origin, std::string_view tenant_key) {
  return l.origin == origin && l.tenant_key == tenant_key;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

ClientAuthError refresh_refused(std::string detail) {
  return ClientAuthError::saved_login_unusable(SavedLoginReason::RefreshRefused, std::move(detail));
}

}  // namespace

std::expected<std::vector<SavedLogin>, ClientAuthError> read_saved_logins(const StoreFile& store) {
  TOLM_ASSIGN_OR_RETURN(auto&& text, read_store_text(store));  // wiped in place below
  if (!text) return std::vector<SavedLogin>();
  // Text that is not TOML at all is the store's own fault, worded as the store words it;
  // only a document that parses can have logins that do not decode.
  auto root = codec::toml::parse_document(*text);
  wipe_string(*text);
  if (!root) {
    return std::unexpected(ClientAuthError::saved_login_unusable(
        SavedLoginReason::Corrupt, cat({display_path(store.path()), " is not valid TOML"})));
  }
  auto logins = read_stored_logins(std::move(*root));
  if (!logins) {
    return std::unexpected(ClientAuthError::saved_login_unusable(
        SavedLoginReason::Corrupt, cat({display_path(store.path()), " has saved logins that do not decode"})));
  }
  return std::move(logins->logins);
}

std::expected<void, ClientAuthError> write_saved_logins(const StoreFile& store, const std::vector<SavedLogin>& logins) {
  TOLM_ASSIGN_OR_RETURN(auto doc, read_store_document(store));
  auto tables = saved_login_tables(logins);
  auto edited = doc.set_tables("logins", tables);
  wipe_tables(tables);
  if (!edited) {
    return std::unexpected(
        ClientAuthError::saved_login_unusable(SavedLoginReason::Corrupt, "the saved logins do not encode"));
  }
  return replace_store_file(store, doc);
}

std::expected<void, ClientAuthError> save_login(const StoreFile& store, SavedLogin login) {
  TOLM_ASSIGN_OR_RETURN(auto lock, lock_store_dir(store.dir));
  TOLM_ASSIGN_OR_RETURN(auto logins, read_saved_logins(store));
  std::erase_if(logins, [&](const SavedLogin& l) { return same_pair(l, login.origin, login.tenant_key); });
  logins.push_back(std::move(login));
  return write_saved_logins(store, logins);
}

std::expected<std::optional<SavedLogin>, ClientAuthError> remove_saved_login(const StoreFile& store,
                                                                            std::string_view origin,
                                                                            std::string_view tenant_key) {
  TOLM_ASSIGN_OR_RETURN(auto lock, lock_store_dir(store.dir));
  TOLM_ASSIGN_OR_RETURN(auto logins, read_saved_logins(store));
  auto it = std::find_if(logins.begin(), logins.end(),
                         [&](const SavedLogin& l) { return same_pair(l, origin, tenant_key); });
  if (it == logins.end()) return std::optional<SavedLogin>();
  SavedLogin removed = std::move(*it);
  logins.erase(it);
  TOLM_TRY(write_saved_logins(store, logins));
  return std::optional<SavedLogin>(std::move(removed));
}

std::expected<std::optional<SavedLogin>, ClientAuthError> select_saved_login(std::vector<SavedLogin> logins,
                                                                            std::string_view origin,
                                                                            const std::optional<std::string>& tenant) {
  std::erase_if(logins, [&](const SavedLogin& l) { return l.origin != origin; });
  if (logins.empty()) return std::optional<SavedLogin>();
  if (tenant) {
    std::erase_if(logins, [&](const SavedLogin& l) { return l.tenant_key != *tenant; });
    if (logins.empty()) {
      return std::unexpected(ClientAuthError::saved_login_unusable(
          SavedLoginReason::TenantMismatch, cat({"no saved login for ", origin, " matches tenant ", *tenant})));
    }
  }
  return std::optional<SavedLogin>(std::move(logins.back()));
}

std::expected<RefreshedLogin, AuthFailure> refresh_saved_login(const AuthClient& auth, const Secret& refresh_token) {
  SecretBuffer form;
  append_form_encoded(form, "grant_type");
  form.push_back('=');
  append_form_encoded(form, "refresh_token");
  form.push_back('&');
  append_form_encoded(form, "refresh_token");
  form.push_back('=');
  append_form_encoded(form, refresh_token.view());
  form.push_back('&');
  append_form_encoded(form, "client_id");
  form.push_back('=');
  append_form_encoded(form, auth.client_id);
  Secret body_form = form.take();

  auto res = post_auth_form(auth, auth.token_url, body_form);
  if (!res) return std::unexpected(transport_error_from_http(res.error()));
  if (res->body_error) {
    wipe_string(res->body);
    return std::unexpected(transport_error_from_http(*res->body_error));
  }
  Secret body = Secret::take(res->body);
  if (res->status == 200) {
    if (auto type = res->header("content-type"); type && !starts_with_ignoring_case(*type, "application/json")) {
      return std::unexpected(ClientAuthError::transport_down(
          "http", cat({"unexpected response Content-Type: \"", *type, "\", should be `application/json`"})));
    }
    if (body.empty()) return std::unexpected(ClientAuthError::transport_down("http", "server returned empty response body"));
    auto standard = read_standard_token_response(body.view());
    if (!standard) return std::unexpected(auth_error_from_body(body.view()));
    TokenResponse narrowed = token_response_from_standard(std::move(*standard));
    return RefreshedLogin{std::move(narrowed.access_token), narrowed.expires_in, std::move(narrowed.refresh_token)};
  }
  if (body.empty()) return std::unexpected(ClientAuthError::transport_down("http", "server returned empty error response"));
  auto oauth = codec::decode_json<StandardErrorResponse>(body.view());
  if (!oauth) return std::unexpected(auth_error_from_body(body.view()));
  // The error answer as read, written back with its three members only.
  codec::Object rewritten{{"error", oauth->error}};
  if (oauth->error_description) rewritten.push_back("error_description", *oauth->error_description);
  if (oauth->error_uri) rewritten.push_back("error_uri", *oauth->error_uri);
  auto text = codec::encode_json(codec::Value(std::move(rewritten)));
  return std::unexpected(auth_error_from_body(text ? *text : std::string(body.view())));
}

SavedLoginRenewer::SavedLoginRenewer(StoreFile store, std::string origin, std::string tenant_key,
                                     std::shared_ptr<const AuthClient> auth_client, Clock clock)
    : store_(std::move(store)),
      origin_(std::move(origin)),
      tenant_key_(std::move(tenant_key)),
      auth_client_(std::move(auth_client)),
      clock_(clock ? std::move(clock) : system_clock()) {}

std::string SavedLoginRenewer::renewer_id() const { return cat({"saved-login:", origin_, ":", tenant_key_}); }

std::expected<RenewedToken, ClientAuthError> SavedLoginRenewer::renew() {
  // The lock makes read, refresh and rewrite one step for every process sharing the
  // directory; it is held until this function returns.
  TOLM_ASSIGN_OR_RETURN(auto lock, lock_store_dir(store_.dir));
  TOLM_ASSIGN_OR_RETURN(auto logins, read_saved_logins(store_));
  auto it = std::find_if(logins.begin(), logins.end(),
                         [&](const SavedLogin& l) { return same_pair(l, origin_, tenant_key_); });
  if (it == logins.end()) {
    return std::unexpected(ClientAuthError::saved_login_unusable(
        SavedLoginReason::LoggedOut, "the saved login was removed; run `tolm auth login`"));
  }
  if (!expires_within(it->access_expires_at, clock_(), kSavedLoginMarginSeconds)) {
    return RenewedToken{Secret(it->access_token), it->access_expires_at};
  }
  if (!runtime::in_runtime_thread()) {
    return std::unexpected(refresh_refused("saved login renewal needs the client's async runtime"));
  }
  auto refreshed = refresh_saved_login(*auth_client_, it->refresh_token);
  if (!refreshed) {
    if (const auto* e = std::get_if<error::TolmError>(&refreshed.error())) {
      return std::unexpected(refresh_refused(
          cat({"the server refused to renew the saved login (", e->code(), "); run `tolm auth login`"})));
    }
    return std::unexpected(std::get<ClientAuthError>(refreshed.error()));
  }
  if (!refreshed->refresh_token) {
    return std::unexpected(refresh_refused("the server renewed the saved login without a refresh token"));
  }
  it->refresh_token = std::move(*refreshed->refresh_token);
  it->access_token = Secret(refreshed->access_token);
  it->access_expires_at = expiry_from_expires_in(refreshed->expires_in, clock_());
  TOLM_TRY(write_saved_logins(store_, logins));
  return RenewedToken{std::move(refreshed->access_token), it->access_expires_at};
}

}  // namespace tolm::client
