// `tolm.client.TolmClient`: the settings and credential chosen by the caller, the current
// bearer, delegated clients and the authentication object for Python HTTP clients.
//
// No secret leaves through a text: the credential and subject token go from the Python
// str straight into wiped buffers, a token handed to Python is wiped on the native side
// at once, and the class has no repr of its own.
#include "client_class.h"

#include <string_view>
#include <utility>

#include "registration.h"
#include "tolm/client/config.h"
#include "tolm/client/oauth.h"
#include "tolm/utils/py/bridge.h"
#include "tolm/utils/py/module.h"
#include "tolm/utils/py/tolm_error.h"

namespace tolm::sdk {
namespace {

using client::ClientAuthError;
using client::Secret;
using error::ErrorKind;
using error::TolmError;
using py::Error;
using py::Ref;
using py::Str;

TolmError client_error(const ClientAuthError& e) { return client::client_auth_error_to_tolm_error(e); }

// Whether the text is empty once leading and trailing Unicode white space is removed.
bool is_blank(PyObject* text) {
  Py_ssize_t n = PyUnicode_GET_LENGTH(text);
  int kind = PyUnicode_KIND(text);
  const void* data = PyUnicode_DATA(text);
  for (Py_ssize_t i = 0; i < n; ++i) {
    if (!Py_UNICODE_ISSPACE(PyUnicode_READ(kind, data, i))) return false;
  }
  return true;
}

// The UTF-8 text of a str argument, copied into a wiped buffer.
Result<Secret> secret_of(Str text) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(text.ptr, &size);
  if (data == nullptr) return std::unexpected(Error::fetch());
  return Secret(std::string_view(data, static_cast<std::size_t>(size)));
}

Result<std::string_view> text_of(Str text) { return py::utf8_view(text.ptr); }

// A bearer as a new Python str; the native copy is wiped by the caller. A token that is
// not UTF-8 is refused without showing any of it.
Result<Ref> token_to_py(const Secret& token) {
  Ref s = Ref::steal(PyUnicode_DecodeUTF8(token.view().data(), static_cast<Py_ssize_t>(token.size()), "strict"));
  if (!s) {
    PyErr_Clear();  // the decode error holds the token's bytes
    return std::unexpected(Error::internal("the access token is not valid UTF-8"));
  }
  return s;
}

Result<PyClient> make_client(std::optional<Str> server_url, std::optional<Str> credential,
                             std::optional<Str> grpc_url) {
  // Blank values first, in this order, before any file is read.
  const std::pair<const char*, const std::optional<Str>*> given[] = {
      {"server_url", &server_url}, {"grpc_url", &grpc_url}, {"credential", &credential}};
  for (const auto& [field, value] : given) {
    if (*value && is_blank((*value)->ptr))
      return std::unexpected(client_error(ClientAuthError::config_invalid(field, "must not be empty")));
  }
  std::optional<std::string_view> server;
  std::optional<std::string_view> grpc;
  std::optional<Secret> secret;
  if (server_url) {
    TOLM_ASSIGN_OR_RETURN(server, text_of(*server_url));
  }
  if (grpc_url) {
    TOLM_ASSIGN_OR_RETURN(grpc, text_of(*grpc_url));
  }
  if (credential) {
    TOLM_ASSIGN_OR_RETURN(secret, secret_of(*credential));
  }

  // The steps of client_from_arguments, keeping the effective server URL, which the
  // client record holds only as its origin.
  const client::EnvSource env = client::EnvSource::process();
  auto global = client::load_global_config(env);
  if (!global) return std::unexpected(client_error(global.error()));
  client::ClientConfig config = client::client_settings_from_env(env, *global, server, grpc);
  config.credential = std::move(secret);
  std::string effective_url = config.http_config.base_url;
  auto built = client::build_client(std::move(config));
  if (!built) return std::unexpected(client_error(built.error()));
  return PyClient{std::move(*built), std::move(effective_url)};
}

std::string_view server_url(const PyClient& self) { return self.server_url; }
std::string_view grpc_url(const PyClient& self) { return self.client.grpc.url; }

Result<Ref> access_token(const PyClient& self) {
  TOLM_ASSIGN_OR_RETURN(Secret token, py::run_blocking(client::prime_access_token(self.client)));
  auto s = token_to_py(token);
  token.clear();
  return s;
}

TolmError audience_error(std::string_view given) {
  std::string message = "audience is invalid: unknown variant `";
  message.append(given).append("`, expected `tolm` or `tessary`");
  codec::Object details;
  details.push_back("field", codec::Value("audience"));
  return TolmError::make(ErrorKind::Validation, std::move(message), codec::Value(std::move(details)));
}

// Defined after the class (they need its complete type).
Result<Ref> on_behalf_of(const PyClient& self, Str subject_token, std::string_view audience);
Result<Ref> http_auth(py::SelfObject<TolmClientClass> self);

}  // namespace

