#include "tolm/agent/agent_card.h"

#include <chrono>

#include "tolm/semver/version.h"
#include "tolm/spec/identifier.h"

namespace tolm::agent {

namespace {

constexpr std::string_view kApiVersion = "tolm/v1";

codec::UtcDateTime now_utc() {
  auto now = std::chrono::system_clock::now();
  auto seconds = std::chrono::floor<std::chrono::seconds>(now);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now - seconds).count();
  return codec::UtcDateTime{std::chrono::sys_seconds(seconds.time_since_epoch()),
                            static_cast<std::uint32_t>(nanos)};
}

}  // namespace

error::TolmError agent_validation_error(std::string message) {
  codec::Object details{{"detail", message}};
  return error::TolmError::make(error::ErrorKind::AgentValidation, std::move(message), std::move(details));
}

std::expected<card::CardHelper, error::TolmError> build_card_envelope_metadata(const AgentCard& card) {
  auto fail = [](std::string text) { return std::unexpected(agent_validation_error(std::move(text))); };
  if (auto ok = spec::is_valid_identifier(card.name, 3); !ok) {
    return fail("metadata.name must be a valid CardName: " + std::string(spec::message(ok.error())));
  }
  if (auto ok = semver::parse_semver_version(card.version); !ok) {
    return fail("metadata.version must be a semantic version: " + semver::semver_error_fmt(ok.error()));
  }
  if (card.space.empty()) return fail("metadata.space is required and cannot be empty");
  if (auto ok = spec::is_valid_identifier(card.space, 3); !ok) {
    return fail("metadata.space is invalid: " + std::string(spec::message(ok.error())));
  }
  if (!card.uid.empty()) {
    if (auto ok = spec::parse_uuid_v7(card.uid); !ok) {
      return fail("metadata.uid is invalid: " + std::string(spec::message(ok.error())));
    }
  }

  codec::ValueSink spec_sink;
  codec::write(spec_sink, card.spec);
  if (spec_sink.error()) {
    // Only an inline prompt whose authored form cannot be had gets here.
    return std::unexpected(error::TolmError::make(error::ErrorKind::Internal, spec_sink.error()->message));
  }

  card::CardHelper envelope;
  envelope.api_version = std::string(kApiVersion);
  envelope.kind = spec::CardKind::Agent;
  envelope.metadata.name = card.name;
  envelope.metadata.version =
      card::VersionSelector{semver::RegisterPathVersion::Form::Pin, card.version};
  envelope.metadata.space = card.space;
  if (!card.uid.empty()) envelope.metadata.uid = card.uid;
  envelope.metadata.labels = card.labels;
  envelope.metadata.annotations = card.annotations;
  envelope.spec = spec_sink.take();
  return envelope;
}

std::expected<AgentCard, error::TolmError> validate_agent_card_envelope(card::CardHelper envelope) {
  auto fail = [](std::string text) { return std::unexpected(agent_validation_error(std::move(text))); };
  if (envelope.api_version != kApiVersion) {
    return fail("expected apiVersion tolm/v1, got " + envelope.api_version);
  }
  if (envelope.kind != spec::CardKind::Agent) {
    return fail("expected kind Agent, got " + std::string(spec::card_kind_name(envelope.kind)));
  }
  auto agent_spec = read_agent_spec(std::move(envelope.spec));
  if (!agent_spec) return fail("Agent Card spec must be an Agent spec");
  const auto& version = envelope.metadata.version;
  if (!version || version->form != semver::RegisterPathVersion::Form::Pin) {
    return fail("Agent Card envelope missing resolved version pin");
  }

  AgentCard card;
  card.spec = std::move(*agent_spec);
  if (const spec::CardRef* ref = card.spec.prompt.card_ref()) card.cascade_children.push_back(*ref);
  card.space = envelope.metadata.space ? std::move(*envelope.metadata.space) : std::string("default");
  card.name = std::move(envelope.metadata.name);
  card.version = std::move(envelope.metadata.version->text);
  card.uid = envelope.metadata.uid ? std::move(*envelope.metadata.uid) : std::string();
  card.labels = std::move(envelope.metadata.labels);
  card.annotations = std::move(envelope.metadata.annotations);
  card.created_at = now_utc();
  return card;
}

}  // namespace tolm::agent
