// The configuration directory and its two store files, `config.toml` and
// `credentials.toml`: where they are, the safety tests made before anything is read from
// them, the writers' lock, and atomic replacement.
//
// The directory comes from the environment: TOLM_CONFIG_HOME, else XDG_CONFIG_HOME joined
// with "tolm", else HOME joined with ".config/tolm". Before a store file is read, the
// directory and the file are tested without following a symbolic link: the directory
// must be a directory, the file a regular file, both owned by the effective user; the
// directory must not be writable by group or others (mask 0022), `credentials.toml` not
// accessible to them at all (mask 0077), any other store file not writable by them
// (0022). The read itself goes through a descriptor opened without following links and
// tested again, so a file swapped between the test and the read is refused too.
//
// Writers serialise on an exclusive advisory lock (flock) on the directory itself, across
// threads and processes; readers take no lock and rely on the atomic rename of
// replace_store_file, which writes a new file (mode 0600) beside the old one, syncs it,
// renames it over the old one and syncs the directory.
//
//   auto dir = resolve_config_home(EnvSource::process());
//   if (!dir) return ClientAuthError::config_invalid("config_home", kConfigHomeReason);
//   auto lock = lock_store_dir(*dir);                 // held until dropped
//   auto doc = read_store_document({*dir, std::string(kCredentialsFile)});
//   ... edit *doc ...
//   replace_store_file({*dir, std::string(kCredentialsFile)}, *doc);
//
// Every operation blocks and keeps nothing between calls. Failures are ClientAuthError
// values of kind SavedLoginUnusable with the reasons "io", "unsafe_store" and "corrupt".
#pragma once

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "tolm/client/client_auth_error.h"
#include "tolm/client/toml_document.h"

namespace tolm::client {

inline constexpr std::string_view kConfigFile = "config.toml";
inline constexpr std::string_view kCredentialsFile = "credentials.toml";
// The reason of ConfigInvalid "config_home" when no directory resolves.
inline constexpr std::string_view kConfigHomeReason = "set TOLM_CONFIG_HOME, XDG_CONFIG_HOME, or HOME";

// Where settings look up environment variables: the process environment, or an explicit
// map fixed when the settings are built. A variable that is unset, empty or (in the
// process environment) not valid UTF-8 counts as unset. With a map, only the map is
// consulted: an empty map means every variable is unset.
class EnvSource {
 public:
  static EnvSource process() { return EnvSource(); }
  static EnvSource from_map(std::map<std::string, std::string, std::less<>> vars);

  // The variable's value, or nothing when it counts as unset.
  std::optional<std::string> get(std::string_view name) const;
  bool is_process() const { return !map_.has_value(); }

 private:
  std::optional<std::map<std::string, std::string, std::less<>>> map_;
};

std::optional<std::string> env_var(const EnvSource& env, std::string_view name);

// The directory joined with a name: one "/" between them unless the directory already
// ends with "/".
std::string join_path(std::string_view dir, std::string_view name);

// The configuration directory, or nothing when none of the three variables is set.
// Relative values are used unchanged.
std::optional<std::string> resolve_config_home(const EnvSource& env);

// A store file: its directory and its file name.
struct StoreFile {
  std::string dir;
  std::string name;

  std::string path() const { return join_path(dir, name); }
  friend bool operator==(const StoreFile&, const StoreFile&) = default;
};

// A path as shown in texts: invalid UTF-8 replaced by U+FFFD.
std::string display_path(std::string_view path);

// Tests the directory (not following a link). True when it exists or was just created
// (with its missing parents, mode 0700 before the umask); false when it is absent and
// `create` is false.
std::expected<bool, ClientAuthError> check_store_dir(const std::string& dir, bool create);

// The owner and permission test shared by directories and files: "is owned by another
// user" when `owner` is not the effective user, "is accessible to other users" when a
// bit of `mask` is set in `mode`.
std::expected<void, ClientAuthError> check_store_entry(const std::string& path, mode_t mode, uid_t owner,
                                                       mode_t mask);

// The file's whole content; nothing when the directory or the file does not exist.
// Content that is not valid UTF-8 is an "io" failure.
std::expected<std::optional<std::string>, ClientAuthError> read_store_text(const StoreFile& file);

// The same read with its failure in parts, for callers that word failures their own way:
// `unsafe` with the safety test's text ("<path> is not a regular file", ...), or the
// system's text of an input/output failure ("Permission denied (os error 13)").
struct StoreReadFailure {
  bool unsafe = false;
  std::string text;
};
std::expected<std::optional<std::string>, StoreReadFailure> read_checked_store_text(const StoreFile& file);

// The file parsed as an editable TOML document; an empty document when it does not
// exist; "corrupt" ("<path> is not valid TOML") when it does not parse.
std::expected<TomlDocument, ClientAuthError> read_store_document(const StoreFile& file);

// An exclusive advisory lock on the configuration directory, released when dropped.
class StoreLock {
 public:
  StoreLock(StoreLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  StoreLock& operator=(StoreLock&& other) noexcept;
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  ~StoreLock();

 private:
  friend std::expected<StoreLock, ClientAuthError> lock_store_dir(const std::string& dir);
  explicit StoreLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Blocks until the lock is held; creates the directory when it is missing. Each call
// opens its own handle: a caller must not lock again while it holds the lock.
std::expected<StoreLock, ClientAuthError> lock_store_dir(const std::string& dir);

// Writes the document's text to the file so that a reader sees the old or the new file,
// never a part of one: a temporary ".tmpXXXXXX" (mode 0600) in the same directory,
// written, synced, renamed over the file; then the directory is synced. After a failure
// before the rename the old file is untouched and the temporary file is removed.
std::expected<void, ClientAuthError> replace_store_file(const StoreFile& file, const TomlDocument& document);
// The same with a text.
std::expected<void, ClientAuthError> replace_store_text(const StoreFile& file, std::string_view text);

// "credential file IO failed: " + what
ClientAuthError store_io_error(std::string_view what);
// The system's text of an error number: "Permission denied (os error 13)".
std::string os_error_text(int err);

}  // namespace tolm::client
