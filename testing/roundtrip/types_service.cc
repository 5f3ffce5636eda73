// Round-trip registry: the Service, Experiment, Policy, Mcp, Audit, Artifact, Trigger, Operator and Source bodies.
#include "forms.h"
#include "tolm/ops/operator_spec.h"
#include "tolm/ops/trigger_spec.h"
#include "tolm/service/artifact_spec.h"
#include "tolm/service/experiment_spec.h"
#include "tolm/service/mcp_audit_spec.h"
#include "tolm/service/policy_spec.h"
#include "tolm/service/service_spec.h"
#include "tolm/source/connections.h"
#include "tolm/source/source_auth.h"
#include "tolm/source/source_spec.h"

namespace tolm::roundtrip {

void add_service_types(std::vector<RoundTripType>& out) {
  out.insert(out.end(), {
      TOLM_ROUND_TRIP(ops::BearerAuth),
      TOLM_ROUND_TRIP(ops::BasicAuth),
      TOLM_ROUND_TRIP(ops::HeaderAuth),
      TOLM_ROUND_TRIP(ops::HttpAuth),
      TOLM_ROUND_TRIP(ops::PagerDutyChannel),
      TOLM_ROUND_TRIP(ops::SlackChannel),
      TOLM_ROUND_TRIP(ops::NotifyChannel),
      TOLM_ROUND_TRIP(ops::NotifyAction),
      TOLM_ROUND_TRIP(ops::HttpAction),
      TOLM_ROUND_TRIP(ops::OperatorAction),
      TOLM_ROUND_TRIP(ops::OperatorBudget),
      TOLM_ROUND_TRIP(ops::ScheduleTrigger),
      TOLM_ROUND_TRIP(ops::ObservationsReadyTrigger),
      TOLM_ROUND_TRIP(ops::TriggerKind),
      TOLM_ROUND_TRIP(service::FrameworkAdapterRef),
      TOLM_ROUND_TRIP(service::ArtifactSpec),
      TOLM_ROUND_TRIP(service::RunKind),
      TOLM_ROUND_TRIP(service::ParameterValue),
      TOLM_ROUND_TRIP(service::RunRef),
      TOLM_ROUND_TRIP(service::MetricEntry),
      TOLM_ROUND_TRIP(service::ExperimentSpec),
      TOLM_ROUND_TRIP(service::McpSpec),
      TOLM_ROUND_TRIP(service::AuditSpec),
      TOLM_ROUND_TRIP(service::PolicyRule),
      TOLM_ROUND_TRIP(service::PolicySpec),
      TOLM_ROUND_TRIP(service::ComponentSource),
      TOLM_ROUND_TRIP(service::CredentialRef),
      TOLM_ROUND_TRIP(service::ServiceComponent),
      TOLM_ROUND_TRIP(service::ServiceTable),
      TOLM_ROUND_TRIP(service::ServiceRuntimePolicy),
      TOLM_ROUND_TRIP(service::ServiceRuntime),
      TOLM_ROUND_TRIP(service::ServiceSpec),
      TOLM_ROUND_TRIP(source::TempoConnection),
      TOLM_ROUND_TRIP(source::DatadogApmConnection),
      TOLM_ROUND_TRIP(source::JaegerConnection),
      TOLM_ROUND_TRIP(source::TraceConnection),
      TOLM_ROUND_TRIP(source::LokiConnection),
      TOLM_ROUND_TRIP(source::ElasticsearchConnection),
      TOLM_ROUND_TRIP(source::SplunkConnection),
      TOLM_ROUND_TRIP(source::LogConnection),
      TOLM_ROUND_TRIP(source::PrometheusConnection),
      TOLM_ROUND_TRIP(source::DatadogConnection),
      TOLM_ROUND_TRIP(source::CloudwatchConnection),
      TOLM_ROUND_TRIP(source::MetricsConnection),
      TOLM_ROUND_TRIP(source::BigQueryConnection),
      TOLM_ROUND_TRIP(source::SnowflakeConnection),
      TOLM_ROUND_TRIP(source::PostgresConnection),
      TOLM_ROUND_TRIP(source::SqlConnection),
      TOLM_ROUND_TRIP(source::EnvAuth),
      TOLM_ROUND_TRIP(source::BasicAuth),
      TOLM_ROUND_TRIP(source::MultiEnvAuth),
      TOLM_ROUND_TRIP(source::SecretStoreAuth),
      TOLM_ROUND_TRIP(source::SourceAuth),
      TOLM_ROUND_TRIP(source::ObjectStoreSource),
      TOLM_ROUND_TRIP(source::SqlWarehouseSource),
      TOLM_ROUND_TRIP(source::MetricsSource),
      TOLM_ROUND_TRIP(source::LogsSource),
      TOLM_ROUND_TRIP(source::TracesSource),
      TOLM_ROUND_TRIP(source::SourceKind),
      TOLM_ROUND_TRIP(source::SourceSpec),
  });
}

// The card bodies and the envelope, also made by the card round trip (cards.cc).
template service::ExperimentSpec Gen::make<service::ExperimentSpec>();
template service::ServiceSpec Gen::make<service::ServiceSpec>();
template service::PolicySpec Gen::make<service::PolicySpec>();
template service::McpSpec Gen::make<service::McpSpec>();
template service::AuditSpec Gen::make<service::AuditSpec>();
template service::ArtifactSpec Gen::make<service::ArtifactSpec>();
template ops::TriggerSpec Gen::make<ops::TriggerSpec>();
template ops::OperatorSpec Gen::make<ops::OperatorSpec>();
template source::SourceSpec Gen::make<source::SourceSpec>();

}  // namespace tolm::roundtrip
