#include "tolm/cardspec/card_spec.h"

#include "tolm/prompt/spec_body.h"

namespace tolm::cardspec {

namespace {

template <class Body>
std::expected<CardSpec, CardSpecError> wrap(codec::ReadResult<Body> body) {
  if (!body) return std::unexpected(CardSpecError{CardSpecError::Kind::Invalid, body.error().to_string()});
  return CardSpec(std::move(*body));
}

}  // namespace

std::expected<CardSpec, CardSpecError> read_card_spec(spec::CardKind kind, codec::Value spec) {
  if (spec.is_object()) spec.as_object().swap_remove("type");
  using K = spec::CardKind;
  switch (kind) {
    case K::Data:
      return wrap(card::data::read_data_spec(std::move(spec)));
    case K::Model:
      return wrap(card::model::read_model_spec(std::move(spec)));
    case K::Experiment:
      return wrap(service::read_experiment_spec(std::move(spec)));
    case K::Prompt:
      return wrap(prompt::read_prompt_card_spec(std::move(spec)));
    case K::Agent:
      return wrap(agent::read_agent_spec(std::move(spec)));
    case K::Verifier:
      return wrap(verify::read_verifier_spec(std::move(spec)));
    case K::Service:
      return wrap(service::read_service_spec(std::move(spec)));
    case K::Policy:
      return wrap(service::read_policy_spec(std::move(spec)));
    case K::Mcp:
      return wrap(service::read_mcp_spec(std::move(spec)));
    case K::Audit:
      return wrap(service::read_audit_spec(std::move(spec)));
    case K::Artifact:
      return wrap(service::read_artifact_spec(std::move(spec)));
    case K::Trigger:
      return wrap(ops::read_trigger_spec(std::move(spec)));
    case K::Operator:
      return wrap(ops::read_operator_spec(std::move(spec)));
    case K::Source:
      return wrap(source::read_source_spec(std::move(spec)));
    case K::External:
      break;
  }
  return std::unexpected(CardSpecError{CardSpecError::Kind::ExternalRefused, std::string(kExternalRefused)});
}

std::expected<CardSpec, graph::SpecDecodeError> read_card_spec_for_kind(spec::CardKind kind,
                                                                         codec::Value spec) {
  auto r = read_card_spec(kind, std::move(spec));
  if (!r) {
    return std::unexpected(
        graph::SpecDecodeError{std::string(spec::card_kind_name(kind)), std::move(r.error().message)});
  }
  return std::move(*r);
}

void write_card_spec(codec::Sink& sink, const CardSpec& spec) {
  std::visit([&sink]<class Body>(const Body& body) { codec::Codec<Body>::write(sink, body); },
             static_cast<const CardSpec::variant&>(spec));
}

namespace {

std::expected<std::string, codec::WriteError> finish(codec::JsonTextSink& sink) {
  if (sink.error()) return std::unexpected(*sink.error());
  return sink.take();
}

}  // namespace

std::expected<std::string, codec::WriteError> card_spec_pretty_json(const CardSpec& spec) {
  codec::JsonTextSink sink(card::kCardJsonText);
  write_card_spec(sink, spec);
  return finish(sink);
}

void write_authored_prompt(codec::Sink& sink, const prompt::Prompt& prompt) {
  codec::Codec<prompt::Prompt>::write(sink, prompt);
}

std::expected<std::string, codec::WriteError> authored_prompt_pretty_json(const prompt::Prompt& prompt) {
  codec::JsonTextSink sink(card::kCardJsonText);
  write_authored_prompt(sink, prompt);
  return finish(sink);
}

std::expected<void, codec::WriteError> write_card(codec::Sink& sink, const card::CardHelper& envelope,
                                                  const CardSpec& spec) {
  if (envelope.kind != spec.kind()) {
    return std::unexpected(codec::WriteError{
        "card kind " + std::string(spec::card_kind_name(envelope.kind)) + " does not match its spec of kind " +
        std::string(spec::card_kind_name(spec.kind()))});
  }
  sink.begin_object();
  sink.key("apiVersion");
  codec::Codec<std::string>::write(sink, envelope.api_version);
  sink.key("kind");
  codec::Codec<spec::CardKind>::write(sink, envelope.kind);
  sink.key("metadata");
  codec::Codec<card::Metadata>::write(sink, envelope.metadata);
  sink.key("spec");
  write_card_spec(sink, spec);
  sink.key("relationships");
  codec::Codec<card::Relationships>::write(sink, envelope.relationships);
  if (envelope.status) {
    sink.key("status");
    codec::Codec<card::Status>::write(sink, *envelope.status);
  }
  sink.end_object();
  return {};
}

std::expected<std::string, codec::WriteError> card_pretty_json(const card::CardHelper& envelope,
                                                               const CardSpec& spec) {
  codec::JsonTextSink sink(card::kCardJsonText);
  if (auto ok = write_card(sink, envelope, spec); !ok) return std::unexpected(ok.error());
  return finish(sink);
}

codec::Value card_ref_json_value(const spec::CardRef& ref) { return codec::encode_value(ref); }

codec::Value operator_spec_json_value(const ops::OperatorSpec& spec) {
  return codec::encode_value(spec);
}

}  // namespace tolm::cardspec
