#include "support/fake_platform.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <curl/curl.h>

#include "tolm/codec/record.h"
#include "tolm/codec/source.h"

extern char** environ;

namespace tolm::client::testing {

namespace {

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::size_t collect(char* data, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string form_decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

std::string Recorded::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (iequals(k, name)) return v;
  }
  return {};
}

bool Recorded::has_header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (iequals(k, name)) return true;
  }
  return false;
}

Headers json_headers() { return {{"Content-Type", "application/json"}}; }

Reply json_reply(std::string body, int status) { return Reply{status, json_headers(), std::move(body)}; }

std::vector<std::pair<std::string, std::string>> parse_form(std::string_view body) {
  std::vector<std::pair<std::string, std::string>> out;
  while (!body.empty()) {
    auto amp = body.find('&');
    std::string_view pair = body.substr(0, amp);
    auto eq = pair.find('=');
    out.emplace_back(form_decode(pair.substr(0, eq)),
                     eq == std::string_view::npos ? std::string() : form_decode(pair.substr(eq + 1)));
    if (amp == std::string_view::npos) break;
    body.remove_prefix(amp + 1);
  }
  return out;
}

FakePlatform::FakePlatform() {
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) {
    failure_ = "pipe failed";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string script = std::string(TOLM_CLIENT_TEST_SUPPORT_DIR) + "/fake_platform.py";
  char python[] = "/usr/bin/python3";
  char unbuffered[] = "-u";
  char* argv[] = {python, unbuffered, script.data(), nullptr};
  int rc = posix_spawn(&pid_, python, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  stdin_fd_ = in[1];
  if (rc != 0) {
    failure_ = std::string("cannot start the fake platform: ") + std::strerror(rc);
    pid_ = -1;
    close(out[0]);
    return;
  }
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  if (line.rfind("PORT ", 0) != 0) {
    failure_ = "the fake platform did not report its port: " + line;
    return;
  }
  port_ = static_cast<std::uint16_t>(std::atoi(line.c_str() + 5));
}

FakePlatform::~FakePlatform() {
  if (stdin_fd_ >= 0) close(stdin_fd_);
  if (pid_ > 0) {
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

std::string FakePlatform::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

bool FakePlatform::control(std::string_view method, std::string_view path, const std::string& body,
                           std::string* out) {
  CURL* curl = curl_easy_init();
  if (!curl) {
    failure_ = "curl_easy_init failed";
    return false;
  }
  std::string url = origin();
  url += path;
  std::string response;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
  if (method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK || status != 200) {
    failure_ = "control call " + url + " failed: " + curl_easy_strerror(rc);
    return false;
  }
  if (out) *out = std::move(response);
  return true;
}

bool FakePlatform::script(std::string_view method, std::string_view path, std::vector<Reply> replies,
                          bool repeat_last) {
  codec::Array list;
  for (auto& r : replies) {
    codec::Object reply;
    if (r.close) {
      reply.push_back("action", "close");
    } else {
      reply.push_back("status", r.status);
      codec::Array headers;
      for (auto& [k, v] : r.headers) headers.push_back(codec::Value(codec::Array{k, v}));
      reply.push_back("headers", std::move(headers));
      reply.push_back("body", std::move(r.body));
    }
    list.push_back(std::move(reply));
  }
  codec::Object spec{{"method", method}, {"path", path}};
  spec.push_back("replies", std::move(list));
  spec.push_back("repeat_last", repeat_last);
  auto text = codec::encode_json(codec::Value(std::move(spec)));
  return text && control("POST", "/__control/script", *text, nullptr);
}

std::vector<Recorded> FakePlatform::requests(std::string_view path) {
  std::string text;
  std::vector<Recorded> out;
  if (!control("GET", "/__control/requests", {}, &text)) return out;
  auto v = codec::parse_json(text);
  if (!v || !v->is_array()) return out;
  for (const auto& item : v->as_array()) {
    Recorded r;
    r.method = item.get("method")->as_string();
    r.path = item.get("path")->as_string();
    r.query = item.get("query")->as_string();
    r.body = item.get("body")->as_string();
    for (const auto& h : item.get("headers")->as_array()) {
      r.headers.emplace_back(h.as_array()[0].as_string(), h.as_array()[1].as_string());
    }
    if (path.empty() || r.path == path) out.push_back(std::move(r));
  }
  return out;
}

bool FakePlatform::reset() { return control("POST", "/__control/reset", {}, nullptr); }

}  // namespace tolm::client::testing
