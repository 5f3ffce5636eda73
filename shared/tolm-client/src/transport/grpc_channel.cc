#include "tolm/client/transport/grpc_channel.h"

#include <grpcpp/channel.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "tolm/codec/try.h"
#include "tolm/runtime/runtime.h"
#include "tolm/spec/url.h"

namespace tolm::client::transport {
namespace {

struct Endpoint {
  std::string target;
  bool tls = false;
  std::string roots;  // PEM, for TLS
};

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The trust store: SSL_CERT_FILE and SSL_CERT_DIR when set, else the usual system CA
// bundles.
std::expected<std::string, std::string> system_roots() {
  std::string pem;
  const char* file = std::getenv("SSL_CERT_FILE");
  const char* dir = std::getenv("SSL_CERT_DIR");
  if (file && *file) pem += read_file(file);
  if (dir && *dir) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
      if (entry.is_regular_file(ec)) pem += read_file(entry.path());
    }
  }
  if ((file && *file) || (dir && *dir)) {
    if (pem.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
      return std::unexpected(std::string("no CA certificates in SSL_CERT_FILE or SSL_CERT_DIR"));
    }
    return pem;
  }
  for (const char* bundle : {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt",
                             "/etc/ssl/ca-bundle.pem", "/etc/pki/tls/cacert.pem",
                             "/etc/ssl/cert.pem"}) {
    pem = read_file(bundle);
    if (pem.find("-----BEGIN CERTIFICATE-----") != std::string::npos) return pem;
  }
  return std::unexpected(std::string("no system CA bundle found"));
}

std::expected<Endpoint, ClientAuthError> endpoint_from_settings(const GrpcSettings& settings) {
  const std::string& url = settings.url;
  auto invalid = [](std::string reason) {
    return std::unexpected(ClientAuthError::transport_down("grpc", "invalid endpoint URI: " + reason));
  };
  std::string scheme = lower(url.substr(0, url.find(':')));
  if (scheme == "unix") {
    std::string_view path = std::string_view(url).substr(5);
    if (path.starts_with("//")) path.remove_prefix(2);
    if (path.empty()) return invalid("empty socket path");
    return Endpoint{"unix:" + std::string(path), false, {}};
  }
  auto parsed = spec::parse_url(url);
  if (!parsed) return invalid(parsed.error().message());
  if (parsed->scheme != "http" && parsed->scheme != "https") {
    return invalid("scheme " + parsed->scheme + " is not http, https or unix");
  }
  if (parsed->host.empty()) return invalid("missing host");
  Endpoint ep;
  ep.tls = parsed->scheme == "https";
  std::uint16_t port = parsed->port ? *parsed->port : (ep.tls ? 443 : 80);
  std::string host = parsed->host;
  ep.target = "dns:///" + host + ":" + std::to_string(port);
  if (ep.tls) {
    auto roots = system_roots();
    if (!roots) return std::unexpected(ClientAuthError::transport_down("grpc", "TLS config error: " + roots.error()));
    ep.roots = std::move(*roots);
  }
  return ep;
}

// One attempt: a new channel, driven until it is ready, fails, or the time-out passes.
std::shared_ptr<grpc::Channel> connect_once(const Endpoint& ep, const GrpcSettings& settings) {
  grpc::ChannelArguments args;
  args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  if (settings.keepalive_interval_ms != 0) {
    args.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, static_cast<int>(std::min<std::uint64_t>(
                                                settings.keepalive_interval_ms, std::numeric_limits<int>::max())));
    args.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, static_cast<int>(std::min<std::uint64_t>(
                                                   settings.keepalive_timeout_ms, std::numeric_limits<int>::max())));
    args.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
  }
  std::shared_ptr<grpc::ChannelCredentials> creds;
  if (ep.tls) {
    grpc::SslCredentialsOptions options;
    options.pem_root_certs = ep.roots;
    creds = grpc::SslCredentials(options);
  } else {
    creds = grpc::InsecureChannelCredentials();
  }
  auto channel = grpc::CreateCustomChannel(ep.target, creds, args);
  auto deadline = std::chrono::system_clock::now() + std::chrono::milliseconds(settings.timeout_ms);
  for (;;) {
    grpc_connectivity_state state = channel->GetState(/*try_to_connect=*/true);
    if (state == GRPC_CHANNEL_READY) return channel;
    if (state == GRPC_CHANNEL_TRANSIENT_FAILURE || state == GRPC_CHANNEL_SHUTDOWN) return nullptr;
    if (!channel->WaitForStateChange(state, deadline)) return nullptr;  // time-out
  }
}

}  // namespace

std::uint32_t grpc_connect_attempts(std::uint32_t connect_retries) {
  return connect_retries == std::numeric_limits<std::uint32_t>::max() ? connect_retries
                                                                      : connect_retries + 1;
}

std::chrono::milliseconds grpc_retry_delay(std::uint32_t index) {
  if (index == 0) return std::chrono::milliseconds(100);
  if (index == 1) return std::chrono::milliseconds(1000);
  return std::chrono::milliseconds(5000);
}

boost::asio::awaitable<std::expected<GrpcChannel, ClientAuthError>> connect_grpc_channel(
    GrpcSettings settings, std::shared_ptr<AccessTokenSource> auth,
    std::shared_ptr<RetryTimer> timer) {
  TOLM_CO_ASSIGN_OR_RETURN(auto endpoint, endpoint_from_settings(settings));
  if (!timer) timer = std::make_shared<SteadyRetryTimer>();
  const std::uint32_t attempts = grpc_connect_attempts(settings.connect_retries);
  for (std::uint32_t i = 0; i < attempts; ++i) {
    auto job = [ep = endpoint, settings]() { return connect_once(ep, settings); };
    auto channel = co_await runtime::spawn_blocking(std::move(job));
    if (!channel) co_return std::unexpected(ClientAuthError::transport_down("grpc", channel.error().text()));
    if (*channel) {
      co_return GrpcChannel{std::move(*channel), std::chrono::milliseconds(settings.timeout_ms),
                            std::move(auth), settings.message_limit_bytes};
    }
    if (i + 1 < attempts) co_await timer->wait(grpc_retry_delay(i));
  }
  co_return std::unexpected(ClientAuthError::transport_down("grpc", "transport error"));
}

}  // namespace tolm::client::transport
