// Test support for YAML card files: a spec body as the value of the key "spec" of a
// one-key document, and that body read back by kind.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "tolm/cardspec/card_yaml.h"
#include "tolm/codec/yaml_codec.h"

namespace tolm::cardspec::card_yaml_testing {

// The document "spec: <body>", or the writer's first failure.
inline std::expected<std::string, codec::WriteError> spec_document(const CardSpec& spec) {
  codec::yaml::Emitter out;
  out.begin_mapping();
  out.text("spec");
  write_card_spec_yaml(out, spec);
  out.end_mapping();
  return out.finish();
}

// The value under "spec" of a YAML document, read back by kind.
inline std::expected<CardSpec, std::string> read_spec_document(spec::CardKind kind, std::string_view text) {
  auto doc = codec::yaml::parse_document(text);
  if (!doc) return std::unexpected(doc.error().to_string());
  codec::PositionedValue tree;
  if (auto r = codec::yaml_to_positioned_value(*doc, tree); !r) return std::unexpected(r.error().to_string());
  const codec::Value* body = tree.value.get("spec");
  if (body == nullptr) return std::unexpected(std::string("no spec"));
  auto r = read_card_spec(kind, *body);
  if (!r) return std::unexpected(r.error().message);
  return std::move(*r);
}

}  // namespace tolm::cardspec::card_yaml_testing
