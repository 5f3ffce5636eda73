#include "tolm/error/catalogue.h"

#include <array>

#include "error/catalogue_table.h"

namespace tolm::error {
namespace {

// clang-format off
constexpr std::array<CatalogueEntry, kErrorKindCount> kEntries = {{
    // name, wire name, code, title, status,
    //  remediation
    // 0
    {"Validation", "validation", "TOLM_SPEC_400_VALIDATION",
     "Validation failed", 400,
     "Fix the field named in `details.field` and resubmit."},
    // 1
    {"LoaderIo", "loader_io", "TOLM_LOADER_400_IO",
     "Loader IO error", 400,
     "Check file permissions and that all referenced files exist."},
    // 2
    {"LoaderYamlSyntax", "loader_yaml_syntax", "TOLM_LOADER_400_YAML_SYNTAX",
     "YAML syntax error", 400,
     "Fix the YAML syntax error and retry."},
    // 3
    {"LoaderInvalidEnvelope", "loader_invalid_envelope", "TOLM_LOADER_400_INVALID_ENVELOPE",
     "Invalid card envelope", 400,
     "Ensure the card has apiVersion, kind, metadata, and spec fields."},
    // 4
    {"LoaderPathEscape", "loader_path_escape", "TOLM_LOADER_400_PATH_ESCAPE",
     "Path reference escapes workspace", 400,
     "Use relative paths within the workspace root."},
    // 5
    {"LoaderPathAbsoluteAdvisory", "loader_path_absolute_advisory", "TOLM_LOADER_400_PATH_ABSOLUTE_ADVISORY",
     "Absolute path reference breaks portability", 400,
     "Use relative paths for portability across environments."},
    // 6
    {"LoaderConfigLoadFailed", "loader_config_load_failed", "TOLM_LOADER_400_CONFIG_LOAD_FAILED",
     "Config load failed", 400,
     "Check tolm.toml syntax and structure."},
    // 7
    {"NotFound", "not_found", "TOLM_SPEC_404_NOT_FOUND",
     "Resource not found", 404,
     "Check the identifier, space and tenant of the requested resource."},
    // 8
    {"Conflict", "conflict", "TOLM_SPEC_409_CONFLICT",
     "Conflict", 409,
     "Fetch the current state of the resource, reconcile your change, and retry."},
    // 9
    {"Internal", "internal", "TOLM_SPEC_500_INTERNAL",
     "Internal error", 500,
     "Retry later or inspect server logs using the request ID."},
    // 10
    {"UpstreamFailure", "upstream_failure", "TOLM_SPEC_502_UPSTREAM_FAILURE",
     "Upstream dependency failed", 502,
     "Retry with backoff; if the failure persists, check the health of the upstream dependency."},
    // 11
    {"Timeout", "timeout", "TOLM_SPEC_504_TIMEOUT",
     "Timeout", 504,
     "Retry the operation, or raise its time limit if the work legitimately takes longer."},
    // 12
    {"KespTaskDagInvalid", "kesp_task_dag_invalid", "TOLM_KESP_400_TASK_DAG_INVALID",
     "Eval task DAG validation failed", 400,
     "Fix the eval task dependencies so every task exists, none depends on itself, and the graph has no cycle."},
    // 13
    {"KespEvalRefKindMismatch", "kesp_eval_ref_kind_mismatch", "TOLM_KESP_400_EVAL_REF_KIND_MISMATCH",
     "Eval reference kind mismatch", 400,
     "Point the eval reference at a card of the kind the field expects."},
    // 14
    {"Unauthenticated", "unauthenticated", "TOLM_AUTH_401_UNAUTHENTICATED",
     "Not authenticated", 401,
     "Present a valid Tolm token as `X-Tolm-Access-Token: Bearer <token>`."},
    // 15
    {"TokenExpired", "token_expired", "TOLM_AUTH_401_TOKEN_EXPIRED",
     "Token expired", 401,
     "Refresh the access token or log in again with `tolm auth login`."},
    // 16
    {"InvalidToken", "invalid_token", "TOLM_AUTH_401_INVALID_TOKEN",
     "Invalid token", 401,
     "Obtain a new token from this tenant's issuer and retry."},
    // 17
    {"BadTokenFormat", "bad_token_format", "TOLM_AUTH_400_BAD_TOKEN_FORMAT",
     "Access token header malformed", 400,
     "Use `X-Tolm-Access-Token: Bearer <token>` with a single Bearer credential."},
    // 18
    {"UnsupportedGrantType", "unsupported_grant_type", "TOLM_AUTH_400_UNSUPPORTED_GRANT_TYPE",
     "Unsupported grant_type", 400,
     "Use one of the grant types listed in `details.supported_grant_types`."},
    // 19
    {"DeviceAuthorization", "device_authorization", "TOLM_AUTH_400_DEVICE_AUTHORIZATION",
     "Device authorization did not issue a credential", 400,
     "Keep polling on `authorization_pending`, poll five seconds slower on `slow_down`, and start a new login on any other `details.error`."},
    // 20
    {"InvalidState", "invalid_state", "TOLM_AUTH_400_INVALID_STATE",
     "Invalid OIDC state", 400,
     "Restart the login flow; the OIDC state must match the value issued with the authorization request."},
    // 21
    {"InvalidNonce", "invalid_nonce", "TOLM_AUTH_400_INVALID_NONCE",
     "Invalid OIDC nonce", 400,
     "Restart the login flow; the ID token nonce must match the value issued with the authorization request."},
    // 22
    {"RefreshReused", "refresh_reused", "TOLM_AUTH_401_REFRESH_REUSED",
     "Refresh token reused", 401,
     "Log in again; a refresh token can be used only once and its family has been revoked."},
    // 23
    {"RefreshRevoked", "refresh_revoked", "TOLM_AUTH_401_REFRESH_REVOKED",
     "Refresh token revoked", 401,
     "Log in again to obtain a new refresh token."},
    // 24
    {"DelegationDepthExceededIssue", "delegation_depth_exceeded_issue", "TOLM_AUTH_400_DELEGATION_DEPTH_EXCEEDED",
     "Delegation chain exceeds maximum depth", 400,
     "Reduce the delegation chain; the caller's existing `act` chain plus the requested hop must be at most 5 layers."},
    // 25
    {"UnrepresentableDelegation", "unrepresentable_delegation", "TOLM_AUTH_403_UNREPRESENTABLE_DELEGATION",
     "Delegated permissions cannot be represented", 403,
     "Request only permissions that the delegating principal holds and that a token can express."},
    // 26
    {"PrincipalKindCardKindMismatch", "principal_kind_card_kind_mismatch", "TOLM_AUTH_400_PRINCIPAL_KIND_CARD_KIND_MISMATCH",
     "CardRef cannot be bound to a non-human principal", 400,
     "Bind a CardRef only to a principal kind that accepts one, or drop the CardRef from the request."},
    // 27
    {"InvalidCardRefVersion", "invalid_card_ref_version", "TOLM_AUTH_400_INVALID_CARD_REF_VERSION",
     "Non-human principal CardRef.version must be an exact Pin", 400,
     "Give the non-human principal's CardRef an exact version such as 1.2.3, not a range."},
    // 28
    {"CredentialRevoked", "credential_revoked", "TOLM_AUTH_401_CREDENTIAL_REVOKED",
     "Credential revoked", 401,
     "Issue a new credential for the principal and update the deployment secret."},
    // 29
    {"ApiKeyInvalid", "api_key_invalid", "TOLM_AUTH_401_API_KEY_INVALID",
     "API key not found, revoked, or hash mismatch", 401,
     "Re-issue a key with `tolm auth issue-key <card_ref>` and update the deployment secret."},
    // 30
    {"InvalidCardRef", "invalid_card_ref", "TOLM_AUTH_401_INVALID_CARD_REF",
     "Non-User token card_ref claim absent or malformed", 401,
     "Issue the token again with a well-formed `card_ref` claim for its Service or Agent card."},
    // 31
    {"CardScopeTooLarge", "card_scope_too_large", "TOLM_AUTH_413_CARD_SCOPE_TOO_LARGE",
     "Card scope too large", 413,
     "Request a smaller card scope or split the work across several tokens."},
    // 32
    {"DelegationDepthExceededVerify", "delegation_depth_exceeded_verify", "TOLM_AUTH_401_DELEGATION_DEPTH_EXCEEDED",
     "Delegation chain in token exceeds maximum depth", 401,
     "Request a new token with a shorter delegation chain of at most 5 layers."},
    // 33
    {"PrincipalNotFound", "principal_not_found", "TOLM_AUTH_404_PRINCIPAL_NOT_FOUND",
     "Requested principal not found in tenant", 404,
     "Check the principal id and that it belongs to the caller's tenant."},
    // 34
    {"AdminConflict", "admin_conflict", "TOLM_AUTH_409_ADMIN_CONFLICT",
     "Admin resource already exists or is still referenced", 409,
     "Choose another name, or remove the references to the resource before deleting it."},
    // 35
    {"AdminNotFound", "admin_not_found", "TOLM_AUTH_404_ADMIN_NOT_FOUND",
     "Admin resource not found in tenant", 404,
     "Check the resource id and that it belongs to the caller's tenant."},
    // 36
    {"HumanConnectionRequired", "human_connection_required", "TOLM_AUTH_400_HUMAN_CONNECTION_REQUIRED",
     "Human login uses the tenant OIDC connection", 400,
     "Log human users in through the tenant's OIDC connection instead of this credential flow."},
    // 37
    {"ConnectionConflict", "connection_conflict", "TOLM_AUTH_409_CONNECTION_CONFLICT",
     "Tenant OIDC connection conflict", 409,
     "Fetch the tenant's current OIDC connection and reconcile your change with it before retrying."},
    // 38
    {"ConnectionNotTested", "connection_not_tested", "TOLM_AUTH_409_CONNECTION_NOT_TESTED",
     "Tenant OIDC candidate is not freshly tested", 409,
     "Run the connection test on the candidate again and activate it right after it passes."},
    // 39
    {"UnsupportedClientAuth", "unsupported_client_auth", "TOLM_AUTH_400_UNSUPPORTED_CLIENT_AUTH",
     "Unsupported OIDC client authentication", 400,
     "Configure the OIDC client with a supported client authentication method."},
    // 40
    {"GatewayInvalidConfiguration", "gateway_invalid_configuration", "TOLM_GATEWAY_400_INVALID_CONFIGURATION",
     "Invalid gateway configuration", 400,
     "Fix the gateway configuration field named in `details.field`."},
    // 41
    {"GatewayResourceNotFound", "gateway_resource_not_found", "TOLM_GATEWAY_404_RESOURCE_NOT_FOUND",
     "Gateway resource not found in tenant", 404,
     "Check the gateway resource id and that it belongs to the caller's tenant."},
    // 42
    {"GatewayResourceConflict", "gateway_resource_conflict", "TOLM_GATEWAY_409_RESOURCE_CONFLICT",
     "Gateway resource conflicts with its current state", 409,
     "Fetch the gateway resource's current state, reconcile your change, and retry."},
    // 43
    {"GatewayInvalidRequest", "gateway_invalid_request", "TOLM_GATEWAY_400_INVALID_REQUEST",
     "Invalid gateway request", 400,
     "Fix the request field named in `details.field` and retry."},
    // 44
    {"GatewayModelUnavailable", "gateway_model_unavailable", "TOLM_GATEWAY_404_MODEL_UNAVAILABLE",
     "Gateway model unavailable", 404,
     "Choose a model that the gateway serves for this tenant, or enable it in the gateway configuration."},
    // 45
    {"GatewayCostUnbounded", "gateway_cost_unbounded", "TOLM_GATEWAY_422_COST_UNBOUNDED",
     "Gateway call cost cannot be bounded", 422,
     "Set a maximum output token limit or a price rate so the gateway can bound the call's cost."},
    // 46
    {"GatewayLimitExceeded", "gateway_limit_exceeded", "TOLM_GATEWAY_429_LIMIT_EXCEEDED",
     "Gateway limit exceeded", 429,
     "Retry after `details.retry_after_seconds`, reduce concurrency, or ask a tenant administrator to raise the limit."},
    // 47
    {"GatewayBudgetExceeded", "gateway_budget_exceeded", "TOLM_GATEWAY_429_BUDGET_EXCEEDED",
     "Gateway budget exceeded", 429,
     "Wait for the budget window to reset or ask a tenant administrator to raise the budget."},
    // 48
    {"GatewayUpstreamUnavailable", "gateway_upstream_unavailable", "TOLM_GATEWAY_502_UPSTREAM_UNAVAILABLE",
     "Gateway upstream unavailable", 502,
     "Retry with backoff; if the failure persists, check the upstream provider's status."},
    // 49
    {"GatewayDeadlineExceeded", "gateway_deadline_exceeded", "TOLM_GATEWAY_504_DEADLINE_EXCEEDED",
     "Gateway deadline exceeded", 504,
     "Retry with a smaller request or a longer deadline."},
    // 50
    {"AuthVerifyUnavailable", "auth_verify_unavailable", "TOLM_AUTH_503_VERIFY_UNAVAILABLE",
     "Auth verify backend unavailable", 503,
     "Retry with backoff; the authentication backend could not verify the credential right now."},
    // 51
    {"DiscoveryUnavailable", "discovery_unavailable", "TOLM_AUTH_503_DISCOVERY_UNAVAILABLE",
     "OIDC discovery unavailable", 503,
     "Check that the OIDC issuer's discovery document is reachable, then retry."},
    // 52
    {"MissingRequiredField", "missing_required_field", "TOLM_VALIDATION_400_MISSING_REQUIRED_FIELD",
     "Required request field is missing", 400,
     "Add the required field named in `details.field` to the request."},
    // 53
    {"PermissionUnauthenticated", "permission_unauthenticated", "TOLM_PERMISSION_401_UNAUTHENTICATED",
     "Authentication required", 401,
     "Authenticate the request with a valid Tolm token or API key."},
    // 54
    {"PermissionDeniedRbac", "permission_denied_rbac", "TOLM_PERMISSION_403_DENIED_RBAC",
     "Permission denied (RBAC)", 403,
     "Ask a tenant administrator to grant a role that holds the required permission."},
    // 55
    {"RoleCorrupt", "role_corrupt", "TOLM_PERMISSION_500_ROLE_CORRUPT",
     "Role row's permissions JSONB is corrupt", 500,
     "Repair the role's permissions in the role administration or recreate the role."},
    // 56
    {"BuiltinRoleImmutableName", "builtin_role_immutable_name", "TOLM_RBAC_409_BUILTIN_ROLE_IMMUTABLE_NAME",
     "Builtin role names are immutable", 409,
     "Create a custom role instead of renaming a builtin one."},
    // 57
    {"QueryInvalidSyntax", "query_invalid_syntax", "TOLM_QUERY_400_INVALID_SYNTAX",
     "Invalid query syntax", 400,
     "Fix the query string at the reported offset and retry. See the metadata query grammar."},
    // 58
    {"QueryInvalidField", "query_invalid_field", "TOLM_QUERY_400_INVALID_FIELD",
     "Invalid query field or operator", 400,
     "Reference a supported field and use an operator valid for its type. Ordering operators require a numeric or timestamp field."},
    // 59
    {"QueryTooComplex", "query_too_complex", "TOLM_QUERY_400_TOO_COMPLEX",
     "Query too complex", 400,
     "Reduce the number of predicates or the nesting depth and retry."},
    // 60
    {"RegistryInvalidCardSpec", "registry_invalid_card_spec", "TOLM_REGISTRY_400_INVALID_CARD_SPEC",
     "Card spec failed type-driven deserialization", 400,
     "Fix the card spec so it matches the schema of its card kind; `details.error` names the failing field."},
    // 61
    {"SdkUnhydratedArtifact", "sdk_unhydrated_artifact", "TOLM_SDK_400_UNHYDRATED_ARTIFACT",
     "Hydrated bundle is missing artifact payloads", 400,
     "Hydrate the bundle with its artifact payloads before using it."},
    // 62
    {"SdkRuntimeHydrationFailed", "sdk_runtime_hydration_failed", "TOLM_SDK_400_RUNTIME_HYDRATION_FAILED",
     "Runtime Card hydration failed", 400,
     "Check that the referenced cards exist and can be loaded, then hydrate again."},
    // 63
    {"SdkInvalidStateBundle", "sdk_invalid_state_bundle", "TOLM_SDK_400_INVALID_STATE_BUNDLE",
     "Invalid TolmState bundle", 400,
     "Rebuild the TolmState bundle from valid cards."},
    // 64
    {"SdkUnknownAlias", "sdk_unknown_alias", "TOLM_SDK_404_UNKNOWN_ALIAS",
     "Unknown TolmState alias", 404,
     "Use an alias that is declared in the TolmState."},
    // 65
    {"SdkUnknownVerifier", "sdk_unknown_verifier", "TOLM_SDK_404_UNKNOWN_VERIFIER",
     "Verifier is not bound to this subject", 404,
     "Bind the Verifier to this subject with verified_by before asking for it."},
    // 66
    {"SdkTessaryAlreadyStarted", "sdk_tessary_already_started", "TOLM_SDK_409_TESSARY_ALREADY_STARTED",
     "TolmState Tessary writer is already started", 409,
     "Use the running Tessary writer or close it before starting a new one."},
    // 67
    {"SdkTelemetryProviderExists", "sdk_telemetry_provider_exists", "TOLM_SDK_409_TELEMETRY_PROVIDER_EXISTS",
     "A tracer provider is already installed", 409,
     "Reuse the installed tracer provider or shut it down before installing another."},
    // 68
    {"SdkTelemetryFlushTimeout", "sdk_telemetry_flush_timeout", "TOLM_SDK_504_TELEMETRY_FLUSH_TIMEOUT",
     "Telemetry flush timed out", 504,
     "Retry the flush with a longer timeout or check the telemetry exporter's endpoint."},
    // 69
    {"SdkTelemetryFlushFailed", "sdk_telemetry_flush_failed", "TOLM_SDK_503_TELEMETRY_FLUSH_FAILED",
     "Telemetry flush failed", 503,
     "Check the telemetry exporter's endpoint and credentials, then flush again."},
    // 70
    {"SdkTessaryNotStarted", "sdk_tessary_not_started", "TOLM_SDK_400_TESSARY_NOT_STARTED",
     "TolmState Tessary writer is not started", 400,
     "Start the TolmState Tessary writer before writing observations."},
    // 71
    {"SdkTessaryClosed", "sdk_tessary_closed", "TOLM_SDK_409_TESSARY_CLOSED",
     "TolmState Tessary writer is closed", 409,
     "Start a new TolmState Tessary writer; a closed writer accepts no more writes."},
    // 72
    {"SdkInvalidObservation", "sdk_invalid_observation", "TOLM_SDK_400_INVALID_OBSERVATION",
     "Invalid observation input", 400,
     "Fix the observation field named in `details.field` and record it again."},
    // 73
    {"SdkCardKindMismatch", "sdk_card_kind_mismatch", "TOLM_SDK_400_CARD_KIND_MISMATCH",
     "TolmState Card kind mismatch", 400,
     "Use a card of the kind this TolmState operation expects."},
    // 74
    {"RegistryInvalidVersionBlock", "registry_invalid_version_block", "TOLM_REGISTRY_400_INVALID_VERSION_BLOCK",
     "The version block is invalid for this operation", 400,
     "Use a version block that this operation accepts, such as an exact version."},
    // 75
    {"RegistrySpecTooLarge", "registry_spec_too_large", "TOLM_REGISTRY_400_SPEC_TOO_LARGE",
     "Card spec exceeds MAX_SPEC_BYTES (256 KiB)", 400,
     "Reduce the card spec below 256 KiB by moving large content into artifacts."},
    // 76
    {"RegistryVersionRequired", "registry_version_required", "TOLM_REGISTRY_400_VERSION_REQUIRED",
     "`metadata.version` is present but empty", 400,
     "Set `metadata.version` to a semantic version or remove the key."},
    // 77
    {"RegistryListLimitOutOfRange", "registry_list_limit_out_of_range", "TOLM_REGISTRY_400_LIST_LIMIT_OUT_OF_RANGE",
     "List `limit` is zero or exceeds the per-tenant cap", 400,
     "Pass a `limit` in `1..=LIST_LIMIT_MAX` (currently 200)."},
    // 78
    {"RegistryCardRefUidNotResolvableHere", "registry_card_ref_uid_not_resolvable_here", "TOLM_REGISTRY_400_CARD_REF_UID_NOT_RESOLVABLE_HERE",
     "`card_ref.uid` was populated for a registry lookup that resolves by (space, name, version)", 400,
     "Remove `card_ref.uid` and identify the card by space, name and version."},
    // 79
    {"RegistryRequirementNotResolvableHere", "registry_requirement_not_resolvable_here", "TOLM_REGISTRY_400_REQUIREMENT_NOT_RESOLVABLE_HERE",
     "`card_ref.version` is a Requirement; this endpoint accepts a Pin", 400,
     "Pass an exact version for `card_ref.version` instead of a requirement."},
    // 80
    {"RegistryCardNotFound", "registry_card_not_found", "TOLM_REGISTRY_404_CARD_NOT_FOUND",
     "No card matches the supplied identity", 404,
     "Check the space, name and version of the card, or register it first."},
    // 81
    {"RegistryUnresolvedDependency", "registry_unresolved_dependency", "TOLM_REGISTRY_422_UNRESOLVED_DEPENDENCY",
     "Card reference could not be resolved", 422,
     "Register the referenced card first or fix the reference."},
    // 82
    {"RegistryVersionConflict", "registry_version_conflict", "TOLM_REGISTRY_500_VERSION_CONFLICT",
     "Card uid mismatch for same identity", 500,
     "Keep the card uid unchanged for an existing identity, or register a new version."},
    // 83
    {"RegistrySpecDrift", "registry_spec_drift", "TOLM_REGISTRY_409_SPEC_DRIFT",
     "Re-apply with the same identity but a different spec_hash; same-version cards are immutable", 409,
     "Bump the version to register a changed spec; same-version cards are immutable."},
    // 84
    {"RegistryUnavailable", "registry_unavailable", "TOLM_REGISTRY_503_REGISTRY_UNAVAILABLE",
     "Transient Postgres or RLS misconfiguration; retry with backoff", 503,
     "Retry with exponential backoff (60s cap). If persistent, check Postgres connectivity, the tenant row, and the RLS role bindings."},
    // 85
    {"RegistryDependencyCycle", "registry_dependency_cycle", "TOLM_REGISTRY_400_DEPENDENCY_CYCLE",
     "Card dependency cycle", 400,
     "Remove the cyclic CardRef dependency and submit an acyclic card graph."},
    // 86
    {"RegistryUnresolvedInlineReference", "registry_unresolved_inline_reference", "TOLM_REGISTRY_400_UNRESOLVED_INLINE_REFERENCE",
     "Unresolved inline CardRef", 400,
     "Submit the referenced card in the same request or register it first."},
    // 87
    {"RegistryHeavyArtifactNotSoleSubmission", "registry_heavy_artifact_not_sole_submission", "TOLM_REGISTRY_400_HEAVY_ARTIFACT_NOT_SOLE_SUBMISSION",
     "Heavy artifact submission must be standalone", 400,
     "Submit the heavy artifact card on its own, in a request of its own."},
    // 88
    {"RegistryUnresolvedPathRef", "registry_unresolved_path_ref", "TOLM_REGISTRY_400_UNRESOLVED_PATH_REF",
     "Unresolved path CardRef", 400,
     "Expand path references in the loader before submitting the card."},
    // 89
    {"RegistryIdempotencyKeyRequired", "registry_idempotency_key_required", "TOLM_REGISTRY_400_IDEMPOTENCY_KEY_REQUIRED",
     "Idempotency key required", 400,
     "Send an Idempotency-Key header with this request."},
    // 90
    {"RegistryIdempotencyKeyInvalid", "registry_idempotency_key_invalid", "TOLM_REGISTRY_400_IDEMPOTENCY_KEY_INVALID",
     "Invalid idempotency key", 400,
     "Provide an 8-256 character Idempotency-Key without whitespace."},
    // 91
    {"SpecDuplicateSubmission", "spec_duplicate_submission", "TOLM_SPEC_400_DUPLICATE_SUBMISSION",
     "Duplicate card submission", 400,
     "Remove the duplicate card from the submission; each identity may appear once."},
    // 92
    {"RegistryManifestHashMismatch", "registry_manifest_hash_mismatch", "TOLM_REGISTRY_400_MANIFEST_HASH_MISMATCH",
     "Artifact manifest hash mismatch", 400,
     "Recompute the artifact manifest hash from the uploaded files and resubmit."},
    // 93
    {"RegistryInvalidArtifactPath", "registry_invalid_artifact_path", "TOLM_REGISTRY_400_INVALID_ARTIFACT_PATH",
     "Invalid artifact path", 400,
     "Use a relative artifact path without `..`, leading `/`, or empty segments."},
    // 94
    {"RegistryUploadInterrupted", "registry_upload_interrupted", "TOLM_REGISTRY_400_UPLOAD_INTERRUPTED",
     "Upload interrupted", 400,
     "Restart the upload from the beginning."},
    // 95
    {"RegistryCursorMismatch", "registry_cursor_mismatch", "TOLM_REGISTRY_400_CURSOR_MISMATCH",
     "Cursor does not match filters", 400,
     "Repeat the list request with the filters the cursor was issued for, or start without a cursor."},
    // 96
    {"RegistryIdempotencyConflict", "registry_idempotency_conflict", "TOLM_REGISTRY_409_IDEMPOTENCY_CONFLICT",
     "Idempotency key conflict", 409,
     "Use a new Idempotency-Key for a different request body."},
    // 97
    {"RegistryOperationExpired", "registry_operation_expired", "TOLM_REGISTRY_410_OPERATION_EXPIRED",
     "Registration operation expired", 410,
     "Start a new registration; the operation expired before it completed."},
    // 98
    {"RegistryArtifactVerifyFailed", "registry_artifact_verify_failed", "TOLM_REGISTRY_507_ARTIFACT_VERIFY_FAILED",
     "Artifact verification failed", 507,
     "Retry the registration; if it keeps failing, check the artifact storage backend."},
    // 99
    {"SpecDuplicateVerificationBinding", "spec_duplicate_verification_binding", "TOLM_SPEC_400_DUPLICATE_VERIFICATION_BINDING",
     "Duplicate verification binding", 400,
     "Remove the duplicate verified_by entry; one subject occurrence binds each Verifier version once."},
    // 100
    {"SpecInvalidVerifierRefKind", "spec_invalid_verifier_ref_kind", "TOLM_SPEC_400_INVALID_VERIFIER_REF_KIND",
     "Invalid Verifier reference kind", 400,
     "Set verified_by[..].verifier to a Verifier CardRef."},
    // 101
    {"SpecInvalidBindingRefKind", "spec_invalid_binding_ref_kind", "TOLM_SPEC_400_INVALID_BINDING_REF_KIND",
     "Invalid verification binding reference kind", 400,
     "Set runs_on to a Trigger CardRef or inline TriggerSpec, and each on_failure entry to an Operator CardRef or inline OperatorSpec."},
    // 102
    {"SpecDuplicateBindingOperator", "spec_duplicate_binding_operator", "TOLM_SPEC_400_DUPLICATE_BINDING_OPERATOR",
     "Duplicate binding Operator", 400,
     "Remove the duplicate on_failure Operator from this binding."},
    // 103
    {"VerificationBindingNotFound", "verification_binding_not_found", "TOLM_VERIFICATION_404_BINDING_NOT_FOUND",
     "Verification binding not found", 404,
     "Check the binding id or bind the Verifier to the subject first."},
    // 104
    {"VerificationRunNotFound", "verification_run_not_found", "TOLM_VERIFICATION_404_RUN_NOT_FOUND",
     "Verification run not found", 404,
     "Check the run id and that it belongs to the caller's tenant."},
    // 105
    {"VerificationInvalidTarget", "verification_invalid_target", "TOLM_VERIFICATION_400_INVALID_TARGET",
     "Invalid verification run target", 400,
     "Target a subject card that the Verifier is bound to."},
    // 106
    {"VerificationInvalidWindow", "verification_invalid_window", "TOLM_VERIFICATION_400_INVALID_WINDOW",
     "Invalid Drift window", 400,
     "Send a UTC half-open drift_window with start before end spanning at most 31 days."},
    // 107
    {"VerificationNotReady", "verification_not_ready", "TOLM_VERIFICATION_409_VERIFIER_NOT_READY",
     "Verifier not ready", 409,
     "Wait until the Verifier is ready, then start the run again."},
    // 108
    {"VerificationInputInvalid", "verification_input_invalid", "TOLM_VERIFICATION_400_INPUT_INVALID",
     "Invalid verification input", 400,
     "Fix the verification input field named in `details.field`."},
    // 109
    {"VerificationInputTooLarge", "verification_input_too_large", "TOLM_VERIFICATION_413_INPUT_TOO_LARGE",
     "Verification input too large", 413,
     "Keep the body within 1 MiB, drift_samples within 64 columns of 100,000 values, and eval_record.context within 256 KiB; split larger input across requests."},
    // 110
    {"VerificationTargetNotFound", "verification_target_not_found", "TOLM_VERIFICATION_404_TARGET_NOT_FOUND",
     "Verification target not found", 404,
     "Check that the verification target exists in the caller's tenant."},
    // 111
    {"VerificationBaselineNotReady", "verification_baseline_not_ready", "TOLM_VERIFICATION_409_BASELINE_NOT_READY",
     "Verification baseline not ready", 409,
     "Wait until the baseline has been computed, then retry."},
    // 112
    {"VerificationBaselineLegacy", "verification_baseline_legacy", "TOLM_VERIFICATION_409_BASELINE_LEGACY",
     "Verification baseline legacy", 409,
     "Recompute the baseline with the current Verifier version."},
    // 113
    {"VerificationInputIncompatible", "verification_input_incompatible", "TOLM_VERIFICATION_422_INPUT_INCOMPATIBLE",
     "Verification input incompatible", 422,
     "Send input that matches the Verifier's signal and baseline."},
    // 114
    {"VerificationInputUnsupported", "verification_input_unsupported", "TOLM_VERIFICATION_422_INPUT_UNSUPPORTED",
     "Verification input unsupported", 422,
     "Send a kind of input that this Verifier supports."},
    // 115
    {"VerificationDependencyFailed", "verification_dependency_failed", "TOLM_VERIFICATION_502_DEPENDENCY_FAILED",
     "Verification dependency failed", 502,
     "Retry once the failed verification dependency is healthy again."},
    // 116
    {"VerificationExecutionTimedOut", "verification_execution_timed_out", "TOLM_VERIFICATION_504_EXECUTION_TIMED_OUT",
     "Verification execution timed out", 504,
     "Reduce the supplied input or the Verifier's judge work so one execution completes within 60 seconds."},
    // 117
    {"SpecInvalidOperator", "spec_invalid_operator", "TOLM_SPEC_400_INVALID_OPERATOR",
     "Invalid Operator", 400,
     "Reference only failure-context fields in {{field}} templates, keep the URL origin literal https, and do not author server-owned headers."},
    // 118
    {"SpecOperatorConnectionUnavailable", "spec_operator_connection_unavailable", "TOLM_SPEC_400_OPERATOR_CONNECTION_UNAVAILABLE",
     "Operator connection unavailable", 400,
     "Create or re-enable an active connection of the Operator's provider with this name in the tenant, whose HTTP origin and auth scheme match the Operator."},
    // 119
    {"OperatorConnectionNotFound", "operator_connection_not_found", "TOLM_OPERATOR_404_CONNECTION_NOT_FOUND",
     "Operator connection not found", 404,
     "Check the connection name and that it exists in the caller's tenant."},
    // 120
    {"OperatorConnectionConflict", "operator_connection_conflict", "TOLM_OPERATOR_409_CONNECTION_CONFLICT",
     "Operator connection name conflict", 409,
     "Choose a connection name that is not yet taken in the tenant."},
    // 121
    {"OperatorConnectionInvalid", "operator_connection_invalid", "TOLM_OPERATOR_400_INVALID_CONNECTION",
     "Invalid Operator connection", 400,
     "Send the provider-tagged shape matching the connection's provider with a non-empty secret and a normalized https origin."},
    // 122
    {"OperatorKeyUnavailable", "operator_key_unavailable", "TOLM_OPERATOR_503_KEY_UNAVAILABLE",
     "Operator connection key unavailable", 503,
     "Restore the configured Operator key provider so it can supply the active key, then retry."},
    // 123
    {"SpecTriggerActivationMismatch", "spec_trigger_activation_mismatch", "TOLM_SPEC_400_TRIGGER_ACTIVATION_MISMATCH",
     "Trigger activation does not match Verifier", 400,
     "Use a schedule Trigger for a drift Verifier and an observations_ready Trigger for an eval Verifier."},
    // 124
    {"SpecInvalidServiceComponentKind", "spec_invalid_service_component_kind", "TOLM_SPEC_400_INVALID_SERVICE_COMPONENT_KIND",
     "Invalid Service component kind", 400,
     "Move Verifier, Trigger, Operator, Audit, and Source cards out of Service.components; attach a Verifier with verified_by."},
    // 125
    {"SpecUnboundVerifierPeer", "spec_unbound_verifier_peer", "TOLM_SPEC_400_UNBOUND_VERIFIER_PEER",
     "Unbound Verifier peer", 400,
     "Add the Verifier CardRef to the Service, a Service component, or a submitted Agent verified_by list, or register the shared Verifier separately."},
    // 126
    {"TsHeavyUploadDeferred", "ts_heavy_upload_deferred", "TOLM_TS_501_HEAVY_UPLOAD_DEFERRED",
     "TypeScript heavy upload is deferred", 501,
     "Upload heavy artifacts with the Python SDK or the command line."},
    // 127
    {"PrincipalOrphaned", "principal_orphaned", "TOLM_AUTH_403_PRINCIPAL_ORPHANED",
     "The backing Service or Agent card has been soft-deleted", 403,
     "Restore the backing Service or Agent card, or issue credentials for an active card."},
    // 128: code, title, status and remediation come from the wrapped error.
    {"Storage", "storage", "", "", 0, ""},
    // 129: code, title, status and remediation come from the wrapped error.
    {"Kesp", "kesp", "", "", 0, ""},
    // 130
    {"DataValidation", "data_validation", "TOLM_DATA_400_VALIDATION",
     "DataCard validation failed", 400,
     "Fix the DataCard schema, artifact, stats, or interface metadata."},
    // 131
    {"DataUnknownDataType", "data_unknown_data_type", "TOLM_DATA_400_UNKNOWN_DATA_TYPE",
     "Unknown DataCard data type", 400,
     "Use a supported DataCard data type."},
    // 132
    {"DataInvalidSplitRule", "data_invalid_split_rule", "TOLM_DATA_400_INVALID_SPLIT_RULE",
     "Invalid DataCard split rule", 400,
     "Use a supported split operator and reference schema columns that exist."},
    // 133
    {"DataTargetColumnUnknown", "data_target_column_unknown", "TOLM_DATA_400_TARGET_COLUMN_UNKNOWN",
     "Unknown DataCard target column", 400,
     "Name only target columns that exist in the DataCard schema."},
    // 134
    {"DataInvalidInterfaceOption", "data_invalid_interface_option", "TOLM_DATA_400_INVALID_INTERFACE_OPTION",
     "Invalid DataCard interface option", 400,
     "Use only options that the DataCard interface supports."},
    // 135
    {"DataInterfaceMetadataRequired", "data_interface_metadata_required", "TOLM_DATA_400_INTERFACE_METADATA_REQUIRED",
     "DataCard interface metadata required", 400,
     "Add the metadata that the DataCard interface requires."},
    // 136
    {"DriftValidation", "drift_validation", "TOLM_DRIFT_400_VALIDATION",
     "Drift Verifier validation failed", 400,
     "Fix the drift spec field named in `details.field`."},
    // 137
    {"DriftSignalMethodMismatch", "drift_signal_method_mismatch", "TOLM_DRIFT_400_SIGNAL_METHOD_MISMATCH",
     "Drift signal/method mismatch", 400,
     "Pair the drift signal with a method that supports it."},
    // 138
    {"DriftProfileRequired", "drift_profile_required", "TOLM_DRIFT_400_PROFILE_REQUIRED",
     "Drift profile required", 400,
     "Add a drift profile that matches the drift method."},
    // 139
    {"ModelUnknownModelType", "model_unknown_model_type", "TOLM_MODEL_400_UNKNOWN_MODEL_TYPE",
     "Unknown ModelCard model type", 400,
     "Use a supported ModelCard model type."},
    // 140
    {"SourceValidation", "source_validation", "TOLM_SOURCE_400_VALIDATION",
     "Source card validation failed", 400,
     "Fix the Source card field named in `details.field`."},
    // 141
    {"OriginValidation", "origin_validation", "TOLM_ORIGIN_400_VALIDATION",
     "Card origin validation failed", 400,
     "Fix the card origin field named in `details.field`."},
    // 142
    {"ModelValidation", "model_validation", "TOLM_MODEL_400_VALIDATION",
     "ModelCard validation failed", 400,
     "Fix the ModelCard signature, interface, or artifact metadata."},
    // 143
    {"ModelMissingSignature", "model_missing_signature", "TOLM_MODEL_400_MISSING_SIGNATURE",
     "Missing model signature", 400,
     "Add a model signature with at least one input and one output."},
    // 144
    {"ModelDtypeNormalizeFailed", "model_dtype_normalize_failed", "TOLM_MODEL_400_DTYPE_NORMALIZE_FAILED",
     "Could not normalize signature dtype", 400,
     "Use a canonical dtype name in the model signature."},
    // 145
    {"ModelShapeInvalid", "model_shape_invalid", "TOLM_MODEL_400_SHAPE_INVALID",
     "Invalid model signature shape", 400,
     "Use dimensions greater than zero in the model signature shape."},
    // 146
    {"ModelHfRevisionInvalid", "model_hf_revision_invalid", "TOLM_MODEL_400_HF_REVISION_INVALID",
     "Invalid HuggingFace revision", 400,
     "Use a HuggingFace revision of 7 to 40 lowercase hexadecimal characters."},
    // 147
    {"ModelHfTaskMissing", "model_hf_task_missing", "TOLM_MODEL_400_HF_TASK_MISSING",
     "Missing HuggingFace task", 400,
     "Set the HuggingFace task of the model interface."},
    // 148
    {"ModelCustomLoaderInvalid", "model_custom_loader_invalid", "TOLM_MODEL_400_CUSTOM_LOADER_INVALID",
     "Invalid custom loader", 400,
     "Set both loader_module and loader_class of the custom loader."},
    // 149
    {"ModelSerializerUnavailable", "model_serializer_unavailable", "TOLM_MODEL_501_SERIALIZER_UNAVAILABLE",
     "Required serializer unavailable", 501,
     "Install the serializer package that the model interface needs."},
    // 150
    {"PromptInvalidVariableName", "prompt_invalid_variable_name", "TOLM_PROMPT_400_INVALID_VARIABLE_NAME",
     "Invalid variable name", 400,
     "Variable names must match ^[a-zA-Z_][a-zA-Z0-9_]*$."},
    // 151
    {"PromptUndeclaredMediaPlaceholder", "prompt_undeclared_media_placeholder", "TOLM_PROMPT_422_UNDECLARED_MEDIA_PLACEHOLDER",
     "Undeclared media placeholder in request", 422,
     "Declare the media placeholder as a media variable of the prompt."},
    // 152
    {"PromptMediaPlaceholderNotIsolated", "prompt_media_placeholder_not_isolated", "TOLM_PROMPT_422_MEDIA_PLACEHOLDER_NOT_ISOLATED",
     "Media placeholder is not isolated", 422,
     "Put each media placeholder alone in its message part."},
    // 153
    {"PromptMediaInSystemMessage", "prompt_media_in_system_message", "TOLM_PROMPT_400_MEDIA_IN_SYSTEM_MESSAGE",
     "Media placeholder in system message", 400,
     "Move media placeholders out of the system message into a user message."},
    // 154
    {"PromptUnsupportedMediaForProvider", "prompt_unsupported_media_for_provider", "TOLM_PROMPT_400_UNSUPPORTED_MEDIA_FOR_PROVIDER",
     "Unsupported media for provider", 400,
     "Use a media type that the selected provider supports, or switch providers."},
    // 155
    {"PromptInvalidMediaType", "prompt_invalid_media_type", "TOLM_PROMPT_400_INVALID_MEDIA_TYPE",
     "Invalid media type", 400,
     "Use a supported media type such as image, audio, or document."},
    // 156
    {"PromptMissingMediaVariable", "prompt_missing_media_variable", "TOLM_PROMPT_422_MISSING_MEDIA_VARIABLE",
     "Media variable missing", 422,
     "Pass a value for every media variable the prompt declares."},
    // 157
    {"PromptMediaNotRegularFile", "prompt_media_not_regular_file", "TOLM_PROMPT_400_MEDIA_NOT_REGULAR_FILE",
     "Media path is not a regular file", 400,
     "Point the media variable at a regular file, not a directory or special file."},
    // 158
    {"PromptMediaTooLarge", "prompt_media_too_large", "TOLM_PROMPT_400_MEDIA_TOO_LARGE",
     "Media file too large", 400,
     "Reduce the media file below the prompt media size limit."},
    // 159
    {"PromptMediaInvalidExtension", "prompt_media_invalid_extension", "TOLM_PROMPT_400_MEDIA_INVALID_EXTENSION",
     "Media file extension is unsupported", 400,
     "Use a media file with a supported extension for its media type."},
    // 160
    {"PromptMediaIo", "prompt_media_io", "TOLM_PROMPT_500_MEDIA_IO",
     "Media IO failure", 500,
     "Check that the media file exists and is readable."},
    // 161
    {"PromptEmptyModel", "prompt_empty_model", "TOLM_PROMPT_400_EMPTY_MODEL",
     "Prompt model is empty", 400,
     "Set the prompt's model to a non-empty model name."},
    // 162
    {"PromptInvalidResponseSchema", "prompt_invalid_response_schema", "TOLM_PROMPT_400_INVALID_RESPONSE_SCHEMA",
     "JsonSchema response_type schema is not an object", 400,
     "Give the JsonSchema response_type a JSON object schema."},
    // 163
    {"PromptInvalidOutputSchema", "prompt_invalid_output_schema", "TOLM_PROMPT_422_INVALID_OUTPUT_SCHEMA",
     "Invalid output schema", 422,
     "Fix the output schema so it is a valid JSON Schema object."},
    // 164
    {"PromptPydanticRequired", "prompt_pydantic_required", "TOLM_PROMPT_422_PYDANTIC_REQUIRED",
     "Pydantic required", 422,
     "Install pydantic or pass a JSON Schema instead of a model class."},
    // 165
    {"PromptLoaderBadExtension", "prompt_loader_bad_extension", "TOLM_PROMPT_400_LOADER_BAD_EXTENSION",
     "Loader extension not supported", 400,
     "Use .json, .yaml, or .yml."},
    // 166
    {"PromptLoaderIo", "prompt_loader_io", "TOLM_PROMPT_500_LOADER_IO",
     "Loader IO failure", 500,
     "Check that the prompt file exists and is readable."},
    // 167
    {"PromptSerializeRequest", "prompt_serialize_request", "TOLM_PROMPT_500_SERIALIZE_REQUEST",
     "Serialize native request failed during validation", 500,
     "Check the prompt's messages and settings for values that cannot be serialized."},
    // 168
    {"PromptProviderAuth", "prompt_provider_auth", "TOLM_PROMPT_401_PROVIDER_AUTH",
     "Provider authentication failed", 401,
     "Check the provider API key or credentials configured for this prompt."},
    // 169
    {"PromptProviderRateLimit", "prompt_provider_rate_limit", "TOLM_PROMPT_429_PROVIDER_RATE_LIMIT",
     "Provider rate limit", 429,
     "Retry after the provider's rate limit window, or reduce the request rate."},
    // 170
    {"PromptProviderUpstream", "prompt_provider_upstream", "TOLM_PROMPT_502_PROVIDER_UPSTREAM",
     "Provider upstream error", 502,
     "Retry later; if the failure persists, check the provider's status."},
    // 171
    {"PromptProviderTimeout", "prompt_provider_timeout", "TOLM_PROMPT_504_PROVIDER_TIMEOUT",
     "Provider request timed out", 504,
     "Retry the request or raise the provider timeout."},
    // 172
    {"PromptProviderMismatch", "prompt_provider_mismatch", "TOLM_PROMPT_400_PROVIDER_MISMATCH",
     "Request shape did not match the dialed provider", 400,
     "Send the request shape of the provider that the prompt dials."},
    // 173
    {"PromptInvalid", "prompt_invalid", "TOLM_PROMPT_400_INVALID",
     "Invalid Prompt field", 400,
     "Fix the Prompt field named in `details.field`."},
    // 174
    {"PromptSettingsProviderMismatch", "prompt_settings_provider_mismatch", "TOLM_PROMPT_400_SETTINGS_PROVIDER_MISMATCH",
     "model_settings provider mismatch", 400,
     "Use model_settings of the same provider as the prompt's model."},
    // 175
    {"PromptSettingsDecode", "prompt_settings_decode", "TOLM_PROMPT_400_SETTINGS_DECODE",
     "model_settings decode failed", 400,
     "Fix model_settings so they match the provider's settings schema."},
    // 176
    {"PromptMissingVariable", "prompt_missing_variable", "TOLM_PROMPT_422_MISSING_VARIABLE",
     "Render variable missing", 422,
     "Pass a value for every variable the prompt template uses."},
    // 177
    {"PromptUnsupportedHandoff", "prompt_unsupported_handoff", "TOLM_PROMPT_501_UNSUPPORTED_HANDOFF",
     "Unsupported message conversion", 501,
     "Use messages that can be converted for the target provider."},
    // 178
    {"PromptResponseDecode", "prompt_response_decode", "TOLM_PROMPT_422_RESPONSE_DECODE",
     "Response did not match requested schema", 422,
     "Adjust the prompt or the response schema so the model's answer matches it."},
    // 179
    {"AgentValidation", "agent_validation", "TOLM_AGENT_422_VALIDATION",
     "AgentCard validation failed", 422,
     "Fix the Agent Card envelope, metadata, prompt reference, tools, or run_config fields."},
    // 180
    {"AgentMissingName", "agent_missing_name", "TOLM_AGENT_422_MISSING_NAME",
     "AgentCard name is missing", 422,
     "Set the name in the AgentCard metadata."},
    // 181
    {"AgentMissingVersion", "agent_missing_version", "TOLM_AGENT_422_MISSING_VERSION",
     "AgentCard version is missing", 422,
     "Set the version in the AgentCard metadata."},
    // 182
    {"AgentPromptCardNotFound", "agent_prompt_card_not_found", "TOLM_AGENT_404_PROMPT_CARD",
     "Prompt Card not found", 404,
     "Register the Prompt Card the agent references or fix the reference."},
    // 183
    {"AgentRuntimeLocalToolNotFound", "agent_runtime_local_tool_not_found", "TOLM_AGENT_404_RUNTIME_LOCAL_TOOL_NOT_FOUND",
     "Runtime-local tool not found", 404,
     "Register the runtime-local tool with the runtime before running the agent."},
    // 184
    {"AgentRuntimeLocalToolsNotRegistrable", "agent_runtime_local_tools_not_registrable", "TOLM_AGENT_422_RUNTIME_LOCAL_TOOLS_NOT_REGISTRABLE",
     "Runtime-local tools are not registrable", 422,
     "Register runtime-local tools with the runtime, not with the registry."},
    // 185
    {"AgentCallbackReturnType", "agent_callback_return_type", "TOLM_AGENT_422_CALLBACK_RETURN_TYPE",
     "Callback returned wrong type", 422,
     "Return None to continue, return a replacement value of the expected type, or raise an exception to abort the run."},
    // 186
    {"AgentCallbackAborted", "agent_callback_aborted", "TOLM_AGENT_499_CALLBACK_ABORTED",
     "Callback aborted run", 499,
     "Check the callback that aborted the run; return None from it to let the run continue."},
    // 187
    {"AgentLoopMessageType", "agent_loop_message_type", "TOLM_AGENT_422_LOOP_MESSAGE_TYPE",
     "Loop message type mismatch", 422,
     "Pass loop messages of the type the agent loop expects."},
    // 188
    {"AgentToolNotFound", "agent_tool_not_found", "TOLM_AGENT_404_TOOL",
     "Tool not registered for agent", 404,
     "Register the tool before the agent calls it."},
    // 189
    {"AgentToolNotInAgent", "agent_tool_not_in_agent", "TOLM_AGENT_404_TOOL_NOT_IN_AGENT",
     "Tool not attached to agent", 404,
     "Attach the tool to the agent's tool_names before calling it."},
    // 190
    {"AgentProviderMismatch", "agent_provider_mismatch", "TOLM_AGENT_409_PROVIDER_MISMATCH",
     "Provider mismatch", 409,
     "Use a prompt whose provider matches the agent's provider."},
    // 191
    {"AgentDelegationDepth", "agent_delegation_depth", "TOLM_AGENT_412_DELEGATION_DEPTH",
     "Agent delegation depth exceeded", 412,
     "Reduce the depth of agent-to-agent delegation."},
    // 192
    {"AgentInvalidArgument", "agent_invalid_argument", "TOLM_AGENT_422_INVALID_ARGUMENT",
     "Invalid argument", 422,
     "Correct the argument value; see details for the expected type or constraint."},
    // 193
    {"AgentPromptRender", "agent_prompt_render", "TOLM_AGENT_422_PROMPT",
     "Agent prompt rendering failed", 422,
     "Pass every variable the agent prompt needs and fix its template."},
    // 194
    {"AgentStructuredDecode", "agent_structured_decode", "TOLM_AGENT_422_STRUCTURED_DECODE",
     "Structured response decode failed", 422,
     "Inspect the model output; structured-output prompts must return a JSON object."},
    // 195
    {"AgentToolArgs", "agent_tool_args", "TOLM_AGENT_422_TOOL_ARGS",
     "Tool arguments invalid", 422,
     "Check the tool's input schema and the arguments the model produced."},
    // 196
    {"AgentCallbackPanic", "agent_callback_panic", "TOLM_AGENT_500_CALLBACK_PANIC",
     "User-supplied callback panicked", 500,
     "Fix the callback so it does not raise unexpectedly; see `details.error`."},
    // 197
    {"AgentJournalAppend", "agent_journal_append", "TOLM_AGENT_500_JOURNAL",
     "Journal append failed", 500,
     "Check the journal storage is writable, then retry the run."},
    // 198
    {"AgentMaxIterations", "agent_max_iterations", "TOLM_AGENT_500_MAX_ITERATIONS",
     "Agent exceeded max iterations", 500,
     "Raise max_iterations in run_config or simplify the task."},
    // 199
    {"AgentProviderCall", "agent_provider_call", "TOLM_AGENT_502_PROVIDER",
     "Provider call failed", 502,
     "Inspect the provider backend and retry once it is healthy."},
    // 200
    {"AgentTimeout", "agent_timeout", "TOLM_AGENT_504_TIMEOUT",
     "Agent run exceeded configured timeout", 504,
     "Raise the run timeout in run_config or reduce the work per run."},
    // 201
    {"SessionAppendFailed", "session_append_failed", "TOLM_SESSION_500_APPEND",
     "Session memory append failed", 500,
     "Check the session memory backend, then retry."},
    // 202
    {"SessionRecentFailed", "session_recent_failed", "TOLM_SESSION_500_RECENT",
     "Session memory recent fetch failed", 500,
     "Check the session memory backend, then retry."},
    // 203
    {"ToolInvalidSchema", "tool_invalid_schema", "TOLM_TOOL_400_INVALID_SCHEMA",
     "Tool declaration malformed", 400,
     "Fix the tool declaration so its name and input schema are valid."},
    // 204
    {"ToolNotRegistered", "tool_not_registered", "TOLM_TOOL_404_NOT_REGISTERED",
     "Tool name not registered", 404,
     "Register the tool under this name before invoking it."},
    // 205
    {"ToolNameTaken", "tool_name_taken", "TOLM_TOOL_409_NAME_TAKEN",
     "Tool name already registered", 409,
     "Choose another tool name or unregister the existing tool first."},
    // 206
    {"ToolInvalidInput", "tool_invalid_input", "TOLM_TOOL_422_INPUT",
     "Tool invocation input did not match the declared input schema", 422,
     "Send tool input that matches the declared input schema."},
    // 207
    {"ToolInvocationFailed", "tool_invocation_failed", "TOLM_TOOL_500_CALL",
     "Tool invocation failed during execution", 500,
     "Check the tool's implementation; `details.error` holds the failure."},
    // 208
    {"ToolOutputSerialization", "tool_output_serialization", "TOLM_TOOL_500_OUTPUT",
     "Tool output could not be serialized to JSON", 500,
     "Return a JSON-serializable value from the tool."},
    // 209
    {"RuntimeProviderNotRegistered", "runtime_provider_not_registered", "TOLM_RUNTIME_404_PROVIDER",
     "Provider not registered in the runtime", 404,
     "Register the provider with the runtime before using it."},
    // 210
    {"RuntimeResponseDecode", "runtime_response_decode", "TOLM_RUNTIME_422_RESPONSE_DECODE",
     "Provider response did not match the prompt schema", 422,
     "Adjust the prompt or its schema so the provider's response matches it."},
    // 211
    {"ServerNotReady", "server_not_ready", "TOLM_SERVER_503_NOT_READY",
     "Server not ready", 503,
     "Wait until every readiness check in `details.checks` passes, then retry."},
    // 212
    {"ServiceUnavailable", "service_unavailable", "TOLM_SERVER_503_SERVICE_UNAVAILABLE",
     "Service unavailable", 503,
     "Retry with backoff; the service is temporarily unavailable."},
    // 213
    {"RequestTimeout", "request_timeout", "TOLM_SERVER_504_REQUEST_TIMEOUT",
     "Request timeout", 504,
     "Retry the request; split large operations into smaller ones."},
    // 214
    {"PayloadTooLarge", "payload_too_large", "TOLM_SPEC_413_PAYLOAD_TOO_LARGE",
     "Payload too large", 413,
     "Reduce the request body below the server's size limit."},
    // 215
    {"HarnessStart", "harness_start", "TOLM_TESTING_500_HARNESS_START",
     "Test harness failed to start", 500,
     "Check the test fixture logs"},
    // 216
    {"HarnessBound", "harness_bound", "TOLM_TESTING_500_HARNESS_BOUND",
     "Test harness failed to bind listener", 500,
     "Check the port availability"},
    // 217
    {"HarnessBootstrap", "harness_bootstrap", "TOLM_TESTING_500_HARNESS_BOOTSTRAP",
     "Test harness failed to bootstrap default principal", 500,
     "Check the role configuration"},
    // 218
    {"CfgInvalidToml", "cfg_invalid_toml", "TOLM_CFG_400_INVALID_TOML",
     "tolm.toml failed TOML syntax parse", 400,
     "Check the TOML syntax in your tolm.toml file, or the file path if the read itself failed."},
    // 219
    {"CfgSchemaMismatch", "cfg_schema_mismatch", "TOLM_CFG_400_SCHEMA_MISMATCH",
     "tolm.toml schema mismatch", 400,
     "Compare the file against the documented tolm.toml schema in architecture/tolm-design.md."},
    // 220
    {"CfgNameDefaultRejected", "cfg_name_default_rejected", "TOLM_CFG_400_NAME_DEFAULT_REJECTED",
     "tolm.toml cannot default `name`", 400,
     "Remove the `name` key from [defaults] or [kind.<X>]. Every card must author its own name."},
    // 221
    {"ClientConfigInvalid", "client_config_invalid", "TOLM_CLIENT_400_CONFIG_INVALID",
     "Client configuration is invalid", 400,
     "Fix the client setting named in `details.field`."},
    // 222
    {"ClientNoCredentials", "client_no_credentials", "TOLM_CLIENT_401_NO_CREDENTIALS",
     "No client credentials available", 401,
     "Set TOLM_ACCESS_TOKEN, TOLM_WORKLOAD_TOKEN with TOLM_TENANT, or TOLM_API_KEY, pass an explicit client credential, or add a default api_key to the Tolm credentials file."},
    // 223
    {"ClientSavedLoginUnusable", "client_saved_login_unusable", "TOLM_CLIENT_401_SAVED_LOGIN_UNUSABLE",
     "Saved user login cannot be used", 401,
     "Log in again with `tolm auth login` to replace the saved login."},
    // 224
    {"ClientPayloadTooLarge", "client_payload_too_large", "TOLM_CLIENT_413_PAYLOAD_TOO_LARGE",
     "Sealed batch exceeds the client message ceiling", 413,
     "Send fewer or smaller rows per batch."},
    // 225
    {"ClientRowDeserialization", "client_row_deserialization", "TOLM_CLIENT_422_ROW_DESERIALIZATION",
     "Query row deserialization failed", 422,
     "Match the row type to the columns the query returns."},
    // 226
    {"ClientQueueFull", "client_queue_full", "TOLM_CLIENT_429_QUEUE_FULL",
     "Client ingestion queue is saturated", 429,
     "Slow down writes or flush more often so the ingestion queue can drain."},
    // 227
    {"ClientTransportDown", "client_transport_down", "TOLM_CLIENT_503_TRANSPORT_DOWN",
     "Client transport is unavailable", 503,
     "Check network connectivity to the server, then retry."},
    // 228
    {"ClientFlushTimeout", "client_flush_timeout", "TOLM_CLIENT_504_FLUSH_TIMEOUT",
     "Client flush exceeded its drain deadline", 504,
     "Raise the flush deadline or reduce the amount of buffered data."},
}};
// clang-format on

constexpr auto kWireNames = detail::wire_names_of(kEntries);

// Direct codes are 18 to 52 bytes long; nothing else can match.
constexpr std::size_t kShortestCode = 18;
constexpr std::size_t kLongestCode = 52;

constexpr bool codes_are_sound() {
  for (std::size_t i = 0; i < kEntries.size(); ++i) {
    const CatalogueEntry& e = kEntries[i];
    bool direct = is_direct_kind(static_cast<ErrorKind>(i));
    if (direct != !e.code.empty()) return false;
    if (direct && (e.code.size() < kShortestCode || e.code.size() > kLongestCode)) return false;
  }
  return true;
}
static_assert(detail::table_is_consistent(kEntries));
static_assert(codes_are_sound());
static_assert(kEntries[static_cast<std::size_t>(ErrorKind::Storage)].name == "Storage");
static_assert(kEntries[static_cast<std::size_t>(ErrorKind::Kesp)].name == "Kesp");
static_assert(kEntries[kErrorKindCount - 1].name == "ClientFlushTimeout");

}  // namespace

const CatalogueEntry& ErrorCatalogue::entry(ErrorKind kind) {
  return kEntries[static_cast<std::size_t>(kind)];
}

std::span<const CatalogueEntry, kErrorKindCount> ErrorCatalogue::entries() {
  return kEntries;
}

std::span<const std::string_view, kErrorKindCount> ErrorCatalogue::wire_names() {
  return kWireNames;
}

std::optional<ErrorKind> ErrorCatalogue::kind_from_wire_name(std::string_view name) {
  for (std::size_t i = 0; i < kWireNames.size(); ++i) {
    if (kWireNames[i] == name) return static_cast<ErrorKind>(i);
  }
  return std::nullopt;
}

std::optional<ErrorKind> ErrorCatalogue::kind_from_code(std::string_view code) {
  if (code.size() < kShortestCode || code.size() > kLongestCode) return std::nullopt;
  for (std::size_t i = 0; i < kEntries.size(); ++i) {
    // The wrapped kinds have empty codes, which never equal a code of this length.
    if (kEntries[i].code == code) return static_cast<ErrorKind>(i);
  }
  return std::nullopt;
}

}  // namespace tolm::error
