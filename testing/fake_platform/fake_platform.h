// GoogleTest side of the fake platform server (fake_platform.py beside this file): starts
// it as a subprocess on 127.0.0.1, scripts its answers and reads what it recorded.
//
// As a member, started by its constructor:
//
//   testing_support::FakePlatform server;                 // or server({.tls = true})
//   ASSERT_TRUE(server.ok()) << server.failure();
//   server.script("POST", "/auth/token", {json_reply(R"({"access_token": "t"})")});
//   ... run the client against server.http_url() ...
//   auto seen = server.requests("/auth/token");           // std::vector<Recorded>
//
// Or through a factory that reports a failed start as an error:
//
//   auto fake = testing_support::FakePlatform::start({.tls = true});
//   ASSERT_TRUE(fake) << fake.error();
//   fake->script("GET", "/v1/x", R"([{"status": 503}, {"status": 200, "body": "{}"}])");
//   std::string seen = fake->requests_json();             // {"requests": [...]}
//
// Scripts are given either as Reply values or as the server's own JSON array of answers
// (which also offers the "stall", "stall_body" and "stream" actions). Bodies and header values are
// bytes both ways: the driver sends and reads them as latin-1 text, one code point a byte.
//
// The server stops when this object is destroyed (its standard input closes). Header-only,
// POSIX; the control requests speak plain HTTP/1.0 over a socket (10-second time-out) so
// that the client under test is never used to drive its own test peer.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace testing_support {

using Headers = std::vector<std::pair<std::string, std::string>>;

// What the server does with a request its script answers.
enum class Action {
  answer,      // answer with status, headers and body
  stall,       // read the request and never answer
  stall_body,  // send the head (promising a longer body) and the body, then go silent
  close,       // close the connection without answering
};

struct Reply {
  int status = 200;
  Headers headers;
  std::string body;
  Action action = Action::answer;
};

// One request the server recorded.
struct Recorded {
  std::string method;
  std::string target;  // as sent: path and query
  std::string path;
  std::string query;   // without the "?"
  Headers headers;
  std::string body;

  // The first header with this name (case-insensitive), or "" when absent.
  std::string header(std::string_view name) const {
    for (const auto& [k, v] : headers) {
      if (iequals(k, name)) return v;
    }
    return {};
  }
  bool has_header(std::string_view name) const {
    for (const auto& [k, v] : headers) {
      if (iequals(k, name)) return true;
    }
    return false;
  }

  static bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
        return false;
      }
    }
    return true;
  }
};

// [("Content-Type", "application/json")]
inline Headers json_headers() { return {{"Content-Type", "application/json"}}; }
// A JSON reply, 200 unless told otherwise.
inline Reply json_reply(std::string body, int status = 200) { return Reply{status, json_headers(), std::move(body)}; }

// Decodes an application/x-www-form-urlencoded body into its pairs, in order.
inline std::vector<std::pair<std::string, std::string>> parse_form(std::string_view body) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  auto decode = [&](std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '+') {
        out += ' ';
      } else if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
        out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
        i += 2;
      } else {
        out += s[i];
      }
    }
    return out;
  };
  std::vector<std::pair<std::string, std::string>> out;
  while (!body.empty()) {
    auto amp = body.find('&');
    std::string_view pair = body.substr(0, amp);
    auto eq = pair.find('=');
    out.emplace_back(decode(pair.substr(0, eq)),
                     eq == std::string_view::npos ? std::string() : decode(pair.substr(eq + 1)));
    if (amp == std::string_view::npos) break;
    body.remove_prefix(amp + 1);
  }
  return out;
}

struct FakePlatformOptions {
  bool tls = false;  // also serve HTTPS with a CA made at start-up
  const char* python = "/usr/bin/python3";
  const char* script_path = nullptr;  // defaults to TOLM_FAKE_PLATFORM_DIR/fake_platform.py
};

class FakePlatform {
 public:
  using Options = FakePlatformOptions;

  // Starts the server; ok() tells whether it runs, failure() why not.
  FakePlatform() : FakePlatform(Options{}) {}
  explicit FakePlatform(Options options) { launch(options); }

  static std::expected<FakePlatform, std::string> start(Options options = {}) {
    FakePlatform fake(options);
    if (!fake.ok()) return std::unexpected(fake.failure());
    return fake;
  }

