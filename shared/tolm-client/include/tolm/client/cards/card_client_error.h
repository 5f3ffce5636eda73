// The failure values of the client's card operations: `CardClientError`, the failure of a
// whole operation (a registration, a read, a download), and `ArtifactTransferError`, the
// failure of moving artifact bytes to or from storage. Each has a text form for messages
// inside the client; at the edge of every operation `card_client_error_to_tolm_error`
// turns either into the product-wide TolmError by one fixed mapping (its messages are
// not the text forms).
//
//   CardClientError e = ArtifactTransferError{transfer::MissingETag{3}};
//   e.text();                               // "artifact transfer failed: multipart part 3
//                                           //  response did not include an ETag"
//   TolmError t = card_client_error_to_tolm_error(std::move(e));
//   // storage TOLM_STORAGE_500_BACKEND "multipart part 3 response omitted ETag"
//
// Values are regular; all functions are pure and callable from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "tolm/client/client_auth_error.h"
#include "tolm/error/tolm_error.h"

namespace tolm::client::cards {

using error::TolmError;

// A local file-system failure: the operating system's text, or a text of our own
// ("background task failed").
struct IoFailure {
  std::string text;
  friend bool operator==(const IoFailure&, const IoFailure&) = default;
};

namespace transfer {
struct PlanMismatch {
  std::string_view expected;
  std::string_view actual;
  friend bool operator==(const PlanMismatch&, const PlanMismatch&) = default;
};
struct MissingHook {
  std::string_view hook;
  friend bool operator==(const MissingHook&, const MissingHook&) = default;
};
struct MissingCapability {
  std::string_view capability;
  friend bool operator==(const MissingCapability&, const MissingCapability&) = default;
};
struct PlanInvalid {
  std::string_view reason;
  friend bool operator==(const PlanInvalid&, const PlanInvalid&) = default;
};
struct Source {
  std::string text;
  friend bool operator==(const Source&, const Source&) = default;
};
struct Transport {
  std::string_view operation;
  friend bool operator==(const Transport&, const Transport&) = default;
};
struct MissingETag {
  std::uint32_t part_number = 0;
  friend bool operator==(const MissingETag&, const MissingETag&) = default;
};
struct SizeMismatch {
  std::uint64_t expected = 0;
  std::uint64_t actual = 0;
  friend bool operator==(const SizeMismatch&, const SizeMismatch&) = default;
};
struct VerifyFailed {
  std::string expected_sha256;
  std::uint64_t expected_size = 0;
  std::string actual_sha256;
  std::uint64_t actual_size = 0;
  friend bool operator==(const VerifyFailed&, const VerifyFailed&) = default;
};
}  // namespace transfer

struct ArtifactTransferError {
  std::variant<transfer::PlanMismatch, transfer::MissingHook, transfer::MissingCapability, transfer::PlanInvalid,
               transfer::Source, IoFailure, transfer::Transport, transfer::MissingETag, transfer::SizeMismatch,
               transfer::VerifyFailed, TolmError>
      value;
  // "upload plan mismatch: expected A, got B", "artifact filesystem operation failed: ...", ...
  std::string text() const;
  friend bool operator==(const ArtifactTransferError&, const ArtifactTransferError&) = default;
};

namespace client_failure {
// A registry request body that could not be written as JSON.
struct Wire {
  std::string text;
  friend bool operator==(const Wire&, const Wire&) = default;
};
// A registry list query that could not be encoded.
struct Query {
  std::string text;
  friend bool operator==(const Query&, const Query&) = default;
};
}  // namespace client_failure

struct CardClientError {
  std::variant<TolmError, ClientAuthError, ArtifactTransferError, IoFailure, client_failure::Wire,
               client_failure::Query>
      value;
  CardClientError(TolmError e) : value(std::move(e)) {}
  CardClientError(ClientAuthError e) : value(std::move(e)) {}
  CardClientError(ArtifactTransferError e) : value(std::move(e)) {}
  CardClientError(IoFailure e) : value(std::move(e)) {}
  CardClientError(client_failure::Wire e) : value(std::move(e)) {}
  CardClientError(client_failure::Query e) : value(std::move(e)) {}
  // "artifact transfer failed: ...", "local artifact processing failed: ...", ...
  std::string text() const;
};

// The fixed conversion at the edge of every card operation. Never fails.
TolmError artifact_transfer_error_to_tolm_error(ArtifactTransferError error);
TolmError card_client_error_to_tolm_error(CardClientError error);

}  // namespace tolm::client::cards
