// A fresh directory under /tmp for one test, removed with everything in it at the end;
// and small file helpers for tests of the store files.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace tolm::client::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// Writes `text` to `path` (created or truncated) and sets its mode.
void write_file(const std::string& path, std::string_view text, mode_t mode = 0600);
std::string read_file(const std::string& path);
mode_t file_mode(const std::string& path);  // permission bits only
// Makes a directory with exactly this mode (whatever the umask).
void make_dir(const std::string& path, mode_t mode);

}  // namespace tolm::client::testing
