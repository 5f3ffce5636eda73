// A depth-first walk of a directory tree, entries in the order the file system lists them,
// symbolic links never followed. Directories are descended into; every other entry goes to
// the visitor with its own status. The first diagnostic (of the walk or of the visitor)
// ends it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "tolm/loader/diagnostic.h"

namespace tolm::loader::detail {

using TreeVisitor =
    std::function<std::optional<Diagnostic>(const std::filesystem::path& entry, std::filesystem::file_status status)>;

inline std::optional<Diagnostic> walk_tree(const std::filesystem::path& dir, const TreeVisitor& visit) {
  namespace fs = std::filesystem;
  std::vector<fs::directory_iterator> stack;
  std::error_code ec;
  stack.emplace_back(dir, ec);
  if (ec) return io_diagnostic(dir, ec);
  while (!stack.empty()) {
    fs::directory_iterator& it = stack.back();
    if (it == fs::directory_iterator()) {
      stack.pop_back();
      continue;
    }
    fs::path entry = it->path();
    fs::file_status status = it->symlink_status(ec);
    if (ec) return io_diagnostic(entry, ec);
    it.increment(ec);
    if (ec) return io_diagnostic(entry.parent_path(), ec);
    if (fs::is_directory(status)) {
      stack.emplace_back(entry, ec);
      if (ec) return io_diagnostic(entry, ec);
    } else if (auto stop = visit(entry, status)) {
      return stop;
    }
  }
  return std::nullopt;
}

}  // namespace tolm::loader::detail
