#include "tolm/codec/yaml_codec.h"

#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

namespace tolm::codec {

namespace {

// `e` at the position of `mark`.
ReadError at(ReadError e, const yaml::Mark& mark) {
  e.line = mark.line;
  e.column = mark.column;
  return e;
}

// A mapping key that is a collection: keys are strings.
ReadError key_not_a_string(bool sequence, const yaml::Mark& mark) {
  return at(invalid_type(sequence ? "sequence" : "map", "a string key"), mark);
}

// A local tag other than "!" alone: the value reads as a variant of that name.
bool wraps(std::string_view tag) {
  return tag.size() > 1 && !tag.starts_with("!!");
}

struct Converter {
  PositionTable positions;

  // Converts `node` into `out`, which does not move afterwards: every array and object is
  // sized before its members are converted in place, so positions are recorded at once.
  ReadResult<void> convert(const yaml::Node& node, Value& out) {
    Value* target = &out;
    if (wraps(node.tag)) {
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
            return std::unexpected(key_not_a_string(entry.key.is_sequence(), entry.key.mark));
          }
          const std::string& key = entry.key.text;
          if (members.find(key) != nullptr) {
            return std::unexpected(at(duplicate_field(key), entry.value.mark));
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

// Builds the positioned value of a document from its nodes as the reader meets them,
// with the converter's rules and its failures in the same order, without a node tree.
// Aliases are left to the converter: the builder stops at the first one.
//
// Values are built in their containers, which grow while open; once a container is
// closed it never grows again, so the positions of its members are recorded then.
class ValueBuilder final : public yaml::NodeReceiver {
 public:
  explicit ValueBuilder(PositionedValue& out) : out_(out) {}

  bool met_alias = false;
  std::optional<ReadError> failure;

  void scalar(const yaml::Mark& mark, std::string_view tag, std::string_view, yaml::ScalarStyle style,
              std::string_view text) override {
    if (stopped()) return;
    if (key_next()) {
      Frame& top = frames_.back();
      top.key.assign(text);
      top.key_next = false;
      return;
    }
    if (!check_key(mark)) return;
    auto v = yaml::resolve_scalar(text, tag, style, mark);
    if (!v) {
      failure = v.error().to_read_error();
      return;
    }
    place(std::move(*v), mark, tag);
  }

  void begin(const yaml::Mark& mark, yaml::NodeKind kind, yaml::CollectionStyle, std::string_view tag,
             std::string_view) override {
    if (stopped()) return;
    bool sequence = kind == yaml::NodeKind::Sequence;
    if (key_next()) {
      failure = key_not_a_string(sequence, mark);
      return;
    }
    if (!check_key(mark)) return;
    Frame frame;
    frame.value = sequence ? Value(Array{}) : Value(Object{});
    frame.mark = mark;
    if (wraps(tag)) frame.tag = tag;
    frame.key_next = !sequence;
    frame.members_from = members_.size();
    frames_.push_back(std::move(frame));
  }

  void end() override {
    if (stopped()) return;
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    std::size_t i = frame.members_from;
    if (frame.value.is_array()) {
      for (const Value& item : frame.value.as_array()) out_.positions.set(&item, members_[i++]);
    } else {
      for (const Member& m : std::as_const(frame.value).as_object()) out_.positions.set(&m.value, members_[i++]);
    }
    members_.resize(frame.members_from);
    place(std::move(frame.value), frame.mark, frame.tag);
  }

  void alias(const yaml::Mark&, std::string_view) override { met_alias = true; }

 private:
  struct Frame {
    Value value;
    yaml::Mark mark;
    std::string tag;          // a local tag that wraps the value, else empty
    bool key_next = false;    // mappings: the next node is a key
    std::string key;          // mappings: the key waiting for its value
    std::size_t members_from; // where this collection's members start in members_
  };

  bool stopped() const { return failure || met_alias; }
  bool key_next() const { return !frames_.empty() && frames_.back().key_next; }

  // A value of a mapping whose key is already there fails, at the value.
  bool check_key(const yaml::Mark& mark) {
    if (frames_.empty() || !frames_.back().value.is_object()) return true;
    const Frame& top = frames_.back();
    if (top.value.as_object().find(top.key) == nullptr) return true;
    failure = at(duplicate_field(top.key), mark);
    return false;
  }

  // Puts a finished value in its container (or at the root), wrapped when tagged.
  void place(Value v, const yaml::Mark& mark, std::string_view tag) {
    PositionTable::Position at{mark.line, mark.column};
    if (wraps(tag)) {
      Object wrapper;
      wrapper.push_back(std::string(tag.substr(1)), std::move(v));
      v = Value(std::move(wrapper));
      out_.positions.set(&std::as_const(v).as_object().members().front().value, at);
    }
    if (frames_.empty()) {
      out_.value = std::move(v);
      out_.positions.set(&out_.value, at);
      return;
    }
    Frame& top = frames_.back();
    if (top.value.is_array()) {
      top.value.as_array().push_back(std::move(v));
    } else {
      top.value.as_object().push_back(std::move(top.key), std::move(v));
      top.key_next = true;
    }
    members_.push_back(at);
  }

  PositionedValue& out_;
  std::vector<Frame> frames_;
  std::vector<PositionTable::Position> members_;  // of the open collections, in order
};

}  // namespace

ReadResult<void> yaml_text_to_positioned_value(std::string_view text, PositionedValue& out) {
  {
    ValueBuilder builder(out);
    auto read = yaml::read_document_events(text, builder);
    if (!read) {
      out = PositionedValue{};
      return std::unexpected(read.error().to_read_error());
    }
    if (!builder.met_alias) {
      if (!builder.failure) return {};
      out = PositionedValue{};
      return std::unexpected(std::move(*builder.failure));
    }
  }
  // Aliases are expanded in the node tree, under its bounds.
  out = PositionedValue{};
  auto doc = yaml::parse_document(text);
  if (!doc) return std::unexpected(doc.error().to_read_error());
  return yaml_to_positioned_value(*doc, out);
}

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
