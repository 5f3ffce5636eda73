// Card files and diagnostic texts for the loader tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "temp_tree.h"
#include "tolm/codec/entry.h"
#include "tolm/codec/scalar.h"
#include "tolm/loader/diagnostic.h"

namespace tolm::loader::testing {

// A card envelope in YAML.
inline std::string card_yaml(std::string_view kind, std::string_view name, std::string_view spec,
                             std::string_view metadata_extra = "version: 1.0.0") {
  return "apiVersion: tolm/v1\nkind: " + std::string(kind) + "\nmetadata:\n  name: " + std::string(name) + "\n  " +
         std::string(metadata_extra) + "\nspec: " + std::string(spec) + "\n";
}

// Compact JSON of each diagnostic, one per line, with the tree's root shown as "/ws".
inline std::string diagnostics_text(const std::vector<Diagnostic>& ds, const TempTree& t) {
  std::string out;
  for (const Diagnostic& d : ds) {
    auto text = codec::encode_json(diagnostic_to_json(d));
    std::string line = text ? *text : text.error().message;
    const std::string root = t.root().string();
    for (std::size_t at; (at = line.find(root)) != std::string::npos;) line.replace(at, root.size(), "/ws");
    out += line + "\n";
  }
  return out;
}

// The JSON object of a diagnostic without context and span.
inline std::string diag_json(std::string_view code, std::string_view path, std::string_view text,
                             std::string_view remediation, std::string_view extra = "") {
  return R"({"code":")" + std::string(code) + R"(","status":400,"severity":"error","path":")" + std::string(path) +
         R"(","message":"[)" + std::string(code) + "] " + std::string(text) + R"(","remediation":")" +
         std::string(remediation) + "\"" + std::string(extra) + "}\n";
}

inline constexpr std::string_view kIoFix = "Check file permissions and that all referenced files exist.";
inline constexpr std::string_view kEnvelopeFix = "Ensure the card has apiVersion, kind, metadata, and spec fields.";
inline constexpr std::string_view kYamlFix = "Fix the YAML syntax error and retry.";
inline constexpr std::string_view kEscapeFix = "Use relative paths within the workspace root.";

inline std::string envelope_json(std::string_view path, std::string_view text) {
  return diag_json("TOLM_LOADER_400_INVALID_ENVELOPE", path, text, kEnvelopeFix);
}
inline std::string yaml_json(std::string_view path, std::string_view text, std::string_view extra = "") {
  return diag_json("TOLM_LOADER_400_YAML_SYNTAX", path, text, kYamlFix, extra);
}
inline std::string escape_json(std::string_view path) {
  return diag_json("TOLM_LOADER_400_PATH_ESCAPE", path, "path reference escapes workspace", kEscapeFix,
                   R"(,"context":{"reason":"outside_workspace"})");
}

}  // namespace tolm::loader::testing
