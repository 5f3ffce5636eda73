#include "cards.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>
#include <variant>

#include "forms.h"
#include "tolm/cardspec/card_spec.h"
#include "tolm/cardspec/card_yaml.h"
#include "tolm/loader/loader.h"

namespace tolm::roundtrip {

// The bodies and the envelope are made by the group files that register them.
extern template card::CardHelper Gen::make<card::CardHelper>();
extern template card::data::DataSpec Gen::make<card::data::DataSpec>();
extern template card::model::ModelSpec Gen::make<card::model::ModelSpec>();
extern template service::ExperimentSpec Gen::make<service::ExperimentSpec>();
extern template agent::AgentSpec Gen::make<agent::AgentSpec>();
extern template verify::VerifierSpec Gen::make<verify::VerifierSpec>();
extern template service::ServiceSpec Gen::make<service::ServiceSpec>();
extern template service::PolicySpec Gen::make<service::PolicySpec>();
extern template service::McpSpec Gen::make<service::McpSpec>();
extern template service::AuditSpec Gen::make<service::AuditSpec>();
extern template service::ArtifactSpec Gen::make<service::ArtifactSpec>();
extern template ops::TriggerSpec Gen::make<ops::TriggerSpec>();
extern template ops::OperatorSpec Gen::make<ops::OperatorSpec>();
extern template source::SourceSpec Gen::make<source::SourceSpec>();

namespace {

cardspec::CardSpec make_body(spec::CardKind kind, Gen& g) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    std::optional<cardspec::CardSpec> out;
    ((static_cast<std::size_t>(kind) == I
          ? (void)out.emplace(std::in_place_index<I>,
                              g.make<std::variant_alternative_t<I, cardspec::CardSpec::variant>>())
          : (void)0),
     ...);
    return std::move(*out);
  }(std::make_index_sequence<std::variant_size_v<cardspec::CardSpec::variant>>{});
}

codec::Value written_body(const cardspec::CardSpec& body) {
  codec::ValueSink sink;
  cardspec::write_card_spec(sink, body);
  return sink.take();
}

// The card read from `text`: the envelope, and its body read by its kind.
std::expected<std::pair<card::CardHelper, cardspec::CardSpec>, std::string> read_card(
    std::string_view form, std::string_view text, const codec::ReadResult<card::CardHelper>& envelope) {
  if (!envelope) return std::unexpected(form_failure(form, envelope.error().to_string(), text));
  auto body = cardspec::read_card_spec(envelope->kind, envelope->spec);
  if (!body) return std::unexpected(form_failure(form, "spec: " + body.error().message, text));
  return std::pair{*envelope, std::move(*body)};
}

// The one card of a card file holding `text`, read by the loader.
std::expected<loader::LoadedCard, std::string> load_card_file(const std::string& text) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tolm-roundtrip-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return std::unexpected(std::string("no temporary directory"));
  std::filesystem::path dir(pattern);
  std::filesystem::path file = dir / "card.yaml";
  {
    std::ofstream out(file, std::ios::binary);
    out << text;
  }
  auto cards = loader::read_card_file(file, dir);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  if (!cards) {
    std::string why;
    for (const auto& d : cards.error()) why += d.message + "\n";
    return std::unexpected(why);
  }
  if (cards->size() != 1) return std::unexpected("the file held " + std::to_string(cards->size()) + " cards");
  return std::move(cards->front());
}

}  // namespace

std::expected<CardRoundTrip, std::string> check_card(spec::CardKind kind, std::uint64_t seed, bool deep) {
  GenOptions options;
  if (deep) options.deep_to = kDepthBound;
  Gen g(seed, options);
  g.depth = 1;  // inside the envelope
  cardspec::CardSpec body = make_body(kind, g);
  if (g.failure()) return std::unexpected("cannot make a body: " + *g.failure());
  Gen envelope_gen(~seed);
  card::CardHelper card = envelope_gen.make<card::CardHelper>();
  if (envelope_gen.failure()) return std::unexpected("cannot make an envelope: " + *envelope_gen.failure());
  card.kind = kind;
  card.spec = written_body(body);
  CardRoundTrip out{.depth = depth_of(codec::encode_value(card)), .deep = g.deep_made()};
  if (out.deep && out.depth != kDepthBound) {
    return std::unexpected("the deep card nests " + std::to_string(out.depth) + " levels, not " +
                           std::to_string(kDepthBound));
  }

  auto yaml = cardspec::write_card_envelope_yaml(card, body);
  if (!yaml) return std::unexpected(form_failure("YAML card", "refused: " + yaml.error().message, ""));
  auto back = read_card("YAML card", *yaml, codec::decode_yaml<card::CardHelper>(*yaml));
  if (!back) return std::unexpected(back.error());
  if (!(back->first == card) || !(back->second == body)) {
    auto json = card::envelope_pretty_json(back->first);
    return std::unexpected(form_failure("YAML card", "read back different:\n" + json.value_or(""), *yaml));
  }
  auto again = cardspec::write_card_envelope_yaml(back->first, back->second);
  if (!again || *again != *yaml) {
    return std::unexpected(form_failure("YAML card", "written again differently:\n" + again.value_or(""), *yaml));
  }

  // The card-file loader reads the same text from a file.
  if (auto loaded = load_card_file(*yaml); !loaded) {
    return std::unexpected(form_failure("YAML card file", loaded.error(), *yaml));
  } else if (loaded->kind != card.kind || loaded->api_version != card.api_version ||
             !(loaded->metadata == card.metadata) || !(loaded->spec == body)) {
    return std::unexpected(form_failure("YAML card file", "read back different", *yaml));
  }

  auto json = cardspec::card_pretty_json(card, body);
  if (!json) return std::unexpected(form_failure("JSON card", "refused: " + json.error().message, ""));
  auto json_back = read_card("JSON card", *json, codec::decode_json<card::CardHelper>(*json));
  if (!json_back) return std::unexpected(json_back.error());
  if (!(json_back->first == card) || !(json_back->second == body)) {
    return std::unexpected(form_failure("JSON card", "read back different", *json));
  }
  return out;
}

}  // namespace tolm::roundtrip
