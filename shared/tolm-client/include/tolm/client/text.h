// Small text helpers of the client's configuration code.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tolm::client {

// The texts joined, in one allocation. (Chains of `+` on temporaries trip a false
// -Wrestrict warning in g++ 12.)
inline std::string cat(std::initializer_list<std::string_view> parts) {
  std::size_t n = 0;
  for (auto p : parts) n += p.size();
  std::string out;
  out.reserve(n);
  for (auto p : parts) out.append(p);
  return out;
}

// "`text`"
inline std::string backquoted(std::string_view text) { return cat({"`", text, "`"}); }

}  // namespace tolm::client
