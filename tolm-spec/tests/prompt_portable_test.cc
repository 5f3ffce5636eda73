#include "tolm/prompt/portable.h"

#include <gtest/gtest.h>

#include "prompt_test_support.h"
#include "tolm/codec/yaml_codec.h"

namespace tolm::prompt {
namespace prompt_portable_test {

using testing::held_error;
using testing::value_error;
using testing::value_of;

constexpr const char* kContentMismatch = "data did not match any variant of untagged enum PortableContent";

struct Case {
  const char* json;
  const char* error;
};

TEST(PortableMessage, ReadsBothForms) {
  auto map = value_of<PortableMessage>(R"({"content": "hi", "role": "assistant"})");
  EXPECT_EQ(map.role, PortableRole::Assistant);
  ASSERT_TRUE(map.content.text());
  EXPECT_EQ(*map.content.text(), "hi");
  EXPECT_EQ(value_of<PortableMessage>(R"(["assistant", "hi"])"), map);
  EXPECT_EQ(value_of<PortableMessage>(R"({"role": {"assistant": null}, "content": "hi"})"), map);

  auto empty_text = value_of<PortableMessage>(R"({"role": "user", "content": ""})");
  ASSERT_TRUE(empty_text.content.text());
  EXPECT_EQ(*empty_text.content.text(), "");
  auto no_blocks = value_of<PortableMessage>(R"({"role": "user", "content": []})");
  ASSERT_TRUE(no_blocks.content.blocks());
  EXPECT_TRUE(no_blocks.content.blocks()->empty());
}

TEST(PortableMessage, Refusals) {
  const Case cases[] = {
      {R"({"role": "system", "content": "x"})", "unknown variant `system`, expected `user` or `assistant`"},
      {R"({"role": "User", "content": "x"})", "unknown variant `User`, expected `user` or `assistant`"},
      {R"({"role": "user", "content": "x", "name": "a"})", "unknown field `name`, expected `role` or `content`"},
      {R"({"role": "user"})", "missing field `content`"},
      {"{}", "missing field `role`"},
      {R"(["user"])", "invalid length 1, expected struct PortableMessage with 2 elements"},
      {"[]", "invalid length 0, expected struct PortableMessage with 2 elements"},
      {R"(["user", "x", 1])", "invalid length 3, expected fewer elements in array"},
      {"7", "invalid type: integer `7`, expected struct PortableMessage"},
      {R"({"role": {"assistant": 1}, "content": "x"})", "invalid type: integer `1`, expected unit"},
      {R"({"role": {}, "content": "x"})", "invalid value: map, expected map with a single key"},
      {R"({"role": 0, "content": "x"})", "invalid type: integer `0`, expected string or map"},
      {R"({"role": "user", "content": null})", kContentMismatch},
      {R"({"role": "user", "content": 5})", kContentMismatch},
      {R"({"role": "user", "content": {}})", kContentMismatch},
      // Any fault inside a block list surfaces as the content's own message.
      {R"({"role": "user", "content": [{"type": "text", "text": "a", "extra": 1}]})", kContentMismatch},
      {R"({"role": "user", "content": [{"type": 3, "source": "x"}]})", kContentMismatch},
      {R"({"role": "user", "content": [{"type": "image", "source": 5}]})", kContentMismatch},
  };
  for (const Case& c : cases) EXPECT_EQ(value_error<PortableMessage>(c.json), c.error) << c.json;
  // Leftover elements are worded by the source.
  EXPECT_EQ(held_error<PortableMessage>(R"(["user", "x", 1])"),
            "invalid length 3, expected 2 elements in sequence");
  // From a held copy an empty map stands for the unit value of a role.
  EXPECT_EQ(held_error<PortableMessage>(R"({"role": {"user": {}}, "content": "x"})"), "ok");
}

TEST(PortableMessage, BlocksReadFromTheHeldContent) {
  // Inside content the blocks are read from a held copy, where a tag may be a position.
  auto m = value_of<PortableMessage>(
      R"({"role": "user", "content": [{"type": 1, "source": "photo.png"},
                                      ["document", {"type": "url", "url": "https://x/a.pdf"}],
                                      {"text": "look", "type": "text"}]})");
  const auto& blocks = *m.content.blocks();
  ASSERT_EQ(blocks.size(), 3u);
  ASSERT_TRUE(std::holds_alternative<ImageBlock>(blocks[0]));
  EXPECT_EQ(*std::get<ImageBlock>(blocks[0]).source.placeholder(), "photo.png");
  const auto& doc = std::get<DocumentBlock>(blocks[1]);
  ASSERT_TRUE(doc.source.media());
  EXPECT_EQ(std::get<UrlSource>(*doc.source.media()).url, "https://x/a.pdf");
  EXPECT_EQ(std::get<TextBlock>(blocks[2]).text, "look");
}

