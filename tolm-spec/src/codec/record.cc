#include "tolm/codec/record.h"

namespace tolm::codec {

ReadResult<std::size_t> read_unit_variant(Source& src, std::span<const std::string_view> names) {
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
  if (*tok != Token::Object) return std::unexpected(src.invalid_type("string or map"));
  auto held = src.hold();
  if (!held) return std::unexpected(std::move(held.error()));
  const auto& obj = held->as_object();
  if (obj.size() != 1) return std::unexpected(src.fix(invalid_value("map", "map with a single key")));
  const auto& [key, value] = obj.members().front();
  auto i = find(key);
  if (!i) return std::unexpected(src.fix(unknown_variant(key, names)));
  if (!value.is_null()) return std::unexpected(src.fix(invalid_type(describe_found(value), "unit")));
  return *i;
}

ReadError untagged_mismatch(std::string_view union_name) {
  return custom_error("data did not match any variant of untagged enum " +
                      std::string(union_name));
}

}  // namespace tolm::codec
