#include "tolm/loader/raw_envelope.h"

#include <array>

#include "fs_util.h"
#include "tolm/codec/define.h"
#include "tolm/loader/paths.h"
#include "tolm/spec/artifact_path.h"
#include "tolm/spec/card_ref.h"

namespace tolm::loader {

namespace fs = std::filesystem;
using codec::Value;
using codec::yaml::Node;

namespace {

// The text of a node that reads as a string (its local tag ignored), else nothing.
std::optional<std::string> string_of(const Node& node) {
  if (!node.is_scalar()) return std::nullopt;
  Node plain = node;
  if (plain.has_local_tag()) plain.tag.clear();
  auto v = codec::yaml::resolve_scalar(plain);
  if (!v || !v->is_string()) return std::nullopt;
  return std::move(v->as_string());
}

// How a node is named in messages, after its local tag is set aside when `untag`.
std::string describe(const Node& node, bool untag = true) {
  if (!untag && node.has_local_tag()) return "enum";
  if (node.is_sequence()) return "sequence";
  if (node.is_mapping()) return "map";
  Node plain = node;
  if (plain.has_local_tag()) plain.tag.clear();
  auto v = codec::yaml::resolve_scalar(plain);
  if (!v) return "string " + codec::describe_string(node.text);
  return codec::yaml::describe_scalar(*v);
}

std::string invalid_type(const Node& node, std::string_view expected) {
  return codec::invalid_type(describe(node), expected).message;
}

bool is_null(const Node& node) {
  if (!node.is_scalar()) return false;
  Node plain = node;
  if (plain.has_local_tag()) plain.tag.clear();
  auto v = codec::yaml::resolve_scalar(plain);
  return v && v->is_null();
}

// Drops every local tag below and at `node`.
void strip_local_tags(Node& node) {
  if (node.has_local_tag()) node.tag.clear();
  for (Node& item : node.items) strip_local_tags(item);
  for (auto& e : node.entries) {
    strip_local_tags(e.key);
    strip_local_tags(e.value);
  }
}

// The variant named by the local tag of a "bump" mapping ("bump: !pre" over its fields,
// as YAML card files are written), or nothing.
std::optional<std::string> tagged_bump(const Node& metadata) {
  if (!metadata.is_mapping()) return std::nullopt;
  for (const auto& e : metadata.entries) {
    auto key = string_of(e.key);
    if (!key || *key != "bump") continue;
    if (e.value.is_mapping() && e.value.has_local_tag() && e.value.tag.size() > 1) return e.value.tag.substr(1);
    return std::nullopt;
  }
  return std::nullopt;
}

std::expected<card::Metadata, std::string> read_metadata(const Node& value) {
  Node plain = value;
  strip_local_tags(plain);
  Value object = codec::Object{};
  if (!is_null(plain)) {
    if (!plain.is_mapping()) return std::unexpected(invalid_type(value, "struct Metadata"));
    auto v = codec::yaml::to_json_value(plain);
    if (!v) return std::unexpected(v.error().to_string());
    object = std::move(*v);
  }
  // Other values are read untagged; a tagged bump reads as its variant, as the same bump
  // written as the map {pre: {identifier: ...}} does.
  if (auto variant = tagged_bump(value)) {
    if (Value* bump = object.as_object().find("bump")) {
      codec::Object wrapped;
      wrapped.push_back(*variant, std::move(*bump));
      *bump = Value(std::move(wrapped));
    }
  }
  auto m = codec::decode_value<card::Metadata>(std::move(object));
  if (!m) return std::unexpected(m.error().to_string());
  return std::move(*m);
}

constexpr std::array<std::string_view, 4> kArtifactFields = {"relative_path", "sha256", "size_bytes", "content_type"};

}  // namespace

std::expected<ArtifactManifestEntry, std::string> read_artifact_manifest_entry(const Node& element) {
  if (is_null(element)) return std::unexpected(codec::missing_field("relative_path").message);
  if (!element.is_mapping()) return std::unexpected(invalid_type(element, "struct ArtifactManifestEntry"));
  ArtifactManifestEntry out;
  std::array<bool, 4> seen{};
  for (const auto& e : element.entries) {
    auto key = string_of(e.key);
    if (!key) return std::unexpected(invalid_type(e.key, "field identifier"));
    auto it = std::find(kArtifactFields.begin(), kArtifactFields.end(), *key);
    if (it == kArtifactFields.end()) return std::unexpected(codec::unknown_field(*key, kArtifactFields).message);
    std::size_t index = static_cast<std::size_t>(it - kArtifactFields.begin());
    if (seen[index]) return std::unexpected(codec::duplicate_field(*key).message);
    seen[index] = true;
    const Node& v = e.value;
    if (index == 0) {
      auto text = string_of(v);
      if (!text) return std::unexpected(invalid_type(v, "a string"));
      auto checked = spec::check_artifact_relative_path(*text);
      if (!checked) return std::unexpected(checked.error().to_string());
      out.relative_path = std::move(*text);
    } else if (index == 2) {
      if (is_null(v)) continue;
      Node plain = v;
      if (plain.has_local_tag()) plain.tag.clear();
      auto n = plain.is_scalar() ? codec::yaml::resolve_scalar(plain) : std::expected<Value, codec::yaml::Error>();
      if (n && n->is_uint()) {
        out.size_bytes = n->as_uint();
      } else if (n && n->is_int()) {
        return std::unexpected(codec::invalid_value(codec::describe_found(*n), "u64").message);
      } else {
        return std::unexpected(invalid_type(v, "u64"));
      }
    } else {
      if (is_null(v)) continue;
      auto text = string_of(v);
      if (!text) return std::unexpected(invalid_type(v, "a string"));
      (index == 1 ? out.sha256 : out.content_type) = std::move(*text);
    }
  }
  if (!seen[0]) return std::unexpected(codec::missing_field("relative_path").message);
  return out;
}

std::expected<RawCardEnvelope, std::string> read_raw_card_envelope(const Node& mapping) {
  RawCardEnvelope out;
  bool api = false, kind = false, metadata = false, spec_seen = false, artifacts = false;
  auto once = [](bool& seen, std::string_view name) -> std::optional<std::string> {
    if (seen) return codec::duplicate_field(name).message;
    seen = true;
    return std::nullopt;
  };
  for (const auto& e : mapping.entries) {
    auto key = string_of(e.key);
    if (!key) return std::unexpected(invalid_type(e.key, "field identifier"));
    const Node& v = e.value;
    if (*key == "apiVersion") {
      if (auto d = once(api, *key)) return std::unexpected(*d);
      auto text = string_of(v);
      if (!text) return std::unexpected(invalid_type(v, "a string"));
      out.api_version = std::move(*text);
    } else if (*key == "kind") {
      if (auto d = once(kind, *key)) return std::unexpected(*d);
      auto text = string_of(v);
      if (!text) return std::unexpected(invalid_type(v, "a string"));
      auto k = spec::parse_card_kind_name(*text);
      if (!k) return std::unexpected(spec::unknown_card_kind_error(*text).message);
      out.kind = *k;
    } else if (*key == "metadata") {
      if (auto d = once(metadata, *key)) return std::unexpected(*d);
      auto m = read_metadata(v);
      if (!m) return std::unexpected(std::move(m.error()));
      out.metadata = std::move(*m);
    } else if (*key == "spec") {
      if (auto d = once(spec_seen, *key)) return std::unexpected(*d);
      auto s = codec::yaml::to_json_value(v);
      if (!s) return std::unexpected(s.error().to_string());
      out.spec = std::move(*s);
    } else if (*key == "artifacts") {
      if (auto d = once(artifacts, *key)) return std::unexpected(*d);
      if (is_null(v)) continue;
      if (!v.is_sequence()) return std::unexpected(invalid_type(v, "a sequence"));
      for (const Node& item : v.items) {
        auto entry = read_artifact_manifest_entry(item);
        if (!entry) return std::unexpected(std::move(entry.error()));
        out.artifacts.push_back(std::move(*entry));
      }
    }
  }
  if (!api) out.api_version = card::default_api_version();
  if (!kind) return std::unexpected(codec::missing_field("kind").message);
  if (!metadata) return std::unexpected(codec::missing_field("metadata").message);
  if (!spec_seen) return std::unexpected(codec::missing_field("spec").message);
  return out;
}

// ---- !file ----

namespace {

constexpr std::string_view kFileTag = "!file";

// What the `!file` inclusions of one document may add in total. A document that aliases an
// inline body holding a `!file` reads the file once per copy; this keeps a few lines of
// YAML from pulling gigabytes into memory.
constexpr std::size_t kMaxIncludedBytes = std::size_t{64} << 20;

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool has_string_key(const Node& mapping, std::string_view name) {
  for (const auto& e : mapping.entries) {
    if (auto k = string_of(e.key); k && *k == name) return true;
  }
  return false;
}

bool agent_marked(const Node& mapping) {
  for (const auto& e : mapping.entries) {
    if (auto k = string_of(e.key); k && *k == "type") {
      if (auto v = string_of(e.value); v && *v == "agent") return true;
    }
  }
  return false;
}

// An inline body: a mapping that is not a card reference (lacks kind, name or version).
bool inline_body(const Node& value) {
  return value.is_mapping() &&
         !(has_string_key(value, "kind") && has_string_key(value, "name") && has_string_key(value, "version"));
}

class FileTagResolver {
 public:
  FileTagResolver(const fs::path& card, const fs::path& root) : card_(card), root_(root) {}

