#include "tolm/client/oauth.h"

#include <cctype>

#include "tolm/client/errors/error_mapping.h"
#include "tolm/client/errors/oauth_error_code.h"
#include "tolm/client/http_settings.h"
#include "tolm/codec/record.h"
#include "tolm/codec/source.h"
#include "tolm/codec/try.h"
#include "tolm/runtime/runtime.h"
#include "tolm/spec/url.h"
#include "tolm/client/text.h"

namespace tolm::client {
namespace {

using error::ErrorKind;
using error::TolmError;

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The token type of the platform's answer: "Bearer" in any letter case (RFC 6749 makes
// the type case-insensitive), or a map whose one key is that name and whose value is
// null. Nothing is kept.
struct BearerMarker {};

constexpr std::array<std::string_view, 1> kBearerNames = {"Bearer"};

struct TokenResponseWire {
  Secret access_token;
  BearerMarker token_type;
  std::uint64_t expires_in = 0;
  std::optional<Secret> refresh_token;
  std::optional<TokenType> issued_token_type;
};

struct StandardWire {
  Secret access_token;
  std::string token_type;
  std::optional<std::uint64_t> expires_in;
  std::optional<Secret> refresh_token;
  std::optional<std::string> scope;
};

// The structured error of each OAuth error code, in code order.
constexpr std::array<ErrorKind, 13> kOAuthErrorKinds = {
    ErrorKind::Validation,            // invalid_request
    ErrorKind::Unauthenticated,       // invalid_client
    ErrorKind::InvalidToken,          // invalid_grant
    ErrorKind::Unauthenticated,       // unauthorized_client
    ErrorKind::UnsupportedGrantType,  // unsupported_grant_type
    ErrorKind::Validation,            // unsupported_response_type
    ErrorKind::Validation,            // invalid_target
    ErrorKind::DeviceAuthorization,   // access_denied
    ErrorKind::DeviceAuthorization,   // authorization_pending
    ErrorKind::DeviceAuthorization,   // slow_down
    ErrorKind::DeviceAuthorization,   // expired_token
    ErrorKind::Internal,              // server_error
    ErrorKind::AuthVerifyUnavailable, // temporarily_unavailable
};

struct OAuthErrorBody {
  errors::OAuthErrorCode code;
  std::optional<std::string> description;
};

// The OAuth error body of a parsed value, or nothing when it is not one.
std::optional<OAuthErrorBody> read_oauth_error(const codec::Value& v) {
  const codec::Value* error = nullptr;
  const codec::Value* description = nullptr;
  if (v.is_object()) {
    error = v.get("error");
    description = v.get("error_description");
  } else if (v.is_array()) {
    const auto& items = v.as_array();
    if (items.empty() || items.size() > 2) return std::nullopt;
    error = &items[0];
    if (items.size() == 2) description = &items[1];
  } else {
    return std::nullopt;
  }
  if (error == nullptr) return std::nullopt;
  auto code = errors::oauth_error_code_from_value(*error);
  if (!code) return std::nullopt;
  OAuthErrorBody out{*code, std::nullopt};
  if (description != nullptr && !description->is_null()) {
    if (!description->is_string()) return std::nullopt;
    out.description = description->as_string();
  }
  return out;
}

}  // namespace
}  // namespace tolm::client

