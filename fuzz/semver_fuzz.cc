// Versions, version requirements and register-path versions.
#include <cstdint>
#include <string>
#include <string_view>

#include "tolm/semver/version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)tolm::semver::parse_semver_version(text);
  (void)tolm::semver::parse_version_string(std::string(text));
  (void)tolm::semver::parse_version_requirement(text);
  (void)tolm::semver::parse_register_path_version(text);
  return 0;
}
