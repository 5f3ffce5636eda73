#include "tolm/client/store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "tolm/client/secret.h"
#include "tolm/client/text.h"
#include "tolm/codec/try.h"

extern char** environ;

namespace tolm::client {

namespace {

ClientAuthError unsafe(std::string_view path, std::string_view what) {
  return ClientAuthError::saved_login_unusable(SavedLoginReason::UnsafeStore, cat({display_path(path), " ", what}));
}

// The length of the valid UTF-8 sequence at `i`, or 0 when there is none.
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  std::uint32_t cp = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
    return 0;
  }
  return n;
}

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = utf8_sequence(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// A path in double quotes with backslash escapes, as error texts show it.
std::string quoted_path(std::string_view path) {
  std::string out = "\"";
  for (char c : display_path(path)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// mkdir -p with mode 0700 for every directory it creates.
int create_dirs(const std::string& dir) {
  if (dir.empty()) return ENOENT;
  if (mkdir(dir.c_str(), 0700) == 0) return 0;
  if (errno == EEXIST) {
    struct stat st;
    if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    return EEXIST;
  }
  if (errno != ENOENT) return errno;
  std::string parent = dir;
  while (!parent.empty() && parent.back() == '/') parent.pop_back();
  auto slash = parent.rfind('/');
  if (slash == std::string::npos || slash == 0) return ENOENT;
  parent.resize(slash);
  if (int rc = create_dirs(parent); rc != 0) return rc;
  if (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) return 0;
  return errno;
}

int retry_fsync(int fd) {
  while (fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

}  // namespace

EnvSource EnvSource::from_map(std::map<std::string, std::string, std::less<>> vars) {
  EnvSource env;
  env.map_ = std::move(vars);
  return env;
}

std::optional<std::string> EnvSource::get(std::string_view name) const {
  if (map_) {
    auto it = map_->find(name);
    if (it == map_->end() || it->second.empty()) return std::nullopt;
    return it->second;
  }
  std::string key(name);
  const char* value = std::getenv(key.c_str());
  if (value == nullptr || *value == '\0' || !valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> env_var(const EnvSource& env, std::string_view name) { return env.get(name); }

std::string join_path(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (!dir.empty() && dir.back() == '/') return cat({dir, name});
  return cat({dir, "/", name});
}

std::optional<std::string> resolve_config_home(const EnvSource& env) {
  if (auto v = env.get("TOLM_CONFIG_HOME")) return v;
  if (auto v = env.get("XDG_CONFIG_HOME")) return join_path(*v, "tolm");
  if (auto v = env.get("HOME")) return join_path(*v, ".config/tolm");
  return std::nullopt;
}

std::string display_path(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size();) {
    std::size_t n = utf8_sequence(path, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(path.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string os_error_text(int err) { return cat({std::strerror(err), " (os error ", std::to_string(err), ")"}); }

ClientAuthError store_io_error(std::string_view what) {
  return ClientAuthError::saved_login_unusable(SavedLoginReason::Io, cat({"credential file IO failed: ", what}));
}

std::expected<void, ClientAuthError> check_store_entry(const std::string& path, mode_t mode, uid_t owner,
                                                       mode_t mask) {
  if (owner != geteuid()) return std::unexpected(unsafe(path, "is owned by another user"));
  if ((mode & mask) != 0) return std::unexpected(unsafe(path, "is accessible to other users"));
  return {};
}

std::expected<bool, ClientAuthError> check_store_dir(const std::string& dir, bool create) {
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) {
    int err = errno;
    if (err == ENOENT) {
      if (!create) return false;
      if (int rc = create_dirs(dir); rc != 0) return std::unexpected(store_io_error(os_error_text(rc)));
      return true;
    }
    return std::unexpected(store_io_error(os_error_text(err)));
  }
  if (!S_ISDIR(st.st_mode)) return std::unexpected(unsafe(dir, "is not a directory"));
  TOLM_TRY(check_store_entry(dir, st.st_mode, st.st_uid, 0022));
  return true;
}

namespace {

StoreReadFailure failure_of(const ClientAuthError& e) {
  constexpr std::string_view kIoPrefix = "credential file IO failed: ";
  if (e.saved_login_reason() == SavedLoginReason::UnsafeStore) return {true, e.detail()};
  std::string_view d = e.detail();
  if (d.starts_with(kIoPrefix)) d.remove_prefix(kIoPrefix.size());
  return {false, std::string(d)};
}

std::unexpected<StoreReadFailure> unsafe_failure(std::string_view path, std::string_view what) {
  return std::unexpected(StoreReadFailure{true, cat({display_path(path), " ", what})});
}

std::unexpected<StoreReadFailure> io_failure(int err) { return std::unexpected(StoreReadFailure{false, os_error_text(err)}); }

}  // namespace

std::expected<std::optional<std::string>, StoreReadFailure> read_checked_store_text(const StoreFile& file) {
  auto exists = check_store_dir(file.dir, false);
  if (!exists) return std::unexpected(failure_of(exists.error()));
  if (!*exists) return std::optional<std::string>();
  std::string path = file.path();
  const mode_t mask = file.name == kCredentialsFile ? 0077 : 0022;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    int err = errno;
    if (err == ENOENT) return std::optional<std::string>();
    return io_failure(err);
  }
  if (!S_ISREG(st.st_mode)) return unsafe_failure(path, "is not a regular file");
  if (auto r = check_store_entry(path, st.st_mode, st.st_uid, mask); !r) return std::unexpected(failure_of(r.error()));

  // Open without following a link and test what was opened, so that an entry swapped in
  // after the test above is refused as well.
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (fd.get() < 0) {
    int err = errno;
    if (err == ELOOP) return unsafe_failure(path, "is not a regular file");
    if (err == ENOENT) return std::optional<std::string>();
    return io_failure(err);
  }
  struct stat opened;
  if (fstat(fd.get(), &opened) != 0) return io_failure(errno);
  if (!S_ISREG(opened.st_mode)) return unsafe_failure(path, "is not a regular file");
  if (auto r = check_store_entry(path, opened.st_mode, opened.st_uid, mask); !r) {
    return std::unexpected(failure_of(r.error()));
  }

  SecretBuffer buf;
  std::array<char, 4096> chunk;
  while (true) {
    ssize_t n = read(fd.get(), chunk.data(), chunk.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      wipe_bytes(chunk.data(), chunk.size());
      return io_failure(err);
    }
    if (n == 0) break;
    buf.append(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
  }
  wipe_bytes(chunk.data(), chunk.size());
  std::string text(buf.view());
  if (!valid_utf8(text)) {
    wipe_string(text);
    return std::unexpected(StoreReadFailure{false, "stream did not contain valid UTF-8"});
  }
  return std::optional<std::string>(std::move(text));
}

std::expected<std::optional<std::string>, ClientAuthError> read_store_text(const StoreFile& file) {
  auto text = read_checked_store_text(file);
  if (text) return std::move(*text);
  if (text.error().unsafe) {
    return std::unexpected(
        ClientAuthError::saved_login_unusable(SavedLoginReason::UnsafeStore, std::move(text.error().text)));
  }
  return std::unexpected(store_io_error(text.error().text));
}

std::expected<TomlDocument, ClientAuthError> read_store_document(const StoreFile& file) {
  TOLM_ASSIGN_OR_RETURN(auto&& text, read_store_text(file));
  if (!text) return TomlDocument();
  auto doc = TomlDocument::parse(std::move(*text));
  if (!doc) {
    return std::unexpected(ClientAuthError::saved_login_unusable(
        SavedLoginReason::Corrupt, cat({display_path(file.path()), " is not valid TOML"})));
  }
  return std::move(*doc);
}

StoreLock& StoreLock::operator=(StoreLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

StoreLock::~StoreLock() {
  if (fd_ >= 0) close(fd_);  // closing the handle releases the flock
}

std::expected<StoreLock, ClientAuthError> lock_store_dir(const std::string& dir) {
  TOLM_TRY(check_store_dir(dir, true));
  Fd fd(open(dir.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY));
  if (fd.get() < 0) return std::unexpected(store_io_error(os_error_text(errno)));
  while (flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return std::unexpected(store_io_error(os_error_text(errno)));
  }
  return StoreLock(fd.release());
}

std::expected<void, ClientAuthError> replace_store_file(const StoreFile& file, const TomlDocument& document) {
  return replace_store_text(file, document.text());
}

std::expected<void, ClientAuthError> replace_store_text(const StoreFile& file, std::string_view text) {
  // 1. The directory for the temporary file, absolute.
  std::string base = file.dir;
  if (base.empty() || base.front() != '/') {
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) return std::unexpected(store_io_error(os_error_text(errno)));
    base = join_path(cwd, file.dir);
    std::free(cwd);
  }

  // 2. A new temporary file: ".tmp" and 6 random letters or digits, created exclusively.
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::mt19937_64 rng(device());
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string tmp;
  int fd = -1;
  for (std::size_t attempt = 0; attempt < 65536; ++attempt) {
    if (attempt == 3) rng.seed(device());
    std::string name = ".tmp";
    for (int i = 0; i < 6; ++i) name += kAlphabet[pick(rng)];
    tmp = join_path(base, name);
    fd = open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) break;
    if (errno != EEXIST) {
      return std::unexpected(store_io_error(cat({os_error_text(errno), " at path ", quoted_path(tmp)})));
    }
  }
  if (fd < 0) {
    return std::unexpected(store_io_error(cat({"too many temporary files exist at path ", quoted_path(base)})));
  }
  Fd tmp_fd(fd);
  auto fail = [&](std::string what) {
    unlink(tmp.c_str());  // a failure to remove it is ignored
    return std::unexpected(store_io_error(what));
  };

  // 3.-5. Write everything, then sync the file.
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(tmp_fd.get(), text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    if (n == 0) return fail("failed to write whole buffer");
    done += static_cast<std::size_t>(n);
  }
  if (int rc = retry_fsync(tmp_fd.get()); rc != 0) return fail(os_error_text(rc));

  // 6. Replace the old file.
  std::string target = file.path();
  if (rename(tmp.c_str(), target.c_str()) != 0) return fail(os_error_text(errno));

  // 7. Close, then sync the directory so that the rename itself is durable.
  close(tmp_fd.release());
  Fd dir_fd(open(file.dir.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY));
  if (dir_fd.get() < 0) return std::unexpected(store_io_error(os_error_text(errno)));
  if (int rc = retry_fsync(dir_fd.get()); rc != 0) return std::unexpected(store_io_error(os_error_text(rc)));
  return {};
}

}  // namespace tolm::client
