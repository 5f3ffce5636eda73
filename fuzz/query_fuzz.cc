// Query text: tokenizing, the grammar and the checks of a parsed tree.
#include <cstdint>
#include <string_view>

#include "tolm/query/parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)tolm::query::parse_query(text);
  return 0;
}
