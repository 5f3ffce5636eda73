// The Python `TolmClient` class, and what the tenant-scoped handles take from it.
//
// A handle's `client` parameter is `std::optional<py::InstanceOf<TolmClientClass>>`
// (None or a TolmClient; anything else fails argument extraction naming the parameter).
// From it the handle takes a copy of the client record with `client_record` and never
// keeps the Python object; the copy shares the pools and the token cache of the object
// it came from. `connect_client` is the connect road every handle runs through its
// connect-once cell before wrapping the client in its own native handle.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "tolm/client/client.h"
#include "tolm/utils/py/class.h"

namespace tolm::sdk {

// The native value of a TolmClient: one client record and its effective server URL
// (the record keeps only the origin). Immutable.
struct PyClient {
  client::Client client;
  std::string server_url;
};

struct TolmClientClass;
using ClientArgument = std::optional<py::InstanceOf<TolmClientClass>>;

// A copy of the record of the given client (sharing its pools and authentication
// state), or nothing when the argument was None or omitted.
std::optional<client::Client> client_record(const ClientArgument& argument);

// The common connect road: a given client completes its first credential exchange
// (a supplied bearer or a fresh cached token makes no request); without one, a client is
// built from the process environment (config.toml, environment settings, the credential
// chain) and authenticated the same way. The result shares the token cache it filled.
// Runs on the shared runtime, without the GIL.
boost::asio::awaitable<std::expected<client::Client, error::TolmError>> connect_client(
    std::optional<client::Client> given);

}  // namespace tolm::sdk
