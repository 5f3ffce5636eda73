// The error catalogue: the 229 kinds of the product-wide error `TolmError` in their fixed
// order and, for each kind, its code, title, HTTP status and remediation text.
//
// The catalogue is static data shared with the platform server and the gateway: a code
// received from either names the same kind here. Every answer is one indexed read of a
// static table; nothing allocates and nothing fails. Callable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tolm/error/common.h"

namespace tolm::error {

// The kinds in catalogue order; the numeric value is the kind's position. All kinds but
// `Storage` (128) and `Kesp` (129) are direct kinds: they carry a message and details.
// `Storage` wraps a `TolmStorageError`, `Kesp` a `TessaryError`.
enum class ErrorKind : std::uint8_t {
  Validation,                              // 0
  LoaderIo,                                // 1
  LoaderYamlSyntax,                        // 2
  LoaderInvalidEnvelope,                   // 3
  LoaderPathEscape,                        // 4
  LoaderPathAbsoluteAdvisory,              // 5
  LoaderConfigLoadFailed,                  // 6
  NotFound,                                // 7
  Conflict,                                // 8
  Internal,                                // 9
  UpstreamFailure,                         // 10
  Timeout,                                 // 11
  KespTaskDagInvalid,                      // 12
  KespEvalRefKindMismatch,                 // 13
  Unauthenticated,                         // 14
  TokenExpired,                            // 15
  InvalidToken,                            // 16
  BadTokenFormat,                          // 17
  UnsupportedGrantType,                    // 18
  DeviceAuthorization,                     // 19
  InvalidState,                            // 20
  InvalidNonce,                            // 21
  RefreshReused,                           // 22
  RefreshRevoked,                          // 23
  DelegationDepthExceededIssue,            // 24
  UnrepresentableDelegation,               // 25
  PrincipalKindCardKindMismatch,           // 26
  InvalidCardRefVersion,                   // 27
  CredentialRevoked,                       // 28
  ApiKeyInvalid,                           // 29
  InvalidCardRef,                          // 30
  CardScopeTooLarge,                       // 31
  DelegationDepthExceededVerify,           // 32
  PrincipalNotFound,                       // 33
  AdminConflict,                           // 34
  AdminNotFound,                           // 35
  HumanConnectionRequired,                 // 36
  ConnectionConflict,                      // 37
  ConnectionNotTested,                     // 38
  UnsupportedClientAuth,                   // 39
  GatewayInvalidConfiguration,             // 40
  GatewayResourceNotFound,                 // 41
  GatewayResourceConflict,                 // 42
  GatewayInvalidRequest,                   // 43
  GatewayModelUnavailable,                 // 44
  GatewayCostUnbounded,                    // 45
  GatewayLimitExceeded,                    // 46
  GatewayBudgetExceeded,                   // 47
  GatewayUpstreamUnavailable,              // 48
  GatewayDeadlineExceeded,                 // 49
  AuthVerifyUnavailable,                   // 50
  DiscoveryUnavailable,                    // 51
  MissingRequiredField,                    // 52
  PermissionUnauthenticated,               // 53
  PermissionDeniedRbac,                    // 54
  RoleCorrupt,                             // 55
  BuiltinRoleImmutableName,                // 56
  QueryInvalidSyntax,                      // 57
  QueryInvalidField,                       // 58
  QueryTooComplex,                         // 59
  RegistryInvalidCardSpec,                 // 60
  SdkUnhydratedArtifact,                   // 61
  SdkRuntimeHydrationFailed,               // 62
  SdkInvalidStateBundle,                   // 63
  SdkUnknownAlias,                         // 64
  SdkUnknownVerifier,                      // 65
  SdkTessaryAlreadyStarted,                // 66
  SdkTelemetryProviderExists,              // 67
  SdkTelemetryFlushTimeout,                // 68
  SdkTelemetryFlushFailed,                 // 69
  SdkTessaryNotStarted,                    // 70
  SdkTessaryClosed,                        // 71
  SdkInvalidObservation,                   // 72
  SdkCardKindMismatch,                     // 73
  RegistryInvalidVersionBlock,             // 74
  RegistrySpecTooLarge,                    // 75
  RegistryVersionRequired,                 // 76
  RegistryListLimitOutOfRange,             // 77
  RegistryCardRefUidNotResolvableHere,     // 78
  RegistryRequirementNotResolvableHere,    // 79
  RegistryCardNotFound,                    // 80
  RegistryUnresolvedDependency,            // 81
  RegistryVersionConflict,                 // 82
  RegistrySpecDrift,                       // 83
  RegistryUnavailable,                     // 84
  RegistryDependencyCycle,                 // 85
  RegistryUnresolvedInlineReference,       // 86
  RegistryHeavyArtifactNotSoleSubmission,  // 87
  RegistryUnresolvedPathRef,               // 88
  RegistryIdempotencyKeyRequired,          // 89
  RegistryIdempotencyKeyInvalid,           // 90
  SpecDuplicateSubmission,                 // 91
  RegistryManifestHashMismatch,            // 92
  RegistryInvalidArtifactPath,             // 93
  RegistryUploadInterrupted,               // 94
  RegistryCursorMismatch,                  // 95
  RegistryIdempotencyConflict,             // 96
  RegistryOperationExpired,                // 97
  RegistryArtifactVerifyFailed,            // 98
  SpecDuplicateVerificationBinding,        // 99
  SpecInvalidVerifierRefKind,              // 100
  SpecInvalidBindingRefKind,               // 101
  SpecDuplicateBindingOperator,            // 102
  VerificationBindingNotFound,             // 103
  VerificationRunNotFound,                 // 104
  VerificationInvalidTarget,               // 105
  VerificationInvalidWindow,               // 106
  VerificationNotReady,                    // 107
  VerificationInputInvalid,                // 108
  VerificationInputTooLarge,               // 109
  VerificationTargetNotFound,              // 110
  VerificationBaselineNotReady,            // 111
  VerificationBaselineLegacy,              // 112
  VerificationInputIncompatible,           // 113
  VerificationInputUnsupported,            // 114
  VerificationDependencyFailed,            // 115
  VerificationExecutionTimedOut,           // 116
  SpecInvalidOperator,                     // 117
  SpecOperatorConnectionUnavailable,       // 118
  OperatorConnectionNotFound,              // 119
  OperatorConnectionConflict,              // 120
  OperatorConnectionInvalid,               // 121
  OperatorKeyUnavailable,                  // 122
  SpecTriggerActivationMismatch,           // 123
  SpecInvalidServiceComponentKind,         // 124
  SpecUnboundVerifierPeer,                 // 125
  TsHeavyUploadDeferred,                   // 126
  PrincipalOrphaned,                       // 127
  Storage,                                 // 128
  Kesp,                                    // 129
  DataValidation,                          // 130
  DataUnknownDataType,                     // 131
  DataInvalidSplitRule,                    // 132
  DataTargetColumnUnknown,                 // 133
  DataInvalidInterfaceOption,              // 134
  DataInterfaceMetadataRequired,           // 135
  DriftValidation,                         // 136
  DriftSignalMethodMismatch,               // 137
  DriftProfileRequired,                    // 138
  ModelUnknownModelType,                   // 139
  SourceValidation,                        // 140
  OriginValidation,                        // 141
  ModelValidation,                         // 142
  ModelMissingSignature,                   // 143
  ModelDtypeNormalizeFailed,               // 144
  ModelShapeInvalid,                       // 145
  ModelHfRevisionInvalid,                  // 146
  ModelHfTaskMissing,                      // 147
  ModelCustomLoaderInvalid,                // 148
  ModelSerializerUnavailable,              // 149
  PromptInvalidVariableName,               // 150
  PromptUndeclaredMediaPlaceholder,        // 151
  PromptMediaPlaceholderNotIsolated,       // 152
  PromptMediaInSystemMessage,              // 153
  PromptUnsupportedMediaForProvider,       // 154
  PromptInvalidMediaType,                  // 155
  PromptMissingMediaVariable,              // 156
  PromptMediaNotRegularFile,               // 157
  PromptMediaTooLarge,                     // 158
  PromptMediaInvalidExtension,             // 159
  PromptMediaIo,                           // 160
  PromptEmptyModel,                        // 161
  PromptInvalidResponseSchema,             // 162
  PromptInvalidOutputSchema,               // 163
  PromptPydanticRequired,                  // 164
  PromptLoaderBadExtension,                // 165
  PromptLoaderIo,                          // 166
  PromptSerializeRequest,                  // 167
  PromptProviderAuth,                      // 168
  PromptProviderRateLimit,                 // 169
  PromptProviderUpstream,                  // 170
  PromptProviderTimeout,                   // 171
  PromptProviderMismatch,                  // 172
  PromptInvalid,                           // 173
  PromptSettingsProviderMismatch,          // 174
  PromptSettingsDecode,                    // 175
  PromptMissingVariable,                   // 176
  PromptUnsupportedHandoff,                // 177
  PromptResponseDecode,                    // 178
  AgentValidation,                         // 179
  AgentMissingName,                        // 180
  AgentMissingVersion,                     // 181
  AgentPromptCardNotFound,                 // 182
  AgentRuntimeLocalToolNotFound,           // 183
  AgentRuntimeLocalToolsNotRegistrable,    // 184
  AgentCallbackReturnType,                 // 185
  AgentCallbackAborted,                    // 186
  AgentLoopMessageType,                    // 187
  AgentToolNotFound,                       // 188
  AgentToolNotInAgent,                     // 189
  AgentProviderMismatch,                   // 190
  AgentDelegationDepth,                    // 191
  AgentInvalidArgument,                    // 192
  AgentPromptRender,                       // 193
  AgentStructuredDecode,                   // 194
  AgentToolArgs,                           // 195
  AgentCallbackPanic,                      // 196
  AgentJournalAppend,                      // 197
  AgentMaxIterations,                      // 198
  AgentProviderCall,                       // 199
  AgentTimeout,                            // 200
  SessionAppendFailed,                     // 201
  SessionRecentFailed,                     // 202
  ToolInvalidSchema,                       // 203
  ToolNotRegistered,                       // 204
  ToolNameTaken,                           // 205
  ToolInvalidInput,                        // 206
  ToolInvocationFailed,                    // 207
  ToolOutputSerialization,                 // 208
  RuntimeProviderNotRegistered,            // 209
  RuntimeResponseDecode,                   // 210
  ServerNotReady,                          // 211
  ServiceUnavailable,                      // 212
  RequestTimeout,                          // 213
  PayloadTooLarge,                         // 214
  HarnessStart,                            // 215
  HarnessBound,                            // 216
  HarnessBootstrap,                        // 217
  CfgInvalidToml,                          // 218
  CfgSchemaMismatch,                       // 219
  CfgNameDefaultRejected,                  // 220
  ClientConfigInvalid,                     // 221
  ClientNoCredentials,                     // 222
  ClientSavedLoginUnusable,                // 223
  ClientPayloadTooLarge,                   // 224
  ClientRowDeserialization,                // 225
  ClientQueueFull,                         // 226
  ClientTransportDown,                     // 227
  ClientFlushTimeout,                      // 228
};

inline constexpr std::size_t kErrorKindCount = 229;

constexpr bool is_direct_kind(ErrorKind kind) {
  return kind != ErrorKind::Storage && kind != ErrorKind::Kesp;
}

// The catalogue table, indexed by kind position.
//
//   ErrorCatalogue::entry(ErrorKind::NotFound).code    // "TOLM_SPEC_404_NOT_FOUND"
//   ErrorCatalogue::kind_from_code("TOLM_LOADER_400_IO")  // ErrorKind::LoaderIo
class ErrorCatalogue {
 public:
  // The row of a kind. The rows of `Storage` and `Kesp` carry their names only (empty
  // code, title and remediation, status 0): those answers come from the wrapped error.
  static const CatalogueEntry& entry(ErrorKind kind);
  static std::span<const CatalogueEntry, kErrorKindCount> entries();

  // The 229 wire names in catalogue order ("validation", ..., "client_flush_timeout").
  static std::span<const std::string_view, kErrorKindCount> wire_names();
  // The kind of a wire name: exact and case-sensitive ("not_found", never "NotFound").
  static std::optional<ErrorKind> kind_from_wire_name(std::string_view name);

  // The direct kind whose code is exactly `code` (same length, same bytes: no trimming,
  // no case folding). The codes of the wrapped errors name no kind here.
  static std::optional<ErrorKind> kind_from_code(std::string_view code);
};

}  // namespace tolm::error
