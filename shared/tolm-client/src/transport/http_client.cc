#include "tolm/client/transport/http_client.h"

#include <curl/curl.h>
#include <string.h>  // explicit_bzero

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include "tolm/client/secret.h"
#include "tolm/runtime/runtime.h"

namespace tolm::client::transport {
namespace {

using Clock = std::chrono::steady_clock;

bool iequals(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

bool is_token_char(unsigned char c) {
  if (std::isalnum(c)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Header values: a horizontal tab is allowed, other control bytes and DEL are not; bytes
// of 128 and above are.
bool valid_header_value(std::string_view v) {
  return std::none_of(v.begin(), v.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return (c < 32 && c != '\t') || c == 127;
  });
}

bool valid_header_name(std::string_view n) {
  return !n.empty() && std::all_of(n.begin(), n.end(), [](char c) {
    return is_token_char(static_cast<unsigned char>(c));
  });
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A curl_slist whose entries are wiped before they are freed: header values may hold an
// access token.
struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() {
    for (curl_slist* n = list; n; n = n->next) explicit_bzero(n->data, std::strlen(n->data));
    curl_slist_free_all(list);
  }
  bool append(const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (!next) return false;
    list = next;
    return true;
  }
};

struct Transfer {
  const HttpRequest* request = nullptr;
  HttpResponse response;
  bool head_complete = false;
  bool stalled = false;
  bool sink_refused = false;
  std::optional<std::string> stream_error;
  std::chrono::milliseconds inactivity{0};
  Clock::time_point last_activity = Clock::now();
  curl_off_t last_total = -1;
  std::uint64_t streamed = 0;
};

std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new response head (an interim 1xx one is replaced by the next).
    t->response.headers.clear();
    auto sp = line.find(' ');
    t->response.status = 0;
    if (sp != std::string_view::npos) {
      t->response.status = static_cast<std::uint16_t>(std::atoi(std::string(line.substr(sp + 1, 3)).c_str()));
    }
    return size * n;
  }
  if (line.empty()) {
    if (t->response.status >= 200) t->head_complete = true;
    return size * n;
  }
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    t->response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  return size * n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view chunk(data, size * n);
  if (t->request->body_sink) {
    if (!t->request->body_sink(chunk)) {
      t->sink_refused = true;
      return 0;
    }
  } else {
    t->response.body.append(chunk);
  }
  return size * n;
}

std::size_t on_read(char* buffer, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  auto got = t->request->body_stream(buffer, size * n);
  if (!got) {
    t->stream_error = std::move(got.error());
    return CURL_READFUNC_ABORT;
  }
  t->streamed += *got;
  return *got;
}

int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  curl_off_t total = dlnow + ulnow;
  auto now = Clock::now();
  if (total != t->last_total) {
    t->last_total = total;
    t->last_activity = now;
    return 0;
  }
  if (now - t->last_activity >= t->inactivity) {
    t->stalled = true;
    return 1;
  }
  return 0;
}

HttpFailure classify(CURLcode rc, CURL* h, bool https) {
  switch (rc) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_FUNCTION_ARGUMENT:
      return HttpFailure::InvalidRequest;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return HttpFailure::Connect;
    case CURLE_OPERATION_TIMEDOUT: {
      // A time-out before the connection (and its TLS session) stood is a failure to
      // connect: the request never reached the server.
      curl_off_t connect = 0;
      curl_off_t app = 0;
      curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connect);
      curl_easy_getinfo(h, CURLINFO_APPCONNECT_TIME_T, &app);
      if (connect == 0 || (https && app == 0)) return HttpFailure::Connect;
      return HttpFailure::Timeout;
    }
    default:
      return HttpFailure::Other;
  }
}

struct UrlOrigin {
  std::string scheme, host, port;
  bool operator==(const UrlOrigin&) const = default;
};

std::optional<UrlOrigin> origin_of(const std::string& url) {
  CURLU* u = curl_url();
  if (!u) return std::nullopt;
  std::optional<UrlOrigin> out;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char *scheme = nullptr, *host = nullptr, *port = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      UrlOrigin o{scheme, host, port};
      std::transform(o.scheme.begin(), o.scheme.end(), o.scheme.begin(), ::tolower);
      std::transform(o.host.begin(), o.host.end(), o.host.begin(), ::tolower);
      out = std::move(o);
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(u);
  return out;
}

}  // namespace

struct HttpClient::Impl {
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  ~Impl() {
    if (share) curl_share_cleanup(share);
  }

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Impl*>(user)->locks[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Impl*>(user)->locks[data].unlock();
  }

  std::expected<HttpResponse, HttpError> perform(const HttpClientOptions& options,
                                                 const HttpRequest& req);
};

