#include "tolm/prompt/yaml_content.h"

#include <cmath>
#include <limits>

#include "tolm/codec/codec.h"
#include "tolm/codec/number_text.h"

namespace tolm::prompt {

namespace yaml = codec::yaml;
using codec::ReadError;
using codec::Value;

namespace {

constexpr std::string_view kEnumInput = "untagged and internally tagged enums do not support enum input";
constexpr std::string_view kJsonNumberOutOfRange = "JSON number out of range";
constexpr std::string_view kContentMismatch = "data did not match any variant of untagged enum PortableContent";

bool is_null_word(std::string_view s) {
  return s == "~" || s == "null" || s == "Null" || s == "NULL";
}

bool is_empty_plain(const yaml::Node& node) {
  return node.is_scalar() && node.scalar_style == yaml::ScalarStyle::Plain && node.text.empty();
}

YamlReadError error_at_mark(const YamlPath& path, std::optional<yaml::Mark> mark, std::string message) {
  return YamlReadError{std::move(message), path.text(), mark};
}

YamlReadError scalar_failure(const YamlPath& path, yaml::Error e) {
  return error_at_mark(path, e.mark, std::move(e.message));
}

// A sequence read element by element; an empty plain scalar (whatever its tag) is an
// empty list; anything else is refused with the wanted part "a sequence".
template <class Read>
auto read_sequence(const yaml::Node& node, const YamlPath& path, Read read_item)
    -> YamlReadResult<std::vector<typename decltype(read_item(node, path))::value_type>> {
  std::vector<typename decltype(read_item(node, path))::value_type> out;
  if (is_empty_plain(node)) return out;
  if (!node.is_sequence()) {
    return std::unexpected(
        yaml_error_at(node, path, codec::invalid_type(describe_yaml_node(node), "a sequence")));
  }
  out.reserve(node.items.size());
  for (std::size_t i = 0; i < node.items.size(); ++i) {
    YamlPath item_path = YamlPath::index_of(path, i);
    auto item = read_item(node.items[i], item_path);
    if (!item) return std::unexpected(std::move(item.error()));
    out.push_back(std::move(*item));
  }
  return out;
}

// ---- Variants without fields ---------------------------------------------------------

YamlReadResult<std::size_t> read_unit_variant(const yaml::Node& node, const YamlPath& path,
                                              std::span<const std::string_view> names) {
  auto find = [&](std::string_view name) -> YamlReadResult<std::size_t> {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return i;
    }
    return std::unexpected(yaml_error_at(node, path, codec::unknown_variant(name, names)));
  };
  if (node.has_local_tag()) {
    auto index = find(std::string_view(node.tag).substr(1));
    if (!index) return index;
    if (node.is_scalar()) {
      if (node.scalar_style == yaml::ScalarStyle::Plain && (node.text.empty() || is_null_word(node.text))) {
        return index;
      }
      return std::unexpected(
          yaml_error_at(node, path, codec::invalid_value(codec::describe_string(node.text), "null")));
    }
    return std::unexpected(
        yaml_error_at(node, path, codec::invalid_type(node.is_sequence() ? "sequence" : "map", "unit")));
  }
  if (node.is_scalar()) return find(node.text);
  return std::unexpected(yaml_error_at(
      node, path, codec::invalid_type(describe_yaml_node(node), "a YAML tag starting with '!'")));
}

// ---- Generic values ------------------------------------------------------------------

// A node as a held value for the untagged and internally tagged readers. A mapping key
// that is a string is kept as it is, an unsigned integer as the field position it names
// (codec::position_key); any other key makes `odd_key` true, and the content holding it
// fits no form, since every mapping inside content is read as a block or a media source,
// whose keys must be names or positions.
YamlReadResult<Value> generic_value(const yaml::Node& node, const YamlPath& path, bool& odd_key) {
  if (node.has_local_tag()) return std::unexpected(error_at_mark(path, node.mark, std::string(kEnumInput)));
  switch (node.kind) {
    case yaml::NodeKind::Scalar: {
      auto v = yaml::resolve_scalar(node, "any value");
      if (!v) return std::unexpected(scalar_failure(path, std::move(v.error())));
      return std::move(*v);
    }
    case yaml::NodeKind::Sequence: {
      auto items = read_sequence(node, path, [&](const yaml::Node& item, const YamlPath& at) { return generic_value(item, at, odd_key); });
      if (!items) return std::unexpected(std::move(items.error()));
      return Value(std::move(*items));
    }
    case yaml::NodeKind::Mapping:
      break;
  }
  codec::Object members;
  members.reserve(node.entries.size());
  for (const auto& entry : node.entries) {
    auto key = generic_value(entry.key, path, odd_key);
    if (!key) return key;
    std::string text;
    if (key->is_string()) {
      text = std::move(key->as_string());
    } else if (key->is_uint()) {
      text = codec::position_key(key->as_uint());
    } else {
      odd_key = true;
    }
    YamlPath value_path = YamlPath::key_of(path, entry.key.text);
    auto v = generic_value(entry.value, value_path, odd_key);
    if (!v) return v;
    // Repeated keys stay separate entries: the record readers refuse them.
    members.push_back(std::move(text), std::move(*v));
  }
  return Value(std::move(members));
}

// A message's content: the whole node is read as a held value first (failures there are
// reported as they are), then the text form and the block-list form are tried in turn.
YamlReadResult<PortableContent> read_content(const yaml::Node& node, const YamlPath& path,
                                             const yaml::Node& message, const YamlPath& message_path) {
  bool odd_key = false;
  auto held = generic_value(node, path, odd_key);
  if (!held) return std::unexpected(std::move(held.error()));
  if (!odd_key) {
    codec::ValueSource src(*held, /*held=*/true);
    src.read_position_keys();
    auto content = codec::read<PortableContent>(src);
    if (content) return std::move(*content);
  }
  return std::unexpected(yaml_error_at(message, message_path, codec::custom_error(std::string(kContentMismatch))));
}

constexpr std::array<std::string_view, 2> kMessageFields = {"role", "content"};

YamlReadResult<PortableMessage> read_message(const yaml::Node& node, const YamlPath& path) {
  PortableMessage out;
  auto seen = read_yaml_fields(
      node, path, kMessageFields, "struct PortableMessage",
      [&](std::size_t index, const yaml::Node& value, const YamlPath& value_path) -> YamlReadResult<void> {
        if (index == 0) {
          auto role = read_unit_variant(value, value_path, codec::Enum<PortableRole>::names);
          if (!role) return std::unexpected(std::move(role.error()));
          out.role = static_cast<PortableRole>(*role);
        } else {
          auto content = read_content(value, value_path, node, path);
          if (!content) return std::unexpected(std::move(content.error()));
          out.content = std::move(*content);
        }
        return {};
      });
  if (!seen) return std::unexpected(std::move(seen.error()));
  if (auto missing = yaml_missing_field(node, path, kMessageFields, *seen, {0, 1})) {
    return std::unexpected(std::move(*missing));
  }
  return out;
}

// ---- JSON values ---------------------------------------------------------------------

YamlReadResult<Value> json_value(const yaml::Node& node, const YamlPath& path);

YamlReadResult<codec::Object> json_members(const yaml::Node& node, const YamlPath& path) {
  codec::Object out;
  for (const auto& entry : node.entries) {
    if (!entry.key.is_scalar()) {
      return std::unexpected(yaml_error_at(
          entry.key, path, codec::invalid_type(entry.key.is_sequence() ? "sequence" : "map", "a string key")));
    }
    YamlPath value_path = YamlPath::key_of(path, entry.key.text);
    auto v = json_value(entry.value, value_path);
    if (!v) return std::unexpected(std::move(v.error()));
    out.set(entry.key.text, std::move(*v));
  }
  return out;
}

YamlReadResult<Value> json_value(const yaml::Node& node, const YamlPath& path) {
  if (node.has_local_tag()) {
    return std::unexpected(yaml_error_at(node, path, codec::invalid_type("enum", "any valid JSON value")));
  }
  switch (node.kind) {
    case yaml::NodeKind::Scalar: {
      auto v = yaml::resolve_scalar(node);
      if (!v) {
        bool integer_rule = node.tag == "!!int" || (node.tag.empty() && node.scalar_style == yaml::ScalarStyle::Plain);
        bool wide = false;
        if (integer_rule) (void)yaml::parse_core_integer(node.text, &wide);
        if (wide) return std::unexpected(error_at_mark(path, node.mark, std::string(kJsonNumberOutOfRange)));
        return std::unexpected(scalar_failure(path, std::move(v.error())));
      }
      if (v->is_float() && !std::isfinite(v->as_float())) return Value();
      return std::move(*v);
    }
    case yaml::NodeKind::Sequence: {
      auto items = read_sequence(node, path, [&](const yaml::Node& item, const YamlPath& at) { return json_value(item, at); });
      if (!items) return std::unexpected(std::move(items.error()));
      return Value(std::move(*items));
    }
    case yaml::NodeKind::Mapping:
      break;
  }
  auto members = json_members(node, path);
  if (!members) return std::unexpected(std::move(members.error()));
  return Value(std::move(*members));
}

// ---- Numbers -------------------------------------------------------------------------

// The text of a number's node: a plain scalar whatever its tag, or a literal block
// scalar carrying `tag`. Nothing for anything else.
const std::string* number_text(const yaml::Node& node, std::string_view tag) {
  if (!node.is_scalar()) return nullptr;
  if (node.scalar_style == yaml::ScalarStyle::Plain) return &node.text;
  if (node.scalar_style == yaml::ScalarStyle::Literal && node.tag == tag) return &node.text;
  return nullptr;
}

YamlReadError not_a_number(const yaml::Node& node, const YamlPath& path, std::string_view wanted) {
  return yaml_error_at(node, path, codec::invalid_type(describe_yaml_node(node), wanted));
}

}  // namespace

