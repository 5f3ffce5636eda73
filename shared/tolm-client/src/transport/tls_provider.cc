#include "tolm/client/transport/tls_provider.h"

#include <openssl/crypto.h>
#include <openssl/provider.h>

#include <atomic>
#include <mutex>

namespace tolm::client {

namespace {

std::once_flag g_once;
std::atomic<int> g_initialisations{0};

void initialise() {
  OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
  // A provider already installed as the default (by the configuration file or another
  // component) stays in force; otherwise the built-in default provider is loaded.
  if (!OSSL_PROVIDER_available(nullptr, "default")) {
    OSSL_PROVIDER_try_load(nullptr, "default", 1);
  }
  g_initialisations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

void ensure_tls_crypto_provider() { std::call_once(g_once, initialise); }

int tls_crypto_provider_initialisations() {
  return g_initialisations.load(std::memory_order_relaxed);
}

}  // namespace tolm::client
