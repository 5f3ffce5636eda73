// The YAML node reader: libyaml's event parser, a tree built without recursion, and
// alias expansion under a size bound.
#include <yaml.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "tolm/codec/number_text.h"
#include "tolm/codec/yaml.h"

namespace tolm::codec::yaml {

std::string Error::to_string() const {
  if (!mark) return message;
  std::string out = message;
  out += " at line ";
  append_uint(out, mark->line);
  out += " column ";
  append_uint(out, mark->column);
  return out;
}

ReadError Error::to_read_error() const {
  if (!mark) return ReadError{message};
  return ReadError{message, mark->line, mark->column};
}

bool Node::is_plain_null() const {
  return kind == NodeKind::Scalar && scalar_style == ScalarStyle::Plain && tag.empty() &&
         (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL");
}

namespace {

constexpr std::string_view kCorePrefix = "tag:yaml.org,2002:";

// Nodes that alias copies may add, per parse event of the document.
constexpr std::size_t kCopiesPerEvent = 100;
// Bytes of scalar text (with tags and anchors) that alias copies may add: this many per
// byte of the stream, and never less than kMinCopyBytes. The node bound alone lets a few
// aliases of one large scalar grow a small text into gigabytes.
constexpr std::size_t kCopyBytesPerTextByte = 16;
constexpr std::size_t kMinCopyBytes = std::size_t{1} << 20;

std::size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;
}

// libyaml counts positions in characters; this turns its character index into a byte
// offset. Marks arrive mostly in increasing order, so the walk resumes where it stopped.
class OffsetMap {
 public:
  explicit OffsetMap(std::string_view text) : text_(text) {}

  std::size_t byte_offset(std::size_t char_index) {
    if (char_index < chars_) {
      chars_ = 0;
      bytes_ = 0;
    }
    while (chars_ < char_index && bytes_ < text_.size()) {
      // Eight ASCII bytes at a time are eight characters.
      if (char_index - chars_ >= 8 && text_.size() - bytes_ >= 8) {
        std::uint64_t word;
        std::memcpy(&word, text_.data() + bytes_, 8);
        if ((word & 0x8080808080808080ull) == 0) {
          bytes_ += 8;
          chars_ += 8;
          continue;
        }
      }
      bytes_ += utf8_length(static_cast<unsigned char>(text_[bytes_]));
      ++chars_;
    }
    return bytes_ < text_.size() ? bytes_ : text_.size();
  }

 private:
  std::string_view text_;
  std::size_t chars_ = 0;
  std::size_t bytes_ = 0;
};

// The line and column of a byte offset (for reader errors, which libyaml reports by
// byte offset only). Line breaks are LF, CR LF and a lone CR.
Mark mark_at_byte(std::string_view text, std::size_t offset) {
  Mark m;
  m.offset = offset < text.size() ? offset : text.size();
  std::size_t i = 0;
  while (i < m.offset) {
    char c = text[i];
    if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++m.line;
      m.column = 1;
      ++i;
    } else {
      ++m.column;
      i += utf8_length(static_cast<unsigned char>(c));
    }
  }
  return m;
}

std::string short_tag(const yaml_char_t* tag) {
  if (tag == nullptr) return {};
  std::string_view t(reinterpret_cast<const char*>(tag));
  if (t.starts_with(kCorePrefix)) return "!!" + std::string(t.substr(kCorePrefix.size()));
  return std::string(t);
}

std::string text_of(const yaml_char_t* s) {
  return s == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(s));
}

ScalarStyle scalar_style_of(yaml_scalar_style_t style) {
  switch (style) {
    case YAML_SINGLE_QUOTED_SCALAR_STYLE:
      return ScalarStyle::SingleQuoted;
    case YAML_DOUBLE_QUOTED_SCALAR_STYLE:
      return ScalarStyle::DoubleQuoted;
    case YAML_LITERAL_SCALAR_STYLE:
      return ScalarStyle::Literal;
    case YAML_FOLDED_SCALAR_STYLE:
      return ScalarStyle::Folded;
    default:
      return ScalarStyle::Plain;
  }
}

// Owns one parsed event. Only parse() fills one: yaml_parser_parse erases the event before
// anything else, so it is not cleared here (once per event of a large document).
struct Event {
  yaml_event_t e;
  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event() { yaml_event_delete(&e); }
};