namespace tolm::codec {

using client::BearerMarker;
using client::StandardWire;
using client::TokenResponse;
using client::TokenResponseWire;
using client::TokenType;

template <>
struct Codec<BearerMarker> {
  static ReadResult<BearerMarker> read(Source& src) {
    auto names = std::span<const std::string_view>(client::kBearerNames);
    TOLM_ASSIGN_OR_RETURN(auto tok, src.peek());
    if (tok == Token::String) {
      TOLM_ASSIGN_OR_RETURN(auto s, src.read_string());
      if (!client::iequals(s, "Bearer")) return std::unexpected(src.fix(unknown_variant(s, names)));
      return BearerMarker{};
    }
    if (tok == Token::Object) {
      TOLM_ASSIGN_OR_RETURN(auto held, src.hold());
      const auto& obj = held.as_object();
      if (obj.size() != 1) return std::unexpected(src.fix(invalid_value("map", "map with a single key")));
      const auto& [key, value] = obj.members().front();
      if (!client::iequals(key, "Bearer")) return std::unexpected(src.fix(unknown_variant(key, names)));
      if (!value.is_null()) return std::unexpected(src.fix(invalid_type(describe_found(value), "unit")));
      return BearerMarker{};
    }
    return std::unexpected(src.invalid_type("string or map"));
  }
  static void write(Sink& sink, const BearerMarker&) { sink.string("Bearer"); }
};

template <>
struct Enum<TokenType> {
  static constexpr std::string_view name = "TokenType";
  static constexpr std::array<std::string_view, 2> names = {"urn:ietf:params:oauth:token-type:access_token",
                                                            "urn:tolm:oauth:token-type:api_key"};
};

template <>
struct Record<TokenResponseWire> {
  static constexpr std::string_view name = "TokenResponse";
  // The array form is read by Codec<TokenResponse>.
  static constexpr RecordOptions options{.unknown = Unknown::Skip, .array_form = false};
  static constexpr auto fields = std::make_tuple(
      field("access_token", &TokenResponseWire::access_token), field("token_type", &TokenResponseWire::token_type),
      field("expires_in", &TokenResponseWire::expires_in), field("refresh_token", &TokenResponseWire::refresh_token),
      field("issued_token_type", &TokenResponseWire::issued_token_type));
};

template <>
struct Record<StandardWire> {
  static constexpr std::string_view name = "StandardTokenResponse";
  static constexpr RecordOptions options{.unknown = Unknown::Skip, .array_form = false};
  static constexpr auto fields = std::make_tuple(
      field("access_token", &StandardWire::access_token), field("token_type", &StandardWire::token_type),
      field("expires_in", &StandardWire::expires_in), field("refresh_token", &StandardWire::refresh_token),
      field("scope", &StandardWire::scope));
};

// The object form, or an array of exactly the five values in field order.
template <>
struct Codec<TokenResponse> {
  static ReadResult<TokenResponse> read(Source& src) {
    TOLM_ASSIGN_OR_RETURN(auto tok, src.peek());
    ReadResult<TokenResponseWire> wire = std::unexpected(ReadError{});
    if (tok == Token::Array) {
      TOLM_ASSIGN_OR_RETURN(auto held, src.hold());
      auto& items = held.as_array();
      if (items.size() != 5) {
        return std::unexpected(src.fix(invalid_length(items.size(), "struct TokenResponse with 5 elements")));
      }
      Object obj;
      const char* keys[] = {"access_token", "token_type", "expires_in", "refresh_token", "issued_token_type"};
      for (std::size_t i = 0; i < 5; ++i) obj.push_back(keys[i], std::move(items[i]));
      Value as_object(std::move(obj));
      ValueSource inner(as_object, true, src);
      wire = Codec<TokenResponseWire>::read(inner);
      if (!wire) return std::unexpected(src.fix(std::move(wire.error())));
    } else {
      wire = Codec<TokenResponseWire>::read(src);
      if (!wire) return std::unexpected(std::move(wire.error()));
    }
    return TokenResponse{std::move(wire->access_token), wire->expires_in, std::move(wire->refresh_token),
                         wire->issued_token_type};
  }
  static void write(Sink& sink, const TokenResponse& r) {
    sink.begin_object();
    sink.key("access_token");
    sink.string(r.access_token.view());
    sink.key("token_type");
    sink.string("Bearer");
    sink.key("expires_in");
    sink.uint64(r.expires_in);
    sink.end_object();
  }
};

}  // namespace tolm::codec

