// YAML card files: the whole document of a card, its spec body and the pieces every
// card writer shares, all written into one card-file emitter (codec/yaml_emitter.h).
//
// Every piece is its record's description written through the YAML sink, so a YAML card
// has the keys, order and omissions of the JSON card; the YAML text differs only where
// the format does: a version bump with fields is a mapping carrying a local tag
// ("bump: !pre" then "identifier" on the next line), and floats that are not finite are
// written ".nan", ".inf" and "-.inf" (YAML has text for them) instead of being refused.
//
//   codec::yaml::Emitter out;
//   out.begin_mapping();
//   out.text("data");
//   write_card_ref_yaml(out, ref);     // kind, name, version[, space][, uid]
//   out.end_mapping();
//   auto text = out.finish();          // the text, or the first failure of any call
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "tolm/cardspec/card_spec.h"
#include "tolm/codec/timestamp.h"
#include "tolm/codec/yaml_emitter.h"

namespace tolm::cardspec {

// The card-reference mapping at the current place.
codec::yaml::EmitResult write_card_ref_yaml(codec::yaml::Emitter& out, const spec::CardRef& ref);

// The date-time as RFC 3339 text ending in "Z", a text scalar.
codec::yaml::EmitResult write_timestamp_yaml(codec::yaml::Emitter& out, const codec::UtcDateTime& at);

// The key, then the sequence of relationship mappings ("ref", then "alias" when set).
codec::yaml::EmitResult write_card_relationships_yaml(
    codec::yaml::Emitter& out, std::string_view key,
    const std::vector<card::CardRelationship>& relationships);

// The body of `spec` at the current place (right after the key "spec"): the mapping of
// its kind's body, with no tag or kind key. Fails as card_spec_pretty_json does, except
// that floats that are not finite are written.
codec::yaml::EmitResult write_card_spec_yaml(codec::yaml::Emitter& out, const CardSpec& spec);

// The whole YAML card file of a card: apiVersion, kind, metadata, spec (written from
// `spec`; the envelope's own "spec" value is not used), relationships ("{}" when empty),
// status (when set), ending in a line break. Fails, with no partial text, on the first
// failure of any piece, and when the envelope's kind is not the kind of `spec`.
std::expected<std::string, codec::WriteError> write_card_envelope_yaml(const card::CardHelper& envelope,
                                                                       const CardSpec& spec);

}  // namespace tolm::cardspec
