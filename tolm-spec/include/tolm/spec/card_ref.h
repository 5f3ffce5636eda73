// Card references: the structured reference to one version of one card, its text form
// "space/Kind/name@version[#uid]", and Ref, the reference slot of card specs.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tolm/codec/describe.h"
#include "tolm/semver/version.h"
#include "tolm/spec/card_kind.h"
#include "tolm/spec/identifier.h"

namespace tolm::spec {

struct CardRef {
  CardKind kind = CardKind::Data;
  std::string name;     // identifier rule, minimum length 3
  std::string version;  // a full semantic version, as written
  std::optional<std::string> space;
  std::optional<std::string> uid;  // a UUIDv7 in any standard text form, as written

  friend auto operator<=>(const CardRef&, const CardRef&) = default;
  friend bool operator==(const CardRef&, const CardRef&) = default;
};

// "team-a/Model/churn-model@1.2.0", with "#<uid>" when a uid is set and
// "<missing-space>" in place of an absent space.
std::string card_ref_text(const CardRef& ref);

// The debug form: CardRef { kind: Model, name: "churn-model", ... }.
std::string card_ref_debug(const CardRef& ref);

struct CardRefParseError {
  enum class Kind : std::uint8_t {
    MissingVersion,
    InvalidSpace,
    MissingKind,
    UnknownKind,
    MissingName,
    InvalidName,
    Malformed,
    InvalidVersion,
    InvalidUid,
  };
  Kind kind;
  std::string payload;  // the display text of the carried error, or the kind segment

  std::string message() const;
  friend bool operator==(const CardRefParseError&, const CardRefParseError&) = default;
};

// Parses the text form; the result always has a space. No part is trimmed or rewritten.
std::expected<CardRef, CardRefParseError> parse_card_ref(std::string_view text);

// "unknown card kind: <text>"
codec::ReadError unknown_card_kind_error(std::string_view text);

// A sibling reference: a card registered in the same submission.
struct SiblingRef {
  CardRef sibling;
  friend bool operator==(const SiblingRef&, const SiblingRef&) = default;
};

// The reference slot of a card spec: an exact card reference, a sibling reference, or a
// path to another card file, tried in that order.
struct Ref : std::variant<CardRef, SiblingRef, std::string> {
  using variant::variant;
  const CardRef* card() const { return std::get_if<CardRef>(this); }
  const SiblingRef* sibling() const { return std::get_if<SiblingRef>(this); }
  const std::string* path() const { return std::get_if<std::string>(this); }
  // The card named: the exact reference, or the sibling's; null for a path.
  const CardRef* named_card() const {
    if (const CardRef* c = card()) return c;
    if (const SiblingRef* s = sibling()) return &s->sibling;
    return nullptr;
  }
};

// Readers over a buffered value, with the errors of the card reference reader.
codec::ReadResult<CardRef> read_card_ref(codec::Value value);
codec::ReadResult<Ref> read_ref(codec::Value value);

// Checks used by record descriptions: the identifier rule (minimum 3), the UUIDv7 rule
// and the full semantic version rule, each failing with its display text.
std::expected<void, std::string> check_identifier(const std::string& text);
std::expected<void, std::string> check_optional_identifier(const std::optional<std::string>& text);
std::expected<void, std::string> check_optional_uuid_v7(const std::optional<std::string>& text);
std::expected<void, std::string> check_version(const std::string& text);
// A path written as a reference must be valid UTF-8, or the written text would not read
// back: "path contains invalid UTF-8 characters".
std::expected<void, std::string> check_path_text(const std::string& path);

}  // namespace tolm::spec

namespace tolm::codec {

// A card kind by its exact name; any other text fails with "unknown card kind: <text>".
template <>
struct Codec<spec::CardKind> {
  static ReadResult<spec::CardKind> read(Source& src);
  static void write(Sink& sink, spec::CardKind kind) { sink.string(spec::card_kind_name(kind)); }
};

template <>
struct Record<spec::CardRef> {
  static constexpr std::string_view name = "CardRef";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("kind", &spec::CardRef::kind),
      field("name", &spec::CardRef::name).check(spec::check_identifier),
      field("version", &spec::CardRef::version).check(spec::check_version),
      field("space", &spec::CardRef::space).check(spec::check_optional_identifier).skip_if_none(),
      field("uid", &spec::CardRef::uid).check(spec::check_optional_uuid_v7).skip_if_none());
};
TOLM_DECLARE_CODEC(spec::CardRef);

template <>
struct Record<spec::SiblingRef> {
  static constexpr std::string_view name = "SiblingRef";
  static constexpr RecordOptions options{.unknown = Unknown::Skip, .array_form = false};
  static constexpr auto fields = std::make_tuple(field("sibling", &spec::SiblingRef::sibling));
};
TOLM_DECLARE_CODEC(spec::SiblingRef);

template <>
struct Union<spec::Ref> {
  static constexpr std::string_view name = "Ref";
  static constexpr Tagging tagging = Tagging::Untagged;
  static constexpr std::array<std::string_view, 3> names = {"Card", "Sibling", "Path"};
  static constexpr UnionOptions options{.text_check = &spec::check_path_text};
};
TOLM_DECLARE_CODEC(spec::Ref);

}  // namespace tolm::codec
