// `_tolm_testing` functions over the HTTP client seen from Python: a blocking request
// that a signal interrupts, and what stays in flight afterwards.
#include <memory>
#include <string>
#include <tuple>

#include "fixtures.h"
#include "tolm/client/transport/http_client.h"
#include "tolm/utils/py/bridge.h"

namespace tolm::testing_module {
namespace {

using namespace tolm::py;
using client::transport::HttpClient;
using client::transport::HttpClientOptions;
using client::transport::HttpRequest;

// One client for these functions, so that its transfers can be counted between calls.
Result<std::shared_ptr<HttpClient>> test_client() {
  static std::shared_ptr<HttpClient> client = [] {
    auto made = HttpClient::create(HttpClientOptions{});
    return made ? *made : nullptr;
  }();
  if (!client) return std::unexpected(Error::runtime_error("the HTTP client cannot be built"));
  return client;
}

runtime::asio::awaitable<int> get_status(std::shared_ptr<HttpClient> http, std::string url) {
  HttpRequest req;
  req.url = std::move(url);
  req.inactivity_limit = std::chrono::seconds(60);
  auto res = co_await http->send(std::move(req));
  co_return res ? res->status : -1;
}

// GETs `url` and waits for the answer's status (-1 on a transport failure), with the GIL
// released; a signal handler that raises ends the wait with its exception.
Result<int> http_get_status(std::string url) {
  auto http = test_client();
  if (!http) return std::unexpected(std::move(http.error()));
  return run_blocking(get_status(*http, std::move(url)));
}

runtime::asio::awaitable<Result<std::shared_ptr<int>>> connect_with_status(
    std::shared_ptr<HttpClient> http, std::string url) {
  int status = co_await get_status(std::move(http), std::move(url));
  co_return std::make_shared<int>(status);
}

// The connect-once cell of these functions; `http_connect_forget()` replaces it.
std::unique_ptr<ConnectCell<int>>& connect_cell() {
  static std::unique_ptr<ConnectCell<int>> cell = std::make_unique<ConnectCell<int>>();
  return cell;
}

// The same GET as the connect of the connect-once cell: the status of the connect that
// stored it.
Result<int> http_connect_status(std::string url) {
  TOLM_ASSIGN_OR_RETURN(auto http, test_client());
  TOLM_ASSIGN_OR_RETURN(std::shared_ptr<int> stored,
                        connect_cell()->ensure_connected([&] { return connect_with_status(http, url); }));
  return *stored;
}

void http_connect_forget() { connect_cell() = std::make_unique<ConnectCell<int>>(); }

// Transfers of that client not yet finished.
Result<std::size_t> http_in_flight() {
  auto http = test_client();
  if (!http) return std::unexpected(std::move(http.error()));
  return (*http)->transfers_in_flight();
}

constexpr auto kTransportFunctions = std::tuple{
    function<&http_get_status>("http_get_status(url)\n--\n\n"),
    function<&http_connect_status>("http_connect_status(url)\n--\n\n"),
    function<&http_connect_forget>("http_connect_forget()\n--\n\n"),
    function<&http_in_flight>("http_in_flight()\n--\n\n"),
};

}  // namespace

Result<void> add_transport_fixtures(PyObject* m) {
  TOLM_TRY(add_functions<kTransportFunctions>(m));
  return {};
}

}  // namespace tolm::testing_module