// ---- Paths and errors ----------------------------------------------------------------

void YamlPath::append_to(std::string& out) const {
  if (!parent_) return;
  parent_->append_to(out);
  if (index_plus_one_ != 0) {
    out += '[';
    codec::append_uint(out, index_plus_one_ - 1);
    out += ']';
  } else {
    if (!out.empty()) out += '.';
    out += key_;
  }
}

std::string YamlPath::text() const {
  std::string out;
  append_to(out);
  return out;
}

std::string YamlReadError::to_string() const {
  std::string out;
  if (!path.empty()) {
    out += path;
    out += ": ";
  }
  out += message;
  if (mark && mark->offset != 0) {
    out += " at line ";
    codec::append_uint(out, mark->line);
    out += " column ";
    codec::append_uint(out, mark->column);
  }
  return out;
}

YamlReadError yaml_error_at(const yaml::Node& node, const YamlPath& path, ReadError error) {
  return YamlReadError{std::move(error.message), path.text(), node.mark};
}

std::string describe_yaml_node(const yaml::Node& node) {
  if (node.is_sequence()) return "sequence";
  if (node.is_mapping()) return "map";
  auto v = yaml::resolve_scalar(node);  // local tags are not looked at
  if (!v) return codec::describe_string(node.text);
  return yaml::describe_scalar(*v);
}

