// JSON text: parsing never crashes, and a parsed value written back reads as the same value.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tolm/codec/sink.h"
#include "tolm/codec/source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = tolm::codec::parse_json(text);
  if (!value) return 0;
  auto again = tolm::codec::parse_json(tolm::codec::to_json(*value));
  if (!again || !(*again == *value)) std::abort();
  return 0;
}
