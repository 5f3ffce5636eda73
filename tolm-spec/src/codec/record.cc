#include "tolm/codec/record.h"

#include <bitset>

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

namespace detail {

ReadResult<void> read_object_body(Source& src, const RecordReader& record, void* out) {
  const std::span<const FieldReader> fields = record.fields;
  const std::size_t n = fields.size();
  std::bitset<kMaxRecordFields> seen;
  while (true) {
    auto key = src.next_key();
    if (!key) return std::unexpected(std::move(key.error()));
    if (!*key) break;
    std::string_view k = **key;
    // A field named by its position (see position_key).
    std::optional<std::uint64_t> position;
    if (src.reads_position_keys()) position = key_position(k);
    if (position && *position < n) k = fields[*position].name;
    auto names_key = [&](const FieldReader& f) {
      return f.name == k || (!f.alias.empty() && f.alias == k);
    };
    std::size_t index = 0;
    while (index < n && !names_key(fields[index])) ++index;
    if (index < n) {
      std::optional<ReadError> err;
      if (seen[index]) {
        err = src.fix(duplicate_field(fields[index].name));
      } else {
        seen[index] = true;
        if (auto r = fields[index].read(src, out); !r) err = std::move(r.error());
      }
      if (err) {
        src.abandon_object();
        return std::unexpected(src.fix(std::move(*err)));
      }
      continue;
    }
    if (position && record.unknown == Unknown::Refuse) {
      std::string found = "integer `";
      append_uint(found, *position);
      std::string expected = "field index 0 <= i < ";
      append_uint(expected, n);
      return std::unexpected(src.fix(invalid_value(found + "`", expected)));
    }
    switch (record.unknown) {
      case Unknown::Refuse:
        return std::unexpected(src.fix(unknown_field(k, record.names)));
      case Unknown::Collect:
        TOLM_TRY(record.collect(src, out, k));
        break;
      case Unknown::Skip:
        TOLM_TRY(src.skip());
        break;
    }
  }
  for (std::size_t index = 0; index < n; ++index) {
    if (seen[index]) continue;
    if (auto missing = fields[index].absent(out)) {
      src.abandon_object();
      return std::unexpected(src.fix(std::move(*missing)));
    }
  }
  return {};
}

ReadResult<void> read_array_body(Source& src, const RecordReader& record, void* out,
                                 bool every_element) {
  const std::span<const FieldReader> fields = record.fields;
  const std::size_t n = fields.size();
  bool exhausted = false;
  for (std::size_t index = 0; index < n; ++index) {
    if (!exhausted) {
      auto more = src.next_element();
      if (!more) return std::unexpected(std::move(more.error()));
      exhausted = !*more;
    }
    if (!exhausted) {
      TOLM_TRY(fields[index].read(src, out));
    } else if (every_element || fields[index].absent(out)) {
      std::string expected = "struct " + std::string(record.name) + " with ";
      append_uint(expected, n);
      expected += n == 1 ? " element" : " elements";
      src.abandon_array();
      return std::unexpected(src.fix(invalid_length(index, expected)));
    }
  }
  return src.end_array(n);
}

}  // namespace detail

}  // namespace tolm::codec
