// The gate between a load and a registration: no error, and every artifact file present.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "tolm/loader/loader.h"
#include "tolm/loader/paths.h"

namespace tolm::loader {

namespace fs = std::filesystem;
using error::ErrorKind;

std::expected<PreparedSubmission, std::vector<Diagnostic>> prepare_submission(LoadResult result) {
  auto fail = [](Diagnostic d) { return std::unexpected(std::vector<Diagnostic>{std::move(d)}); };
  if (has_error(result.diagnostics)) return std::unexpected(std::move(result.diagnostics));
  auto root = canonicalize_for_loader(result.workspace_root);
  if (!root) return fail(std::move(root.error()));
  PreparedSubmission out;
  for (LoadedSubmission& loaded : result.submissions) {
    const fs::path& card = loaded.path;
    for (const ArtifactManifestEntry& entry : loaded.submission.artifacts) {
      auto file = resolve_workspace_path(*root, card, entry.relative_path);
      if (!file) return fail(std::move(file.error()));
      std::error_code ec;
      fs::file_status status = fs::status(*file, ec);
      if (ec) return fail(io_diagnostic(card, ec));
      if (!fs::is_regular_file(status)) {
        return fail(make_diagnostic(ErrorKind::LoaderInvalidEnvelope,
                                    "referenced artifact is not a regular file: " + entry.relative_path, card));
      }
      int fd = ::open(file->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
      if (fd < 0) return fail(io_diagnostic(card, std::error_code(errno, std::system_category())));
      ::close(fd);
      if (!out.artifacts.emplace(entry.relative_path, std::move(*file)).second) {
        return fail(make_diagnostic(ErrorKind::LoaderInvalidEnvelope, "duplicate artifact path: " + entry.relative_path,
                                    card));
      }
    }
    out.submissions.push_back(std::move(loaded.submission));
  }
  return out;
}

}  // namespace tolm::loader
