// YAML text read as a JSON value.
#include <cstdint>
#include <string_view>

#include "tolm/codec/record.h"
#include "tolm/codec/yaml_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)tolm::codec::decode_yaml<tolm::codec::Value>(text);
  return 0;
}
