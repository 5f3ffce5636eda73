#include "tolm/codec/toml.h"

#include <algorithm>
#include <sstream>

#include <toml++/toml.h>

#include "tolm/codec/number_text.h"

namespace tolm::codec::toml {

namespace {

Position position_of(const ::toml::source_position& p) {
  return Position{static_cast<std::size_t>(p.line), static_cast<std::size_t>(p.column)};
}

Span span_of(const ::toml::source_region& r) { return Span{position_of(r.begin), position_of(r.end)}; }

template <class T>
std::string print(const T& v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// Tables and arrays nest at most as deep as the readers walk (the root counts as one), so
// that neither this conversion nor any reader of the tree runs out of stack.
ReadResult<Node> convert(const ::toml::node& n, const Span* key_span, int depth);

ReadError too_deep(const ::toml::node& n) {
  ReadError err{std::string(syntax::kRecursionLimitExceeded)};
  err.line = static_cast<std::size_t>(n.source().begin.line);
  err.column = static_cast<std::size_t>(n.source().begin.column);
  return err;
}

ReadResult<Node> convert_table(const ::toml::table& t, const Span* key_span, int depth) {
  if (depth >= kRecursionLimit) return std::unexpected(too_deep(t));
  Node out;
  out.kind = NodeKind::Table;
  out.span = span_of(t.source());
  if (t.is_inline()) {
    out.layout = Layout::Inline;
  } else if (key_span == nullptr) {
    // An element of "[[name]]" has a header of its own; the root has none.
    out.layout = out.span.begin.line == 0 ? Layout::Implicit : Layout::Header;
  } else {
    out.layout = out.span.begin < key_span->begin ? Layout::Header : Layout::Implicit;
  }
  out.entries.reserve(t.size());
  for (const auto& [k, v] : t) {
    Entry e;
    e.key = std::string(k.str());
    e.key_span = span_of(k.source());
    auto value = convert(v, &e.key_span, depth + 1);
    if (!value) return value;
    e.value = std::move(*value);
    out.entries.push_back(std::move(e));
  }
  // toml++ keeps keys sorted; readers and editors want them in file order.
  std::stable_sort(out.entries.begin(), out.entries.end(),
                   [](const Entry& a, const Entry& b) { return a.key_span.begin < b.key_span.begin; });
  return out;
}

ReadResult<Node> convert(const ::toml::node& n, const Span* key_span, int depth) {
  if (const auto* t = n.as_table()) return convert_table(*t, key_span, depth);
  Node out;
  out.span = span_of(n.source());
  out.layout = Layout::Inline;
  if (const auto* a = n.as_array()) {
    if (depth >= kRecursionLimit) return std::unexpected(too_deep(n));
    out.kind = NodeKind::Array;
    if (key_span != nullptr && out.span.begin < key_span->begin) out.layout = Layout::Header;
    out.items.reserve(a->size());
    for (const auto& item : *a) {
      auto converted = convert(item, nullptr, depth + 1);
      if (!converted) return converted;
      out.items.push_back(std::move(*converted));
    }
  } else if (const auto* s = n.as_string()) {
    out.kind = NodeKind::String;
    out.text = s->get();
  } else if (const auto* i = n.as_integer()) {
    out.kind = NodeKind::Integer;
    out.integer = i->get();
  } else if (const auto* f = n.as_floating_point()) {
    out.kind = NodeKind::Float;
    out.number = f->get();
  } else if (const auto* b = n.as_boolean()) {
    out.kind = NodeKind::Boolean;
    out.boolean = b->get();
  } else if (const auto* dt = n.as_date_time()) {
    out.kind = NodeKind::DateTime;
    out.text = print(dt->get());
  } else if (const auto* d = n.as_date()) {
    out.kind = NodeKind::DateTime;
    out.text = print(d->get());
  } else if (const auto* tm = n.as_time()) {
    out.kind = NodeKind::DateTime;
    out.text = print(tm->get());
  }
  return out;
}

// toml++ words a key defined twice as "cannot redefine existing <type> '<key>'"; the
// readers of this system say "duplicate key `<key>`".
std::string parse_message(std::string_view description) {
  constexpr std::string_view kRedefine = "cannot redefine existing ";
  auto at = description.find(kRedefine);
  if (at == std::string_view::npos) return std::string(description);
  auto open = description.find('\'', at);
  if (open == std::string_view::npos) return std::string(description);
  auto close = description.find('\'', open + 1);
  if (close == std::string_view::npos) return std::string(description);
  std::string out = "duplicate key `";
  out.append(description.substr(open + 1, close - open - 1));
  out += '`';
  return out;
}

}  // namespace

const Entry* Node::find(std::string_view key) const {
  if (kind != NodeKind::Table) return nullptr;
  for (const auto& e : entries) {
    if (e.key == key) return &e;
  }
  return nullptr;
}

ReadResult<Node> parse_document(std::string_view text) {
  try {
    ::toml::table root = ::toml::parse(text);
    return convert(root, nullptr, 1);
  } catch (const ::toml::parse_error& e) {
    ReadError err{parse_message(e.description())};
    err.line = static_cast<std::size_t>(e.source().begin.line);
    err.column = static_cast<std::size_t>(e.source().begin.column);
    return std::unexpected(std::move(err));
  }
}

std::string describe_node(const Node& node) {
  switch (node.kind) {
    case NodeKind::String:
      return describe_string(node.text);
    case NodeKind::Integer:
      return describe_found(Value(static_cast<long long>(node.integer)));
    case NodeKind::Float:
      return describe_float(node.number);
    case NodeKind::Boolean:
      return node.boolean ? "boolean `true`" : "boolean `false`";
    case NodeKind::DateTime:
      return "datetime `" + node.text + "`";
    case NodeKind::Array:
      return "sequence";
    case NodeKind::Table:
      return "map";
  }
  return "value";
}

ReadResult<Value> to_value(const Node& node, int depth) {
  if ((node.kind == NodeKind::Array || node.kind == NodeKind::Table) && depth + 1 >= kRecursionLimit) {
    return std::unexpected(ReadError{std::string(syntax::kRecursionLimitExceeded)});
  }
  switch (node.kind) {
    case NodeKind::String:
    case NodeKind::DateTime:
      return Value(node.text);
    case NodeKind::Integer:
      return Value(static_cast<long long>(node.integer));
    case NodeKind::Float:
      return Value(node.number);
    case NodeKind::Boolean:
      return Value(node.boolean);
    case NodeKind::Array: {
      Array items;
      items.reserve(node.items.size());
      for (const auto& item : node.items) {
        auto v = to_value(item, depth + 1);
        if (!v) return v;
        items.push_back(std::move(*v));
      }
      return Value(std::move(items));
    }
    case NodeKind::Table: {
      Object members;
      for (const auto& e : node.entries) {
        auto v = to_value(e.value, depth + 1);
        if (!v) return v;
        members.push_back(e.key, std::move(*v));
      }
      return Value(std::move(members));
    }
  }
  return Value();
}

// ---------------------------------------------------------------------------------------
// TomlSource

TomlSource::TomlSource(Node& root) : root_(&root) {}

Node* TomlSource::current() const {
  if (pending_) return pending_;
  if (stack_.empty()) return root_taken_ ? nullptr : root_;
  const Frame& f = stack_.back();
  if (f.container->kind == NodeKind::Array) {
    auto& items = f.container->items;
    return f.next <= items.size() && f.next > 0 ? &items[f.next - 1] : nullptr;
  }
  return nullptr;
}

const Node* TomlSource::current_node() const { return current(); }

void TomlSource::advance() {
  if (pending_) {
    pending_ = nullptr;
  } else if (stack_.empty()) {
    root_taken_ = true;
  }
}

ReadError TomlSource::fix(ReadError error) {
  if (error.has_position() || last_.line == 0) return error;
  error.line = last_.line;
  error.column = last_.column;
  return error;
}

ReadResult<Token> TomlSource::peek() {
  Node* n = current();
  if (!n) return std::unexpected(ReadError{"value is missing"});
  look_at(n->span.begin);
  switch (n->kind) {
    case NodeKind::String:
      return Token::String;
    case NodeKind::Integer:
    case NodeKind::Float:
      return Token::Number;
    case NodeKind::Boolean:
      return Token::Bool;
    case NodeKind::DateTime:
      return Token::DateTime;
    case NodeKind::Array:
      return Token::Array;
    case NodeKind::Table:
      return Token::Object;
  }
  return Token::Null;
}

ReadResult<void> TomlSource::read_null() {
  // TOML has no null; peek() never reports one.
  return std::unexpected(invalid_type("unit"));
}

ReadResult<bool> TomlSource::read_bool() {
  Node* n = current();
  if (n->kind != NodeKind::Boolean) return std::unexpected(invalid_type("a boolean"));
  bool b = n->boolean;
  advance();
  return b;
}

ReadResult<Value> TomlSource::read_number() {
  Node* n = current();
  Value v = n->kind == NodeKind::Float ? Value(n->number) : Value(static_cast<long long>(n->integer));
  advance();
  return v;
}

ReadResult<std::string> TomlSource::read_string() {
  std::string s = std::move(current()->text);
  advance();
  return s;
}

ReadError TomlSource::invalid_type(std::string_view expected) {
  Node* n = current();
  if (!n) return ReadError{"value is missing"};
  look_at(n->span.begin);
  return fix(codec::invalid_type(describe_node(*n), expected));
}

ReadResult<void> TomlSource::begin_object() {
  if (stack_.size() + 1 >= static_cast<std::size_t>(kRecursionLimit)) {
    return std::unexpected(fix(ReadError{std::string(syntax::kRecursionLimitExceeded)}));
  }
  Node* n = current();
  advance();
  stack_.push_back(Frame{n, 0});
  return {};
}

ReadResult<std::optional<std::string_view>> TomlSource::next_key() {
  Frame& f = stack_.back();
  auto& entries = f.container->entries;
  if (f.next >= entries.size()) return std::optional<std::string_view>();
  Entry& e = entries[f.next++];
  pending_ = &e.value;
  look_at(e.key_span.begin);
  return std::optional<std::string_view>(e.key);
}

void TomlSource::abandon_object() {
  if (!stack_.empty()) look_at(stack_.back().container->span.begin);
}

void TomlSource::abandon_array() {
  if (!stack_.empty()) look_at(stack_.back().container->span.begin);
}

ReadResult<void> TomlSource::end_object() {
  stack_.pop_back();
  return {};
}

ReadResult<void> TomlSource::begin_array() {
  if (stack_.size() + 1 >= static_cast<std::size_t>(kRecursionLimit)) {
    return std::unexpected(fix(ReadError{std::string(syntax::kRecursionLimitExceeded)}));
  }
  Node* n = current();
  advance();
  stack_.push_back(Frame{n, 0});
  return {};
}

ReadResult<bool> TomlSource::next_element() {
  Frame& f = stack_.back();
  if (f.next >= f.container->items.size()) return false;
  ++f.next;
  return true;
}

ReadResult<void> TomlSource::end_array(std::size_t count) {
  Frame f = stack_.back();
  stack_.pop_back();
  std::size_t len = f.container->items.size();
  if (count < len) {
    look_at(f.container->span.begin);
    return std::unexpected(fix(codec::invalid_length(len, "fewer elements in array")));
  }
  return {};
}

ReadResult<void> TomlSource::skip() {
  advance();
  return {};
}

ReadResult<Value> TomlSource::hold() {
  Node* n = current();
  look_at(n->span.begin);
  auto v = to_value(*n, depth());
  if (!v) return std::unexpected(fix(std::move(v.error())));
  advance();
  return v;
}

}  // namespace tolm::codec::toml
