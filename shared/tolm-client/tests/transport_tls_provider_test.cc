#include "tolm/client/transport/tls_provider.h"

#include <gtest/gtest.h>
#include <openssl/provider.h>

#include <thread>
#include <vector>

namespace tolm::client {
namespace {

TEST(TlsProvider, InitialisesOnceAcrossThreads) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([] { ensure_tls_crypto_provider(); });
  for (auto& t : threads) t.join();
  ensure_tls_crypto_provider();
  EXPECT_EQ(tls_crypto_provider_initialisations(), 1);
  EXPECT_TRUE(OSSL_PROVIDER_available(nullptr, "default"));
}

}  // namespace
}  // namespace tolm::client
