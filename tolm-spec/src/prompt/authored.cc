#include "tolm/prompt/authored.h"

#include "tolm/codec/define.h"
#include "tolm/codec/try.h"

#include <cmath>

namespace tolm::prompt {

namespace {

// Floats that are not finite have no JSON form; they stand as null in a free object.
// The depth is that of an already parsed value, which the readers bound.
void null_non_finite(codec::Value& v) {
  if (v.is_float()) {
    if (!std::isfinite(v.as_float())) v = codec::Value();
  } else if (v.is_array()) {
    for (auto& item : v.as_array()) null_non_finite(item);
  } else if (v.is_object()) {
    for (auto& m : v.as_object()) null_non_finite(m.value);
  }
}

}  // namespace

codec::ReadResult<std::optional<codec::Object>> OptionalJsonObjectCodec::read(codec::Source& src) {
  TOLM_ASSIGN_OR_RETURN(auto tok, src.peek());
  if (tok == codec::Token::Null) {
    TOLM_TRY(src.read_null());
    return std::optional<codec::Object>();
  }
  if (tok != codec::Token::Object) return std::unexpected(src.invalid_type("a map"));
  TOLM_ASSIGN_OR_RETURN(auto held, src.hold());
  null_non_finite(held);
  return std::optional<codec::Object>(std::move(held.as_object()));
}

void OptionalJsonObjectCodec::write(codec::Sink& sink, const std::optional<codec::Object>& value) {
  if (!value) {
    sink.null();
    return;
  }
  sink.begin_object();
  for (const auto& m : *value) {
    sink.key(m.key);
    codec::write_value(sink, m.value);
  }
  sink.end_object();
}

}  // namespace tolm::prompt

namespace tolm::codec {

TOLM_DEFINE_CODEC(prompt::PortableSettings)
TOLM_DEFINE_CODEC(prompt::AuthoredPrompt)

}  // namespace tolm::codec