namespace tolm::client {

std::expected<std::shared_ptr<const AuthClient>, ClientAuthError> build_auth_client(std::string_view server_url,
                                                                                    std::uint64_t timeout_ms) {
  TOLM_ASSIGN_OR_RETURN(auto origin, check_http_config(HttpConfig{std::string(server_url), timeout_ms}));
  TOLM_TRY(ensure_tls_provider());
  auto options = transport::HttpClientOptions::from_environment();
  options.max_redirects = 0;  // a redirect answer reaches the reader unchanged
  auto http = transport::HttpClient::create(std::move(options));
  if (!http) {
    return std::unexpected(ClientAuthError::transport_down("http", cat({"failed to build HTTP client: ", http.error()})));
  }
  auto client = std::make_shared<AuthClient>();
  client->origin = std::move(origin);
  client->timeout = std::chrono::milliseconds(timeout_ms);
  client->http = std::move(*http);
  client->device_authorization_url = cat({client->origin, kDeviceAuthorizationPath});
  client->token_url = cat({client->origin, kTokenPath});
  for (const std::string* url : {&client->device_authorization_url, &client->token_url}) {
    if (auto parsed = spec::parse_url(*url); !parsed) {
      return std::unexpected(ClientAuthError::config_invalid("http_config.base_url", parsed.error().message()));
    }
  }
  return std::shared_ptr<const AuthClient>(std::move(client));
}

std::string_view token_type_text(TokenType type) { return codec::enum_name(type); }

std::string_view token_audience_text(TokenAudience audience) {
  return audience == TokenAudience::Tolm ? "tolm" : "tessary";
}

std::optional<TokenAudience> token_audience_from_text(std::string_view text) {
  if (text == "tolm") return TokenAudience::Tolm;
  if (text == "tessary") return TokenAudience::Tessary;
  return std::nullopt;
}

void append_form_encoded(SecretBuffer& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) != 0 && c < 0x80) {
      out.push_back(ch);
    } else if (c == '*' || c == '-' || c == '.' || c == '_') {
      out.push_back(ch);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      char enc[3] = {'%', kHex[c >> 4], kHex[c & 0xF]};
      out.append(std::string_view(enc, 3));
    }
  }
}

Secret token_request_form(const TokenGrant& grant) {
  SecretBuffer out;
  auto pair = [&](std::string_view key, std::string_view value) {
    if (!out.empty()) out.push_back('&');
    append_form_encoded(out, key);
    out.push_back('=');
    append_form_encoded(out, value);
  };
  pair("client_id", kClientId);
  std::visit(
      [&](const auto& g) {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, AuthorizationCode>) {
          pair("grant_type", "authorization_code");
          pair("code", g.code.view());
          pair("redirect_uri", g.redirect_uri.view());
          pair("code_verifier", g.code_verifier.view());
        } else if constexpr (std::is_same_v<G, RefreshTokenGrant>) {
          pair("grant_type", "refresh_token");
          pair("refresh_token", g.refresh_token.view());
        } else if constexpr (std::is_same_v<G, DeviceCode>) {
          pair("grant_type", "urn:ietf:params:oauth:grant-type:device_code");
          pair("device_code", g.device_code.view());
        } else if constexpr (std::is_same_v<G, TokenExchange>) {
          pair("grant_type", "urn:ietf:params:oauth:grant-type:token-exchange");
          pair("subject_token", g.subject_token.view());
          pair("subject_token_type", token_type_text(g.subject_token_type));
          if (g.actor_token) pair("actor_token", g.actor_token->view());
          if (g.actor_token_type) pair("actor_token_type", token_type_text(*g.actor_token_type));
          if (g.audience) pair("audience", token_audience_text(*g.audience));
        } else {
          pair("grant_type", "urn:ietf:params:oauth:grant-type:jwt-bearer");
          pair("assertion", g.assertion.view());
          if (g.tenant) pair("tenant", *g.tenant);
        }
      },
      grant);
  return out.take();
}

codec::ReadResult<TokenResponse> read_token_response(std::string_view body) {
  return codec::decode_json<TokenResponse>(body);
}

