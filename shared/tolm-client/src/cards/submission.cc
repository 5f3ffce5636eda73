#include "tolm/client/cards/submission.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <system_error>

#include "tolm/client/cards/digest.h"
#include "tolm/client/cards/file_io.h"
#include "tolm/codec/sink.h"
#include "tolm/runtime/runtime.h"

namespace tolm::client::cards {

namespace {

constexpr std::size_t kHashReadSize = 64 * 1024;

TolmError registry_error(error::ErrorKind kind, std::string message, codec::Object details) {
  return TolmError::make(kind, std::move(message), codec::Value(std::move(details)));
}

codec::Object path_details(const std::string& relative_path) {
  codec::Object d;
  d.push_back("relative_path", codec::Value(relative_path));
  return d;
}

}  // namespace

std::expected<FileHash, IoFailure> hash_local_file(const std::filesystem::path& path) {
  TOLM_ASSIGN_OR_RETURN(auto file, ReadFile::open(path));
  auto buffer = std::make_unique<char[]>(kHashReadSize);
  Sha256 sha;
  FileHash out;
  for (;;) {
    TOLM_ASSIGN_OR_RETURN(std::size_t n, file.read(buffer.get(), kHashReadSize));
    if (n == 0) break;
    sha.update(std::string_view(buffer.get(), n));
    out.size += n;  // a file cannot hold 2^64 bytes
  }
  out.sha256 = sha.finish_base64();
  return out;
}

std::optional<std::string> manifest_artifact_hash(const std::vector<ArtifactManifestEntry>& manifest) {
  if (manifest.empty()) return std::nullopt;
  codec::Array entries;
  for (const auto& e : manifest) {
    codec::Object o;
    o.push_back("content_type", e.content_type ? codec::Value(*e.content_type) : codec::Value());
    o.push_back("relative_path", codec::Value(e.relative_path));
    if (e.sha256) o.push_back("sha256", codec::Value(*e.sha256));
    if (e.size_bytes) o.push_back("size_bytes", codec::Value(*e.size_bytes));
    entries.push_back(codec::Value(std::move(o)));
  }
  return blake3_hex(codec::to_canonical_json(codec::Value(std::move(entries))));
}

boost::asio::awaitable<std::expected<BuiltSubmission, CardClientError>> build_card_submission(
    const std::vector<CardSubmission>& submissions, const LocalArtifactSources& sources) {
  BuiltSubmission built{submissions, sources};
  for (auto& sub : built.submissions) {
    std::stable_sort(sub.artifacts.begin(), sub.artifacts.end(),
                     [](const auto& a, const auto& b) { return a.relative_path < b.relative_path; });
    for (auto& entry : sub.artifacts) {
      auto source = sources.find(entry.relative_path);
      if (source == sources.end()) continue;  // reported by the correspondence check
      // A named job: a lambda built inside the co_await expression is destroyed twice by
      // this compiler.
      auto job = [path = source->second] { return hash_local_file(path); };
      auto hashed = co_await runtime::spawn_blocking(std::move(job));
      if (!hashed) co_return std::unexpected(CardClientError(IoFailure{"background task failed"}));
      if (!*hashed) co_return std::unexpected(CardClientError(std::move(hashed->error())));
      const FileHash& file = **hashed;
      if (entry.size_bytes && *entry.size_bytes != file.size) {
        codec::Object d = path_details(entry.relative_path);
        d.push_back("expected_size_bytes", codec::Value(*entry.size_bytes));
        d.push_back("actual_size_bytes", codec::Value(file.size));
        co_return std::unexpected(registry_error(error::ErrorKind::RegistryManifestHashMismatch,
                                                 "local artifact size does not match its manifest", std::move(d)));
      }
      entry.size_bytes = file.size;
      if (!entry.sha256) entry.sha256 = file.sha256;
      if (*entry.sha256 != file.sha256) {
        co_return std::unexpected(registry_error(error::ErrorKind::RegistryManifestHashMismatch,
                                                 "local artifact digest does not match its manifest",
                                                 path_details(entry.relative_path)));
      }
    }
    sub.envelope.metadata.artifact_hash = manifest_artifact_hash(sub.artifacts);
  }
  std::set<std::string> declared;
  for (const auto& sub : built.submissions) {
    for (const auto& e : sub.artifacts) declared.insert(e.relative_path);
  }
  for (const auto& path : declared) {
    if (!sources.contains(path)) {
      co_return std::unexpected(registry_error(error::ErrorKind::RegistryUploadInterrupted,
                                               "a declared artifact has no local source", path_details(path)));
    }
  }
  for (const auto& [path, file] : sources) {
    if (!declared.contains(path)) {
      co_return std::unexpected(registry_error(error::ErrorKind::RegistryInvalidArtifactPath,
                                               "a local artifact source is not declared by any submission",
                                               path_details(path)));
    }
  }
  co_return built;
}

}  // namespace tolm::client::cards

