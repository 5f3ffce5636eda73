// UUID members of API bodies and gateway documents: a JSON string in any of the four
// standard text forms (32 hexadecimal digits, hyphenated, hyphenated in braces, or after
// "urn:uuid:"), digits in either case, any version. Written in the lower-case hyphenated
// form.
//
//   field<FormattedUuid>("id", &IssuedCredential::id)
//
// Refusals: a value that is not a string is an invalid type expecting "a formatted UUID
// string"; a string that is not a UUID fails with "UUID parsing failed: " and what the
// parser refuses, for example
//   "UUID parsing failed: invalid length: expected 32, 36, 38 or 45 characters, found 35"
//   "UUID parsing failed: invalid character: expected a hexadecimal digit, found `g` at 3"
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tolm/codec/describe.h"
#include "tolm/spec/uuid.h"

namespace tolm::client {

// Why `text` is not a UUID in a standard text form; nothing when it is one.
std::optional<std::string> uuid_parse_failure(std::string_view text);

struct FormattedUuid {
  static codec::ReadResult<spec::Uuid> read(codec::Source& src);
  static void write(codec::Sink& sink, const spec::Uuid& uuid) {
    sink.string(spec::uuid_to_string(uuid));
  }
};

}  // namespace tolm::client