TEST(ContentBlock, RefusalsWhenReadAlone) {
  const Case cases[] = {
      {R"({"type": "text", "text": "a", "extra": 1})", "unknown field `extra`, expected `text`"},
      {R"({"type": "image", "source": "a", "text": "b"})", "unknown field `text`, expected `source`"},
      {R"({"type": "Text", "text": "a"})", "unknown variant `Text`, expected one of `text`, `image`, `document`"},
      {R"({"type": "video", "text": "a"})", "unknown variant `video`, expected one of `text`, `image`, `document`"},
      {R"({"text": "a"})", "missing field `type`"},
      {R"({"type": "image"})", "missing field `source`"},
      {R"({"type": "text", "text": null})", "invalid type: null, expected a string"},
      {R"({"type": "image", "source": 5})", "data did not match any variant of untagged enum BlockSource"},
      {R"({"type": "document", "source": {"type": "ftp"}})",
       "data did not match any variant of untagged enum BlockSource"},
      {R"(["text"])", "invalid length 0, expected struct variant ContentBlock::Text with 1 element"},
      {R"(["document"])", "invalid length 0, expected struct variant ContentBlock::Document with 1 element"},
      {R"(["text", "a", "b"])", "invalid length 2, expected 1 element in sequence"},
      {"[]", "missing field `type`"},
      {R"("a")", "invalid type: string \"a\", expected internally tagged enum ContentBlock"},
      // A position as the tag is taken only from a held copy.
      {R"({"type": 1, "source": "a"})", "invalid type: integer `1`, expected variant identifier"},
      {R"({"type": null, "text": "a"})", "invalid type: null, expected variant identifier"},
  };
  for (const Case& c : cases) EXPECT_EQ(value_error<ContentBlock>(c.json), c.error) << c.json;
  EXPECT_EQ(held_error<ContentBlock>(R"({"type": 3, "text": "a"})"),
            "invalid value: integer `3`, expected variant index 0 <= i < 3");
  // A faulty tag is reported before a fault of the body.
  EXPECT_EQ(held_error<ContentBlock>(R"({"text": 1, "type": "txt"})"),
            "unknown variant `txt`, expected one of `text`, `image`, `document`");
}

TEST(MediaSource, ReadsSkippingUnknownKeys) {
  auto url = value_of<MediaSource>(R"({"type": "url", "url": "u", "extra": {"x": 1}})");
  EXPECT_EQ(url, MediaSource(UrlSource{"u", std::nullopt}));
  EXPECT_EQ(*codec::encode_json(url), R"({"type":"url","url":"u"})");
  EXPECT_EQ(value_of<MediaSource>(R"({"type": "url", "url": "u", "mime_type": null})"), url);
  EXPECT_EQ(value_of<MediaSource>(R"(["url", "u"])"), url);
  EXPECT_EQ(value_of<MediaSource>(R"({"mime_type": "", "type": "file", "uri": "f"})"),
            MediaSource(FileSource{"f", std::string()}));
  EXPECT_EQ(value_of<MediaSource>(R"(["base64", "image/png", "AAAA"])"),
            MediaSource(Base64Source{"image/png", "AAAA"}));
}

TEST(MediaSource, Refusals) {
  const Case cases[] = {
      {R"({"type": "base64", "data": "x"})", "missing field `mime_type`"},
      {R"({"type": "base64", "mime_type": "image/png"})", "missing field `data`"},
      {R"({"type": "base64", "mime_type": null, "data": "x"})", "invalid type: null, expected a string"},
      {R"({"type": "file"})", "missing field `uri`"},
      {R"({"type": "url", "url": "u", "mime_type": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"type": "ftp", "url": "u"})", "unknown variant `ftp`, expected one of `url`, `base64`, `file`"},
      {R"(["base64", "x"])", "invalid length 1, expected struct variant MediaSource::Base64 with 2 elements"},
      {R"(["url"])", "invalid length 0, expected struct variant MediaSource::Url with 2 elements"},
      {R"(["file"])", "invalid length 0, expected struct variant MediaSource::File with 2 elements"},
      {R"(["url", "u", "m", "z"])", "invalid length 3, expected 2 elements in sequence"},
      {"true", "invalid type: boolean `true`, expected internally tagged enum MediaSource"},
  };
  for (const Case& c : cases) EXPECT_EQ(value_error<MediaSource>(c.json), c.error) << c.json;
}

TEST(PortableMessages, ListReadsInOrderAndStopsAtTheFirstFault) {
  auto list = value_of<std::vector<PortableMessage>>(
      R"([["user", "a"], {"role": "assistant", "content": "b"}])");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].role, PortableRole::Assistant);
  EXPECT_EQ(value_error<std::vector<PortableMessage>>("{}"), "invalid type: map, expected a sequence");
  EXPECT_EQ(value_error<std::vector<PortableMessage>>(R"([["user", "a"], {"role": "x", "content": "b"}])"),
            "unknown variant `x`, expected `user` or `assistant`");
}

TEST(PortableMessage, WrittenFormReadsBack) {
  PortableMessage m{PortableRole::User,
                    PortableContent(std::vector<ContentBlock>{
                        TextBlock{"a\nb"},
                        ImageBlock{BlockSource(std::string("${media:p}"))},
                        DocumentBlock{BlockSource(MediaSource(FileSource{"f", "application/pdf"}))},
                        ImageBlock{BlockSource(MediaSource(Base64Source{"image/png", "AAAA"}))},
                    })};
  auto json = codec::encode_json(m);
  ASSERT_TRUE(json);
  EXPECT_EQ(*json,
            R"({"role":"user","content":[{"type":"text","text":"a\nb"},)"
            R"({"type":"image","source":"${media:p}"},)"
            R"({"type":"document","source":{"type":"file","uri":"f","mime_type":"application/pdf"}},)"
            R"({"type":"image","source":{"type":"base64","mime_type":"image/png","data":"AAAA"}}]})");
  EXPECT_EQ(value_of<PortableMessage>(*json), m);
  auto yaml = codec::encode_yaml(m);
  ASSERT_TRUE(yaml);
  auto back = codec::decode_yaml<PortableMessage>(*yaml);
  ASSERT_TRUE(back) << back.error().to_string() << "\n" << *yaml;
  EXPECT_EQ(*back, m);
}

}  // namespace prompt_portable_test
}  // namespace tolm::prompt
