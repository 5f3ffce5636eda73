#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tolm/codec/yaml.h"
#include "yaml_test_support.h"

namespace tolm::codec::yaml {

namespace yaml_reader_test {

Node parse_ok(std::string_view text) {
  auto doc = parse_document(text);
  EXPECT_TRUE(doc.has_value()) << doc.error().to_string();
  return doc ? std::move(*doc) : Node{};
}

Error parse_error(std::string_view text, EmptyStream empty = EmptyStream::Fail) {
  auto doc = parse_document(text, empty);
  EXPECT_FALSE(doc.has_value());
  return doc ? Error{} : doc.error();
}

const Node& value_of(const Node& mapping, std::string_view key) {
  for (const Entry& e : mapping.entries) {
    if (e.key.text == key) return e.value;
  }
  ADD_FAILURE() << "no key " << key;
  static const Node kNone;
  return kNone;
}

TEST(YamlReader, ScalarStylesTagsAndText) {
  Node doc = parse_ok(
      "plain: some text\n"
      "single: 'it''s'\n"
      "double: \"a\\tb\\u00e9\"\n"
      "literal: |\n"
      "  line1\n"
      "  line2\n"
      "folded: >-\n"
      "  a\n"
      "  b\n"
      "local: !pre x\n"
      "core: !!str 42\n"
      "verbatim: !<tag:yaml.org,2002:int> '7'\n"
      "bare: ! y\n"
      "empty:\n");
  struct Case {
    std::string_view key;
    std::string_view text;
    ScalarStyle style;
    std::string_view tag;
  };
  const Case cases[] = {
      {"plain", "some text", ScalarStyle::Plain, ""},
      {"single", "it's", ScalarStyle::SingleQuoted, ""},
      {"double", "a\tb\xC3\xA9", ScalarStyle::DoubleQuoted, ""},
      {"literal", "line1\nline2\n", ScalarStyle::Literal, ""},
      {"folded", "a b", ScalarStyle::Folded, ""},
      {"local", "x", ScalarStyle::Plain, "!pre"},
      {"core", "42", ScalarStyle::Plain, "!!str"},
      {"verbatim", "7", ScalarStyle::SingleQuoted, "!!int"},
      {"bare", "y", ScalarStyle::Plain, "!"},
      {"empty", "", ScalarStyle::Plain, ""},
  };
  ASSERT_EQ(doc.kind, NodeKind::Mapping);
  ASSERT_EQ(doc.entries.size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const Node& n = value_of(doc, c.key);
    EXPECT_EQ(n.kind, NodeKind::Scalar);
    EXPECT_EQ(n.text, c.text);
    EXPECT_EQ(n.scalar_style, c.style);
    EXPECT_EQ(n.tag, c.tag);
  }
  EXPECT_TRUE(value_of(doc, "local").has_local_tag());
  EXPECT_TRUE(value_of(doc, "core").has_core_tag());
  EXPECT_FALSE(value_of(doc, "core").has_local_tag());
  EXPECT_TRUE(value_of(doc, "empty").is_plain_null());
}

TEST(YamlReader, CollectionsKeepOrderStyleAndTags) {
  Node doc = parse_ok(
      "z: [1, 2]\n"
      "a:\n"
      "- x\n"
      "- {k: v}\n"
      "m: !pre\n"
      "  identifier: rc\n"
      "dup: 1\n"
      "dup: 2\n");
  ASSERT_EQ(doc.entries.size(), 5u);
  EXPECT_EQ(doc.entries[0].key.text, "z");
  EXPECT_EQ(doc.entries[1].key.text, "a");
  // Repeated keys are kept as separate entries; the readers decide.
  EXPECT_EQ(doc.entries[3].key.text, "dup");
  EXPECT_EQ(doc.entries[4].key.text, "dup");
  EXPECT_EQ(doc.entries[4].value.text, "2");

  const Node& z = doc.entries[0].value;
  EXPECT_EQ(z.kind, NodeKind::Sequence);
  EXPECT_EQ(z.collection_style, CollectionStyle::Flow);
  ASSERT_EQ(z.items.size(), 2u);
  EXPECT_EQ(z.items[1].text, "2");

  const Node& a = doc.entries[1].value;
  EXPECT_EQ(a.collection_style, CollectionStyle::Block);
  ASSERT_EQ(a.items.size(), 2u);
  EXPECT_EQ(a.items[1].kind, NodeKind::Mapping);
  EXPECT_EQ(a.items[1].collection_style, CollectionStyle::Flow);
  EXPECT_EQ(a.items[1].entries[0].value.text, "v");

  const Node& m = doc.entries[2].value;
  EXPECT_EQ(m.kind, NodeKind::Mapping);
  EXPECT_EQ(m.tag, "!pre");
  EXPECT_EQ(m.entries[0].value.text, "rc");
}

TEST(YamlReader, MarksAreOneBasedWithByteOffsets) {
  // "ключ" is four characters in eight bytes: columns count characters, offsets bytes.
  Node doc = parse_ok("\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87: v\nnext:\n  - &a x\n");
  ASSERT_EQ(doc.entries.size(), 2u);
  EXPECT_EQ(doc.mark, (Mark{1, 1, 0}));
  EXPECT_EQ(doc.entries[0].key.mark, (Mark{1, 1, 0}));
  EXPECT_EQ(doc.entries[0].value.mark, (Mark{1, 7, 10}));
  EXPECT_EQ(doc.entries[1].key.mark, (Mark{2, 1, 12}));
  const Node& seq = doc.entries[1].value;
  EXPECT_EQ(seq.mark, (Mark{3, 3, 20}));
  // A node with properties starts at its first property.
  EXPECT_EQ(seq.items[0].mark, (Mark{3, 5, 22}));
  EXPECT_EQ(seq.items[0].anchor, "a");
}

TEST(YamlReader, LineEndingsAndByteOrderMark) {
  // A leading byte order mark is skipped: columns start after it, offsets count it.
  Node bom = parse_ok(
      "\xEF\xBB\xBF"
      "a: 1\nb: 2\n");
  ASSERT_EQ(bom.entries.size(), 2u);
  EXPECT_EQ(bom.entries[0].key.mark, (Mark{1, 1, 3}));
  EXPECT_EQ(bom.entries[1].value.mark, (Mark{2, 4, 11}));
  Node crlf = parse_ok("a: 1\r\nb: |\r\n  x\r\n");
  EXPECT_EQ(crlf.entries[1].key.mark, (Mark{2, 1, 6}));
  EXPECT_EQ(crlf.entries[1].value.text, "x\n");
  // A reader error after a byte order mark.
  EXPECT_EQ(parse_error("\xEF\xBB\xBF"
                        "a: \xFF\n")
                .mark,
            (Mark{1, 4, 6}));
}

TEST(YamlReader, AliasesBecomeCopies) {
  Node doc = parse_ok(
      "base: &b {k: v, list: &l [1, 2]}\n"
      "copy: *b\n"
      "inner: *l\n"
      "outer: &o [*l, *b]\n"
      "again: *o\n");
  const Node& base = value_of(doc, "base");
  EXPECT_EQ(base.anchor, "b");
  EXPECT_TRUE(base.alias.empty());

  const Node& copy = value_of(doc, "copy");
  EXPECT_EQ(copy.alias, "b");
  EXPECT_EQ(copy.kind, NodeKind::Mapping);
  EXPECT_EQ(copy.entries, base.entries);
  EXPECT_EQ(copy.mark, base.mark);  // a copy is the anchored node, position included

  EXPECT_EQ(value_of(doc, "inner").items.size(), 2u);
  const Node& again = value_of(doc, "again");
  ASSERT_EQ(again.items.size(), 2u);
  EXPECT_EQ(again.items[0].items[1].text, "2");
  EXPECT_EQ(again.items[1].entries[1].value.items[0].text, "1");
}

TEST(YamlReader, LaterAnchorOfTheSameNameWins) {
  Node doc = parse_ok("- &a one\n- *a\n- &a two\n- *a\n");
  ASSERT_EQ(doc.items.size(), 4u);
  EXPECT_EQ(doc.items[1].text, "one");
  EXPECT_EQ(doc.items[3].text, "two");
}

TEST(YamlReader, AliasFailures) {
  struct Case {
    std::string_view text;
    Error error;
  };
  const Case cases[] = {
      {"a: *nope\n", Error{"unknown anchor", Mark{1, 4, 3}}},
      {"a: *x\nb: &x 1\n", Error{"unknown anchor", Mark{1, 4, 3}}},
      {"a: &x [1, *x]\n", Error{"recursion limit exceeded", Mark{1, 11, 10}}},
      {"a: &x {k: [*x]}\n", Error{"recursion limit exceeded", Mark{1, 12, 11}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_error(c.text), c.error);
  }
}

TEST(YamlReader, AliasBombFailsWithRepetitionLimit) {
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  for (char c = 'b'; c <= 'j'; ++c) {
    std::string prev(1, static_cast<char>(c - 1));
    bomb += std::string(1, c) + ": &" + c + " [";
    for (int i = 0; i < 10; ++i) bomb += (i ? ", *" : "*") + prev;
    bomb += "]\n";
  }
  EXPECT_EQ(parse_error(bomb), (Error{"repetition limit exceeded", std::nullopt}));
}

TEST(YamlReader, ManyCopiesOfALargeAnchorFail) {
  // Few events, many copied nodes: the bound is on what the copies add.
  std::string text = "big: &big [";
  for (int i = 0; i < 2000; ++i) text += i ? ", x" : "x";
  text += "]\ncopies:\n";
  for (int i = 0; i < 300; ++i) text += "- *big\n";
  EXPECT_EQ(parse_error(text).message, "repetition limit exceeded");
  // The same anchor copied a few times reads.
  std::string fine = text.substr(0, text.find("copies:")) + "copies: [*big, *big, *big]\n";
  Node doc = parse_ok(fine);
  EXPECT_EQ(value_of(doc, "copies").items[2].items.size(), 2000u);
}

TEST(YamlReader, ManyCopiesOfALargeScalarFail) {
  // One large scalar aliased many times adds few nodes but many bytes: bounded too.
  std::string big(100000, 'x');
  std::string text = "big: &big " + big + "\ncopies:\n";
  for (int i = 0; i < 200; ++i) text += "- *big\n";
  EXPECT_EQ(parse_error(text), (Error{"repetition limit exceeded", std::nullopt}));
  // A few copies read.
  std::string fine = "big: &big " + big + "\ncopies: [*big, *big, *big, *big, *big]\n";
  Node doc = parse_ok(fine);
  EXPECT_EQ(value_of(doc, "copies").items[4].text, big);
}

std::string nested_flow(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(YamlReader, NestingIsBoundedAt128) {
  Node ok = parse_ok(nested_flow(128));
  int depth = 0;
  for (const Node* n = &ok; n->is_sequence(); n = n->items.empty() ? n : &n->items[0]) {
    ++depth;
    if (n->items.empty()) break;
  }
  EXPECT_EQ(depth, 128);
  EXPECT_EQ(parse_error(nested_flow(129)), (Error{"recursion limit exceeded", Mark{1, 129, 128}}));
}

TEST(YamlReader, VeryDeepDocumentsFailCleanly) {
  EXPECT_EQ(parse_error(nested_flow(10000)).message, "recursion limit exceeded");
  // Block sequences nest on one line: "- - - x".
  std::string block;
  for (int i = 0; i < 10000; ++i) block += "- ";
  block += "x\n";
  EXPECT_EQ(parse_error(block).message, "recursion limit exceeded");
}

TEST(YamlReader, AliasCopiesCountTowardsTheDepth) {
  std::string deep = nested_flow(100);
  std::string text =
      "a: &a " + deep + "\nb: " + std::string(28, '[') + "*a" + std::string(28, ']') + "\n";
  // 1 (top mapping) + 28 + 100 levels would be 129.
  Error e = parse_error(text);
  EXPECT_EQ(e.message, "recursion limit exceeded");
  ASSERT_TRUE(e.mark.has_value());
  EXPECT_EQ(e.mark->line, 2u);
  EXPECT_EQ(e.mark->column, 32u);
  std::string fits =
      "a: &a " + deep + "\nb: " + std::string(27, '[') + "*a" + std::string(27, ']') + "\n";
  parse_ok(fits);
}

TEST(YamlReader, SyntaxErrorsCarryTheProblemAndItsPosition) {
  struct Case {
    std::string_view text;
    std::string_view message;
    std::size_t line;
    std::size_t column;
  };
  const Case cases[] = {
      {"a: 1\nb: 2\nc: d: e\n", "mapping values are not allowed in this context", 3, 5},
      {"a: [1, 2\nb: c\n", "did not find expected ',' or ']'", 2, 2},
      {"a: 'open\n", "found unexpected end of stream", 2, 1},
      {"a: \"\\q\"\n", "found unknown escape character", 1, 5},
      {"\tx: 1\n", "found character that cannot start any token", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Error e = parse_error(c.text);
    EXPECT_EQ(e.message, c.message);
    ASSERT_TRUE(e.mark.has_value());
    EXPECT_EQ(e.mark->line, c.line);
    EXPECT_EQ(e.mark->column, c.column);
  }
}

TEST(YamlReader, InvalidUtf8IsPlaced) {
  Error e = parse_error("a: b\nc: \xFF\n");
  EXPECT_FALSE(e.message.empty());
  EXPECT_EQ(e.mark, (Mark{2, 4, 8}));
  EXPECT_EQ(e.to_string(), e.message + " at line 2 column 4");
}

TEST(YamlReader, ErrorTextAndReadError) {
  Error placed{"unknown anchor", Mark{3, 5, 20}};
  EXPECT_EQ(placed.to_string(), "unknown anchor at line 3 column 5");
  EXPECT_EQ(placed.to_read_error(), (ReadError{"unknown anchor", 3, 5}));
  Error bare{"repetition limit exceeded", std::nullopt};
  EXPECT_EQ(bare.to_string(), "repetition limit exceeded");
  EXPECT_EQ(bare.to_read_error(), (ReadError{"repetition limit exceeded", 0, 0}));
}

TEST(YamlReader, EmptyStreams) {
  for (std::string_view text : {"", "# only a comment\n\n", "\n  \n"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_error(text), (Error{"EOF while parsing a value", std::nullopt}));
    auto doc = parse_document(text, EmptyStream::EmptyDocument);
    ASSERT_TRUE(doc.has_value());
    EXPECT_TRUE(doc->is_plain_null());
    EXPECT_TRUE(doc->text.empty());
    EXPECT_EQ(doc->mark, (Mark{1, 1, 0}));
  }
  // A document marker alone is a document holding an empty plain scalar.
  for (EmptyStream mode : {EmptyStream::Fail, EmptyStream::EmptyDocument}) {
    auto doc = parse_document("---\n", mode);
    ASSERT_TRUE(doc.has_value());
    EXPECT_TRUE(doc->is_plain_null());
  }
}

TEST(YamlReader, SingleDocumentRefusesASecond) {
  const Error more{"deserializing from YAML containing more than one document is not supported",
                   std::nullopt};
  EXPECT_EQ(parse_error("a: 1\n---\nb: 2\n"), more);
  EXPECT_EQ(parse_error("a: 1\n---\n"), more);
  EXPECT_EQ(parse_error("a: 1\n--- [unclosed\n"), more);
  EXPECT_EQ(parse_error("a: 1\n...\n---\na: 1\n"), more);
  // An error inside the first document comes first.
  EXPECT_EQ(parse_error("a: [1\n---\nb: 2\n").message, "did not find expected ',' or ']'");
  EXPECT_EQ(parse_error("a: *x\n---\nb: 2\n").message, "unknown anchor");
  // A document end marker alone is no second document.
  EXPECT_EQ(parse_ok("a: 1\n...\n").entries.size(), 1u);
}

TEST(YamlReader, StreamsOfDocuments) {
  DocumentReader reader("a: 1\n---\nb: *missing\n---\n- x\n---\nc: [\n---\nd: 4\n");
  auto first = reader.next();
  ASSERT_TRUE(first.has_value() && first->has_value());
  EXPECT_EQ((*first)->entries[0].key.text, "a");
  // A document that fails does not stop the stream.
  auto second = reader.next();
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), (Error{"unknown anchor", Mark{3, 4, 12}}));
  auto third = reader.next();
  ASSERT_TRUE(third.has_value() && third->has_value());
  EXPECT_EQ((*third)->items[0].text, "x");
  // A syntax error ends it.
  auto fourth = reader.next();
  ASSERT_FALSE(fourth.has_value());
  ASSERT_TRUE(fourth.error().mark.has_value());
  EXPECT_EQ(fourth.error().mark->line, 8u);
  auto end = reader.next();
  ASSERT_TRUE(end.has_value());
  EXPECT_FALSE(end->has_value());
}

TEST(YamlReader, NestingBeyondTheBoundEndsTheStream) {
  std::string text = "a: " + nested_flow(200) + "\n---\nb: 1\n";
  DocumentReader reader(text);
  auto first = reader.next();
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(first.error().message, "recursion limit exceeded");
  auto end = reader.next();
  ASSERT_TRUE(end.has_value());
  EXPECT_FALSE(end->has_value());
}

TEST(YamlReader, EmptyStreamHasNoDocuments) {
  DocumentReader reader("# nothing\n");
  auto end = reader.next();
  ASSERT_TRUE(end.has_value());
  EXPECT_FALSE(end->has_value());
  EXPECT_FALSE(reader.next()->has_value());
}

TEST(YamlReader, PlainNullSpellings) {
  struct Case {
    std::string_view text;
    bool null;
  };
  const Case cases[] = {
      {"v:\n", true},      {"v: ~\n", true},       {"v: null\n", true},
      {"v: Null\n", true}, {"v: NULL\n", true},    {"v: nULL\n", false},
      {"v: ''\n", false},  {"v: 'null'\n", false}, {"v: !!null null\n", false},
      {"v: !x\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(value_of(parse_ok(c.text), "v").is_plain_null(), c.null);
  }
}

}  // namespace yaml_reader_test
}  // namespace tolm::codec::yaml
