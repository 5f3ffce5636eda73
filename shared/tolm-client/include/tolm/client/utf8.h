// UTF-8 checks of the document readers: local paths and files shown as text.
#pragma once

#include <filesystem>
#include <string_view>

#include "tolm/codec/utf8.h"
#include "tolm/codec/value.h"

namespace tolm::client {

using codec::is_valid_utf8;
using codec::lossy_utf8;

// Text or a local path as a JSON string of error details (invalid UTF-8 replaced).
inline codec::Value text_value(std::string_view text) { return codec::Value(lossy_utf8(text)); }
inline codec::Value path_value(const std::filesystem::path& path) { return text_value(path.native()); }

}  // namespace tolm::client
