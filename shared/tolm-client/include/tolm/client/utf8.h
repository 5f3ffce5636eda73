// UTF-8 checks of the document readers: local paths and files shown as text.
#pragma once

#include "tolm/codec/utf8.h"

namespace tolm::client {

using codec::is_valid_utf8;
using codec::lossy_utf8;

}  // namespace tolm::client
