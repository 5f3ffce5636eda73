// URLs: parsing, and the origin and loopback checks of a parsed URL.
#include <cstdint>
#include <string_view>

#include "tolm/spec/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto url = tolm::spec::parse_url(text);
  if (!url) return 0;
  (void)tolm::spec::origin_text(*url);
  (void)tolm::spec::is_loopback_host(*url);
  return 0;
}
