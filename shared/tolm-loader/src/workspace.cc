#include "tolm/loader/workspace.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include "fs_util.h"
#include "tolm/codec/record.h"
#include "tolm/codec/try.h"
#include "tolm/semver/version.h"
#include "tolm/spec/card_ref.h"
#include "tolm/codec/toml.h"
#include "tolm/spec/identifier.h"
#include "tolm/spec/metadata_rules.h"

namespace tolm::loader {

namespace fs = std::filesystem;
using TomlNode = codec::toml::Node;
using TomlNodeKind = codec::toml::NodeKind;

namespace {

WorkspaceConfigError io_error(std::string message, fs::path path) {
  WorkspaceConfigError e;
  e.kind = WorkspaceConfigError::Kind::Io;
  e.message = std::move(message);
  e.path = std::move(path);
  return e;
}

WorkspaceConfigError with_path(WorkspaceConfigError::Kind kind, std::string message, fs::path path) {
  WorkspaceConfigError e = io_error(std::move(message), std::move(path));
  e.kind = kind;
  return e;
}

WorkspaceConfigError name_defaulted(std::string table) {
  WorkspaceConfigError e;
  e.kind = WorkspaceConfigError::Kind::NameDefaulted;
  e.table = std::move(table);
  return e;
}

// ---- TOML syntax diagnostics ----

// The text of line `line` (from 1), without its line break.
std::string_view source_line(std::string_view text, std::size_t line) {
  std::size_t start = 0;
  for (std::size_t l = 1; l < line; ++l) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) return {};
    start = nl + 1;
  }
  std::size_t end = text.find('\n', start);
  std::string_view s = text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
  if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
  return s;
}

// "TOML parse error at line L, column C", a gutter line, the numbered source line, a caret
// line under the column, and the description; every line ends with a line feed.
std::string toml_syntax_message(std::string_view text, const codec::ReadError& error) {
  std::size_t line = std::max<std::size_t>(error.line, 1);
  std::size_t column = std::max<std::size_t>(error.column, 1);
  std::string number = std::to_string(line);
  std::string gutter(number.size(), ' ');
  std::string out = fmt::format("TOML parse error at line {}, column {}\n", line, column);
  out += gutter + " |\n";
  out += number + " | " + std::string(source_line(text, line)) + "\n";
  out += gutter + " | " + std::string(column - 1, ' ') + "^\n";
  out += error.message + "\n";
  return out;
}

// ---- reading the document ----

// A schema failure: its text and the dotted key path under which it arose.
struct SchemaFailure {
  std::string text;
  std::string where;
};

using Entries = std::vector<const codec::toml::Entry*>;

// A table's entries in ascending byte order of their keys.
Entries sorted_entries(const TomlNode& table) {
  Entries out;
  out.reserve(table.entries.size());
  for (const auto& e : table.entries) out.push_back(&e);
  std::sort(out.begin(), out.end(), [](const auto* a, const auto* b) { return a->key < b->key; });
  return out;
}

std::string join(std::string_view prefix, std::string_view key) {
  return prefix.empty() ? std::string(key) : std::string(prefix) + "." + std::string(key);
}

SchemaFailure wrong_type(const TomlNode& node, std::string_view expected, std::string where) {
  return {codec::invalid_type(codec::toml::describe_node(node), expected).message, std::move(where)};
}

// A string where a string is wanted; a date-time counts as its text.
std::expected<std::string, SchemaFailure> read_text(const TomlNode& node,
                                                    const std::string& where) {
  if (node.kind == TomlNodeKind::String || node.kind == TomlNodeKind::DateTime) return node.text;
  return std::unexpected(wrong_type(node, "a string", where));
}

std::expected<TextMap, SchemaFailure> read_text_map(const TomlNode& node, const std::string& where,
                                                    bool labels) {
  if (!node.is_table()) return std::unexpected(wrong_type(node, "a map", where));
  TextMap out;
  for (const auto* e : sorted_entries(node)) {
    if (!spec::is_qualified_key(e->key))
      return std::unexpected(SchemaFailure{std::string(spec::message(spec::MetadataRuleError::InvalidKey)), where});
    std::string at = join(where, e->key);
    auto v = read_text(e->value, at);
    if (!v) return std::unexpected(std::move(v.error()));
    if (labels && !spec::is_qualified_label_value(*v))
      return std::unexpected(SchemaFailure{std::string(spec::message(spec::MetadataRuleError::InvalidLabelValue)), at});
    if (!labels && v->size() > spec::kMaxAnnotationBytes)
      return std::unexpected(SchemaFailure{std::string(spec::message(spec::MetadataRuleError::AnnotationTooLong)), at});
    out.emplace(e->key, std::move(*v));
  }
  return out;
}

