// YAML forms of described records: reading through the generic reader with positions,
// writing through the card-file emitter.
//
// A YAML document is turned into a JSON value tree that remembers where each value
// stood; a key written twice in one mapping fails there with "duplicate field `k`" (at
// its second value), whatever would read the mapping; a mapping carrying a local tag ("!pre {identifier: x}") reads as the externally
// tagged variant {"pre": {...}}, which is how the writers put variants with fields.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "tolm/codec/describe.h"
#include "tolm/codec/yaml.h"
#include "tolm/codec/yaml_emitter.h"

namespace tolm::codec {

struct PositionedValue {
  Value value;
  PositionTable positions;
};

// Converts a parsed YAML node (scalars by the core schema of yaml::resolve_scalar) into
// `out`, in place: the position table points into out.value, so `out` must not move
// while the table is used. On failure `out` is left empty.
ReadResult<void> yaml_to_positioned_value(const yaml::Node& node, PositionedValue& out);

// Reads a YAML text that must hold exactly one document into `out` (which must not move
// while its table is used), as parse_document and then yaml_to_positioned_value do, with
// the same failures, without building the node tree when the document has no aliases.
ReadResult<void> yaml_text_to_positioned_value(std::string_view text, PositionedValue& out);

template <class T>
ReadResult<T> decode_yaml(std::string_view text) {
  PositionedValue tree;
  if (auto r = yaml_text_to_positioned_value(text, tree); !r) return std::unexpected(std::move(r.error()));
  ValueSource src(tree.value, /*held=*/false, &tree.positions);
  return Codec<T>::read(src);
}

// A sink over the card-file emitter, its own or one it is given. Variants with fields
// become mappings carrying the variant's name as a local tag.
class YamlSink final : public Sink {
 public:
  explicit YamlSink(NonFinite non_finite = NonFinite::Fail);
  // Writes into `out`, at its current place; the emitter outlives the sink.
  YamlSink(yaml::Emitter& out, NonFinite non_finite);
  ~YamlSink() override;

  void begin_object() override { check(out_->begin_mapping()); }
  void key(std::string_view key) override { check(out_->text(key)); }
  void end_object() override { check(out_->end_mapping()); }
  void begin_array() override { check(out_->begin_sequence()); }
  void end_array() override { check(out_->end_sequence()); }
  void null() override { check(out_->null()); }
  void boolean(bool b) override { check(out_->boolean(b)); }
  void int64(std::int64_t v) override { check(out_->integer(v)); }
  void uint64(std::uint64_t v) override { check(out_->unsigned_integer(v)); }
  void float64(double v) override;
  void string(std::string_view s) override { check(out_->text(s)); }
  void timestamp(std::string_view s) override { check(out_->timestamp(s)); }
  void begin_tagged_object(std::string_view name) override;
  void end_tagged_object() override { check(out_->end_mapping()); }
  void fail(std::string message) override;

  // The first failure of the writes so far (the emitter holds it too, and so gives no
  // text).
  yaml::EmitResult status() const;
  // The whole text, or the first failure.
  std::expected<std::string, WriteError> finish();

 private:
  void check(const yaml::EmitResult& r);
  std::unique_ptr<yaml::Emitter> owned_;
  yaml::Emitter* out_;
  NonFinite non_finite_;
};

template <class T>
std::expected<std::string, WriteError> encode_yaml(const T& value,
                                                   NonFinite non_finite = NonFinite::Fail) {
  YamlSink sink(non_finite);
  Codec<T>::write(sink, value);
  return sink.finish();
}

// Writes a described value at the emitter's current place. Card files write floats that
// are not finite as ".nan", ".inf" and "-.inf".
template <class T>
yaml::EmitResult write_yaml(yaml::Emitter& out, const T& value,
                            NonFinite non_finite = NonFinite::Keep) {
  YamlSink sink(out, non_finite);
  Codec<T>::write(sink, value);
  return sink.status();
}

}  // namespace tolm::codec
