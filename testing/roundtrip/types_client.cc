// Round-trip registry: the client documents and the card-file loader.
#include "forms.h"
#include "tolm/client/cards/registry_wire.h"
#include "tolm/client/documents/api_answers.h"
#include "tolm/client/documents/gateway_credential.h"
#include "tolm/client/documents/gateway_governance.h"
#include "tolm/client/documents/gateway_policy.h"
#include "tolm/client/documents/hydrated_bundle.h"
#include "tolm/client/documents/issued_credential.h"
#include "tolm/loader/raw_envelope.h"

namespace tolm::roundtrip {

void add_client_types(std::vector<RoundTripType>& out) {
  out.insert(out.end(), {
      TOLM_ROUND_TRIP(client::cards::CardSummary),
      TOLM_ROUND_TRIP(client::cards::ListCardsResponse),
      TOLM_ROUND_TRIP(client::cards::HeaderPair),
      TOLM_ROUND_TRIP(client::cards::plan::SinglePut),
      TOLM_ROUND_TRIP(client::cards::plan::LocalFs),
      TOLM_ROUND_TRIP(client::cards::plan::Multipart),
      TOLM_ROUND_TRIP(client::cards::plan::AzureBlockBlob),
      TOLM_ROUND_TRIP(client::cards::UploadPlan),
      TOLM_ROUND_TRIP(client::cards::CardUploadEntry),
      TOLM_ROUND_TRIP(client::cards::CardUploadPlan),
      TOLM_ROUND_TRIP(client::cards::CardRegistrationOutcome),
      TOLM_ROUND_TRIP(client::cards::CreateCardResponse),
      TOLM_ROUND_TRIP(client::cards::SubmittedArtifact),
      TOLM_ROUND_TRIP(client::cards::SubmittedCard),
      TOLM_ROUND_TRIP(client::cards::CreateCardRequest),
      TOLM_ROUND_TRIP(client::cards::CompletedPart),
      TOLM_ROUND_TRIP(client::cards::completion::SinglePut),
      TOLM_ROUND_TRIP(client::cards::completion::Multipart),
      TOLM_ROUND_TRIP(client::cards::completion::AzureBlockBlob),
      TOLM_ROUND_TRIP(client::cards::UploadCompletion),
      TOLM_ROUND_TRIP(client::cards::StoredObjectRef),
      TOLM_ROUND_TRIP(client::cards::UploadCompleteResponse),
      TOLM_ROUND_TRIP(client::cards::PartUrlResponse),
      TOLM_ROUND_TRIP(client::cards::StoredArtifactEntry),
      TOLM_ROUND_TRIP(client::cards::ArtifactInventoryResponse),
      TOLM_ROUND_TRIP(client::cards::DownloadInitRequest),
      TOLM_ROUND_TRIP(client::cards::DownloadPlan),
      TOLM_ROUND_TRIP(client::cards::DownloadInitResponse),
      TOLM_ROUND_TRIP(client::cards::DeleteCardResponse),
      TOLM_ROUND_TRIP(client::GetCardResponse),
      TOLM_ROUND_TRIP(client::CredentialMetadata),
      TOLM_ROUND_TRIP(client::CredentialListResponse),
      TOLM_ROUND_TRIP(client::EnvironmentSource),
      TOLM_ROUND_TRIP(client::ExternalSecretSource),
      TOLM_ROUND_TRIP(client::ManagedSecretSource),
      TOLM_ROUND_TRIP(client::ProviderCredentialWrite),
      TOLM_ROUND_TRIP(client::PrincipalSubject),
      TOLM_ROUND_TRIP(client::RoleSubject),
      TOLM_ROUND_TRIP(client::GatewayLimitSubject),
      TOLM_ROUND_TRIP(client::GatewayPolicySubject),
      TOLM_ROUND_TRIP(client::DeploymentTarget),
      TOLM_ROUND_TRIP(client::GatewayPolicyTarget),
      TOLM_ROUND_TRIP(client::GatewayBudget),
      TOLM_ROUND_TRIP(client::GatewayPriceRate),
      TOLM_ROUND_TRIP(client::GatewayModelPricing),
      TOLM_ROUND_TRIP(client::GatewayGovernancePolicy),
      TOLM_ROUND_TRIP(client::ModelRef),
      TOLM_ROUND_TRIP(client::GatewayCapturePolicy),
      TOLM_ROUND_TRIP(client::GatewayCapturePolicyWrite),
      TOLM_ROUND_TRIP(client::OperationScope),
      TOLM_ROUND_TRIP(client::ModelSelector),
      TOLM_ROUND_TRIP(client::FallbackScope),
      TOLM_ROUND_TRIP(client::FallbackRule),
      TOLM_ROUND_TRIP(client::GatewayFallbackPolicy),
      TOLM_ROUND_TRIP(client::HydratedArtifactManifest),
      TOLM_ROUND_TRIP(client::HydratedCardManifest),
      TOLM_ROUND_TRIP(client::HydratedBundleManifest),
      TOLM_ROUND_TRIP(client::AliasRecord),
      TOLM_ROUND_TRIP(client::IssuedCredential),
      TOLM_ROUND_TRIP(loader::ArtifactManifestEntry),
  });
}

}  // namespace tolm::roundtrip