YamlReadResult<bool> yaml_value_absent(const yaml::Node& node, const YamlPath& path) {
  if (!node.is_scalar() || node.scalar_style != yaml::ScalarStyle::Plain) return false;
  if (node.tag.empty()) return node.text.empty() || is_null_word(node.text);
  if (node.tag != "!!null") return false;
  if (is_null_word(node.text)) return true;
  return std::unexpected(yaml_error_at(node, path, codec::invalid_value(codec::describe_string(node.text), "null")));
}

YamlReadResult<std::string> read_yaml_text(const yaml::Node& node, const YamlPath& path) {
  if (node.is_scalar()) return node.text;
  return std::unexpected(yaml_error_at(node, path, codec::invalid_type(describe_yaml_node(node), "a string")));
}

YamlReadResult<std::vector<std::string>> read_yaml_texts(const yaml::Node& node, const YamlPath& path) {
  return read_sequence(node, path, read_yaml_text);
}

namespace detail {

YamlReadResult<std::span<const yaml::Entry>> yaml_fields_of(const yaml::Node& node, const YamlPath& path,
                                                            std::string_view expected) {
  if (node.is_mapping()) return std::span<const yaml::Entry>(node.entries);
  if (is_empty_plain(node)) return std::span<const yaml::Entry>();
  return std::unexpected(yaml_error_at(node, path, codec::invalid_type(describe_yaml_node(node), expected)));
}

YamlReadResult<std::size_t> yaml_field_index(const yaml::Entry& entry, const YamlPath& path,
                                             std::span<const std::string_view> names,
                                             std::span<const bool> seen, const yaml::Node& mapping) {
  const yaml::Node& key = entry.key;
  if (!key.is_scalar()) {
    return std::unexpected(
        yaml_error_at(key, path, codec::invalid_type(key.is_sequence() ? "sequence" : "map", "field identifier")));
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] != key.text) continue;
    if (seen[i]) return std::unexpected(yaml_error_at(mapping, path, codec::duplicate_field(names[i])));
    return i;
  }
  return std::unexpected(yaml_error_at(key, path, codec::unknown_field(key.text, names)));
}

}  // namespace detail