  FakePlatform(FakePlatform&& o) noexcept { *this = std::move(o); }
  FakePlatform& operator=(FakePlatform&& o) noexcept {
    std::swap(pid_, o.pid_);
    std::swap(stdin_fd_, o.stdin_fd_);
    std::swap(http_port_, o.http_port_);
    std::swap(https_port_, o.https_port_);
    std::swap(closed_port_, o.closed_port_);
    std::swap(silent_port_, o.silent_port_);
    std::swap(ca_file_, o.ca_file_);
    std::swap(failure_, o.failure_);
    return *this;
  }
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;
  ~FakePlatform() {
    if (stdin_fd_ >= 0) close(stdin_fd_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }

  bool ok() const { return http_port_ != 0; }
  const std::string& failure() const { return failure_; }

  int http_port() const { return http_port_; }
  int https_port() const { return https_port_; }
  int closed_port() const { return closed_port_; }  // nothing listens: connecting is refused
  int silent_port() const { return silent_port_; }  // accepts and never answers
  const std::string& ca_file() const { return ca_file_; }  // the CA of https_url (with tls)

  std::string http_url() const { return "http://127.0.0.1:" + std::to_string(http_port_); }
  std::string https_url() const { return "https://localhost:" + std::to_string(https_port_); }
  std::string closed_url() const { return "http://127.0.0.1:" + std::to_string(closed_port_); }
  std::string silent_url() const { return "http://127.0.0.1:" + std::to_string(silent_port_); }

  // Replaces the answers for `method` ("*" for any) and `path` with a JSON array of the
  // server's answer objects. Once used up the last answer repeats, or with
  // repeat_last = false the server answers 599. Returns whether the server took it (when
  // not, failure() says why).
  bool script(std::string_view method, std::string_view path, std::string_view responses_json,
              bool repeat_last = true) {
    std::string body = "{\"method\": " + quote(method) + ", \"path\": " + quote(path) +
                       ", \"responses\": " + std::string(responses_json) +
                       ", \"repeat_last\": " + (repeat_last ? "true" : "false") + "}";
    std::string out;
    return control("POST", "/__fake/script", body, &out);
  }
  bool script(std::string_view method, std::string_view path, std::vector<Reply> replies,
              bool repeat_last = true) {
    std::string list = "[";
    for (const Reply& r : replies) {
      if (list.size() > 1) list += ", ";
      list += "{\"status\": ";
      list += std::to_string(r.status);
      list += ", \"headers\": [";
      for (std::size_t i = 0; i < r.headers.size(); ++i) {
        if (i) list += ", ";
        list += '[';
        list += quote(r.headers[i].first);
        list += ", ";
        list += quote(r.headers[i].second);
        list += ']';
      }
      list += "], \"body\": ";
      list += quote(r.body);
      list += ", \"action\": ";
      list += quote(action_name(r.action));
      list += '}';
    }
    list += "]";
    return script(method, path, list, repeat_last);
  }

  // The recorded requests, all or those of one path, in arrival order.
  std::vector<Recorded> requests(std::string_view path = {}) {
    std::vector<Recorded> out;
    std::string text;
    if (!control("GET", "/__fake/requests", "", &text)) return out;
    JsonReader in{text};
    if (!in.parse_requests(out)) {
      failure_ = "the recorded requests do not decode: " + text;
      out.clear();
      return out;
    }
    if (!path.empty()) std::erase_if(out, [&](const Recorded& r) { return r.path != path; });
    return out;
  }
  // The recorded requests as the server's JSON text: {"requests": [{"method", "target",
  // "path", "query", "headers", "body"}, ...]}.
  std::string requests_json() {
    std::string text;
    control("GET", "/__fake/requests", "", &text);
    return text;
  }
  // Connections held open without an answer that the client closed (-1 on failure).
  int closed_by_peer() {
    std::string text;
    if (!control("GET", "/__fake/closed", "", &text)) return -1;
    return number_after(text, "\"closed\": ");
  }
  // Turns on the in-memory card registry (fake_registry.py) with a configuration object
  // ({"protocol": "multipart", "faults": {"part_put": [{"status": 403}]}, ...}), empty.
  bool registry(std::string_view config_json = "{}") {
    std::string out;
    return control("POST", "/__fake/registry", std::string(config_json), &out);
  }
  // Forgets every script and recorded request, and turns the registry off.
  bool reset() {
    std::string out;
    return control("POST", "/__fake/reset", "", &out);
  }

 private:
  static std::string default_script() {
#ifdef TOLM_FAKE_PLATFORM_DIR
    return std::string(TOLM_FAKE_PLATFORM_DIR) + "/fake_platform.py";
#else
    return "testing/fake_platform/fake_platform.py";
#endif
  }

  static const char* action_name(Action a) {
    switch (a) {
      case Action::stall: return "stall";
      case Action::stall_body: return "stall_body";
      case Action::close: return "close";
      case Action::answer: break;
    }
    return "normal";
  }

  // A JSON string whose code points are the bytes of `s` (the server reads it as latin-1).
  static std::string quote(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c < 0x20 || c >= 0x7f) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
      } else {
        out += static_cast<char>(c);
      }
    }
    return out + "\"";
  }

  void launch(const Options& options) {
    std::string script = options.script_path ? options.script_path : default_script();
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0) {
      failure_ = "pipe failed";
      return;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      failure_ = "pipe failed";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string python = options.python;
    std::string tls = "--tls";
    std::vector<char*> argv{python.data(), script.data()};
    if (options.tls) argv.push_back(tls.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, python.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    stdin_fd_ = in[1];
    if (rc != 0) {
      failure_ = "cannot start the fake platform: " + std::string(std::strerror(rc));
      close(out[0]);
      return;
    }
    pid_ = pid;
    std::string line;
    char c;
    ssize_t n;
    while ((n = read(out[0], &c, 1)) == 1 || (n < 0 && errno == EINTR)) {
      if (n == 1 && c == '\n') break;
      if (n == 1) line.push_back(c);
    }
    close(out[0]);
    http_port_ = number_after(line, "\"http_port\": ");
    if (http_port_ == 0) {
      failure_ = "the fake platform did not start: " + line;
      return;
    }
    https_port_ = number_after(line, "\"https_port\": ");
    closed_port_ = number_after(line, "\"closed_port\": ");
    silent_port_ = number_after(line, "\"silent_port\": ");
    ca_file_ = string_after(line, "\"ca_file\": \"");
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

  // One HTTP/1.0 exchange with the control endpoints: true on a 200 answer, its body in
  // *out; otherwise failure() says what went wrong.
  bool control(std::string_view method, std::string_view path, const std::string& body, std::string* out) {
    std::string what = std::string(method) + " " + std::string(path);
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      failure_ = "control call " + what + ": no socket";
      return false;
    }
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(http_port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close(fd);
      failure_ = "control call " + what + ": cannot connect";
      return false;
    }
    std::string req = what + " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
                      "\r\n\r\n" + body;
    for (std::size_t sent = 0; sent < req.size();) {
      ssize_t n = send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    std::string reply;
    char buf[4096];
    for (;;) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      reply.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    auto split = reply.find("\r\n\r\n");
    auto space = reply.find(' ');
    if (split == std::string::npos || space == std::string::npos || reply.compare(space + 1, 4, "200 ") != 0) {
      failure_ = "control call " + what + " failed: " + reply.substr(0, reply.find("\r\n"));
      return false;
    }
    *out = reply.substr(split + 4);
    return true;
  }

  // Just enough JSON for the server's record of requests (json.dumps output: ASCII, with
  // \u escapes; latin-1 code points become single bytes).
  struct JsonReader {
    std::string_view s;
    std::size_t i = 0;

    void ws() {
      while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    }
    bool eat(char c) {
      ws();
      if (i < s.size() && s[i] == c) {
        ++i;
        return true;
      }
      return false;
    }
    bool string(std::string& out) {
      if (!eat('"')) return false;
      out.clear();
      while (i < s.size() && s[i] != '"') {
        char c = s[i++];
        if (c != '\\') {
          out += c;
          continue;
        }
        if (i >= s.size()) return false;
        char e = s[i++];
        switch (e) {
          case 'n': out += '\n'; break;
          case 't': out += '\t'; break;
          case 'r': out += '\r'; break;
          case 'b': out += '\b'; break;
          case 'f': out += '\f'; break;
          case 'u': {
            if (i + 4 > s.size()) return false;
            unsigned cp = static_cast<unsigned>(std::strtoul(std::string(s.substr(i, 4)).c_str(), nullptr, 16));
            i += 4;
            if (cp >= 0xD800 && cp < 0xDC00 && i + 6 <= s.size() && s[i] == '\\' && s[i + 1] == 'u') {
              unsigned lo = static_cast<unsigned>(std::strtoul(std::string(s.substr(i + 2, 4)).c_str(), nullptr, 16));
              i += 6;
              cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            }
            if (cp < 0x100) {
              out += static_cast<char>(cp);
            } else if (cp < 0x800) {
              out += static_cast<char>(0xC0 | (cp >> 6));
              out += static_cast<char>(0x80 | (cp & 0x3F));
            } else if (cp < 0x10000) {
              out += static_cast<char>(0xE0 | (cp >> 12));
              out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
              out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
              out += static_cast<char>(0xF0 | (cp >> 18));
              out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
              out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
              out += static_cast<char>(0x80 | (cp & 0x3F));
            }
            break;
          }
          default: out += e; break;
        }
      }
      return eat('"');
    }
    bool headers(Headers& out) {
      if (!eat('[')) return false;
      if (eat(']')) return true;
      do {
        std::string k, v;
        if (!eat('[') || !string(k) || !eat(',') || !string(v) || !eat(']')) return false;
        out.emplace_back(std::move(k), std::move(v));
      } while (eat(','));
      return eat(']');
    }
    bool request(Recorded& r) {
      if (!eat('{')) return false;
      if (eat('}')) return true;
      do {
        std::string key;
        if (!string(key) || !eat(':')) return false;
        bool ok = key == "method"    ? string(r.method)
                  : key == "target"  ? string(r.target)
                  : key == "path"    ? string(r.path)
                  : key == "query"   ? string(r.query)
                  : key == "body"    ? string(r.body)
                  : key == "headers" ? headers(r.headers)
                                     : false;
        if (!ok) return false;
      } while (eat(','));
      return eat('}');
    }
    bool parse_requests(std::vector<Recorded>& out) {
      std::string key;
      if (!eat('{') || !string(key) || key != "requests" || !eat(':') || !eat('[')) return false;
      if (!eat(']')) {
        do {
          Recorded r;
          if (!request(r)) return false;
          out.push_back(std::move(r));
        } while (eat(','));
        if (!eat(']')) return false;
      }
      return eat('}');
    }
  };

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int http_port_ = 0;
  int https_port_ = 0;
  int closed_port_ = 0;
  int silent_port_ = 0;
  std::string ca_file_;
  std::string failure_;
};

}  // namespace testing_support
