#include "tolm/loader/manifest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>

#include "fs_util.h"
#include "tree_walk.h"
#include "tolm/spec/artifact_path.h"

namespace tolm::loader {

namespace fs = std::filesystem;
using error::ErrorKind;

namespace {

constexpr std::size_t kChunk = 65536;

std::unexpected<std::vector<Diagnostic>> fail(Diagnostic d) {
  return std::unexpected(std::vector<Diagnostic>{std::move(d)});
}

Diagnostic envelope(std::string message, fs::path path) {
  return make_diagnostic(ErrorKind::LoaderInvalidEnvelope, std::move(message), std::move(path));
}

std::optional<Diagnostic> collect_registration_files(const fs::path& dir, std::vector<fs::path>& out) {
  return detail::walk_tree(dir, [&](const fs::path& entry, fs::file_status status) -> std::optional<Diagnostic> {
    if (!fs::is_regular_file(status)) return envelope("registration directory contains a non-regular artifact", entry);
    out.push_back(entry);
    return std::nullopt;
  });
}

struct Digest {
  std::string sha256;  // padded base64
  std::uint64_t size = 0;
};

std::expected<Digest, Diagnostic> hash_file(const fs::path& file) {
  // O_NOFOLLOW|O_NONBLOCK: the walk saw a regular file; what is opened must still be one.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::unexpected(io_diagnostic(file, std::error_code(errno, std::system_category())));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
    return std::unexpected(make_diagnostic(ErrorKind::Internal, "SHA-256 is unavailable", file));
  auto buffer = std::make_unique<unsigned char[]>(kChunk);
  std::uint64_t size = 0;
  for (;;) {
    ssize_t n = ::read(fd, buffer.get(), kChunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(io_diagnostic(file, std::error_code(errno, std::system_category())));
    }
    if (n == 0) break;
    if (size > std::numeric_limits<std::uint64_t>::max() - static_cast<std::uint64_t>(n))
      return std::unexpected(envelope("artifact is too large for the registry manifest", file));
    size += static_cast<std::uint64_t>(n);
    EVP_DigestUpdate(ctx.get(), buffer.get(), static_cast<std::size_t>(n));
  }
  unsigned char md[32];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx.get(), md, &len);
  unsigned char b64[45];
  EVP_EncodeBlock(b64, md, 32);
  return Digest{std::string(reinterpret_cast<char*>(b64), 44), size};
}

}  // namespace

std::expected<RegistrationManifest, std::vector<Diagnostic>> build_registration_manifest(const fs::path& directory) {
  std::vector<fs::path> files;
  if (auto stop = collect_registration_files(directory, files)) return fail(std::move(*stop));
  std::sort(files.begin(), files.end(), detail::path_order_less);
  const fs::path manifest = directory / "card.json";
  RegistrationManifest out;
  for (const fs::path& file : files) {
    if (std::equal(file.begin(), file.end(), manifest.begin(), manifest.end())) continue;
    fs::path relative = file.lexically_relative(directory);
    if (relative.empty() || *relative.begin() == "..")
      return fail(envelope("artifact path is outside registration directory: prefix not found", file));
    std::string text = detail::display_path(relative);
    std::replace(text.begin(), text.end(), '\\', '/');
    if (auto checked = spec::check_artifact_relative_path(text); !checked)
      return fail(envelope("invalid artifact path: " + checked.error().to_string(), file));
    // Two names that map to one relative path would upload one file under both entries.
    if (out.local_paths.contains(text))
      return fail(envelope("registration directory holds two files named " + text, file));
    auto digest = hash_file(file);
    if (!digest) return fail(std::move(digest.error()));
    out.entries.push_back({text, digest->sha256, digest->size, std::nullopt});
    out.local_paths.emplace(std::move(text), file);
  }
  return out;
}

}  // namespace tolm::loader
