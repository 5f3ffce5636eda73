// The fake platform server of the client's tests: a Python process (fake_platform.py,
// standard library only) listening on 127.0.0.1 that answers scripted replies by method
// and path and records every request.
//
//   FakePlatform server;                         // starts the process, waits for its port
//   ASSERT_TRUE(server.ok()) << server.failure();
//   server.script("POST", "/auth/token", {{200, json_headers(), R"({"access_token": ...})"}});
//   ... run the client against server.origin() ...
//   auto seen = server.requests("/auth/token");  // method, path, headers, body
//
// The process ends when the object is destroyed (its standard input is closed, then it is
// waited for). Control calls have a 10-second time-out. Not thread-safe per object apart
// from the server itself, which serves concurrent clients.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tolm::client::testing {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Reply {
  int status = 200;
  Headers headers;
  std::string body;
  bool close = false;  // close the connection without an answer
};

struct Recorded {
  std::string method;
  std::string path;
  std::string query;
  Headers headers;
  std::string body;

  // The first header with this name (case-insensitive), or "" when absent.
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
};

// [("Content-Type", "application/json")]
Headers json_headers();
// A 200 JSON reply.
Reply json_reply(std::string body, int status = 200);

class FakePlatform {
 public:
  FakePlatform();
  ~FakePlatform();
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  bool ok() const { return port_ != 0; }
  const std::string& failure() const { return failure_; }
  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string origin() const;

  // Replaces the script of (method, path). Returns false (and sets failure()) when the
  // control call fails.
  bool script(std::string_view method, std::string_view path, std::vector<Reply> replies,
              bool repeat_last = true);
  // The recorded requests, all or those of one path, in arrival order.
  std::vector<Recorded> requests(std::string_view path = {});
  bool reset();

 private:
  bool control(std::string_view method, std::string_view path, const std::string& body,
               std::string* out);

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  std::uint16_t port_ = 0;
  std::string failure_;
};

// Decodes an application/x-www-form-urlencoded body into its pairs, in order.
std::vector<std::pair<std::string, std::string>> parse_form(std::string_view body);

}  // namespace tolm::client::testing