std::expected<Defaults, SchemaFailure> read_defaults(const TomlNode& node, const std::string& where,
                                                     std::string_view expected) {
  if (!node.is_table()) return std::unexpected(wrong_type(node, expected, where));
  Defaults out;
  for (const auto* e : sorted_entries(node)) {
    std::string at = join(where, e->key);
    if (e->key == "space") {
      auto v = read_text(e->value, at);
      if (!v) return std::unexpected(std::move(v.error()));
      if (auto ok = spec::is_valid_identifier(*v, 3); !ok)
        return std::unexpected(SchemaFailure{std::string(spec::message(ok.error())), at});
      out.space = std::move(*v);
    } else if (e->key == "labels" || e->key == "annotations") {
      bool labels = e->key == "labels";
      auto m = read_text_map(e->value, at, labels);
      if (!m) return std::unexpected(std::move(m.error()));
      (labels ? out.labels : out.annotations) = std::move(*m);
    } else {
      return std::unexpected(SchemaFailure{
          fmt::format("unknown field `{}`, expected one of `space`, `labels`, `annotations`", e->key), where});
    }
  }
  return out;
}

std::expected<TolmConfig, SchemaFailure> read_config(const TomlNode& root) {
  TolmConfig out;
  for (const auto* e : sorted_entries(root)) {
    if (e->key == "defaults") {
      auto d = read_defaults(e->value, "defaults", "struct Defaults");
      if (!d) return std::unexpected(std::move(d.error()));
      out.defaults = std::move(*d);
    } else if (e->key == "kind") {
      if (!e->value.is_table()) return std::unexpected(wrong_type(e->value, "a map", "kind"));
      for (const auto* k : sorted_entries(e->value)) {
        auto kind = spec::parse_card_kind_name(k->key);
        if (!kind) return std::unexpected(SchemaFailure{"unknown card kind: " + k->key, "kind"});
        auto o = read_defaults(k->value, join("kind", k->key), "struct KindOverride");
        if (!o) return std::unexpected(std::move(o.error()));
        out.kinds[*kind] = std::move(*o);
      }
    } else {
      return std::unexpected(SchemaFailure{fmt::format("unknown field `{}`, expected `defaults` or `kind`", e->key), ""});
    }
  }
  return out;
}

// The table label of the first table that defaults `name`, checked before anything else.
std::optional<std::string> defaulted_name_table(const TomlNode& root) {
  if (const auto* d = root.find("defaults"); d && d->value.is_table() && d->value.find("name"))
    return std::string("[defaults]");
  if (const auto* k = root.find("kind"); k && k->value.is_table()) {
    for (const auto* e : sorted_entries(k->value)) {
      if (e->value.is_table() && e->value.find("name")) return "[kind." + e->key + "]";
    }
  }
  return std::nullopt;
}

// The last component of a path when it is a plain UTF-8 name, else "<unknown>".
std::string file_name_of(const fs::path& path) {
  fs::path name = path.filename();
  const std::string& s = name.native();
  if (s.empty() || s == "." || s == ".." || detail::utf8_error(s)) return "<unknown>";
  return s;
}

// Why an entry named tolm.toml that is neither a regular file nor a directory cannot serve
// as the workspace file; nothing when there is no such entry or it is a directory.
std::optional<WorkspaceConfigError> unusable_workspace_file(const fs::path& candidate, fs::file_status status,
                                                             std::error_code ec) {
  if (!ec) {
    if (fs::is_directory(status)) return std::nullopt;
    return io_error("not a regular file", candidate);
  }
  if (ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
    return io_error(detail::os_error_text(ec), candidate);
  std::error_code link_ec;
  if (fs::is_symlink(fs::symlink_status(candidate, link_ec)))
    return io_error(detail::os_error_text(ec), candidate);  // a dangling link
  return std::nullopt;
}

}  // namespace

std::string WorkspaceConfigError::display() const {
  switch (kind) {
    case Kind::CwdRead:
      return "failed to read current directory: " + message;
    case Kind::Io:
      return fmt::format("io error at {}: {}", detail::display_path(path), message);
    case Kind::Toml:
      return fmt::format("toml parse error at {}: {}", detail::display_path(path), message);
    case Kind::Schema:
      return fmt::format("schema mismatch at {}: {}", detail::display_path(path), message);
    case Kind::NameDefaulted:
      return fmt::format("`name` may not be defaulted; remove from table `{}`", table);
  }
  return message;
}