  std::optional<Diagnostic> walk(Node& node, bool in_inline) {
    if (node.tag == kFileTag) return expand(node, in_inline);
    if (node.is_sequence()) {
      for (Node& item : node.items) {
        if (auto d = walk(item, in_inline)) return d;
      }
    } else if (node.is_mapping()) {
      bool agent = agent_marked(node);
      for (auto& e : node.entries) {
        bool flag = in_inline;
        if (!in_inline) {
          auto key = string_of(e.key);
          if (key && equals_ignoring_ascii_case(*key, "inline")) {
            flag = true;
          } else if (key && (*key == "prompt" || *key == "judge_ref" || (*key == "target" && agent))) {
            flag = inline_body(e.value);
          }
        }
        if (auto d = walk(e.value, flag)) return d;
      }
    }
    return std::nullopt;
  }

 private:
  std::optional<Diagnostic> refuse(std::string message) const {
    return make_diagnostic(error::ErrorKind::LoaderInvalidEnvelope, std::move(message), card_);
  }

  std::optional<Diagnostic> expand(Node& node, bool in_inline) {
    if (!in_inline) return refuse("!file is only legal inside an inline body");
    auto target = string_of(node);
    if (!target) return refuse("!file requires a UTF-8 path string");
    if (target->starts_with('/')) return path_escape_diagnostic(card_);
    for (const fs::path& part : fs::path(*target)) {
      if (part == "..") return path_escape_diagnostic(card_);
    }
    auto resolved = resolve_workspace_path(root_, card_, *target);
    if (!resolved) return std::move(resolved.error());
    std::error_code ec;
    fs::file_status status = fs::status(*resolved, ec);
    if (ec) return io_diagnostic(card_, ec);
    if (!fs::is_regular_file(status)) return refuse("!file target is not a regular file: " + *target);
    auto text = detail::read_whole_file(*resolved, kMaxIncludedBytes - included_);
    if (!text && text.error() == std::errc::file_too_large) {
      return refuse("!file inclusions of one document exceed " + std::to_string(kMaxIncludedBytes) + " bytes");
    }
    if (!text) return io_diagnostic(card_, text.error());
    included_ += text->size();
    if (detail::utf8_error(*text)) return io_diagnostic(card_, "stream did not contain valid UTF-8");
    Node replaced;
    replaced.kind = codec::yaml::NodeKind::Scalar;
    replaced.scalar_style = codec::yaml::ScalarStyle::DoubleQuoted;
    replaced.mark = node.mark;
    replaced.text = std::move(*text);
    node = std::move(replaced);
    return std::nullopt;
  }

  const fs::path& card_;
  const fs::path& root_;
  std::size_t included_ = 0;
};

}  // namespace

std::optional<Diagnostic> resolve_file_tags(Node& document, const fs::path& card_file, const fs::path& workspace_root) {
  return FileTagResolver(card_file, workspace_root).walk(document, false);
}

}  // namespace tolm::loader

namespace tolm::codec {
TOLM_DEFINE_CODEC(loader::ArtifactManifestEntry)
}  // namespace tolm::codec
