#include "tolm/codec/yaml_codec.h"

#include <cmath>
#include <string_view>

namespace tolm::codec {

namespace {

struct Converter {
  PositionTable positions;

  // Converts `node` into `out`, which does not move afterwards: every array and object is
  // sized before its members are converted in place, so positions are recorded at once.
  ReadResult<void> convert(const yaml::Node& node, Value& out) {
    Value* target = &out;
    if (node.has_local_tag() && node.tag.size() > 1) {
      out = Value(Object{});
      target = &out.as_object().push_back(node.tag.substr(1), Value());
      note(out, node);
    }
    note(*target, node);
    switch (node.kind) {
      case yaml::NodeKind::Scalar: {
        auto v = yaml::resolve_scalar(node);
        if (!v) return std::unexpected(v.error().to_read_error());
        *target = std::move(*v);
        return {};
      }
      case yaml::NodeKind::Sequence: {
        *target = Value(Array(node.items.size()));
        Array& items = target->as_array();
        for (std::size_t i = 0; i < items.size(); ++i) {
          if (auto r = convert(node.items[i], items[i]); !r) return r;
        }
        return {};
      }
      case yaml::NodeKind::Mapping: {
        // A key written twice is refused where it is met, at its value, whatever reads
        // the mapping (a record's fields or a value held whole): an object never holds a
        // key twice, and nothing is kept silently.
        *target = Value(Object{});
        Object& members = target->as_object();
        members.reserve(node.entries.size());
        for (const auto& entry : node.entries) {
          if (!entry.key.is_scalar()) {
            ReadError e = invalid_type(entry.key.is_sequence() ? "sequence" : "map", "a string key");
            e.line = entry.key.mark.line;
            e.column = entry.key.mark.column;
            return std::unexpected(std::move(e));
          }
          const std::string& key = entry.key.text;
          if (members.find(key) != nullptr) {
            ReadError e = duplicate_field(key);
            e.line = entry.value.mark.line;
            e.column = entry.value.mark.column;
            return std::unexpected(std::move(e));
          }
          if (auto r = convert(entry.value, members.push_back(key, Value())); !r) return r;
        }
        return {};
      }
    }
    return {};
  }

  void note(const Value& value, const yaml::Node& node) {
    positions.set(&value, {node.mark.line, node.mark.column});
  }
};

}  // namespace

ReadResult<void> yaml_to_positioned_value(const yaml::Node& node, PositionedValue& out) {
  Converter c;
  if (auto r = c.convert(node, out.value); !r) {
    out = PositionedValue{};
    return r;
  }
  out.positions = std::move(c.positions);
  return {};
}

YamlSink::YamlSink(NonFinite non_finite)
    : owned_(std::make_unique<yaml::Emitter>()), out_(owned_.get()), non_finite_(non_finite) {}

YamlSink::YamlSink(yaml::Emitter& out, NonFinite non_finite) : out_(&out), non_finite_(non_finite) {}

YamlSink::~YamlSink() = default;

void YamlSink::check(const yaml::EmitResult& r) {
  if (!r) fail(r.error().message);
}

void YamlSink::float64(double v) {
  if (!std::isfinite(v) && non_finite_ == NonFinite::Fail) fail(std::string(kNonFiniteFloat));
  check(out_->floating(v));
}

void YamlSink::begin_tagged_object(std::string_view name) {
  std::string tag = "!";
  tag += name;
  check(out_->begin_mapping(tag));
}

void YamlSink::fail(std::string message) {
  if (error()) return;
  // A value the writer refuses is the emitter's failure as well, so that it is the
  // first failure of every later call and of finish().
  (void)out_->fail(message);
  Sink::fail(std::move(message));
}

yaml::EmitResult YamlSink::status() const {
  if (error()) return std::unexpected(*error());
  return {};
}

std::expected<std::string, WriteError> YamlSink::finish() {
  if (auto ok = status(); !ok) return std::unexpected(ok.error());
  return out_->finish();
}

}  // namespace tolm::codec
