// Reading one card file into its cards (one per YAML document).
#include <fmt/format.h>

#include "fs_util.h"
#include "tolm/loader/loader.h"
#include "tolm/loader/paths.h"

namespace tolm::loader {

namespace fs = std::filesystem;
using codec::yaml::Node;
using error::ErrorKind;

namespace {

Diagnostic yaml_error_diagnostic(const fs::path& path, const codec::yaml::Error& e) {
  std::optional<SourceSpan> span;
  if (e.mark) span = SourceSpan{e.mark->line, e.mark->column};
  return diagnostic_from_error(error::TolmError::make(ErrorKind::LoaderYamlSyntax, e.to_string()), path, span);
}

Diagnostic yaml_text_diagnostic(const fs::path& path, std::string text) {
  return make_diagnostic(ErrorKind::LoaderYamlSyntax, std::move(text), path);
}

// A reader failure of the envelope, reworded by the field its text names.
Diagnostic envelope_failure(const fs::path& path, const std::string& text) {
  auto envelope = [&](std::string message) {
    return make_diagnostic(ErrorKind::LoaderInvalidEnvelope, std::move(message), path);
  };
  if (text.find("apiVersion") != std::string::npos || text.find("api_version") != std::string::npos)
    return envelope("Invalid field: apiVersion");
  for (std::string_view field : {"kind", "metadata", "spec"}) {
    if (text.find(field) != std::string::npos) return envelope(fmt::format("Missing required field: {}", field));
  }
  return yaml_text_diagnostic(path, text);
}

// One document's card, or its one diagnostic.
std::expected<LoadedCard, Diagnostic> read_document(Node& doc, const fs::path& path, const fs::path& root) {
  if (auto error = codec::yaml::check_document(doc); !error) return std::unexpected(yaml_error_diagnostic(path, error.error()));
  if (auto refused = resolve_file_tags(doc, path, root)) return std::unexpected(std::move(*refused));
  if (doc.has_local_tag()) doc.tag.clear();
  if (doc.is_plain_null()) {
    doc = Node{};
    doc.kind = codec::yaml::NodeKind::Mapping;
  }
  if (!doc.is_mapping()) {
    std::string found = doc.is_sequence() ? "sequence" : "";
    if (found.empty()) {
      auto v = codec::yaml::resolve_scalar(doc);
      found = v ? codec::yaml::describe_scalar(*v) : "string " + codec::describe_string(doc.text);
    }
    return std::unexpected(envelope_failure(path, codec::invalid_type(found, "struct RawCardEnvelope").message));
  }
  auto raw = read_raw_card_envelope(doc);
  if (!raw) return std::unexpected(envelope_failure(path, raw.error()));
  auto typed = cardspec::read_card_spec(raw->kind, std::move(raw->spec));
  if (!typed) {
    return std::unexpected(make_diagnostic(
        ErrorKind::LoaderInvalidEnvelope,
        fmt::format("Invalid spec for kind {}: {}", spec::card_kind_name(raw->kind), typed.error().message), path));
  }
  return LoadedCard{std::move(raw->metadata), std::move(*typed),        path, std::move(raw->api_version),
                    std::move(raw->artifacts), raw->kind};
}

}  // namespace

std::expected<std::vector<LoadedCard>, std::vector<Diagnostic>> read_card_file(const fs::path& path,
                                                                               const fs::path& root) {
  auto one = [](Diagnostic d) { return std::unexpected(std::vector<Diagnostic>{std::move(d)}); };
  auto canonical = canonicalize_in_workspace(root, path);
  if (!canonical) return one(std::move(canonical.error()));
  std::error_code ec;
  fs::file_status status = fs::status(*canonical, ec);
  if (ec) return one(io_diagnostic(path, ec));
  if (!fs::is_regular_file(status))
    return one(make_diagnostic(ErrorKind::LoaderInvalidEnvelope, "loader entry is not a regular file", path));
  auto bytes = detail::read_whole_file(*canonical);
  if (!bytes) return one(io_diagnostic(path, bytes.error()));
  if (auto bad = detail::utf8_error(*bytes)) return one(yaml_text_diagnostic(path, "invalid UTF-8: " + *bad));

  std::vector<LoadedCard> cards;
  std::vector<Diagnostic> diagnostics;
  codec::yaml::DocumentReader reader(*bytes);
  for (;;) {
    auto next = reader.next();
    if (!next) {
      diagnostics.push_back(yaml_error_diagnostic(path, next.error()));
      continue;  // the reader ends the stream itself after a syntax error
    }
    if (!*next) break;
    auto card = read_document(**next, path, root);
    if (card) {
      cards.push_back(std::move(*card));
    } else {
      diagnostics.push_back(std::move(card.error()));
    }
  }
  if (!diagnostics.empty()) return std::unexpected(std::move(diagnostics));
  return cards;
}

}  // namespace tolm::loader
