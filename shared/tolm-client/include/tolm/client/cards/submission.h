// Building a registration's submission from local files: every declared artifact is
// hashed (SHA-256 and byte count, streamed) and checked against its manifest entry, each
// card's manifest is sorted by relative path and completed, the card's `artifact_hash` is
// the BLAKE3 of its canonical manifest, and declared artifacts and local files must
// correspond one to one. No network I/O.
//
//   std::vector<CardSubmission> cards = ...;        // envelope + artifact manifest each
//   LocalArtifactSources files = {{"model.bin", "/tmp/out/model.bin"}};
//   auto built = co_await build_card_submission(cards, files);   // on the shared runtime
//   // built->submissions: completed copies; built->sources: a copy of `files`
//
// Files are read on the runtime's blocking pool, one at a time, 64 KiB per read; no file
// is held in memory. The inputs are only read.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "tolm/card/envelope.h"
#include "tolm/client/cards/card_client_error.h"
#include "tolm/loader/raw_envelope.h"

namespace tolm::client::cards {

// One artifact a card declares, as the card-file loader reads it. `sha256` is standard
// Base64 of the SHA-256 digest.
using ArtifactManifestEntry = loader::ArtifactManifestEntry;

struct CardSubmission {
  card::CardHelper envelope;
  std::vector<ArtifactManifestEntry> artifacts;
  friend bool operator==(const CardSubmission&, const CardSubmission&) = default;
};

// Relative path -> the local file holding its bytes, in byte order of the paths.
using LocalArtifactSources = std::map<std::string, std::filesystem::path>;

struct BuiltSubmission {
  std::vector<CardSubmission> submissions;
  LocalArtifactSources sources;
};

// Size and digest of one local file.
struct FileHash {
  std::uint64_t size = 0;
  std::string sha256;  // standard Base64
};

// Reads the whole file once (blocking). An open or read failure is the operating
// system's text.
std::expected<FileHash, IoFailure> hash_local_file(const std::filesystem::path& path);

// The card's artifact hash: BLAKE3 (hex) of the canonical JSON of the manifest (an array
// of {"content_type", "relative_path", "sha256"?, "size_bytes"?} in manifest order); none
// for an empty manifest.
std::optional<std::string> manifest_artifact_hash(const std::vector<ArtifactManifestEntry>& manifest);

// The failures: an unreadable file (Io); a manifest size or digest differing from the
// file (TOLM_REGISTRY_400_MANIFEST_HASH_MISMATCH); a declared path without local source
// (TOLM_REGISTRY_400_UPLOAD_INTERRUPTED); a local source nobody declares
// (TOLM_REGISTRY_400_INVALID_ARTIFACT_PATH). Hashing comes first, then the
// correspondence checks. Run on the shared runtime.
boost::asio::awaitable<std::expected<BuiltSubmission, CardClientError>> build_card_submission(
    const std::vector<CardSubmission>& submissions, const LocalArtifactSources& sources);

}  // namespace tolm::client::cards