std::expected<std::optional<fs::path>, WorkspaceConfigError> TolmConfig::discover(const fs::path& start) {
  const char* home_env = std::getenv("HOME");
  auto canonical_start = detail::canonical_text(start);
  if (!canonical_start) return std::unexpected(io_error("canonicalize failed: " + canonical_start.error(), start));
  std::optional<fs::path> home;
  if (home_env != nullptr && *home_env != '\0') {
    if (auto h = detail::canonical_text(home_env)) home = std::move(*h);
  }
  fs::path dir = std::move(*canonical_start);
  for (;;) {
    std::error_code ec;
    fs::path candidate = dir / "tolm.toml";
    fs::file_status status = fs::status(candidate, ec);
    if (!ec && fs::is_regular_file(status)) return std::optional<fs::path>(std::move(candidate));
    // A directory of that name is passed over. Anything else that is there but cannot be
    // read as the file (a dangling or looping link, a pipe or device, an entry that cannot
    // be examined) is an error: ignoring it would load the cards without their defaults.
    if (auto unusable = unusable_workspace_file(candidate, status, ec)) return std::unexpected(std::move(*unusable));
    if (dir == dir.root_path()) return std::optional<fs::path>();
    if (fs::exists(dir / ".git", ec)) return std::optional<fs::path>();
    if (home && std::equal(dir.begin(), dir.end(), home->begin(), home->end())) return std::optional<fs::path>();
    fs::path parent = dir.parent_path();
    if (parent.empty() || parent == dir) return std::optional<fs::path>();
    dir = std::move(parent);
  }
}

std::expected<TolmConfig, WorkspaceConfigError> TolmConfig::from_file(const fs::path& file) {
  auto bytes = detail::read_whole_file(file);
  if (!bytes) return std::unexpected(io_error(detail::os_error_text(bytes.error()), file));
  std::string_view text = *bytes;
  if (detail::utf8_error(text)) return std::unexpected(io_error("stream did not contain valid UTF-8", file));
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  auto root = codec::toml::parse_document(text);
  if (!root)
    return std::unexpected(with_path(WorkspaceConfigError::Kind::Toml, toml_syntax_message(text, root.error()), file));
  if (auto table = defaulted_name_table(*root)) return std::unexpected(name_defaulted(std::move(*table)));
  auto config = read_config(*root);
  if (!config) {
    std::string message = config.error().text + "\n";
    if (!config.error().where.empty()) message += "in `" + config.error().where + "`\n";
    return std::unexpected(with_path(WorkspaceConfigError::Kind::Schema, std::move(message), file));
  }
  if (config->kinds.contains(spec::CardKind::External)) {
    return std::unexpected(with_path(WorkspaceConfigError::Kind::Schema,
                                     "[kind.External] is reserved for the forward-compat wire catch-all and is "
                                     "not a valid override-table key",
                                     file));
  }
  config->path = file;
  return std::move(*config);
}

std::expected<TolmConfig, WorkspaceConfigError> TolmConfig::load(const std::optional<fs::path>& file) {
  if (file) {
    std::error_code ec;
    if (file->native().find('\0') != std::string::npos || !fs::is_regular_file(*file, ec))
      return std::unexpected(io_error("file not found", *file));
    return from_file(*file);
  }
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) {
    WorkspaceConfigError e;
    e.kind = WorkspaceConfigError::Kind::CwdRead;
    e.os_error = ec;
    e.message = detail::os_error_text(ec);
    return std::unexpected(std::move(e));
  }
  auto found = discover(cwd);
  if (!found) return std::unexpected(std::move(found.error()));
  if (!*found) return TolmConfig{};
  return from_file(**found);
}

error::TolmError workspace_config_error_into_tolm_error(const WorkspaceConfigError& e) {
  using K = WorkspaceConfigError::Kind;
  using error::ErrorKind;
  switch (e.kind) {
    case K::CwdRead:
      return error::TolmError::make(ErrorKind::Internal, "cwd read: " + e.message,
                                    codec::Object{{"source", "cwd_read"}});
    case K::Io:
    case K::Toml:
      return error::TolmError::make(
          ErrorKind::CfgInvalidToml, e.message,
          codec::Object{{"path", file_name_of(e.path)}, {"source", e.kind == K::Io ? "io" : "toml"}});
    case K::Schema:
      return error::TolmError::make(ErrorKind::CfgSchemaMismatch, e.message,
                                    codec::Object{{"path", file_name_of(e.path)}, {std::string(kSchemaMessageKey), e.message}});
    case K::NameDefaulted:
      return error::TolmError::make(ErrorKind::CfgNameDefaultRejected, e.display(),
                                    codec::Object{{"table", e.table}});
  }
  return error::TolmError::make(ErrorKind::Internal, e.display());
}