// Builds the node tree of one document. Each collection is built where it stays: only
// the innermost open collection grows, so the nodes around it do not move.
class TreeBuilder final : public NodeReceiver {
 public:
  Node root;
  bool has_aliases = false;

  void scalar(const Mark& mark, std::string_view tag, std::string_view anchor, ScalarStyle style,
              std::string_view text) override {
    Node& node = place(mark, tag, anchor);
    node.scalar_style = style;
    node.text = text;
  }
  void begin(const Mark& mark, NodeKind kind, CollectionStyle style, std::string_view tag,
             std::string_view anchor) override {
    Node& node = place(mark, tag, anchor);
    node.kind = kind;
    node.collection_style = style;
    stack_.push_back(Frame{&node});
  }
  void end() override { stack_.pop_back(); }
  void alias(const Mark& mark, std::string_view name) override {
    has_aliases = true;
    Node& placeholder = place();
    placeholder.mark = mark;
    placeholder.alias = name;
  }

 private:
  struct Frame {
    Node* node;
    bool key_placed = false;  // mappings: the last entry's key waits for its value
  };

  Node& place(const Mark& mark, std::string_view tag, std::string_view anchor) {
    Node& node = place();
    node.mark = mark;
    node.tag = tag;
    node.anchor = anchor;
    return node;
  }

  // The place of the next node.
  Node& place() {
    if (stack_.empty()) return root;
    Frame& top = stack_.back();
    if (top.node->kind == NodeKind::Sequence) return top.node->items.emplace_back();
    top.key_placed = !top.key_placed;
    if (top.key_placed) return top.node->entries.emplace_back().key;
    return top.node->entries.back().value;
  }

  std::vector<Frame> stack_;
};

// Replaces alias placeholders by copies of their anchored nodes, in document order.
class AliasExpander {
 public:
  AliasExpander(std::size_t budget, std::size_t byte_budget) : budget_(budget), byte_budget_(byte_budget) {}

  // `depth`: the number of collections around `node`.
  std::optional<Error> visit(Node& node, int depth) {
    if (!node.alias.empty()) return expand(node, depth);
    if (!node.anchor.empty()) anchors_[node.anchor] = Anchor{&node, true};
    std::optional<Error> failure;
    if (node.kind == NodeKind::Sequence) {
      for (Node& item : node.items) {
        if ((failure = visit(item, depth + 1))) return failure;
      }
    } else if (node.kind == NodeKind::Mapping) {
      for (Entry& entry : node.entries) {
        if ((failure = visit(entry.key, depth + 1))) return failure;
        if ((failure = visit(entry.value, depth + 1))) return failure;
      }
    }
    if (!node.anchor.empty()) {
      auto it = anchors_.find(node.anchor);
      if (it != anchors_.end() && it->second.node == &node) it->second.open = false;
    }
    return std::nullopt;
  }

 private:
  struct Anchor {
    const Node* node;
    bool open;  // the alias would sit inside its own anchored node
  };

  std::optional<Error> expand(Node& placeholder, int depth) {
    auto it = anchors_.find(placeholder.alias);
    // Every alias name was checked against the anchors met before it while the tree was
    // built, so the lookup only misses for an anchor on a node that is itself open.
    if (it == anchors_.end() || it->second.open) {
      return Error{std::string(kRecursionLimitExceeded), placeholder.mark};
    }
    const Node& target = *it->second.node;
    Size limit{budget_ - copied_, byte_budget_ - copied_bytes_};
    Size count;
    int height = measure(target, count, limit);
    if (count.nodes > limit.nodes || count.bytes > limit.bytes) {
      return Error{std::string(kRepetitionLimitExceeded), std::nullopt};
    }
    if (depth + height > kMaxDepth) {
      return Error{std::string(kRecursionLimitExceeded), placeholder.mark};
    }
    copied_ += count.nodes;
    copied_bytes_ += count.bytes;
    std::string name = std::move(placeholder.alias);
    placeholder = target;
    placeholder.alias = std::move(name);
    return std::nullopt;
  }

  struct Size {
    std::size_t nodes = 0;
    std::size_t bytes = 0;
    bool over(const Size& limit) const { return nodes > limit.nodes || bytes > limit.bytes; }
  };