codec::ReadResult<StandardTokenResponse> read_standard_token_response(std::string_view body) {
  TOLM_ASSIGN_OR_RETURN(auto wire, codec::decode_json<StandardWire>(body));
  StandardTokenResponse out;
  out.access_token = std::move(wire.access_token);
  out.token_type = std::move(wire.token_type);
  for (auto& c : out.token_type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  out.expires_in = wire.expires_in;
  out.refresh_token = std::move(wire.refresh_token);
  if (wire.scope) {
    std::vector<std::string> scopes;
    std::string_view rest = *wire.scope;
    while (true) {
      auto sp = rest.find(' ');
      scopes.emplace_back(rest.substr(0, sp));
      if (sp == std::string_view::npos) break;
      rest.remove_prefix(sp + 1);
    }
    out.scope = std::move(scopes);
  }
  return out;
}

TokenResponse token_response_from_standard(StandardTokenResponse standard) {
  return TokenResponse{std::move(standard.access_token), standard.expires_in.value_or(0),
                       std::move(standard.refresh_token), std::nullopt};
}

ClientAuthError undecodable_auth_response(const codec::ReadError& error) {
  return ClientAuthError::transport_down("http", cat({"the auth response does not decode: ", error.to_string()}));
}

ClientAuthError transport_error_from_http(const transport::HttpError& error) {
  return ClientAuthError::transport_down("http", error.text);
}

error::TolmError error_from_problem_value(const codec::Value& problem) {
  return errors::client_error_from_problem(problem);
}

AuthFailure auth_error_from_body(std::string_view body) {
  auto value = codec::parse_json(body);
  if (!value) return undecodable_auth_response(value.error());
  if (auto oauth = read_oauth_error(*value)) {
    std::string_view code = errors::oauth_error_code_text(oauth->code);
    std::string message =
        oauth->description ? std::move(*oauth->description) : std::string("the authorization server refused the request");
    return TolmError::make(kOAuthErrorKinds[static_cast<std::size_t>(oauth->code)], std::move(message),
                           codec::Value(codec::Object{{"error", code}}));
  }
  return error_from_problem_value(*value);
}

namespace {

transport::HttpRequest auth_form_request(const AuthClient& auth, std::string_view url, const Secret& form) {
  transport::HttpRequest req;
  req.method = "POST";
  req.url = std::string(url);
  req.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
  req.body = std::string(form.view());
  req.timeout = auth.timeout;
  return req;
}

std::expected<TokenResponse, AuthFailure> token_from_answer(
    std::expected<transport::HttpResponse, transport::HttpError> res) {
  if (!res) {
    if (res.error().kind == transport::HttpFailure::InvalidRequest) {
      return std::unexpected(ClientAuthError::config_invalid("token_request", res.error().text));
    }
    return std::unexpected(transport_error_from_http(res.error()));
  }
  if (res->body_error) {
    wipe_string(res->body);
    return std::unexpected(transport_error_from_http(*res->body_error));
  }
  Secret body = Secret::take(res->body);
  if (res->status < 200 || res->status > 299) return std::unexpected(auth_error_from_body(body.view()));
  auto token = read_token_response(body.view());
  if (!token) return std::unexpected(undecodable_auth_response(token.error()));
  return std::move(*token);
}

}  // namespace

std::expected<transport::HttpResponse, transport::HttpError> post_auth_form(const AuthClient& auth,
                                                                           std::string_view url,
                                                                           const Secret& form) {
  transport::HttpRequest req = auth_form_request(auth, url, form);
  auto res = auth.http->send_blocking(req);
  wipe_string(*req.body);
  return res;
}

std::expected<TokenResponse, AuthFailure> request_token_blocking(const AuthClient& auth, std::string_view path,
                                                                 const TokenGrant& grant) {
  Secret form = token_request_form(grant);
  return token_from_answer(post_auth_form(auth, cat({auth.origin, path}), form));
}

boost::asio::awaitable<std::expected<TokenResponse, AuthFailure>> request_token(
    std::shared_ptr<const AuthClient> auth, std::string path, TokenGrant grant) {
  Secret form = token_request_form(grant);
  transport::HttpRequest req = auth_form_request(*auth, cat({auth->origin, path}), form);
  auto sent = auth->http->send(std::move(req));
  auto res = co_await std::move(sent);
  co_return token_from_answer(std::move(res));
}

}  // namespace tolm::client