// The metadata of a Python dict, read field by field with the texts a dict caller sees: an
// origin may leave repo and path empty but its commit must be lower-case hex, and a version
// that is neither form fails with the version rule's own text.
namespace {

struct DictVersion {
  semver::RegisterPathVersion value;
};

struct DictOrigin {
  std::string repo;
  std::string commit;
  std::optional<std::string> path;
  bool dirty = false;
};

std::expected<void, std::string> check_commit(const std::string& commit) {
  bool hex = commit.size() >= 7 && commit.size() <= 40 &&
             std::all_of(commit.begin(), commit.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
  if (hex) return {};
  return std::unexpected(fmt::format("origin commit `{}` must be 7-40 lowercase hex characters", commit));
}

struct DictMetadata {
  std::string name;
  std::optional<DictVersion> version;
  std::optional<card::VersionBump> bump;
  std::optional<std::string> space;
  std::optional<std::string> uid;
  TextMap labels;
  TextMap annotations;
  std::optional<std::string> spec_hash;
  std::optional<std::string> artifact_hash;
  std::optional<DictOrigin> origin;
};

}  // namespace
}  // namespace tolm::loader

namespace tolm::codec {

template <>
struct Codec<loader::DictVersion> {
  static ReadResult<loader::DictVersion> read(Source& src) {
    TOLM_ASSIGN_OR_RETURN(Token token, src.peek());
    if (token != Token::String) return std::unexpected(src.invalid_type(semver::kRegisterPathExpectation));
    TOLM_ASSIGN_OR_RETURN(std::string text, src.read_string());
    auto v = semver::parse_register_path_version(text);
    if (!v) return std::unexpected(custom_error(semver::semver_error_fmt(v.error())));
    return loader::DictVersion{std::move(*v)};
  }
  static void write(Sink& sink, const loader::DictVersion& v) { sink.string(v.value.text); }
};

template <>
struct Record<loader::DictOrigin> {
  static constexpr std::string_view name = "Origin";
  static constexpr RecordOptions options{.unknown = Unknown::Skip, .array_form = true};
  static constexpr auto fields = std::make_tuple(
      field("repo", &loader::DictOrigin::repo),
      field("commit", &loader::DictOrigin::commit).check(loader::check_commit),
      field("path", &loader::DictOrigin::path).skip_if_none(),
      field("dirty", &loader::DictOrigin::dirty).or_default().skip_if_false());
};

template <>
struct Record<loader::DictMetadata> {
  static constexpr std::string_view name = "Metadata";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  using M = loader::DictMetadata;
  static constexpr auto fields = std::make_tuple(
      field("name", &M::name).check(spec::check_identifier), field("version", &M::version).skip_if_none(),
      field("bump", &M::bump).skip_if_none(),
      field("space", &M::space).check(spec::check_optional_identifier).skip_if_none(),
      field("uid", &M::uid).check(spec::check_optional_uuid_v7).skip_if_none(),
      field("labels", &M::labels).check(card::check_labels).or_default().skip_if_empty(),
      field("annotations", &M::annotations).check(card::check_annotations).or_default().skip_if_empty(),
      field("spec_hash", &M::spec_hash).skip_if_none(), field("artifact_hash", &M::artifact_hash).skip_if_none(),
      field("origin", &M::origin).skip_if_none());
};

}  // namespace tolm::codec

namespace tolm::loader {

namespace {

void fill_missing(TextMap& into, const TextMap& from) {
  for (const auto& [k, v] : from) into.try_emplace(k, v);
}

}  // namespace

void apply_defaults_to_metadata(const TolmConfig& config, card::Metadata& metadata, spec::CardKind kind) {
  auto it = config.kinds.find(kind);
  const KindOverride* o = it == config.kinds.end() ? nullptr : &it->second;
  if (!metadata.space) {
    if (o && o->space) {
      metadata.space = o->space;
    } else if (config.defaults.space) {
      metadata.space = config.defaults.space;
    }
  }
  if (o) {
    fill_missing(metadata.labels, o->labels);
    fill_missing(metadata.annotations, o->annotations);
  }
  fill_missing(metadata.labels, config.defaults.labels);
  fill_missing(metadata.annotations, config.defaults.annotations);
}

WorkspaceConfigError metadata_dict_error(std::string message) {
  return with_path(WorkspaceConfigError::Kind::Schema, std::move(message), fs::path(std::string(kMetadataDictPath)));
}

std::expected<card::Metadata, WorkspaceConfigError> read_metadata_object(codec::Value object) {
  auto m = codec::decode_value<DictMetadata>(std::move(object));
  if (!m) return std::unexpected(metadata_dict_error("metadata dict invalid: " + m.error().message));
  card::Metadata out{std::move(m->name),
                     m->version ? std::optional(std::move(m->version->value)) : std::nullopt,
                     std::move(m->bump),
                     std::move(m->space),
                     std::move(m->uid),
                     std::move(m->labels),
                     std::move(m->annotations),
                     std::move(m->spec_hash),
                     std::move(m->artifact_hash),
                     std::nullopt};
  if (m->origin) {
    out.origin = card::Origin{std::move(m->origin->repo), std::move(m->origin->commit), std::move(m->origin->path),
                              m->origin->dirty};
  }
  return out;
}

}  // namespace tolm::loader
