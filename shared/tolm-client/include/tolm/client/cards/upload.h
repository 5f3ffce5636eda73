// Uploading one artifact by the plan the registry returned, and reporting the finished
// upload to the registry.
//
//   auto done = co_await upload_planned_artifact(client, entry, "/tmp/out/model.bin",
//                                                idempotency_key, reporter);
//
// The four plans: a presigned PUT of the whole file (streamed from disk), a multipart
// upload through presigned part URLs asked of the registry one part at a time (a part
// refused with 403 or 5xx, or lost in transport, is tried up to three times, 50 ms and
// 250 ms apart, each time with a fresh URL), Azure Put Block on a SAS URL, and an
// authenticated PUT on the platform's own origin. Presigned requests carry no
// credential; every one carries the saga's Idempotency-Key. Multipart parts and Azure
// blocks are held in memory one at a time, never larger than what is left of the file.
//
// Plans are checked before any byte is read: sizes and counts must be positive, a
// multipart upload may not have more parts than the file has bytes, and headers the plan
// asks for must be valid header names and values without CR or LF.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "tolm/client/cards/card_client_error.h"
#include "tolm/client/cards/registry_wire.h"
#include "tolm/client/client.h"

namespace tolm::client::cards {

// A transfer report of a registration: a start (the total known) or progress.
struct TransferReport {
  enum class Kind : std::uint8_t { Start, Progress };
  Kind kind = Kind::Progress;
  std::string key;  // the artifact's relative path
  std::uint64_t bytes = 0;
  std::optional<std::uint64_t> total;
};
using TransferReporter = std::function<void(const TransferReport&)>;

struct UploadSource {
  std::filesystem::path path;
  std::optional<std::uint64_t> size;
};

using PartUrlMinter =
    std::function<boost::asio::awaitable<std::expected<std::string, ArtifactTransferError>>(std::uint32_t part)>;

struct UploadContext {
  std::string idempotency_key;
  std::function<void(std::uint64_t sent, std::optional<std::uint64_t> total)> progress;
  PartUrlMinter part_url_minter;
};

// Completion details, or none: complete without details (single PUT, local storage).
using UploadOutcome = std::optional<UploadCompletion>;

// Delays before the second and third attempt at one multipart part.
inline constexpr std::chrono::milliseconds kMultipartRetryDelays[2] = {std::chrono::milliseconds(50),
                                                                      std::chrono::milliseconds(250)};

// The storage error of a refused presigned request, by status (403 presign expired, 412
// precondition, 416 range, 5xx backend unavailable, else backend).
TolmError presigned_rejection_error(std::uint16_t status);

// Runs one plan for one artifact. Run on the shared runtime.
boost::asio::awaitable<std::expected<UploadOutcome, ArtifactTransferError>> execute_upload_plan(
    Client client, UploadPlan plan, UploadSource source, UploadContext context);

// Uploads one planned artifact and reports it complete:
// POST "/v1/cards/upload/{id}/complete" with the completion body.
boost::asio::awaitable<std::expected<void, CardClientError>> upload_planned_artifact(
    Client client, CardUploadEntry entry, std::filesystem::path source, std::optional<std::string> idempotency_key,
    TransferReporter reporter);

}  // namespace tolm::client::cards
