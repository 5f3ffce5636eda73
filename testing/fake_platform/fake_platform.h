// GoogleTest side of the fake platform server (fake_platform.py beside this file): starts
// it as a subprocess on 127.0.0.1, scripts its answers and reads what it recorded.
//
//   auto fake = testing_support::FakePlatform::start({.tls = true});
//   ASSERT_TRUE(fake) << fake.error();
//   fake->script("GET", "/v1/x", R"([{"status": 503}, {"status": 200, "body": "{}"}])");
//   ... send to fake->http_url() + "/v1/x" ...
//   auto seen = fake->requests();   // JSON text: {"requests": [...]}
//
// The server stops when this object is destroyed (its standard input closes). Header-only,
// POSIX; the control requests speak plain HTTP/1.0 over a socket so that the client under
// test is never used to drive its own test peer.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace testing_support {

class FakePlatform {
 public:
  struct Options {
    bool tls = false;
    const char* python = "/usr/bin/python3";
    const char* script_path = nullptr;  // defaults to TOLM_FAKE_PLATFORM_DIR/fake_platform.py
  };

  static std::expected<FakePlatform, std::string> start(Options options) {
    std::string script = options.script_path ? options.script_path : default_script();
    int in_pipe[2];
    int out_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) return std::unexpected(std::string("pipe failed"));
    pid_t pid = fork();
    if (pid < 0) return std::unexpected(std::string("fork failed"));
    if (pid == 0) {
      dup2(in_pipe[0], 0);
      dup2(out_pipe[1], 1);
      close(in_pipe[0]);
      close(in_pipe[1]);
      close(out_pipe[0]);
      close(out_pipe[1]);
      if (options.tls) {
        execl(options.python, options.python, script.c_str(), "--tls", static_cast<char*>(nullptr));
      } else {
        execl(options.python, options.python, script.c_str(), static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    FakePlatform fake;
    fake.pid_ = pid;
    fake.stdin_fd_ = in_pipe[1];
    std::string line;
    char c;
    while (read(out_pipe[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    close(out_pipe[0]);
    if (line.empty()) return std::unexpected(std::string("the fake platform did not start"));
    fake.http_port_ = number_after(line, "\"http_port\": ");
    fake.https_port_ = number_after(line, "\"https_port\": ");
    fake.closed_port_ = number_after(line, "\"closed_port\": ");
    fake.silent_port_ = number_after(line, "\"silent_port\": ");
    fake.ca_file_ = string_after(line, "\"ca_file\": \"");
    return fake;
  }

  FakePlatform(FakePlatform&& o) noexcept { *this = std::move(o); }
  FakePlatform& operator=(FakePlatform&& o) noexcept {
    std::swap(pid_, o.pid_);
    std::swap(stdin_fd_, o.stdin_fd_);
    http_port_ = o.http_port_;
    https_port_ = o.https_port_;
    closed_port_ = o.closed_port_;
    silent_port_ = o.silent_port_;
    ca_file_ = std::move(o.ca_file_);
    return *this;
  }
  ~FakePlatform() {
    if (stdin_fd_ >= 0) close(stdin_fd_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }

  int http_port() const { return http_port_; }
  int https_port() const { return https_port_; }
  int closed_port() const { return closed_port_; }
  int silent_port() const { return silent_port_; }
  const std::string& ca_file() const { return ca_file_; }

  std::string http_url() const { return "http://127.0.0.1:" + std::to_string(http_port_); }
  std::string https_url() const { return "https://localhost:" + std::to_string(https_port_); }
  std::string closed_url() const { return "http://127.0.0.1:" + std::to_string(closed_port_); }
  std::string silent_url() const { return "http://127.0.0.1:" + std::to_string(silent_port_); }

  // Queues answers (a JSON array of answer objects) for `method` ("*" for any) and
  // `path`. Returns whether the server took the script.
  bool script(std::string_view method, std::string_view path, std::string_view responses_json) {
    std::string body = "{\"method\": \"" + std::string(method) + "\", \"path\": \"" +
                       std::string(path) + "\", \"responses\": " + std::string(responses_json) + "}";
    return control("POST", "/__fake/script", body).find("\"ok\"") != std::string::npos;
  }
  // The recorded requests as JSON text: {"requests": [{"method", "target", "headers",
  // "body"}, ...]}.
  std::string requests() { return control("GET", "/__fake/requests", ""); }
  void reset() { control("POST", "/__fake/reset", ""); }

 private:
  FakePlatform() = default;

  static std::string default_script() {
#ifdef TOLM_FAKE_PLATFORM_DIR
    return std::string(TOLM_FAKE_PLATFORM_DIR) + "/fake_platform.py";
#else
    return "testing/fake_platform/fake_platform.py";
#endif
  }

  static int number_after(const std::string& line, std::string_view key) {
    auto at = line.find(key);
    if (at == std::string::npos) return 0;
    return std::atoi(line.c_str() + at + key.size());
  }
  static std::string string_after(const std::string& line, std::string_view key) {
    auto at = line.find(key);
    if (at == std::string::npos) return {};
    auto start = at + key.size();
    return line.substr(start, line.find('"', start) - start);
  }

  // One HTTP/1.0 exchange with the control endpoints; the body of the answer.
  std::string control(std::string_view method, std::string_view path, const std::string& body) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {};
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(http_port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close(fd);
      return {};
    }
    std::string req = std::string(method) + " " + std::string(path) +
                      " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + body;
    for (std::size_t sent = 0; sent < req.size();) {
      ssize_t n = write(fd, req.data() + sent, req.size() - sent);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    std::string reply;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) reply.append(buf, static_cast<std::size_t>(n));
    close(fd);
    auto split = reply.find("\r\n\r\n");
    return split == std::string::npos ? std::string() : reply.substr(split + 4);
  }

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int http_port_ = 0;
  int https_port_ = 0;
  int closed_port_ = 0;
  int silent_port_ = 0;
  std::string ca_file_;
};

}  // namespace testing_support
