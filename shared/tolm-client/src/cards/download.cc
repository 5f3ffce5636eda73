#include "tolm/client/cards/download.h"

#include <stdlib.h>

#include <system_error>

#include "tolm/client/cards/bounded.h"
#include "tolm/client/cards/digest.h"
#include "tolm/client/cards/file_io.h"
#include "tolm/client/cards/upload.h"
#include "tolm/client/errors/error_mapping.h"
#include "tolm/client/transport/json_request.h"
#include "tolm/client/transport/request.h"
#include "tolm/codec/try.h"
#include "tolm/runtime/runtime.h"

namespace tolm::client::cards {

namespace {

namespace fs = std::filesystem;
using Fetched = std::expected<std::uint64_t, ArtifactTransferError>;

// Bytes gathered before one write on the blocking pool.
constexpr std::size_t kWriteBatch = 1 << 20;

bool starts_with_scheme(std::string_view url) { return url.starts_with("http://") || url.starts_with("https://"); }

// The origin part of an absolute URL: scheme "://" authority.
std::string_view origin_of(std::string_view url) {
  auto scheme_end = url.find("://");
  auto rest = url.find_first_of("/?#", scheme_end + 3);
  return url.substr(0, rest == std::string_view::npos ? url.size() : rest);
}

// Runs a blocking file-system step; a job that cannot run is "background task failed".
template <class F>
boost::asio::awaitable<std::expected<void, IoFailure>> on_pool(F f) {
  auto out = co_await runtime::spawn_blocking(std::move(f));
  if (!out) co_return std::unexpected(IoFailure{"background task failed"});
  co_return std::move(*out);
}

std::expected<void, IoFailure> as_io(const std::error_code& ec) {
  if (!ec) return {};
  return std::unexpected(IoFailure{ec.message() + " (os error " + std::to_string(ec.value()) + ")"});
}

// Streams one GET into the file, hashing and counting the bytes as they pass.
boost::asio::awaitable<Fetched> stream_to_file(transport::HttpStream stream, fs::path target, std::uint64_t declared,
                                               const std::string& key, const std::shared_ptr<TransferProgress>& display,
                                               std::string expected_sha256) {
  auto create = [target] { return WriteFile::create(target); };
  auto created = co_await runtime::spawn_blocking(std::move(create));
  if (!created) co_return std::unexpected(ArtifactTransferError{IoFailure{"background task failed"}});
  if (!*created) co_return std::unexpected(ArtifactTransferError{std::move(created->error())});
  auto file = std::make_shared<WriteFile>(std::move(**created));
  Sha256 sha;
  std::uint64_t count = 0;
  std::string batch;
  auto flush = [&file](std::string& pending) -> boost::asio::awaitable<std::expected<void, IoFailure>> {
    auto job = [file, bytes = std::exchange(pending, std::string())] { return file->write_all(bytes); };
    co_return co_await on_pool(std::move(job));
  };
  for (;;) {
    auto piece = co_await stream.next();
    if (!piece) co_return std::unexpected(ArtifactTransferError{transfer::Transport{"download"}});
    if (!*piece) break;
    const std::string& bytes = **piece;
    sha.update(bytes);
    count += bytes.size();
    batch += bytes;
    if (display) display->update(key, count, declared);
    if (batch.size() >= kWriteBatch) {
      auto written = co_await flush(batch);
      if (!written) co_return std::unexpected(ArtifactTransferError{std::move(written.error())});
    }
  }
  if (!batch.empty()) {
    auto written = co_await flush(batch);
    if (!written) co_return std::unexpected(ArtifactTransferError{std::move(written.error())});
  }
  auto close = [file] { return file->close(); };
  auto closed = co_await on_pool(std::move(close));
  if (!closed) co_return std::unexpected(ArtifactTransferError{std::move(closed.error())});
  std::string actual = sha.finish_base64();
  if (count != declared || actual != expected_sha256) {
    co_return std::unexpected(
        ArtifactTransferError{transfer::VerifyFailed{std::move(expected_sha256), declared, std::move(actual), count}});
  }
  co_return count;
}

boost::asio::awaitable<Fetched> fetch(const Client& client, const DownloadInitResponse& init, const fs::path& target,
                                      const std::string& key, const std::shared_ptr<TransferProgress>& display) {
  auto ctx = client.transport->context();
  const std::string& url = init.plan.get_url;
  bool platform = url.find(kLocalDownloadRoute) != std::string::npos || !starts_with_scheme(url) ||
                  origin_of(url) == ctx.origin;
  transport::HttpRequest req;
  req.method = "GET";
  req.inactivity_limit = ctx.external_inactivity_limit;
  if (platform) {
    auto absolute = transport::check_request_origin(ctx.origin, url);
    if (!absolute) co_return std::unexpected(ArtifactTransferError{std::move(absolute.error())});
    auto bearer = co_await transport::bearer_header_value(*ctx.auth, false);
    if (!bearer) co_return std::unexpected(ArtifactTransferError{std::move(bearer.error())});
    req.url = std::move(*absolute);
    req.headers.emplace_back(std::string(transport::kAccessTokenHeader), std::string(bearer->view()));
    req.headers.emplace_back(std::string(transport::kRequestIdHeader), transport::request_id_or_new(std::nullopt));
    for (auto& h : transport::traceparent_header_value()) req.headers.push_back(std::move(h));
    req.sensitive_headers = {std::string(transport::kAccessTokenHeader)};
  } else {
    req.url = url;
  }
  auto stream = co_await ctx.http->open(std::move(req));
  if (!stream) {
    if (platform) co_return std::unexpected(ArtifactTransferError{transport::transport_error(stream.error())});
    co_return std::unexpected(ArtifactTransferError{transfer::Transport{"download"}});
  }
  if (stream->status() < 200 || stream->status() > 299) {
    if (!platform) co_return std::unexpected(ArtifactTransferError{presigned_rejection_error(stream->status())});
    std::string body;
    while (true) {
      auto piece = co_await stream->next();
      if (!piece || !*piece) break;
      body += **piece;
    }
    codec::Value problem{codec::Object{}};
    if (auto parsed = codec::parse_json(body)) problem = std::move(*parsed);
    co_return std::unexpected(ArtifactTransferError{errors::client_error_from_problem(problem)});
  }
  co_return co_await stream_to_file(std::move(*stream), target, init.size_bytes, key, display, init.sha256);
}

}  // namespace

boost::asio::awaitable<std::expected<std::uint64_t, CardClientError>> download_card_artifact(
    Client client, std::string card_uid, StoredArtifactEntry entry, std::filesystem::path target,
    std::shared_ptr<TransferProgress> display) {
  auto ctx = client.transport->context();
  DownloadInitRequest ask{card_uid, entry.relative_path, std::nullopt};
  auto init = co_await transport::request_json<DownloadInitResponse>(ctx, "POST", "/v1/cards/download/init", ask);
  if (!init) co_return std::unexpected(CardClientError(std::move(init.error())));
  // The inventory is what the card holds: a plan declaring anything else is not trusted.
  if (init->size_bytes != entry.size_bytes || init->sha256 != entry.sha256) {
    co_return std::unexpected(CardClientError(ArtifactTransferError{
        transfer::VerifyFailed{entry.sha256, entry.size_bytes, init->sha256, init->size_bytes}}));
  }
  const std::string& key = entry.relative_path;
  if (display) display->add(key, init->size_bytes);
  auto fetched = co_await fetch(client, *init, target, key, display);
  if (display) display->finish(key, !fetched);
  if (!fetched) co_return std::unexpected(CardClientError(std::move(fetched.error())));
  co_return *fetched;
}

boost::asio::awaitable<std::expected<void, TolmError>> download_card_artifacts(const CardsHandle& handle,
                                                                               std::string card_uid,
                                                                               std::filesystem::path destination) {
  auto fail_io = [](IoFailure e) { return std::unexpected(card_client_error_to_tolm_error(std::move(e))); };
  auto inventory = co_await list_card_artifacts(handle.client, card_uid);
  if (!inventory) co_return std::unexpected(card_client_error_to_tolm_error(std::move(inventory.error())));
  if (destination.empty() || destination.relative_path().empty()) {
    codec::Object d;
    d.push_back("destination", codec::Value(destination.string()));
    co_return std::unexpected(TolmError::make(error::ErrorKind::RegistryInvalidCardSpec,
                                              "artifact destination must have a parent directory",
                                              codec::Value(std::move(d))));
  }
  fs::path parent = destination.parent_path();
  // Prepares the parent and the staging root beside the destination.
  auto prepare = [parent]() -> std::expected<fs::path, IoFailure> {
    std::error_code ec;
    if (!parent.empty()) fs::create_directories(parent, ec);
    TOLM_TRY(as_io(ec));
    fs::path base = parent.is_absolute() ? parent : fs::current_path(ec) / parent;
    TOLM_TRY(as_io(ec));
    std::string pattern = (base / ".tolm-artifacts-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(last_os_error());
    fs::path staging(pattern);
    fs::create_directory(staging / "publication", ec);
    if (ec) {
      fs::remove_all(staging, ec);
      return std::unexpected(IoFailure{"cannot create the publication directory"});
    }
    return staging;
  };
  auto prepared = co_await runtime::spawn_blocking(std::move(prepare));
  if (!prepared) co_return fail_io(IoFailure{"background task failed"});
  if (!*prepared) co_return fail_io(std::move(prepared->error()));
  const fs::path staging = **prepared;
  const fs::path publication = staging / "publication";
  auto remove_staging = [&staging]() -> boost::asio::awaitable<void> {
    auto job = [staging] {
      std::error_code ec;
      fs::remove_all(staging, ec);
    };
    co_await runtime::spawn_blocking(std::move(job));
  };

  auto display = TransferProgress::create();
  const auto& entries = inventory->artifacts;
  std::function<boost::asio::awaitable<std::expected<void, CardClientError>>(std::size_t)> one =
      [&](std::size_t i) -> boost::asio::awaitable<std::expected<void, CardClientError>> {
    fs::path file = publication / entries[i].relative_path;
    auto make_dirs = [dir = file.parent_path()]() -> std::expected<void, IoFailure> {
      std::error_code ec;
      fs::create_directories(dir, ec);
      return as_io(ec);
    };
    auto dirs = co_await on_pool(std::move(make_dirs));
    if (!dirs) co_return std::unexpected(CardClientError(std::move(dirs.error())));
    TOLM_CO_TRY(co_await download_card_artifact(handle.client, card_uid, entries[i], file, display));
    co_return std::expected<void, CardClientError>();
  };
  auto failures = co_await run_bounded<CardClientError>(entries.size(), 4, std::move(one));
  display->finish_all();
  if (!failures.empty()) {
    co_await remove_staging();
    co_return std::unexpected(card_client_error_to_tolm_error(std::move(failures.front())));
  }
  auto publish = [staging, publication, destination]() -> std::expected<void, IoFailure> {
    std::error_code ec;
    bool moved_aside = false;
    if (fs::exists(destination, ec)) {
      fs::rename(destination, staging / "previous", ec);
      TOLM_TRY(as_io(ec));
      moved_aside = true;
    }
    fs::rename(publication, destination, ec);
    if (ec) {
      auto failure = as_io(ec);
      if (moved_aside) {
        std::error_code restore;
        fs::rename(staging / "previous", destination, restore);
      }
      return failure;
    }
    return {};
  };
  auto published = co_await on_pool(std::move(publish));
  co_await remove_staging();
  if (!published) co_return fail_io(std::move(published.error()));
  co_return std::expected<void, TolmError>();
}

}  // namespace tolm::client::cards