struct TolmClientClass {
  using Native = PyClient;
  static constexpr std::string_view name = "tolm.client.TolmClient";
  static constexpr std::string_view doc =
      "TolmClient(server_url=None, credential=None, grpc_url=None)\n--\n\n"
      "Python-facing handle to one authenticated [`TolmClient`].\n"
      "\n"
      "Picks the platform server and the credential explicitly instead of leaving both to\n"
      "the environment: explicit URLs take precedence over config.toml and the environment,\n"
      "and an explicit credential is taken before every other source of the credential\n"
      "chain (an API key when it carries the API-key prefix, else a bearer used unchanged).\n"
      "Construction reads configuration only; the first token is obtained on first use.\n"
      "\n"
      "Pass the object as the `client` of a tenant-scoped handle: every handle built from it\n"
      "shares its connection pools and its token cache. The delegated client returned by\n"
      "`on_behalf_of` shares this client's connection pools and caches only its short-lived\n"
      "delegated token.";
  static constexpr py::InstanceKind kind = py::InstanceKind::Frozen;
  static constexpr auto constructor = &make_client;
  static constexpr auto members = std::tuple{
      py::method<&access_token>(
          "access_token($self)\n--\n\n"
          "A current bearer for this client's credential.\n"
          "\n"
          "Read through the client's shared authentication layer with the GIL released, so\n"
          "that an expired token is renewed there; nothing is cached on the Python side. A\n"
          "bearer given as the credential is returned without a request.\n"
          "\n"
          "Raises the server's stable error when the server refuses the credential, or a\n"
          "transport error when the token endpoint cannot be reached."),
      py::method<&on_behalf_of>(
          "on_behalf_of($self, subject_token, audience=\"tessary\")\n--\n\n"
          "A client that acts for the holder of `subject_token`, with this client's\n"
          "credential as the actor.\n"
          "\n"
          "The first token exchange runs in the call with the GIL released, so that a\n"
          "refusal raises here; the returned client exchanges again before its token\n"
          "expires. It shares this client's connection pools.\n"
          "\n"
          "Raises TOLM_SPEC_400_VALIDATION for an audience other than `tolm` or `tessary`,\n"
          "and the server's stable error when the exchange is refused."),
      py::getter<&server_url>("server_url",
                              "The effective HTTP server URL this client sends requests to."),
      py::getter<&grpc_url>(
          "grpc_url",
          "The effective gRPC endpoint: the explicit value, else config.toml's `grpc_url`,\n"
          "else TOLM_GRPC_URL, else derived from the server URL."),
      py::getter<&http_auth>(
          "http_auth",
          "An authentication object for the `httpx` family of Python HTTP clients that\n"
          "authenticates every request as this client.\n"
          "\n"
          "The flows live in `tolm.client._http_auth.HttpAuth`, which holds this client and\n"
          "asks `access_token` on each request, so token caching and renewal stay in the\n"
          "native client. Raises ImportError naming the `gateway` extra when the HTTP\n"
          "library is missing."),
  };
};

namespace {

Result<Ref> on_behalf_of(const PyClient& self, Str subject_token, std::string_view audience) {
  auto chosen = client::token_audience_from_text(audience);
  if (!chosen) return std::unexpected(audience_error(audience));
  TOLM_ASSIGN_OR_RETURN(Secret subject, secret_of(subject_token));
  TOLM_ASSIGN_OR_RETURN(client::Client delegated,
                        py::run_blocking(client::derive_on_behalf_of_client(
                            self.client, std::move(subject), *chosen)));
  return py::make_instance<TolmClientClass>(PyClient{std::move(delegated), self.server_url});
}

Result<Ref> http_auth(py::SelfObject<TolmClientClass> self) {
  Ref module = Ref::steal(PyImport_ImportModule("tolm.client._http_auth"));
  if (!module) return std::unexpected(Error::fetch());
  Ref cls = Ref::steal(PyObject_GetAttrString(module.get(), "HttpAuth"));
  if (!cls) return std::unexpected(Error::fetch());
  Ref result = Ref::steal(PyObject_CallOneArg(cls.get(), self.object));
  if (!result) return std::unexpected(Error::fetch());
  return result;
}

}  // namespace

std::optional<client::Client> client_record(const ClientArgument& argument) {
  if (!argument) return std::nullopt;
  return argument->value->client;
}

boost::asio::awaitable<std::expected<client::Client, error::TolmError>> connect_client(
    std::optional<client::Client> given) {
  if (given) co_return co_await client::ensure_client_authenticated(*given);
  co_return co_await client::connect_from_environment();
}

Result<void> register_client_classes(PyObject* module) { return py::add_class<TolmClientClass>(module); }

}  // namespace tolm::sdk