std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (iequals(k, name)) return std::string_view(v);
  }
  return std::nullopt;
}

std::expected<std::string, HttpError> HttpResponse::read_body() && {
  if (body_error) {
    wipe_string(body);
    return std::unexpected(std::move(*body_error));
  }
  return std::move(body);
}

HttpClientOptions HttpClientOptions::from_environment() {
  HttpClientOptions o;
  if (const char* f = std::getenv("SSL_CERT_FILE"); f && *f) o.ca_file = f;
  if (const char* d = std::getenv("SSL_CERT_DIR"); d && *d) o.ca_dir = d;
  return o;
}

std::expected<std::shared_ptr<HttpClient>, std::string> HttpClient::create(HttpClientOptions options) {
  global_init();
  auto impl = std::make_unique<Impl>();
  impl->share = curl_share_init();
  if (!impl->share) return std::unexpected(std::string("cannot create the connection pool"));
  curl_share_setopt(impl->share, CURLSHOPT_LOCKFUNC, &Impl::lock);
  curl_share_setopt(impl->share, CURLSHOPT_UNLOCKFUNC, &Impl::unlock);
  curl_share_setopt(impl->share, CURLSHOPT_USERDATA, impl.get());
  for (curl_lock_data d : {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION}) {
    if (CURLSHcode rc = curl_share_setopt(impl->share, CURLSHOPT_SHARE, d); rc != CURLSHE_OK) {
      return std::unexpected(std::string(curl_share_strerror(rc)));
    }
  }
  return std::shared_ptr<HttpClient>(new HttpClient(std::move(options), std::move(impl)));
}

HttpClient::HttpClient(HttpClientOptions options, std::unique_ptr<Impl> impl)
    : options_(std::move(options)), impl_(std::move(impl)) {}

HttpClient::~HttpClient() = default;

