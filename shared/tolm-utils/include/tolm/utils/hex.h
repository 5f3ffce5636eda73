// Lower-case hexadecimal text of bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tolm::utils {

std::string to_hex(std::span<const std::uint8_t> bytes);

}  // namespace tolm::utils
