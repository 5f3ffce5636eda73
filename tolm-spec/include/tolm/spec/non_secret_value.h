// NonSecretValue: the typed plain value of the open maps of spec bodies, and the shared
// readers of reference lists and value maps.
//
// Wire form: adjacently tagged by "type" and "value" (either order; other keys skipped),
// or the sequence [type, value]:
//   {"type": "str", "value": "x"}     {"type": "number", "value": 3.0}
//   {"type": "bool", "value": true}   {"type": "list", "value": [<tagged>, ...]}
//   {"type": "object", "value": {"k": <tagged>, ...}}   (kept in ascending key order)
#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "tolm/codec/describe.h"
#include "tolm/spec/card_ref.h"

namespace tolm::spec {

struct NonSecretValue;
using NonSecretList = std::vector<NonSecretValue>;
using NonSecretMap = std::map<std::string, NonSecretValue>;

struct NonSecretValue : std::variant<std::string, double, bool, NonSecretList, NonSecretMap> {
  using variant::variant;
  friend bool operator==(const NonSecretValue&, const NonSecretValue&) = default;
};

// A list of references: an array whose elements are each read as a Ref.
codec::ReadResult<std::vector<Ref>> read_ref_list(codec::Value value);
// A map of values: an object whose member values are each read as a NonSecretValue.
codec::ReadResult<NonSecretMap> read_non_secret_map(codec::Value value);

}  // namespace tolm::spec

namespace tolm::codec {

template <>
struct Union<spec::NonSecretValue> {
  static constexpr std::string_view name = "NonSecretValue";
  static constexpr Tagging tagging = Tagging::Adjacent;
  static constexpr UnionOptions options{.tag = "type", .content = "value"};
  static constexpr std::array<std::string_view, 5> names = {"str", "number", "bool", "list",
                                                            "object"};
};
TOLM_DECLARE_CODEC(spec::NonSecretValue);

}  // namespace tolm::codec