  // Counts the nodes and bytes of `node` into `count` (stopping once past `limit`) and
  // returns the number of collection levels it holds.
  static int measure(const Node& node, Size& count, const Size& limit) {
    ++count.nodes;
    count.bytes += node.text.size() + node.tag.size() + node.anchor.size();
    if (node.kind == NodeKind::Scalar) return 0;
    int deepest = 0;
    auto child = [&](const Node& c) {
      if (count.over(limit)) return;
      int h = measure(c, count, limit);
      if (h > deepest) deepest = h;
    };
    for (const Node& item : node.items) child(item);
    for (const Entry& entry : node.entries) {
      child(entry.key);
      child(entry.value);
    }
    return deepest + 1;
  }

  std::size_t budget_;
  std::size_t byte_budget_;
  std::size_t copied_ = 0;
  std::size_t copied_bytes_ = 0;
  std::unordered_map<std::string, Anchor> anchors_;
};

// A byte order mark at the start of the text is no part of the document.
std::size_t byte_order_mark_length(std::string_view text) {
  return text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
}

}  // namespace

struct DocumentReader::Impl {
  std::size_t skipped;    // bytes before `text` (a byte order mark)
  std::string_view text;  // what the parser reads
  yaml_parser_t parser{};
  OffsetMap offsets;
  bool finished = false;  // the stream ended or a syntax error stopped it

  explicit Impl(std::string_view t)
      : skipped(byte_order_mark_length(t)), text(t.substr(skipped)), offsets(text) {
    yaml_parser_initialize(&parser);
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()),
                                 text.size());
    // The text is UTF-8 whatever it starts with: no guessing of UTF-16.
    yaml_parser_set_encoding(&parser, YAML_UTF8_ENCODING);
  }
  ~Impl() { yaml_parser_delete(&parser); }

  Mark mark(const yaml_mark_t& m) {
    return Mark{m.line + 1, m.column + 1, skipped + offsets.byte_offset(m.index)};
  }

  Error syntax_error() {
    finished = true;
    Error error;
    error.message = parser.problem != nullptr ? parser.problem : "out of memory";
    switch (parser.error) {
      case YAML_READER_ERROR:
        error.mark = mark_at_byte(text, parser.problem_offset);
        error.mark->offset += skipped;
        break;
      case YAML_SCANNER_ERROR:
      case YAML_PARSER_ERROR:
        error.mark = mark(parser.problem_mark);
        break;
      default:
        break;
    }
    return error;
  }

  // Parses the next event into `event`; a failure ends the stream.
  std::expected<void, Error> parse(Event& event) {
    if (!yaml_parser_parse(&parser, &event.e)) return std::unexpected(syntax_error());
    return {};
  }

  // Moves to the start of the next document: true there, false at the end of the stream.
  std::expected<bool, Error> next_document_start() {
    while (!finished) {
      Event event;
      if (auto ok = parse(event); !ok) return std::unexpected(ok.error());
      switch (event.e.type) {
        case YAML_DOCUMENT_START_EVENT:
          return true;
        case YAML_STREAM_END_EVENT:
          finished = true;
          return false;
        default:
          break;  // the stream start
      }
    }
    return false;
  }

  // Reads the events of one document, after its start, up to and including its end,
  // giving its nodes to `receiver` until the first failure. Returns the number of events.
  std::expected<std::size_t, Error> read_document(NodeReceiver& receiver) {
    std::size_t events = 1;  // the document start
    std::optional<Error> failure;
    std::unordered_set<std::string> anchors;
    std::size_t depth = 0;  // open collections, also while skipping after a failure
    for (;;) {
      Event event;
      if (auto ok = parse(event); !ok) return std::unexpected(ok.error());
      ++events;
      const yaml_event_t& e = event.e;
      if (e.type == YAML_DOCUMENT_END_EVENT) break;
      if (e.type == YAML_SEQUENCE_START_EVENT || e.type == YAML_MAPPING_START_EVENT) {
        if (depth == static_cast<std::size_t>(kMaxDepth)) {
          // Stop the stream here: the parser's cost per token grows with the flow
          // nesting, so a hostile document is not read on to its end.
          finished = true;
          if (!failure) failure = Error{std::string(kRecursionLimitExceeded), mark(e.start_mark)};
          return std::unexpected(std::move(*failure));
        }
        ++depth;
      } else if (e.type == YAML_SEQUENCE_END_EVENT || e.type == YAML_MAPPING_END_EVENT) {
        --depth;
      }
      // After any other failure the rest of the document is still parsed, so that a
      // syntax error further on is reported instead and the next document can be read.
      if (failure) continue;
      switch (e.type) {
        case YAML_ALIAS_EVENT: {
          std::string name = text_of(e.data.alias.anchor);
          if (!anchors.contains(name)) {
            failure = Error{std::string(kUnknownAnchor), mark(e.start_mark)};
            break;
          }
          receiver.alias(mark(e.start_mark), name);
          break;
        }
        case YAML_SCALAR_EVENT: {
          std::string anchor = text_of(e.data.scalar.anchor);
          if (!anchor.empty()) anchors.insert(anchor);
          receiver.scalar(mark(e.start_mark), short_tag(e.data.scalar.tag), anchor,
                          scalar_style_of(e.data.scalar.style),
                          std::string_view(reinterpret_cast<const char*>(e.data.scalar.value),
                                           e.data.scalar.length));
          break;
        }
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT: {
          bool sequence = e.type == YAML_SEQUENCE_START_EVENT;
          bool flow = sequence ? e.data.sequence_start.style == YAML_FLOW_SEQUENCE_STYLE
                               : e.data.mapping_start.style == YAML_FLOW_MAPPING_STYLE;
          std::string anchor =
              text_of(sequence ? e.data.sequence_start.anchor : e.data.mapping_start.anchor);
          if (!anchor.empty()) anchors.insert(anchor);
          receiver.begin(mark(e.start_mark), sequence ? NodeKind::Sequence : NodeKind::Mapping,
                         flow ? CollectionStyle::Flow : CollectionStyle::Block,
                         short_tag(sequence ? e.data.sequence_start.tag : e.data.mapping_start.tag),
                         anchor);
          break;
        }
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT:
          receiver.end();
          break;
        default:
          break;
      }
    }
    if (failure) return std::unexpected(std::move(*failure));
    return events;
  }

  // Reads one document, after its start, as a tree with its aliases expanded.
  std::expected<Node, Error> read_tree() {
    TreeBuilder tree;
    auto events = read_document(tree);
    if (!events) return std::unexpected(std::move(events.error()));
    if (tree.has_aliases) {
      AliasExpander expander(*events * kCopiesPerEvent,
                             std::max(kMinCopyBytes, text.size() * kCopyBytesPerTextByte));
      if (auto error = expander.visit(tree.root, 0)) return std::unexpected(std::move(*error));
    }
    return std::move(tree.root);
  }

  // After the first document: fails when another one starts.
  std::expected<void, Error> expect_no_more_documents() {
    auto more = next_document_start();
    if (!more) return std::unexpected(more.error());
    if (*more) return std::unexpected(Error{std::string(kMoreThanOneDocument), {}});
    return {};
  }
};

