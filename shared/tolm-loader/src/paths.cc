#include "tolm/loader/paths.h"

#include "fs_util.h"

namespace tolm::loader {

namespace fs = std::filesystem;

Diagnostic path_escape_diagnostic(fs::path path) {
  return make_diagnostic(error::ErrorKind::LoaderPathEscape, "path reference escapes workspace", std::move(path),
                         codec::Object{{"reason", "outside_workspace"}});
}

std::expected<fs::path, Diagnostic> canonicalize_in_workspace(const fs::path& root, const fs::path& path) {
  auto c = canonicalize_for_loader(path);
  if (!c) return std::unexpected(std::move(c.error()));
  if (!detail::path_within(root, *c)) return std::unexpected(path_escape_diagnostic(path));
  return std::move(*c);
}

std::expected<fs::path, Diagnostic> resolve_workspace_path(const fs::path& root, const fs::path& referring,
                                                           std::string_view written) {
  if (written.starts_with('/')) return std::unexpected(path_escape_diagnostic(referring));
  if (referring.empty() || referring == referring.root_path() || referring.filename().empty()) {
    return std::unexpected(make_diagnostic(error::ErrorKind::LoaderInvalidEnvelope, "Cannot resolve parent directory",
                                           referring));
  }
  auto dir = detail::canonical_text(referring.parent_path());
  if (!dir) return std::unexpected(io_diagnostic(referring, std::move(dir.error())));
  fs::path joined = *dir;
  for (const fs::path& part : fs::path(written)) {
    const std::string& s = part.native();
    if (s.empty() || s == "." || s == "/") continue;
    if (s == "..") {
      if (joined != joined.root_path()) joined = joined.parent_path();
      continue;
    }
    joined /= part;
  }
  if (!detail::path_within(root, joined)) return std::unexpected(path_escape_diagnostic(referring));
  auto canonical = detail::canonical_text(joined);
  if (!canonical) return std::unexpected(io_diagnostic(referring, std::move(canonical.error())));
  if (!detail::path_within(root, *canonical)) return std::unexpected(path_escape_diagnostic(referring));
  return std::move(*canonical);
}

}  // namespace tolm::loader