YamlReadResult<std::vector<PortableMessage>> read_yaml_messages(const yaml::Node& node, const YamlPath& path) {
  return read_sequence(node, path, read_message);
}

YamlReadResult<PromptFormat> read_yaml_prompt_format(const yaml::Node& node, const YamlPath& path) {
  auto index = read_unit_variant(node, path, codec::Enum<PromptFormat>::names);
  if (!index) return std::unexpected(std::move(index.error()));
  return static_cast<PromptFormat>(*index);
}

YamlReadResult<codec::Object> read_yaml_json_object(const yaml::Node& node, const YamlPath& path) {
  if (node.is_mapping()) return json_members(node, path);
  if (is_empty_plain(node)) return codec::Object();
  return std::unexpected(yaml_error_at(node, path, codec::invalid_type(describe_yaml_node(node), "a map")));
}

YamlReadResult<std::int64_t> read_yaml_i64(const yaml::Node& node, const YamlPath& path) {
  const std::string* text = number_text(node, "!!int");
  std::optional<Value> v;
  if (text) v = yaml::parse_core_integer(*text);
  if (v && v->is_uint() && v->as_uint() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(v->as_uint());
  }
  if (v && v->is_int()) return v->as_int();
  return std::unexpected(not_a_number(node, path, "i64"));
}

YamlReadResult<std::uint32_t> read_yaml_u32(const yaml::Node& node, const YamlPath& path) {
  const std::string* text = number_text(node, "!!int");
  std::optional<Value> v;
  if (text && text->find('-') == std::string::npos) v = yaml::parse_core_integer(*text);
  if (!v || !v->is_uint()) return std::unexpected(not_a_number(node, path, "u32"));
  if (v->as_uint() > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(yaml_error_at(node, path, codec::invalid_value(codec::describe_found(*v), "u32")));
  }
  return static_cast<std::uint32_t>(v->as_uint());
}

YamlReadResult<double> read_yaml_f64(const yaml::Node& node, const YamlPath& path) {
  const std::string* text = number_text(node, "!!float");
  std::optional<double> v;
  if (text) v = yaml::parse_core_float(*text);
  if (!v) return std::unexpected(not_a_number(node, path, "f64"));
  return *v;
}

}  // namespace tolm::prompt
