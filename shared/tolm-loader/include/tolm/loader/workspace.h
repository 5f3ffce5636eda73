// The workspace file `tolm.toml`: default card metadata (a space, labels and annotations)
// for every card authored below it, once for all kinds and once per kind.
//
//   [defaults]
//   space = "team-a"
//   labels = { owner = "ml" }
//
//   [kind.Model]
//   space = "models"
//
//   auto cfg = TolmConfig::load(std::nullopt);      // searches up from the current directory
//   if (!cfg) throw_as_python(workspace_config_error_into_tolm_error(cfg.error()));
//   apply_defaults_to_metadata(*cfg, metadata, spec::CardKind::Model);
//
// Discovery looks for a regular file "tolm.toml" in the start directory and then in each
// parent, and stops after the first directory that is "/", holds ".git" or is the
// canonical HOME. Reading refuses everything outside the schema: unknown keys, kinds that
// are not card kinds (and "External"), `name` in any defaults table, values that break the
// metadata rules. A file that exists but does not read is always an error (so is an entry of
// that name that is a dangling link, a pipe or a device); only the absence of a file (or a
// directory of that name, which is passed over) means "no defaults".
//
// Pure functions over the file system and the environment; no state, no caching; safe on
// any thread.
#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "tolm/card/envelope.h"
#include "tolm/error/tolm_error.h"
#include "tolm/spec/card_kind.h"

namespace tolm::loader {

using TextMap = std::map<std::string, std::string>;

// The `[defaults]` table; a per-kind table (`KindOverride`) has the same fields.
struct Defaults {
  std::optional<std::string> space;
  TextMap labels;
  TextMap annotations;
  friend bool operator==(const Defaults&, const Defaults&) = default;
};
using KindOverride = Defaults;

struct WorkspaceConfigError;

struct TolmConfig {
  Defaults defaults;
  std::map<spec::CardKind, KindOverride> kinds;  // never holds External
  // The path given to from_file; absent only for the empty configuration (no file).
  std::optional<std::filesystem::path> path;

  // Finds the file from `start` upward; nothing when there is none.
  static std::expected<std::optional<std::filesystem::path>, WorkspaceConfigError> discover(
      const std::filesystem::path& start);
  // Reads and checks one file.
  static std::expected<TolmConfig, WorkspaceConfigError> from_file(const std::filesystem::path& file);
  // With a path: that file (which must be a regular file), no search. Without: discovery
  // from the current directory, the empty configuration when nothing is found.
  static std::expected<TolmConfig, WorkspaceConfigError> load(
      const std::optional<std::filesystem::path>& file);

  friend bool operator==(const TolmConfig&, const TolmConfig&) = default;
};

struct WorkspaceConfigError {
  enum class Kind : std::uint8_t { CwdRead, Io, Toml, Schema, NameDefaulted };
  Kind kind = Kind::Io;
  std::string message;          // CwdRead: the system's text; NameDefaulted: unused
  std::filesystem::path path;   // Io, Toml, Schema
  std::string table;            // NameDefaulted: "[defaults]" or "[kind.<key>]"
  std::error_code os_error;     // CwdRead

  // "failed to read current directory: ...", "io error at <path>: ...", "toml parse error
  // at <path>: ...", "schema mismatch at <path>: ...", "`name` may not be defaulted; remove
  // from table `<table>`".
  std::string display() const;
  friend bool operator==(const WorkspaceConfigError&, const WorkspaceConfigError&) = default;
};

// The structured error: CwdRead -> Internal; Io and Toml -> CfgInvalidToml; Schema ->
// CfgSchemaMismatch; NameDefaulted -> CfgNameDefaultRejected. Details name the file by its
// last component only ("tolm.toml", or "<unknown>"), never by its full path.
error::TolmError workspace_config_error_into_tolm_error(const WorkspaceConfigError& error);

// The details key that repeats the message of a schema failure.
inline constexpr std::string_view kSchemaMessageKey = "message";

// Merges the defaults for `kind` into `metadata`: what the metadata holds wins over the
// kind's table, which wins over `[defaults]`. Only space, labels and annotations change, and
// only by being filled in.
void apply_defaults_to_metadata(const TolmConfig& config, card::Metadata& metadata, spec::CardKind kind);

// The message of the Schema error a metadata dict check reports (its path is this text).
inline constexpr std::string_view kMetadataDictPath = "<metadata-dict>";

// Reads a metadata object (a Python dict as JSON) the way apply_defaults checks it: the
// ten metadata fields by their rules, other keys skipped. The failure is the Schema error
// "metadata dict invalid: <reader text>" at kMetadataDictPath.
std::expected<card::Metadata, WorkspaceConfigError> read_metadata_object(codec::Value object);

// A Schema error at kMetadataDictPath carrying `message`.
WorkspaceConfigError metadata_dict_error(std::string message);

}  // namespace tolm::loader
