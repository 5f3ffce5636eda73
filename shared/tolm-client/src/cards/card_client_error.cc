#include "tolm/client/cards/card_client_error.h"

#include <fmt/format.h>

namespace tolm::client::cards {

namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

TolmError storage(error::TolmStorageError e) { return TolmError(std::move(e)); }
TolmError backend(std::string text) { return storage(error::storage::Backend{std::move(text)}); }

}  // namespace

std::string ArtifactTransferError::text() const {
  return std::visit(
      Overloaded{
          [](const transfer::PlanMismatch& e) { return fmt::format("upload plan mismatch: expected {}, got {}", e.expected, e.actual); },
          [](const transfer::MissingHook& e) { return fmt::format("upload hook is required: {}", e.hook); },
          [](const transfer::MissingCapability& e) {
            return fmt::format("storage capability is required: {}", e.capability);
          },
          [](const transfer::PlanInvalid& e) { return fmt::format("invalid upload plan: {}", e.reason); },
          [](const transfer::Source& e) { return fmt::format("artifact source failed: {}", e.text); },
          [](const IoFailure& e) { return fmt::format("artifact filesystem operation failed: {}", e.text); },
          [](const transfer::Transport& e) {
            return fmt::format("artifact transfer transport failed during {}", e.operation);
          },
          [](const transfer::MissingETag& e) {
            return fmt::format("multipart part {} response did not include an ETag", e.part_number);
          },
          [](const transfer::SizeMismatch& e) {
            return fmt::format("artifact size mismatch: expected {}, got {}", e.expected, e.actual);
          },
          [](const transfer::VerifyFailed& e) {
            return fmt::format("artifact verification failed: expected {} / {} bytes, got {} / {} bytes",
                               e.expected_sha256, e.expected_size, e.actual_sha256, e.actual_size);
          },
          [](const TolmError& e) { return e.to_text(); },
      },
      value);
}

std::string CardClientError::text() const {
  return std::visit(Overloaded{
                        [](const TolmError& e) { return e.to_text(); },
                        [](const ClientAuthError& e) { return "client configuration failed: " + e.display(); },
                        [](const ArtifactTransferError& e) { return "artifact transfer failed: " + e.text(); },
                        [](const IoFailure& e) { return "local artifact processing failed: " + e.text; },
                        [](const client_failure::Wire& e) { return "wire serialization failed: " + e.text; },
                        [](const client_failure::Query& e) { return "query serialization failed: " + e.text; },
                    },
                    value);
}

TolmError artifact_transfer_error_to_tolm_error(ArtifactTransferError error) {
  return std::visit(
      Overloaded{
          [](transfer::PlanMismatch& e) {
            return backend(fmt::format("invalid upload plan: expected {}, got {}", e.expected, e.actual));
          },
          [](transfer::MissingHook& e) { return backend(fmt::format("required client hook is missing: {}", e.hook)); },
          [](transfer::MissingCapability& e) {
            return backend(fmt::format("required storage capability is missing: {}", e.capability));
          },
          [](transfer::PlanInvalid& e) { return backend(std::string(e.reason)); },
          [](transfer::Source& e) { return backend(std::move(e.text)); },
          [](IoFailure&) { return backend("artifact transfer failed"); },
          [](transfer::Transport&) { return backend("artifact transfer failed"); },
          [](transfer::MissingETag& e) {
            return backend(fmt::format("multipart part {} response omitted ETag", e.part_number));
          },
          [](transfer::SizeMismatch& e) {
            return storage(error::storage::SizeMismatch{.expected = e.expected, .actual = e.actual});
          },
          [](transfer::VerifyFailed& e) {
            codec::Object details;
            details.push_back("expected_sha256", codec::Value(std::move(e.expected_sha256)));
            details.push_back("actual_sha256", codec::Value(std::move(e.actual_sha256)));
            details.push_back("expected_size", codec::Value(e.expected_size));
            details.push_back("actual_size", codec::Value(e.actual_size));
            return TolmError::make(error::ErrorKind::RegistryArtifactVerifyFailed,
                                   "downloaded artifact did not match the server declaration",
                                   codec::Value(std::move(details)));
          },
          [](TolmError& e) { return std::move(e); },
      },
      error.value);
}

TolmError card_client_error_to_tolm_error(CardClientError error) {
  return std::visit(Overloaded{
                        [](TolmError& e) { return std::move(e); },
                        [](ClientAuthError& e) { return client_auth_error_to_tolm_error(e); },
                        [](ArtifactTransferError& e) { return artifact_transfer_error_to_tolm_error(std::move(e)); },
                        [](IoFailure&) {
                          return TolmError::make(error::ErrorKind::RegistryUploadInterrupted,
                                                 "local artifact materialization failed", codec::Value(codec::Object{}));
                        },
                        [](client_failure::Wire&) {
                          return TolmError::make(error::ErrorKind::Internal, "registry request serialization failed",
                                                 codec::Value(codec::Object{}));
                        },
                        [](client_failure::Query&) {
                          return TolmError::make(error::ErrorKind::Internal,
                                                 "registry list query serialization failed",
                                                 codec::Value(codec::Object{}));
                        },
                    },
                    error.value);
}

}  // namespace tolm::client::cards
