// The Service card's spec body: the cards a service is made of (each under an alias of
// its own), the verifiers bound to it, the tables it declares, its entry point, runtime,
// credentials, configuration and deployment settings.
//
//   {"service_type": "agent-api",
//    "components": [{"alias": "answerer",
//                    "ref": {"kind": "Agent", "name": "answerer", "version": "1.0.0"},
//                    "source": {"path": "src/answerer", "kind": "python"}}],
//    "verified_by": [{"verifier": "verifiers/toxicity.yaml"}],
//    "tables": [{"name": "requests", "schema": {"type": "object"}}],
//    "runtime": {"kind": "api", "mode": "in_process", "policy": {"runtime_hooks": true}},
//    "credential_refs": [{"provider": "openai", "name": "default"}]}
//
// Reading checks the shape only: which kinds a component may reference, unique aliases
// and where bindings may stand are the card graph's checks. `ServiceSpec` and
// `ServiceTable` refuse unknown keys; the other records skip them. Every record also
// reads from the sequence of its fields in declaration order. Written with absent values
// and empty lists and maps left out (a runtime policy's flag always written); a spec with
// nothing set is written {}.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tolm/codec/describe.h"
#include "tolm/spec/card_ref.h"
#include "tolm/spec/non_secret_value.h"
#include "tolm/verify/binding.h"

namespace tolm::service {

// Where a component's code lies; neither text has a rule.
struct ComponentSource {
  std::string path;
  std::string kind;
  friend bool operator==(const ComponentSource&, const ComponentSource&) = default;
};

// A credential the service or a component uses, by provider and name (never the secret).
struct CredentialRef {
  std::string provider;
  std::string name;
  friend bool operator==(const CredentialRef&, const CredentialRef&) = default;
};

struct ServiceComponent {
  std::string alias;
  spec::Ref ref;
  std::vector<verify::VerificationBinding> verified_by;  // bound to this occurrence
  std::optional<ComponentSource> source;
  spec::NonSecretMap config;
  std::vector<CredentialRef> credential_refs;
  friend bool operator==(const ServiceComponent&, const ServiceComponent&) = default;
};

struct ServiceTable {
  std::string name;
  codec::Value schema;  // the schema document, kept unchanged (null included)
  friend bool operator==(const ServiceTable&, const ServiceTable&) = default;
};

// What the service exposes.
enum class ServiceRuntimeKind : std::uint8_t { Api, Mcp, Agent };
enum class ServiceRuntimeMode : std::uint8_t { InProcess };

struct ServiceRuntimePolicy {
  bool runtime_hooks = false;
  friend bool operator==(const ServiceRuntimePolicy&, const ServiceRuntimePolicy&) = default;
};

struct ServiceRuntime {
  ServiceRuntimeKind kind = ServiceRuntimeKind::Api;
  std::optional<std::string> framework;
  std::optional<ServiceRuntimeMode> mode;
  std::optional<bool> strict;
  spec::NonSecretMap config;
  std::optional<ServiceRuntimePolicy> policy;
  friend bool operator==(const ServiceRuntime&, const ServiceRuntime&) = default;
};

struct ServiceSpec {
  std::optional<std::string> description;
  std::optional<std::string> service_type;
  std::vector<ServiceComponent> components;
  std::vector<verify::VerificationBinding> verified_by;
  std::vector<ServiceTable> tables;
  std::optional<std::string> entry_point;
  spec::NonSecretMap deployment;
  std::optional<ServiceRuntime> runtime;
  spec::NonSecretMap service_config;
  std::vector<CredentialRef> credential_refs;
  std::optional<std::string> content_hash;  // no rule applied while reading
  std::optional<std::string> lock_hash;     // no rule applied while reading
  spec::NonSecretMap metadata;
  friend bool operator==(const ServiceSpec&, const ServiceSpec&) = default;
};

// Readers over a JSON value (consumed).
codec::ReadResult<ServiceSpec> read_service_spec(codec::Value value);
codec::ReadResult<std::vector<ServiceComponent>> read_service_components(codec::Value value);
codec::ReadResult<std::vector<ServiceTable>> read_service_tables(codec::Value value);
// Null gives none.
codec::ReadResult<std::optional<ServiceRuntime>> read_service_runtime(codec::Value value);
codec::ReadResult<std::vector<CredentialRef>> read_credential_refs(codec::Value value);

}  // namespace tolm::service

