// Card references as text.
#include <cstdint>
#include <string_view>

#include "tolm/spec/card_ref.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)tolm::spec::parse_card_ref(text);
  return 0;
}
