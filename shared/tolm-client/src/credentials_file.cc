#include "tolm/client/credentials_file.h"

#include <cstdio>

#include "tolm/codec/record.h"
#include "tolm/codec/toml.h"
#include "tolm/codec/try.h"
#include "tolm/spec/identifier.h"
#include "tolm/client/text.h"

namespace tolm::client {
namespace {

// The chain's view of the `default` table.
struct DefaultProfileKey {
  std::optional<Secret> api_key;
};
struct CredentialsFileRecord {
  std::optional<DefaultProfileKey> profile;
};

constexpr std::string_view kRfc3339Expected = "an RFC 3339 formatted date and time string";

codec::ReadResult<std::string> read_expiry_text(codec::Source& src) {
  TOLM_ASSIGN_OR_RETURN(auto tok, src.peek());
  if (tok != codec::Token::String) return std::unexpected(src.invalid_type(kRfc3339Expected));
  return src.read_string();
}

// A saved login's expiry: an RFC 3339 date-time with an offset; white space may follow.
struct LoginExpiryCodec {
  static codec::ReadResult<UtcDateTime> read(codec::Source& src) {
    TOLM_ASSIGN_OR_RETURN(auto text, read_expiry_text(src));
    std::string_view s = text;
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) {
      s.remove_suffix(1);
    }
    auto t = codec::parse_rfc3339(s);
    if (!t) return std::unexpected(src.fix(codec::custom_error(std::move(t.error()))));
    return *t;
  }
  static void write(codec::Sink& sink, const UtcDateTime& t) { sink.string(format_login_expiry(t)); }
};

// The default profile's expiry: also a blank between date and time and an offset
// without its colon.
struct ProfileExpiryCodec {
  static codec::ReadResult<std::optional<UtcDateTime>> read(codec::Source& src) {
    TOLM_ASSIGN_OR_RETURN(auto text, read_expiry_text(src));
    // A copy, not a move: g++ 12 takes a moved short string's bytes for uninitialised here.
    std::string s(text.data(), text.size());
    if (s.size() > 10 && s[10] == ' ') s[10] = 'T';
    // "+hhmm" at the end: put the colon in.
    if (s.size() >= 5) {
      std::size_t sign = s.size() - 5;
      auto digit = [&](std::size_t i) { return s[i] >= '0' && s[i] <= '9'; };
      if (sign > 10 && (s[sign] == '+' || s[sign] == '-') && digit(sign + 1) && digit(sign + 2) &&
          digit(sign + 3) && digit(sign + 4)) {
        s.insert(sign + 3, 1, ':');
      }
    }
    auto t = codec::parse_rfc3339(s);
    if (!t) return std::unexpected(src.fix(codec::custom_error(std::move(t.error()))));
    return std::optional<UtcDateTime>(*t);
  }
  static void write(codec::Sink& sink, const std::optional<UtcDateTime>& t) {
    if (t) {
      sink.string(format_profile_expiry(*t));
    } else {
      sink.null();
    }
  }
};

std::expected<void, std::string> check_tenant_key(const std::string& key) {
  if (auto ok = spec::is_valid_tenant_slug(key); !ok) return std::unexpected(std::string(spec::message(ok.error())));
  return {};
}

// 9999-12-31T23:59:59.999999999Z
constexpr UtcDateTime kLatestWritten{std::chrono::sys_seconds(std::chrono::seconds(253402300799)), 999'999'999u};

// RFC 3339 text of an expiry with the given UTC designator ("Z" or "+00:00"). Expiries
// beyond the year 9999 are written as the latest four-digit instant, so the file stays
// readable.
std::string format_expiry(UtcDateTime t, std::string_view utc) {
  if (t > kLatestWritten) t = kLatestWritten;
  std::string out = codec::format_rfc3339(t);
  out.pop_back();  // the "Z"
  out += utc;
  return out;
}

const std::string_view kInvalidProfile = "credentials.toml has an invalid default profile";

}  // namespace
}  // namespace tolm::client

namespace tolm::codec {

using client::CredentialsFileRecord;
using client::DefaultProfile;
using client::DefaultProfileFile;
using client::DefaultProfileKey;
using client::SavedLogin;
using client::StoredLogins;

template <>
struct Record<DefaultProfile> {
  static constexpr std::string_view name = "DefaultProfile";
  static constexpr RecordOptions options{.unknown = Unknown::Skip, .array_form = false};
  static constexpr auto fields = std::make_tuple(
      field("api_key", &DefaultProfile::api_key), field("access_token", &DefaultProfile::access_token),
      field<client::ProfileExpiryCodec>("access_expires_at", &DefaultProfile::access_expires_at));
};

template <>
struct Record<DefaultProfileFile> {
  static constexpr std::string_view name = "DefaultProfileFile";
  static constexpr RecordOptions options{.unknown = Unknown::Skip, .array_form = false};
  static constexpr auto fields = std::make_tuple(field("default", &DefaultProfileFile::profile));
};

template <>
struct Record<DefaultProfileKey> {
  static constexpr std::string_view name = "DefaultProfile";
  static constexpr RecordOptions options{.unknown = Unknown::Skip, .array_form = false};
  static constexpr auto fields = std::make_tuple(field("api_key", &DefaultProfileKey::api_key));
};

template <>
struct Record<CredentialsFileRecord> {
  static constexpr std::string_view name = "CredentialsFile";
  static constexpr RecordOptions options{.unknown = Unknown::Skip, .array_form = false};
  static constexpr auto fields = std::make_tuple(field("default", &CredentialsFileRecord::profile));
};

template <>
struct Record<SavedLogin> {
  static constexpr std::string_view name = "SavedLogin";
  static constexpr RecordOptions options{.unknown = Unknown::Refuse, .array_form = false};
  static constexpr auto fields = std::make_tuple(
      field("origin", &SavedLogin::origin), field("tenant_key", &SavedLogin::tenant_key).check(client::check_tenant_key),
      field("access_token", &SavedLogin::access_token),
      field<client::LoginExpiryCodec>("access_expires_at", &SavedLogin::access_expires_at),
      field("refresh_token", &SavedLogin::refresh_token));
};

template <>
struct Record<StoredLogins> {
  static constexpr std::string_view name = "StoredLogins";
  static constexpr RecordOptions options{.unknown = Unknown::Skip, .array_form = false};
  static constexpr auto fields = std::make_tuple(field("logins", &StoredLogins::logins).or_default());
};

}  // namespace tolm::codec