namespace tolm::codec {

template <>
struct Enum<service::ServiceRuntimeKind> {
  static constexpr std::string_view name = "ServiceRuntimeKind";
  static constexpr std::array<std::string_view, 3> names = {"api", "mcp", "agent"};
};
template <>
struct Enum<service::ServiceRuntimeMode> {
  static constexpr std::string_view name = "ServiceRuntimeMode";
  static constexpr std::array<std::string_view, 1> names = {"in_process"};
};

template <>
struct Record<service::ComponentSource> {
  static constexpr std::string_view name = "ComponentSource";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("path", &service::ComponentSource::path),
                                                 field("kind", &service::ComponentSource::kind));
};
TOLM_DECLARE_CODEC(service::ComponentSource);

template <>
struct Record<service::CredentialRef> {
  static constexpr std::string_view name = "CredentialRef";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("provider", &service::CredentialRef::provider),
      field("name", &service::CredentialRef::name));
};
TOLM_DECLARE_CODEC(service::CredentialRef);

template <>
struct Record<service::ServiceComponent> {
  static constexpr std::string_view name = "ServiceComponent";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("alias", &service::ServiceComponent::alias),
      field("ref", &service::ServiceComponent::ref),
      field("verified_by", &service::ServiceComponent::verified_by).or_default().skip_if_empty(),
      field("source", &service::ServiceComponent::source).skip_if_none(),
      field("config", &service::ServiceComponent::config).or_default().skip_if_empty(),
      field("credential_refs", &service::ServiceComponent::credential_refs)
          .or_default()
          .skip_if_empty());
};
TOLM_DECLARE_CODEC(service::ServiceComponent);

template <>
struct Record<service::ServiceTable> {
  static constexpr std::string_view name = "ServiceTable";
  static constexpr auto fields = std::make_tuple(field("name", &service::ServiceTable::name),
                                                 field("schema", &service::ServiceTable::schema));
};
TOLM_DECLARE_CODEC(service::ServiceTable);

template <>
struct Record<service::ServiceRuntimePolicy> {
  static constexpr std::string_view name = "ServiceRuntimePolicy";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("runtime_hooks", &service::ServiceRuntimePolicy::runtime_hooks).or_default());
};
TOLM_DECLARE_CODEC(service::ServiceRuntimePolicy);

template <>
struct Record<service::ServiceRuntime> {
  static constexpr std::string_view name = "ServiceRuntime";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("kind", &service::ServiceRuntime::kind),
      field("framework", &service::ServiceRuntime::framework).skip_if_none(),
      field("mode", &service::ServiceRuntime::mode).skip_if_none(),
      field("strict", &service::ServiceRuntime::strict).skip_if_none(),
      field("config", &service::ServiceRuntime::config).or_default().skip_if_empty(),
      field("policy", &service::ServiceRuntime::policy).skip_if_none());
};
TOLM_DECLARE_CODEC(service::ServiceRuntime);

template <>
struct Record<service::ServiceSpec> {
  static constexpr std::string_view name = "ServiceSpec";
  static constexpr auto fields = std::make_tuple(
      field("description", &service::ServiceSpec::description).skip_if_none(),
      field("service_type", &service::ServiceSpec::service_type).skip_if_none(),
      field("components", &service::ServiceSpec::components).or_default().skip_if_empty(),
      field("verified_by", &service::ServiceSpec::verified_by).or_default().skip_if_empty(),
      field("tables", &service::ServiceSpec::tables).or_default().skip_if_empty(),
      field("entry_point", &service::ServiceSpec::entry_point).skip_if_none(),
      field("deployment", &service::ServiceSpec::deployment).or_default().skip_if_empty(),
      field("runtime", &service::ServiceSpec::runtime).skip_if_none(),
      field("service_config", &service::ServiceSpec::service_config).or_default().skip_if_empty(),
      field("credential_refs", &service::ServiceSpec::credential_refs)
          .or_default()
          .skip_if_empty(),
      field("content_hash", &service::ServiceSpec::content_hash).skip_if_none(),
      field("lock_hash", &service::ServiceSpec::lock_hash).skip_if_none(),
      field("metadata", &service::ServiceSpec::metadata).or_default().skip_if_empty());
};
TOLM_DECLARE_CODEC(service::ServiceSpec);

}  // namespace tolm::codec
