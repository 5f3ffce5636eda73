// The raw card envelope: what the loader takes from one YAML document of a card file.
//
//   apiVersion: tolm/v1          # optional, "tolm/v1" when absent, not compared here
//   kind: Model                  # one of the fifteen kind names
//   metadata: {name: churn, ...} # the envelope's metadata record, by its own rules
//   spec: {...}                  # kept as a JSON value, read by kind later
//   artifacts:                   # optional list of ArtifactManifestEntry
//     - {relative_path: model.bin, sha256: ..., size_bytes: 12}
//
// Other string keys are skipped ("status", "relationships"). Before the envelope is read,
// resolve_file_tags replaces each `!file path` node that stands inside an inline body
// (a value under "inline", or an inline mapping under "prompt", "judge_ref" or an
// agent-marked "target") by the text of that file, and refuses every other `!file`.
//
// Reader failures are message texts in the shared reader wording; they carry no position.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tolm/card/envelope.h"
#include "tolm/codec/describe.h"
#include "tolm/codec/yaml.h"
#include "tolm/loader/diagnostic.h"
#include "tolm/spec/card_kind.h"

namespace tolm::loader {

// One artifact file of a card.
struct ArtifactManifestEntry {
  std::string relative_path;
  std::optional<std::string> sha256;
  std::optional<std::uint64_t> size_bytes;
  std::optional<std::string> content_type;
  friend bool operator==(const ArtifactManifestEntry&, const ArtifactManifestEntry&) = default;
};

struct RawCardEnvelope {
  std::string api_version;
  spec::CardKind kind = spec::CardKind::Data;
  card::Metadata metadata;
  codec::Value spec;
  std::vector<ArtifactManifestEntry> artifacts;
};

// Reads a document's top-level mapping (already untagged).
std::expected<RawCardEnvelope, std::string> read_raw_card_envelope(const codec::yaml::Node& mapping);

// Reads one element of the "artifacts" sequence.
std::expected<ArtifactManifestEntry, std::string> read_artifact_manifest_entry(const codec::yaml::Node& element);

// Expands the `!file` tags of one document in place; the one diagnostic of a refusal.
std::optional<Diagnostic> resolve_file_tags(codec::yaml::Node& document, const std::filesystem::path& card_file,
                                            const std::filesystem::path& workspace_root);

}  // namespace tolm::loader

namespace tolm::codec {

template <>
struct Record<loader::ArtifactManifestEntry> {
  static constexpr std::string_view name = "ArtifactManifestEntry";
  static constexpr RecordOptions options{.unknown = Unknown::Refuse};
  static constexpr auto fields = std::make_tuple(
      field("relative_path", &loader::ArtifactManifestEntry::relative_path),
      field("sha256", &loader::ArtifactManifestEntry::sha256).skip_if_none(),
      field("size_bytes", &loader::ArtifactManifestEntry::size_bytes).skip_if_none(),
      field("content_type", &loader::ArtifactManifestEntry::content_type).skip_if_none());
};
TOLM_DECLARE_CODEC(loader::ArtifactManifestEntry);

}  // namespace tolm::codec
