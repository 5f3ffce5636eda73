#include "tolm/cardspec/card_yaml.h"

#include "tolm/codec/yaml_codec.h"

namespace tolm::cardspec {

codec::yaml::EmitResult write_card_ref_yaml(codec::yaml::Emitter& out, const spec::CardRef& ref) {
  return codec::write_yaml(out, ref);
}

codec::yaml::EmitResult write_timestamp_yaml(codec::yaml::Emitter& out, const codec::UtcDateTime& at) {
  return codec::write_yaml(out, at);
}

codec::yaml::EmitResult write_card_relationships_yaml(
    codec::yaml::Emitter& out, std::string_view key,
    const std::vector<card::CardRelationship>& relationships) {
  if (auto ok = out.text(key); !ok) return ok;
  return codec::write_yaml(out, relationships);
}

codec::yaml::EmitResult write_card_spec_yaml(codec::yaml::Emitter& out, const CardSpec& spec) {
  codec::YamlSink sink(out, codec::NonFinite::Keep);
  write_card_spec(sink, spec);
  return sink.status();
}

std::expected<std::string, codec::WriteError> write_card_envelope_yaml(const card::CardHelper& envelope,
                                                                       const CardSpec& spec) {
  codec::yaml::Emitter out;
  codec::YamlSink sink(out, codec::NonFinite::Keep);
  if (auto ok = write_card(sink, envelope, spec); !ok) return std::unexpected(ok.error());
  if (auto ok = sink.status(); !ok) return std::unexpected(ok.error());
  return out.finish();
}

}  // namespace tolm::cardspec
