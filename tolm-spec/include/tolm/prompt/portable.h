// Portable prompt content: the provider-neutral form of a conversation, shared by prompt
// cards, inline agent prompts, prompt spec files and the prompt classes.
//
//   {"role": "user", "content": "Summarise ${text}"}
//   {"role": "user", "content": [
//       {"type": "text", "text": "What is in this picture?"},
//       {"type": "image", "source": "${media:photo}"},
//       {"type": "document", "source": {"type": "url", "url": "https://x/a.pdf"}}]}
//
// The readers check shape only; the prompt engine applies the media rules (user turns
// only, placeholders exactly "${media:name}") when it builds a provider's request.
//
// Reading: a message is a map or a positional [role, content]; a role is "user" or
// "assistant" (or the one-entry map {"user": null}); content is a string or a list of
// blocks, and any fault inside a block list surfaces as "data did not match any variant
// of untagged enum PortableContent"; blocks and media sources are tagged by "type"
// anywhere in the map, or positionally [tag, field...], and from a held copy the tag may
// be the variant's position. Media sources skip keys they do not know; everything else
// refuses them. Writing puts "role" before "content", "type" first, and leaves an absent
// mime_type out. Plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tolm/codec/describe.h"

namespace tolm::prompt {

enum class PortableRole : std::uint8_t { User, Assistant };

// Media given inline.
struct UrlSource {
  std::string url;
  std::optional<std::string> mime_type;
  friend bool operator==(const UrlSource&, const UrlSource&) = default;
};
struct Base64Source {
  std::string mime_type;
  std::string data;  // base64 text of the media's bytes, not decoded here
  friend bool operator==(const Base64Source&, const Base64Source&) = default;
};
struct FileSource {
  std::string uri;  // a stored file's reference
  std::optional<std::string> mime_type;
  friend bool operator==(const FileSource&, const FileSource&) = default;
};
struct MediaSource : std::variant<UrlSource, Base64Source, FileSource> {
  using variant::variant;
};

// Where an image or document comes from: a placeholder string bound at render time
// (any string reads; the engine accepts only "${media:name}"), or inline media.
struct BlockSource : std::variant<std::string, MediaSource> {
  using variant::variant;
  const std::string* placeholder() const { return std::get_if<std::string>(this); }
  const MediaSource* media() const { return std::get_if<MediaSource>(this); }
};

struct TextBlock {
  std::string text;
  friend bool operator==(const TextBlock&, const TextBlock&) = default;
};
struct ImageBlock {
  BlockSource source;
  friend bool operator==(const ImageBlock&, const ImageBlock&) = default;
};
struct DocumentBlock {
  BlockSource source;
  friend bool operator==(const DocumentBlock&, const DocumentBlock&) = default;
};
struct ContentBlock : std::variant<TextBlock, ImageBlock, DocumentBlock> {
  using variant::variant;
};

// A turn's content: its text, or an ordered list of blocks (possibly empty).
struct PortableContent : std::variant<std::string, std::vector<ContentBlock>> {
  using variant::variant;
  const std::string* text() const { return std::get_if<std::string>(this); }
  const std::vector<ContentBlock>* blocks() const {
    return std::get_if<std::vector<ContentBlock>>(this);
  }
};

// One conversation turn. There is no system role: the system instruction is the authored
// prompt's `system`.
struct PortableMessage {
  PortableRole role = PortableRole::User;
  PortableContent content;
  friend bool operator==(const PortableMessage&, const PortableMessage&) = default;
};

}  // namespace tolm::prompt

namespace tolm::codec {

template <>
struct Enum<prompt::PortableRole> {
  static constexpr std::string_view name = "PortableRole";
  static constexpr std::array<std::string_view, 2> names = {"user", "assistant"};
};

template <>
struct Record<prompt::UrlSource> {
  static constexpr std::string_view name = "variant MediaSource::Url";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("url", &prompt::UrlSource::url),
                      field("mime_type", &prompt::UrlSource::mime_type).skip_if_none());
};
TOLM_DECLARE_CODEC(prompt::UrlSource);
template <>
struct Record<prompt::Base64Source> {
  static constexpr std::string_view name = "variant MediaSource::Base64";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("mime_type", &prompt::Base64Source::mime_type),
                                                 field("data", &prompt::Base64Source::data));
};
TOLM_DECLARE_CODEC(prompt::Base64Source);
template <>
struct Record<prompt::FileSource> {
  static constexpr std::string_view name = "variant MediaSource::File";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("uri", &prompt::FileSource::uri),
                      field("mime_type", &prompt::FileSource::mime_type).skip_if_none());
};
TOLM_DECLARE_CODEC(prompt::FileSource);
template <>
struct Union<prompt::MediaSource> {
  static constexpr std::string_view name = "MediaSource";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "type", .array_form = true};
  static constexpr std::array<std::string_view, 3> names = {"url", "base64", "file"};
};
TOLM_DECLARE_CODEC(prompt::MediaSource);

template <>
struct Union<prompt::BlockSource> {
  static constexpr std::string_view name = "BlockSource";
  static constexpr Tagging tagging = Tagging::Untagged;
  static constexpr std::array<std::string_view, 2> names = {"Placeholder", "Media"};
};
TOLM_DECLARE_CODEC(prompt::BlockSource);

template <>
struct Record<prompt::TextBlock> {
  static constexpr std::string_view name = "variant ContentBlock::Text";
  static constexpr auto fields = std::make_tuple(field("text", &prompt::TextBlock::text));
};
TOLM_DECLARE_CODEC(prompt::TextBlock);
template <>
struct Record<prompt::ImageBlock> {
  static constexpr std::string_view name = "variant ContentBlock::Image";
  static constexpr auto fields = std::make_tuple(field("source", &prompt::ImageBlock::source));
};
TOLM_DECLARE_CODEC(prompt::ImageBlock);
template <>
struct Record<prompt::DocumentBlock> {
  static constexpr std::string_view name = "variant ContentBlock::Document";
  static constexpr auto fields = std::make_tuple(field("source", &prompt::DocumentBlock::source));
};
TOLM_DECLARE_CODEC(prompt::DocumentBlock);
template <>
struct Union<prompt::ContentBlock> {
  static constexpr std::string_view name = "ContentBlock";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "type", .array_form = true};
  static constexpr std::array<std::string_view, 3> names = {"text", "image", "document"};
};
TOLM_DECLARE_CODEC(prompt::ContentBlock);

template <>
struct Union<prompt::PortableContent> {
  static constexpr std::string_view name = "PortableContent";
  static constexpr Tagging tagging = Tagging::Untagged;
  static constexpr std::array<std::string_view, 2> names = {"Text", "Blocks"};
};
TOLM_DECLARE_CODEC(prompt::PortableContent);

template <>
struct Record<prompt::PortableMessage> {
  static constexpr std::string_view name = "PortableMessage";
  static constexpr auto fields = std::make_tuple(field("role", &prompt::PortableMessage::role),
                                                 field("content", &prompt::PortableMessage::content));
};
TOLM_DECLARE_CODEC(prompt::PortableMessage);

}  // namespace tolm::codec
