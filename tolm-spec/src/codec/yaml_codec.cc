#include "tolm/codec/yaml_codec.h"

#include <cmath>
#include <string_view>
#include <unordered_set>

namespace tolm::codec {

namespace {

struct Converter {
  PositionTable positions;

  ReadResult<Value> convert(const yaml::Node& node) {
    ReadResult<Value> out = convert_untagged(node);
    if (out && node.has_local_tag() && node.tag.size() > 1) {
      Object wrapped;
      wrapped.push_back(node.tag.substr(1), std::move(*out));
      out = Value(std::move(wrapped));
    }
    return out;
  }

  ReadResult<Value> convert_untagged(const yaml::Node& node) {
    switch (node.kind) {
      case yaml::NodeKind::Scalar: {
        auto v = yaml::resolve_scalar(node);
        if (!v) return std::unexpected(v.error().to_read_error());
        return std::move(*v);
      }
      case yaml::NodeKind::Sequence: {
        Array items;
        items.reserve(node.items.size());
        for (const auto& item : node.items) {
          auto v = convert(item);
          if (!v) return v;
          items.push_back(std::move(*v));
        }
        return Value(std::move(items));
      }
      case yaml::NodeKind::Mapping: {
        // A key written twice is refused where it is met, at its value, whatever reads
        // the mapping (a record's fields or a value held whole): an object never holds a
        // key twice, and nothing is kept silently.
        constexpr std::size_t kLinearKeys = 16;
        std::unordered_set<std::string_view> keys;
        Object members;
        for (const auto& entry : node.entries) {
          if (!entry.key.is_scalar()) {
            ReadError e = invalid_type(entry.key.is_sequence() ? "sequence" : "map", "a string key");
            e.line = entry.key.mark.line;
            e.column = entry.key.mark.column;
            return std::unexpected(std::move(e));
          }
          const std::string& key = entry.key.text;
          bool repeated = false;
          if (node.entries.size() <= kLinearKeys) {
            repeated = members.find(key) != nullptr;
          } else {
            repeated = !keys.insert(std::string_view(key)).second;
          }
          if (repeated) {
            ReadError e = duplicate_field(key);
            e.line = entry.value.mark.line;
            e.column = entry.value.mark.column;
            return std::unexpected(std::move(e));
          }
          auto v = convert(entry.value);
          if (!v) return v;
          members.push_back(key, std::move(*v));
        }
        return Value(std::move(members));
      }
    }
    return Value();
  }

  // Positions are recorded once the tree no longer moves.
  void record(const yaml::Node& node, const Value& value) {
    const yaml::Node* source = &node;
    const Value* target = &value;
    if (node.has_local_tag() && node.tag.size() > 1 && value.is_object() &&
        value.as_object().size() == 1) {
      positions[target] = {node.mark.line, node.mark.column};
      target = &value.as_object().members().front().value;
    }
    positions[target] = {source->mark.line, source->mark.column};
    if (node.is_sequence() && target->is_array()) {
      const auto& items = target->as_array();
      for (std::size_t i = 0; i < items.size() && i < node.items.size(); ++i) {
        record(node.items[i], items[i]);
      }
    } else if (node.is_mapping() && target->is_object()) {
      // Entries and members correspond one to one.
      const auto& members = target->as_object().members();
      for (std::size_t i = 0; i < members.size() && i < node.entries.size(); ++i) {
        record(node.entries[i].value, members[i].value);
      }
    }
  }
};

}  // namespace

ReadResult<void> yaml_to_positioned_value(const yaml::Node& node, PositionedValue& out) {
  Converter c;
  auto v = c.convert(node);
  if (!v) return std::unexpected(std::move(v.error()));
  out.value = std::move(*v);
  c.record(node, out.value);
  out.positions = std::move(c.positions);
  return {};
}

void YamlSink::check(const yaml::EmitResult& r) {
  if (!r) fail(r.error().message);
}

void YamlSink::float64(double v) {
  if (!std::isfinite(v) && non_finite_ == NonFinite::Fail) fail(std::string(kNonFiniteFloat));
  check(out_.floating(v));
}

void YamlSink::begin_tagged_object(std::string_view name) {
  std::string tag = "!";
  tag += name;
  check(out_.begin_mapping(tag));
}

std::expected<std::string, WriteError> YamlSink::finish() {
  if (error()) return std::unexpected(*error());
  return out_.finish();
}

}  // namespace tolm::codec
