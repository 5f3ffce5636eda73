// The gRPC channel against real grpc++ servers on 127.0.0.1 (no service is needed: the
// channel is connected once HTTP/2 is up).
#include "tolm/client/transport/grpc_channel.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <grpcpp/channel.h>
#include <grpcpp/generic/async_generic_service.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fake_platform/fake_platform.h"
#include "tolm/runtime/runtime.h"

namespace tolm::client::transport {
namespace transport_grpc_test {

namespace asio = boost::asio;
using namespace std::chrono_literals;

class RecordingTimer final : public RetryTimer {
 public:
  asio::awaitable<void> wait(std::chrono::milliseconds delay) override {
    delays.push_back(delay);
    co_return;
  }
  std::vector<std::chrono::milliseconds> delays;
};

std::expected<GrpcChannel, ClientAuthError> connect(GrpcSettings settings,
                                                    std::shared_ptr<RecordingTimer> timer) {
  auto rt = runtime::shared_runtime();
  EXPECT_TRUE(rt);
  auto out = runtime::block_on(
      **rt, [](GrpcSettings s, std::shared_ptr<RecordingTimer> t)
                -> asio::awaitable<std::expected<GrpcChannel, ClientAuthError>> {
        co_return co_await connect_grpc_channel(s, nullptr, t);
      }(std::move(settings), std::move(timer)));
  EXPECT_TRUE(out);
  return std::move(*out);
}

// A server with no service of its own: a generic callback service keeps grpc++ content
// without a completion queue to poll.
// One service per server (grpc++ allows no sharing); they outlive every server.
std::vector<std::unique_ptr<grpc::CallbackGenericService>> generic_services;

std::unique_ptr<grpc::Server> start_server(std::shared_ptr<grpc::ServerCredentials> creds, int* port,
                                           const std::string& address = "127.0.0.1:0") {
  grpc::ServerBuilder builder;
  builder.AddListeningPort(address, std::move(creds), port);
  generic_services.push_back(std::make_unique<grpc::CallbackGenericService>());
  builder.RegisterCallbackGenericService(generic_services.back().get());
  return builder.BuildAndStart();
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A port with no listener: bound and never listening, so connecting is refused; the
// socket stays open while the object lives, so no other program takes the port meanwhile.
class ClosedPort {
 public:
  ClosedPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~ClosedPort() { close(fd_); }
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

TEST(GrpcChannel, AttemptsAndDelays) {
  EXPECT_EQ(grpc_connect_attempts(0), 1u);
  EXPECT_EQ(grpc_connect_attempts(3), 4u);
  EXPECT_EQ(grpc_connect_attempts(4'294'967'295u), 4'294'967'295u);
  std::vector<std::chrono::milliseconds> waits;
  for (std::uint32_t i = 0; i < 5; ++i) waits.push_back(grpc_retry_delay(i));
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{100ms, 1000ms, 5000ms, 5000ms, 5000ms}));
}

TEST(GrpcChannel, DeadEndpointFailsAfterEveryAttempt) {
  const ClosedPort closed;
  const int port = closed.port();
  for (std::uint32_t retries : {0u, 3u, 5u}) {
    SCOPED_TRACE(retries);
    auto timer = std::make_shared<RecordingTimer>();
    GrpcSettings s{.url = "http://127.0.0.1:" + std::to_string(port), .timeout_ms = 2000,
                   .connect_retries = retries};
    auto started = std::chrono::steady_clock::now();
    auto ch = connect(s, timer);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    ASSERT_FALSE(ch);
    EXPECT_EQ(ch.error().kind(), ClientAuthError::Kind::TransportDown);
    EXPECT_EQ(ch.error().transport(), "grpc");
    EXPECT_EQ(ch.error().detail(), "transport error");
    std::vector<std::chrono::milliseconds> expected;
    for (std::uint32_t i = 0; i < retries; ++i) expected.push_back(grpc_retry_delay(i));
    EXPECT_EQ(timer->delays, expected);
  }
}

TEST(GrpcChannel, InvalidEndpointFailsWithoutAttempt) {
  for (std::string url : {"not a url", "ftp://127.0.0.1:1", "http://", "unix:"}) {
    SCOPED_TRACE(url);
    auto timer = std::make_shared<RecordingTimer>();
    auto ch = connect(GrpcSettings{.url = url}, timer);
    ASSERT_FALSE(ch);
    EXPECT_TRUE(ch.error().detail().starts_with("invalid endpoint URI: ")) << ch.error().detail();
    EXPECT_TRUE(timer->delays.empty());
  }
}

TEST(GrpcChannel, ConnectsInClearTextAndOverUnixSockets) {
  int port = 0;
  auto server = start_server(grpc::InsecureServerCredentials(), &port);
  ASSERT_TRUE(server);
  for (std::string url : {"http://127.0.0.1:" + std::to_string(port),
                          "HTTP://127.0.0.1:" + std::to_string(port)}) {
    SCOPED_TRACE(url);
    auto timer = std::make_shared<RecordingTimer>();
    auto ch = connect(GrpcSettings{.url = url, .timeout_ms = 5000, .message_limit_bytes = 99}, timer);
    ASSERT_TRUE(ch) << ch.error().display();
    EXPECT_EQ(ch->channel->GetState(false), GRPC_CHANNEL_READY);
    EXPECT_EQ(ch->call_timeout, 5000ms);
    EXPECT_EQ(ch->message_limit_bytes, 99u);
    EXPECT_TRUE(timer->delays.empty());
  }
  server->Shutdown();

  auto dir = std::filesystem::temp_directory_path() / ("transport-grpc-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string socket = (dir / "s.sock").string();
  auto unix_server = start_server(grpc::InsecureServerCredentials(), nullptr, "unix://" + socket);
  ASSERT_TRUE(unix_server);
  for (std::string url : {"unix:" + socket, "unix://" + socket}) {
    SCOPED_TRACE(url);
    auto ch = connect(GrpcSettings{.url = url, .timeout_ms = 5000}, std::make_shared<RecordingTimer>());
    ASSERT_TRUE(ch) << ch.error().display();
  }
  unix_server->Shutdown();
  std::filesystem::remove_all(dir);
}

// TLS against a CA made for this test, given through SSL_CERT_FILE; an https scheme in
// any letter case is TLS (the server speaks nothing else).
TEST(GrpcChannel, HttpsIsVerifiedTls) {
  auto dir = std::filesystem::temp_directory_path() / ("transport-grpc-tls-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string cmd = std::string("/usr/bin/python3 ") + TOLM_FAKE_PLATFORM_DIR +
                    "/fake_platform.py make-ca " + dir.string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  grpc::SslServerCredentialsOptions options;
  options.pem_key_cert_pairs.push_back({read_file((dir / "server.key").string()),
                                        read_file((dir / "server.pem").string())});
  int port = 0;
  auto server = start_server(grpc::SslServerCredentials(options), &port);
  ASSERT_TRUE(server);

  ::setenv("SSL_CERT_FILE", (dir / "ca.pem").c_str(), 1);
  for (std::string url : {"https://localhost:" + std::to_string(port),
                          "HTTPS://localhost:" + std::to_string(port),
                          "HtTpS://127.0.0.1:" + std::to_string(port)}) {
    SCOPED_TRACE(url);
    auto ch = connect(GrpcSettings{.url = url, .timeout_ms = 5000, .connect_retries = 0},
                      std::make_shared<RecordingTimer>());
    ASSERT_TRUE(ch) << ch.error().display();
  }
  // A trust store holding only another CA: the handshake is refused.
  std::string other = (dir / "other").string();
  std::filesystem::create_directories(other);
  ASSERT_EQ(std::system((std::string("/usr/bin/python3 ") + TOLM_FAKE_PLATFORM_DIR +
                         "/fake_platform.py make-ca " + other).c_str()), 0);
  ::setenv("SSL_CERT_FILE", (std::filesystem::path(other) / "ca.pem").c_str(), 1);
  auto untrusted = connect(GrpcSettings{.url = "https://localhost:" + std::to_string(port),
                                        .timeout_ms = 2000, .connect_retries = 0},
                           std::make_shared<RecordingTimer>());
  EXPECT_FALSE(untrusted);
  ::unsetenv("SSL_CERT_FILE");
  server->Shutdown();
  std::filesystem::remove_all(dir);
}

}  // namespace transport_grpc_test
}  // namespace tolm::client::transport
