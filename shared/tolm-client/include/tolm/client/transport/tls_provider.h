// The process-wide crypto provider of the TLS stack.
//
// Every HTTPS and gRPC client calls ensure_tls_crypto_provider() before it builds its
// TLS configuration. The first call initialises OpenSSL and makes sure its default
// provider is loaded; every later call is one atomic read. Safe from any thread.
#pragma once

namespace tolm::client {

void ensure_tls_crypto_provider();

// How many times the one-time initialisation has run (0 or 1); for tests.
int tls_crypto_provider_initialisations();

}  // namespace tolm::client
