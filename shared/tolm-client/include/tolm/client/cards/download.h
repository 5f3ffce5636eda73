// Downloading card artifacts: one artifact into one file, or all artifacts of a card
// into a directory published as a whole.
//
//   auto n = co_await download_card_artifact(client, uid, inventory_entry, "/tmp/x/a.bin", display);
//   auto done = co_await download_card_artifacts(handle, uid, "out/model");
//
// One artifact: POST "/v1/cards/download/init" for its plan (an answer whose size or
// digest differs from the inventory entry fails verification before any byte is
// fetched), then one GET streamed to the file while its SHA-256 and byte count are
// computed; the result must match the declaration. A URL on the platform's own origin
// (a bare path, or the origin itself) is fetched with the access token; any other URL
// without it, and an absolute URL naming the platform's local-download route on another
// origin is refused. File writes run on the runtime's blocking pool.
//
// A directory: the card's inventory, at most four downloads at a time into a staging
// directory (".tolm-artifacts-XXXXXX") beside the destination, then renames: the old
// destination is replaced whole, or left as it was on failure. The staging directory is
// removed on every exit.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "tolm/client/cards/card_client_error.h"
#include "tolm/client/cards/progress.h"
#include "tolm/client/cards/reads.h"
#include "tolm/client/cards/registry_wire.h"
#include "tolm/client/client.h"

namespace tolm::client::cards {

inline constexpr std::string_view kLocalDownloadRoute = "/v1/cards/download/local?";

boost::asio::awaitable<std::expected<std::uint64_t, CardClientError>> download_card_artifact(
    Client client, std::string card_uid, StoredArtifactEntry entry, std::filesystem::path target,
    std::shared_ptr<TransferProgress> display);

boost::asio::awaitable<std::expected<void, TolmError>> download_card_artifacts(const CardsHandle& handle,
                                                                               std::string card_uid,
                                                                               std::filesystem::path destination);

}  // namespace tolm::client::cards
