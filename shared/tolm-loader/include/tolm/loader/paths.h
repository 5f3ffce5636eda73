// Workspace confinement: every file the loader opens lies inside the workspace root.
//
//   canonicalize_in_workspace(root, "/ws/cards/a.yaml")           // a path taken as it is
//   resolve_workspace_path(root, "/ws/cards/a.yaml", "../b.yaml")  // a path written in a file
//
// A written path is applied to the referring file's directory as text ("..", ".") and
// must stay inside the root both before and after symbolic links are resolved; one that
// begins with "/" is refused. Every diagnostic of resolve_workspace_path names the
// referring file.
//
// Only reads the file system; no state.
#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

#include "tolm/loader/diagnostic.h"

namespace tolm::loader {

// TOLM_LOADER_400_PATH_ESCAPE "path reference escapes workspace", context
// {"reason": "outside_workspace"}.
Diagnostic path_escape_diagnostic(std::filesystem::path path);

std::expected<std::filesystem::path, Diagnostic> canonicalize_in_workspace(const std::filesystem::path& root,
                                                                           const std::filesystem::path& path);

std::expected<std::filesystem::path, Diagnostic> resolve_workspace_path(const std::filesystem::path& root,
                                                                        const std::filesystem::path& referring_file,
                                                                        std::string_view written);

}  // namespace tolm::loader