std::expected<HttpResponse, HttpError> HttpClient::Impl::perform(const HttpClientOptions& options,
                                                                 const HttpRequest& req) {
  HeaderList headers;
  bool has_content_type = false;
  for (const auto& [name, value] : req.headers) {
    if (!valid_header_name(name)) {
      return std::unexpected(HttpError{HttpFailure::InvalidRequest, "invalid HTTP header name"});
    }
    if (!valid_header_value(value)) {
      return std::unexpected(HttpError{HttpFailure::InvalidRequest, "failed to parse header value"});
    }
    if (iequals(name, "content-type")) has_content_type = true;
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    bool ok = headers.append(line);
    wipe_string(line);
    if (!ok) return std::unexpected(HttpError{HttpFailure::Other, "out of memory"});
  }
  // Only the headers the caller chose: no default content type, no 100-continue wait.
  if (!has_content_type && !headers.append("Content-Type:")) {
    return std::unexpected(HttpError{HttpFailure::Other, "out of memory"});
  }
  if (!headers.append("Expect:")) return std::unexpected(HttpError{HttpFailure::Other, "out of memory"});

  CURL* h = curl_easy_init();
  if (!h) return std::unexpected(HttpError{HttpFailure::Other, "cannot start a transfer"});
  struct Cleanup {
    CURL* h;
    ~Cleanup() { curl_easy_cleanup(h); }
  } cleanup{h};

  Transfer t;
  t.request = &req;
  t.inactivity = req.inactivity_limit ? *req.inactivity_limit
                 : req.timeout       ? std::chrono::milliseconds(0)
                                     : options.default_inactivity_limit;
  std::array<char, CURL_ERROR_SIZE> errbuf{};

  curl_easy_setopt(h, CURLOPT_SHARE, share);
  curl_easy_setopt(h, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf.data());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  if (req.timeout) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeout->count()));
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPIDLE, static_cast<long>(options.tcp_keepalive_idle.count()));
  curl_easy_setopt(h, CURLOPT_TCP_KEEPINTVL, static_cast<long>(options.tcp_keepalive_interval.count()));
  curl_easy_setopt(h, CURLOPT_MAXAGE_CONN, static_cast<long>(options.idle_connection_limit.count()));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (options.ca_file) curl_easy_setopt(h, CURLOPT_CAINFO, options.ca_file->c_str());
  if (options.ca_dir) curl_easy_setopt(h, CURLOPT_CAPATH, options.ca_dir->c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  if (t.inactivity.count() > 0) {
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  }

  if (req.body_stream) {
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &on_read);
    curl_easy_setopt(h, CURLOPT_READDATA, &t);
    if (req.body_length) {
      curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(*req.body_length));
    }
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  } else if (req.method == "GET" && !req.body) {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (req.method == "HEAD" && !req.body) {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (req.body || req.method == "POST" || req.method == "PUT" || req.method == "PATCH") {
    // A body (possibly empty) with its length; a body-less POST sends Content-Length 0.
    const std::string& body = req.body ? *req.body : std::string();
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, req.body ? req.body->data() : "");
    if (req.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  } else {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  }

  CURLcode rc = curl_easy_perform(h);
  if (rc == CURLE_OK) {
    if (!t.head_complete) {
      long code = 0;
      curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
      t.response.status = static_cast<std::uint16_t>(code);
    }
    return std::move(t.response);
  }

  HttpError err;
  if (t.stalled) {
    err = {HttpFailure::Stalled,
           "no data moved for " + std::to_string(t.inactivity.count()) + " ms; the peer stalled"};
  } else if (t.stream_error) {
    err = {HttpFailure::Other, "request body stream failed: " + *t.stream_error};
  } else if (t.sink_refused) {
    err = {HttpFailure::Other, "response body sink refused the data"};
  } else {
    bool https = req.url.size() >= 8 && iequals(std::string_view(req.url).substr(0, 8), "https://");
    err.kind = classify(rc, h, https);
    err.text = errbuf[0] ? std::string(errbuf.data()) : std::string(curl_easy_strerror(rc));
  }
  if (t.head_complete && err.kind != HttpFailure::Connect && err.kind != HttpFailure::InvalidRequest) {
    t.response.body_error = std::move(err);
    return std::move(t.response);
  }
  wipe_string(t.response.body);
  return std::unexpected(std::move(err));
}

std::expected<HttpResponse, HttpError> HttpClient::send_blocking(const HttpRequest& request) {
  const HttpRequest* current = &request;
  HttpRequest hop;  // the request of the current redirect, once one is followed
  struct WipeHop {
    HttpRequest& r;
    ~WipeHop() {
      for (auto& header : r.headers) wipe_string(header.second);
    }
  } wipe_hop{hop};
  for (int redirects = 0;; ++redirects) {
    auto res = impl_->perform(options_, *current);
    if (!res) return res;
    std::uint16_t s = res->status;
    bool redirect = s == 301 || s == 302 || s == 303 || s == 307 || s == 308;
    auto location = res->header("location");
    if (!redirect || !location || options_.max_redirects <= 0 || current->body_stream) return res;
    if (redirects >= options_.max_redirects) {
      return std::unexpected(HttpError{
          HttpFailure::Other,
          "Maximum (" + std::to_string(options_.max_redirects) + ") redirects followed"});
    }
    // Resolve the target against the current URL.
    CURLU* u = curl_url();
    std::string next;
    if (u && curl_url_set(u, CURLUPART_URL, current->url.c_str(), 0) == CURLUE_OK &&
        curl_url_set(u, CURLUPART_URL, std::string(*location).c_str(), 0) == CURLUE_OK) {
      char* full = nullptr;
      if (curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK) next = full;
      curl_free(full);
    }
    curl_url_cleanup(u);
    auto from = origin_of(current->url);
    auto to = origin_of(next);
    if (next.empty() || !to || (to->scheme != "http" && to->scheme != "https")) return res;

    HttpRequest following = *current;
    following.url = next;
    if (!from || !(*from == *to)) {
      std::erase_if(following.headers, [&](const auto& hdr) {
        return std::any_of(following.sensitive_headers.begin(), following.sensitive_headers.end(),
                           [&](const std::string& n) { return iequals(n, hdr.first); });
      });
    }
    if ((s == 303 && following.method != "HEAD") ||
        ((s == 301 || s == 302) && following.method == "POST")) {
      following.method = "GET";
      following.body.reset();
      std::erase_if(following.headers, [](const auto& hdr) {
        return iequals(hdr.first, "content-type") || iequals(hdr.first, "content-length");
      });
    }
    for (auto& [name, value] : hop.headers) wipe_string(value);
    hop = std::move(following);
    current = &hop;
  }
}

boost::asio::awaitable<std::expected<HttpResponse, HttpError>> HttpClient::send(HttpRequest request) {
  // The job is a named local: a lambda temporary inside the co_await expression is
  // destroyed twice by g++ 12.
  auto job = [this, req = std::make_shared<HttpRequest>(std::move(request))]() {
    auto out = send_blocking(*req);
    // The request's copies of credentials go with it.
    for (auto& [name, value] : req->headers) {
      for (const auto& sensitive : req->sensitive_headers) {
        if (iequals(name, sensitive)) wipe_string(value);
      }
    }
    return out;
  };
  auto out = co_await runtime::spawn_blocking(std::move(job));
  co_return out;
}

}  // namespace tolm::client::transport
