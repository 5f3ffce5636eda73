// Runs one operation on the shared runtime and waits for its output (a test fails when
// the runtime cannot run it).
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include <boost/asio/awaitable.hpp>

#include "tolm/runtime/runtime.h"

namespace tolm::client::testing {

template <class T>
T run(boost::asio::awaitable<T> op) {
  auto rt = runtime::shared_runtime();
  auto out = runtime::block_on(**rt, std::move(op));
  EXPECT_TRUE(out.has_value());
  return std::move(*out);
}

}  // namespace tolm::client::testing
