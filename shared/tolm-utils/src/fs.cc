#include "tolm/utils/fs.h"

#include "tolm/codec/try.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include <openssl/evp.h>

#include "tolm/utils/hex.h"

namespace tolm::utils {
namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

std::string shown(const std::filesystem::path& p) { return p.string(); }

}  // namespace

std::string LocalFsError::to_string() const {
  return std::visit(
      Overloaded{
          [](const Io& e) { return e.code.message(); },
          [](const Json& e) { return e.error.to_string(); },
          [](const Walk& e) {
            if (e.loop_ancestor && e.path)
              return "File system loop found: " + shown(*e.path) + " points to an ancestor " + shown(*e.loop_ancestor);
            if (e.path) return "IO error for operation on " + shown(*e.path) + ": " + e.code.message();
            return e.code.message();
          },
          [](const StripPrefix&) { return std::string("prefix not found"); },
          [](const NotFound& e) { return "local path does not exist: " + shown(e.path); },
          [](const NotAFile& e) { return "local path is not a file: " + shown(e.path); },
          [](const NotAFileOrDirectory& e) { return "local path is not a file or directory: " + shown(e.path); },
      },
      error);
}

std::expected<void, LocalFsError> ensure_regular_file(const std::filesystem::path& path) {
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::is_regular_file(status))
    return std::unexpected(LocalFsError{LocalFsError::NotAFile{path}});
  return {};
}

std::expected<FileDigest, LocalFsError> sha256_file(const std::filesystem::path& path) {
  TOLM_TRY(ensure_regular_file(path));
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(LocalFsError{LocalFsError::Io{std::error_code(errno, std::generic_category())}});
  std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { ::close(*f); });
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
    return std::unexpected(LocalFsError{LocalFsError::Io{std::make_error_code(std::errc::not_enough_memory)}});
  unsigned char buffer[8192];
  FileDigest out;
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(LocalFsError{LocalFsError::Io{std::error_code(errno, std::generic_category())}});
    }
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), buffer, static_cast<std::size_t>(n));
    out.size += static_cast<std::uint64_t>(n);
  }
  std::uint8_t digest[32];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &len);
  out.sha256_hex = to_hex(std::span<const std::uint8_t>(digest, len));
  return out;
}

}  // namespace tolm::utils
