#include "tolm/codec/record.h"

namespace tolm::codec {

ReadResult<std::size_t> read_unit_variant(Source& src, std::span<const std::string_view> names) {
  return read_unit_variant(src, names, false);
}

ReadResult<std::size_t> read_unit_variant(Source& src, std::span<const std::string_view> names,
                                          bool positions) {
  auto find = [&](std::string_view name) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return i;
    }
    return std::nullopt;
  };
  auto tok = src.peek();
  if (!tok) return std::unexpected(std::move(tok.error()));
  if (*tok == Token::String) {
    auto s = src.read_string();
    if (!s) return std::unexpected(std::move(s.error()));
    auto i = find(*s);
    if (!i) return std::unexpected(src.fix(unknown_variant(*s, names)));
    return *i;
  }
  if (positions && *tok == Token::Number) {
    auto n = src.read_number();
    if (!n) return std::unexpected(std::move(n.error()));
    if (n->is_uint() && n->as_uint() < names.size()) return static_cast<std::size_t>(n->as_uint());
    if (n->is_uint()) {
      std::string expected = "variant index 0 <= i < ";
      append_uint(expected, names.size());
      return std::unexpected(src.invalid_value(*n, expected));
    }
    return std::unexpected(src.fix(invalid_type(describe_found(*n), "string or map")));
  }
  if (*tok != Token::Object) return std::unexpected(src.not_a_variant());
  auto held = src.hold();
  if (!held) return std::unexpected(std::move(held.error()));
  const auto& obj = held->as_object();
  if (obj.size() != 1) return std::unexpected(src.fix(invalid_value("map", "map with a single key")));
  const auto& [key, value] = obj.members().front();
  auto i = find(key);
  if (!i) return std::unexpected(src.fix(unknown_variant(key, names)));
  bool unit = value.is_null() || (src.is_held() && value.is_object() && value.as_object().empty());
  if (!unit) return std::unexpected(src.fix(invalid_type(describe_found(value), "unit")));
  return *i;
}

ReadError untagged_mismatch(std::string_view union_name) {
  return custom_error("data did not match any variant of untagged enum " +
                      std::string(union_name));
}

}  // namespace tolm::codec
