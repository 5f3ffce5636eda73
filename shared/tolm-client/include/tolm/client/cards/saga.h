// The registration saga: from local cards and their artifact files to registered, Active
// cards.
//
//   RegistrationRequest req{.submissions = cards, .sources = files};
//   auto receipt = co_await register_card_handle_op(handle, std::move(req));
//   // receipt->root, receipt->outcomes (every one Active), or the TolmError
//
// Steps: build the submission (hash every artifact against its manifest), POST
// "/v1/cards", pair the returned upload plans with the declared artifacts, upload every
// planned artifact (at most four at a time; all run to their end and the first failure
// to finish is reported), complete each card that received plans with POST
// "/v1/cards/{uid}/complete", and check that every card reached the Active state. One
// Idempotency-Key ("card-registration-" + a UUIDv7) travels with every write of a run,
// part-URL requests and upload completions included. Nothing is retried or undone by
// the saga itself.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "tolm/client/cards/card_client_error.h"
#include "tolm/client/cards/reads.h"
#include "tolm/client/cards/registry_wire.h"
#include "tolm/client/cards/submission.h"
#include "tolm/client/cards/upload.h"
#include "tolm/client/client.h"
#include "tolm/loader/loader.h"

namespace tolm::client::cards {

struct RegistrationRequest {
  std::vector<CardSubmission> submissions;
  LocalArtifactSources sources;
};

struct RegistrationReceipt {
  spec::CardRef root;
  std::vector<CardRegistrationOutcome> outcomes;
  friend bool operator==(const RegistrationReceipt&, const RegistrationReceipt&) = default;
};

inline constexpr std::size_t kMaxConcurrentTransfers = 4;

// "card-registration-" + a fresh UUIDv7 (54 characters).
std::string new_registration_key();

// The saga with a given key (a new one when none): running it again with the same key
// repeats the same writes.
boost::asio::awaitable<std::expected<RegistrationReceipt, CardClientError>> run_cards_registration_saga(
    Client client, RegistrationRequest request, std::optional<std::string> idempotency_key = std::nullopt,
    TransferReporter reporter = {});

boost::asio::awaitable<std::expected<RegistrationReceipt, TolmError>> register_card_handle_op(
    const CardsHandle& handle, RegistrationRequest request);

// Loads the card files at `path` (a file or a directory) with the card-file loader, checks
// their artifacts, and registers them; a load failure is returned before any request.
boost::asio::awaitable<std::expected<RegistrationReceipt, TolmError>> register_from_path_handle_op(
    const CardsHandle& handle, std::filesystem::path path);

// What a registration from loaded card files submits.
RegistrationRequest registration_request_from(loader::PreparedSubmission prepared);

}  // namespace tolm::client::cards
