// Reading a record from a YAML text that must hold exactly one document in which no
// mapping repeats a key.
//
//   auto manifest = decode_single_yaml_document<HydratedBundleManifest>(bytes);
//
// The document is checked whole first (every scalar resolves; a repeated key fails with
// "duplicate entry with key \"name\"" at its mapping), then read by the record's reader
// with the position of each value. No document, or a second one, fails. JSON text is
// YAML and reads the same way.
#pragma once

#include <string_view>

#include "tolm/codec/describe.h"
#include "tolm/codec/try.h"
#include "tolm/codec/yaml.h"
#include "tolm/codec/yaml_codec.h"

namespace tolm::client {

template <class T>
codec::ReadResult<T> decode_single_yaml_document(std::string_view text) {
  auto doc = codec::yaml::parse_document(text);
  if (!doc) return std::unexpected(doc.error().to_read_error());
  if (auto ok = codec::yaml::check_document(*doc); !ok) return std::unexpected(ok.error().to_read_error());
  codec::PositionedValue tree;
  TOLM_TRY(codec::yaml_to_positioned_value(*doc, tree));
  codec::ValueSource src(tree.value, /*held=*/false, &tree.positions);
  return codec::Codec<T>::read(src);
}

}  // namespace tolm::client