namespace tolm::client {

std::string format_profile_expiry(UtcDateTime t) { return format_expiry(t, "+00:00"); }
std::string format_login_expiry(UtcDateTime t) { return format_expiry(t, "Z"); }

codec::ReadResult<DefaultProfileFile> read_default_profile_file(std::string_view text) {
  return codec::toml::decode_toml<DefaultProfileFile>(text);
}

std::expected<std::optional<Secret>, ClientAuthError> default_api_key(const TomlDocument& document) {
  auto file = read_default_profile_file(document.text());
  if (!file) {
    return std::unexpected(
        ClientAuthError::saved_login_unusable(SavedLoginReason::Corrupt, std::string(kInvalidProfile)));
  }
  if (!file->profile || !file->profile->api_key || file->profile->api_key->empty()) {
    return std::optional<Secret>();
  }
  return std::optional<Secret>(std::move(*file->profile->api_key));
}

std::expected<std::optional<Secret>, ClientAuthError> read_default_api_key(const EnvSource& env) {
  auto dir = resolve_config_home(env);
  if (!dir) return std::unexpected(ClientAuthError::config_invalid("config_home", std::string(kConfigHomeReason)));
  TOLM_ASSIGN_OR_RETURN(auto lock, lock_store_dir(*dir));
  // Only for its checks: an unsafe or unparsable config.toml fails this call too.
  TOLM_TRY(read_store_document({*dir, std::string(kConfigFile)}));
  TOLM_ASSIGN_OR_RETURN(auto credentials, read_store_document({*dir, std::string(kCredentialsFile)}));
  return default_api_key(credentials);
}

std::expected<std::optional<Secret>, ClientAuthError> read_default_api_key() {
  return read_default_api_key(EnvSource::process());
}

std::expected<void, ClientAuthError> store_default_profile_token(const StoreFile& file, std::string_view api_key,
                                                                 std::string_view access_token,
                                                                 UtcDateTime expires_at) {
  TOLM_ASSIGN_OR_RETURN(auto lock, lock_store_dir(file.dir));
  TOLM_ASSIGN_OR_RETURN(auto doc, read_store_document(file));
  const auto* profile = doc.root().find("default");
  if (profile == nullptr || !profile->value.is_table()) return {};
  const auto* key = profile->value.find("api_key");
  if (key == nullptr || !key->value.is_string() || key->value.text != api_key) return {};
  auto edited = doc.set_string("default", "access_token", access_token, "api_key");
  if (edited) edited = doc.set_string("default", "access_expires_at", format_profile_expiry(expires_at), "access_token");
  if (!edited) {
    return std::unexpected(
        ClientAuthError::saved_login_unusable(SavedLoginReason::Corrupt, std::string(kInvalidProfile)));
  }
  return replace_store_file(file, doc);
}

codec::ReadResult<CredentialsFile> read_credentials_file(std::string_view text) {
  TOLM_ASSIGN_OR_RETURN(auto record, codec::toml::decode_toml<CredentialsFileRecord>(text));
  CredentialsFile out;
  out.has_default = record.profile.has_value();
  if (record.profile && record.profile->api_key) out.api_key = std::move(record.profile->api_key);
  return out;
}

codec::ReadResult<StoredLogins> read_stored_logins(codec::toml::Node root) {
  return codec::toml::read_toml<StoredLogins>(root);
}

codec::ReadResult<StoredLogins> read_stored_logins(std::string_view text) {
  return codec::toml::decode_toml<StoredLogins>(text);
}

std::vector<TomlDocument::StringTable> saved_login_tables(const std::vector<SavedLogin>& logins) {
  std::vector<TomlDocument::StringTable> out;
  out.reserve(logins.size());
  for (const auto& l : logins) {
    out.push_back({{"origin", l.origin},
                   {"tenant_key", l.tenant_key},
                   {"access_token", std::string(l.access_token.view())},
                   {"access_expires_at", format_login_expiry(l.access_expires_at)},
                   {"refresh_token", std::string(l.refresh_token.view())}});
  }
  return out;
}

void wipe_tables(std::vector<TomlDocument::StringTable>& tables) {
  for (auto& t : tables) {
    for (auto& [k, v] : t) wipe_string(v);
  }
  tables.clear();
}

SavedLoginSummary summarize(const SavedLogin& login) {
  return SavedLoginSummary{login.origin, login.tenant_key, login.access_expires_at};
}

}  // namespace tolm::client