DocumentReader::DocumentReader(std::string_view text) : impl_(std::make_unique<Impl>(text)) {}
DocumentReader::~DocumentReader() = default;

std::expected<std::optional<Node>, Error> DocumentReader::next() {
  auto started = impl_->next_document_start();
  if (!started) return std::unexpected(started.error());
  if (!*started) return std::nullopt;
  auto node = impl_->read_tree();
  if (!node) return std::unexpected(node.error());
  return std::optional<Node>(std::move(*node));
}

std::expected<Node, Error> parse_document(std::string_view text, EmptyStream empty) {
  DocumentReader reader(text);
  auto first = reader.next();
  if (!first) return std::unexpected(first.error());
  if (!*first) {
    if (empty == EmptyStream::Fail) return std::unexpected(Error{std::string(kEndOfStream), {}});
    return Node{};
  }
  if (auto more = reader.impl_->expect_no_more_documents(); !more) {
    return std::unexpected(std::move(more.error()));
  }
  return std::move(**first);
}

std::expected<void, Error> read_document_events(std::string_view text, NodeReceiver& receiver) {
  DocumentReader reader(text);
  auto started = reader.impl_->next_document_start();
  if (!started) return std::unexpected(started.error());
  if (!*started) return std::unexpected(Error{std::string(kEndOfStream), {}});
  if (auto events = reader.impl_->read_document(receiver); !events) {
    return std::unexpected(std::move(events.error()));
  }
  return reader.impl_->expect_no_more_documents();
}

}  // namespace tolm::codec::yaml
