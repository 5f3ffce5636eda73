#include "tolm/client/toml_document.h"

#include <algorithm>
#include <cstdio>

#include "tolm/client/secret.h"
#include "tolm/client/text.h"

namespace tolm::client {

using codec::toml::Entry;
using codec::toml::Layout;
using codec::toml::Node;
using codec::toml::NodeKind;
using codec::toml::Position;
using codec::toml::Span;

namespace {

void wipe_node(Node& n) {
  wipe_string(n.text);
  for (auto& item : n.items) wipe_node(item);
  for (auto& e : n.entries) wipe_node(e.value);
}

std::vector<std::size_t> line_starts(std::string_view text) {
  std::vector<std::size_t> out{0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') out.push_back(i + 1);
  }
  return out;
}

bool is_blank_line(std::string_view line) {
  return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// A value written on its own line(s), or an inline table or array: not a section.
bool is_inline_value(const Node& n) { return n.layout == Layout::Inline; }

}  // namespace

std::string toml_basic_string(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

TomlDocument::TomlDocument() : lines_{0} {}

TomlDocument& TomlDocument::operator=(TomlDocument&& other) noexcept {
  if (this != &other) {
    wipe_string(text_);
    wipe_node(root_);
    text_ = std::move(other.text_);
    root_ = std::move(other.root_);
    lines_ = std::move(other.lines_);
  }
  return *this;
}

TomlDocument::~TomlDocument() {
  wipe_string(text_);
  wipe_node(root_);
}

codec::ReadResult<TomlDocument> TomlDocument::parse(std::string text) {
  auto root = codec::toml::parse_document(text);
  if (!root) {
    wipe_string(text);
    return std::unexpected(std::move(root.error()));
  }
  TomlDocument doc;
  doc.text_ = std::move(text);
  doc.root_ = std::move(*root);
  doc.lines_ = line_starts(doc.text_);
  return doc;
}

std::expected<void, TomlEditError> TomlDocument::commit(std::string next) {
  auto root = codec::toml::parse_document(next);
  if (!root) {
    std::string why = cat({"the edited document is not valid TOML: ", root.error().to_string()});
    wipe_string(next);
    return std::unexpected(TomlEditError{TomlEditError::Kind::InvalidResult, std::move(why)});
  }
  wipe_string(text_);
  wipe_node(root_);
  text_ = std::move(next);
  root_ = std::move(*root);
  lines_ = line_starts(text_);
  return {};
}

std::size_t TomlDocument::line_start(std::size_t line) const {
  if (line == 0) return 0;
  if (line - 1 >= lines_.size()) return text_.size();
  return lines_[line - 1];
}

std::size_t TomlDocument::line_end(std::size_t line) const {
  if (line >= lines_.size()) return text_.size();
  return lines_[line];
}

std::size_t TomlDocument::offset_of(Position p) const {
  std::size_t i = line_start(p.line);
  // Columns count characters: skip p.column - 1 of them, continuation bytes included.
  for (std::size_t col = 1; col < p.column && i < text_.size() && text_[i] != '\n'; ++col) {
    ++i;
    while (i < text_.size() && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

std::string_view TomlDocument::newline() const {
  return text_.find("\r\n") != std::string::npos ? std::string_view("\r\n") : std::string_view("\n");
}

void TomlDocument::collect(const Node& node, const Span* key_span, std::vector<Range>& out) const {
  auto lines = [&](std::size_t first, std::size_t last) { out.push_back({line_start(first), line_end(last)}); };
  if (node.kind == NodeKind::Table && node.layout != Layout::Inline) {
    if (node.layout == Layout::Header) {
      // The header line and the blank lines after the section's last line go with it.
      lines(node.span.begin.line, node.span.begin.line);
    }
    for (const auto& e : node.entries) collect(e.value, &e.key_span, out);
    if (node.layout == Layout::Header) {
      std::size_t last = node.span.begin.line;
      for (const auto& e : node.entries) {
        if (is_inline_value(e.value)) last = std::max(last, e.value.span.end.line);
      }
      std::size_t next = last + 1;
      while (next <= lines_.size() && line_start(next) < text_.size() &&
             is_blank_line(std::string_view(text_).substr(line_start(next), line_end(next) - line_start(next)))) {
        lines(next, next);
        ++next;
      }
    }
    return;
  }
  if (node.kind == NodeKind::Array && node.layout == Layout::Header) {
    for (const auto& item : node.items) collect(item, nullptr, out);
    return;
  }
  if (key_span != nullptr) lines(key_span->begin.line, node.span.end.line);
}

std::string TomlDocument::without(std::vector<Range> ranges) const {
  std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.begin < b.begin; });
  std::string out;
  out.reserve(text_.size());
  std::size_t at = 0;
  for (const auto& r : ranges) {
    if (r.begin > at) out.append(text_, at, r.begin - at);
    at = std::max(at, r.end);
  }
  if (at < text_.size()) {
    out.append(text_, at, std::string::npos);
  } else if (!ranges.empty()) {
    // What was removed ran to the end: the blank lines left before it (the separator
    // written when sections are appended) go too, down to one final newline.
    while (out.ends_with("\n\n") || out.ends_with("\n\r\n")) {
      out.pop_back();
      if (out.back() == '\r') out.pop_back();
    }
  }
  return out;
}

std::expected<void, TomlEditError> TomlDocument::set_string(std::string_view table, std::string_view key,
                                                          std::string_view value, std::string_view after) {
  const Entry* t = root_.find(table);
  if (t == nullptr || t->value.kind != NodeKind::Table) {
    return std::unexpected(TomlEditError{TomlEditError::Kind::NotATable, cat({"`", table, "` is not a table"})});
  }
  const Node& tbl = t->value;
  std::string quoted = toml_basic_string(value);
  std::string next;
  if (const Entry* e = tbl.find(key)) {
    if (!is_inline_value(e->value)) {
      return std::unexpected(TomlEditError{TomlEditError::Kind::OwnSection, cat({"`", key, "` is a table of its own"})});
    }
    std::size_t b = offset_of(e->value.span.begin);
    std::size_t end = offset_of(e->value.span.end);
    std::string_view t = text_;
    next = cat({t.substr(0, b), quoted, t.substr(end)});
    wipe_string(quoted);
    return commit(std::move(next));
  }

  const Entry* anchor = nullptr;
  if (!after.empty()) {
    const Entry* a = tbl.find(after);
    if (a != nullptr && is_inline_value(a->value)) anchor = a;
  }
  if (anchor == nullptr) {
    for (const auto& e : tbl.entries) {
      if (is_inline_value(e.value)) anchor = &e;
    }
  }
  std::string assignment = cat({key, " = ", quoted});
  wipe_string(quoted);
  if (tbl.layout == Layout::Inline) {
    if (anchor != nullptr) {
      std::size_t at = offset_of(anchor->value.span.end);
      next = cat({std::string_view(text_).substr(0, at), ", ", assignment, std::string_view(text_).substr(at)});
    } else {
      std::size_t at = offset_of(tbl.span.begin) + 1;  // after "{"
      next = cat({std::string_view(text_).substr(0, at), " ", assignment, " ", std::string_view(text_).substr(at)});
    }
  } else {
    if (anchor == nullptr) {
      return std::unexpected(
          TomlEditError{TomlEditError::Kind::NoEntryToFollow, cat({"`", table, "` has no entry to follow"})});
    }
    std::size_t ls = line_start(anchor->key_span.begin.line);
    std::size_t key_at = offset_of(anchor->key_span.begin);
    std::string_view line = std::string_view(text_).substr(ls, key_at - ls);
    std::size_t indent = line.find_first_not_of(" \t");
    if (indent == std::string_view::npos) indent = line.size();
    std::string new_line(line.substr(0, indent));
    new_line.append(line.substr(indent));  // a dotted prefix such as "default."
    new_line += assignment;
    new_line += newline();
    std::size_t at = line_end(anchor->value.span.end.line);
    std::string_view t = text_;
    bool needs_newline = at > 0 && t[at - 1] != '\n';
    next = cat({t.substr(0, at), needs_newline ? newline() : std::string_view(), new_line, t.substr(at)});
    wipe_string(new_line);
  }
  wipe_string(assignment);
  return commit(std::move(next));
}

std::expected<void, TomlEditError> TomlDocument::remove(std::string_view key) {
  const Entry* e = root_.find(key);
  if (e == nullptr) return {};
  std::vector<Range> ranges;
  collect(e->value, &e->key_span, ranges);
  return commit(without(std::move(ranges)));
}

std::expected<void, TomlEditError> TomlDocument::set_tables(std::string_view key, const std::vector<StringTable>& tables) {
  const Entry* e = root_.find(key);
  std::vector<Range> ranges;
  std::size_t insert_at = std::string::npos;
  if (e != nullptr) {
    collect(e->value, &e->key_span, ranges);
    if (e->value.layout == Layout::Header && !ranges.empty()) {
      insert_at = std::min_element(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) {
                    return a.begin < b.begin;
                  })->begin;
    }
  }
  std::string next = without(std::move(ranges));
  if (tables.empty()) return commit(std::move(next));

  std::string_view nl = newline();
  std::string block;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (i > 0) block += nl;
    block += "[[";
    block += key;
    block += "]]";
    block += nl;
    for (const auto& [k, v] : tables[i]) {
      std::string quoted = toml_basic_string(v);
      block += k;
      block += " = ";
      block += quoted;
      block += nl;
      wipe_string(quoted);
    }
  }
  if (insert_at != std::string::npos) {
    // Where the first old section began (the text before it is unchanged).
    insert_at = std::min(insert_at, next.size());
    if (insert_at < next.size()) block += nl;  // a blank line before what follows
    next.insert(insert_at, block);
  } else {
    if (!next.empty()) {
      if (next.back() != '\n') next += nl;
      // A blank line between the old last line and the new sections.
      std::size_t prev = next.size() >= 2 ? next.rfind('\n', next.size() - 2) : std::string::npos;
      std::string_view last_line = std::string_view(next).substr(prev == std::string::npos ? 0 : prev + 1);
      if (!is_blank_line(last_line)) next += nl;
    }
    next += block;
  }
  wipe_string(block);
  return commit(std::move(next));
}

}  // namespace tolm::client
