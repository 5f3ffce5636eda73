#include "tolm/spec/card_ref.h"

#include "tolm/codec/define.h"
#include "tolm/codec/try.h"
#include "tolm/codec/utf8.h"

namespace tolm::spec {

std::string card_ref_text(const CardRef& ref) {
  std::string out = ref.space ? *ref.space : "<missing-space>";
  out += '/';
  out += card_kind_name(ref.kind);
  out += '/';
  out += ref.name;
  out += '@';
  out += ref.version;
  if (ref.uid) {
    out += '#';
    out += *ref.uid;
  }
  return out;
}

namespace {

// A text between double quotes with quotes, backslashes and control characters escaped.
std::string quoted(std::string_view text) {
  constexpr std::string_view kPrefix = "string ";
  return codec::describe_string(text).substr(kPrefix.size());
}

}  // namespace

std::string card_ref_debug(const CardRef& ref) {
  return "CardRef { kind: " + std::string(card_kind_name(ref.kind)) + ", name: CardName(" +
         quoted(ref.name) + "), version: VersionBlock(" + quoted(ref.version) +
         "), space: " + (ref.space ? "Some(SpaceName(" + quoted(*ref.space) + "))" : "None") +
         ", uid: " + (ref.uid ? "Some(CardUid(" + quoted(*ref.uid) + "))" : "None") + " }";
}

std::string CardRefParseError::message() const {
  switch (kind) {
    case Kind::MissingVersion:
      return "card ref is missing @version";
    case Kind::InvalidSpace:
      return "invalid space: " + payload;
    case Kind::MissingKind:
      return "card ref is missing kind";
    case Kind::UnknownKind:
      return "unknown card kind: " + payload;
    case Kind::MissingName:
      return "card ref is missing name";
    case Kind::InvalidName:
      return "invalid name: " + payload;
    case Kind::Malformed:
      return "card ref must be space/kind/name@version[#uid]";
    case Kind::InvalidVersion:
      return "invalid version: " + payload;
    case Kind::InvalidUid:
      return "invalid uid: " + payload;
  }
  return {};
}

std::expected<CardRef, CardRefParseError> parse_card_ref(std::string_view text) {
  using K = CardRefParseError::Kind;
  auto fail = [](K kind, std::string payload = {}) {
    return std::unexpected(CardRefParseError{kind, std::move(payload)});
  };
  CardRef out;
  std::string_view body = text;
  if (auto hash = text.find('#'); hash != std::string_view::npos) {
    std::string_view uid = text.substr(hash + 1);
    auto parsed = parse_uuid_v7(uid);
    if (!parsed) return fail(K::InvalidUid, std::string(message(parsed.error())));
    out.uid = std::string(uid);
    body = text.substr(0, hash);
  }
  auto at = body.rfind('@');
  if (at == std::string_view::npos) return fail(K::MissingVersion);
  std::string_view path = body.substr(0, at);
  std::string_view version = body.substr(at + 1);

  auto slash = path.find('/');
  std::string_view space = path.substr(0, slash);
  if (auto ok = is_valid_identifier(space, 3); !ok) {
    return fail(K::InvalidSpace, std::string(message(ok.error())));
  }
  if (slash == std::string_view::npos) return fail(K::MissingKind);
  std::string_view rest = path.substr(slash + 1);
  auto slash2 = rest.find('/');
  std::string_view kind = rest.substr(0, slash2);
  auto parsed_kind = parse_card_kind_name(kind);
  if (!parsed_kind) return fail(K::UnknownKind, std::string(kind));
  if (slash2 == std::string_view::npos) return fail(K::MissingName);
  std::string_view after = rest.substr(slash2 + 1);
  auto slash3 = after.find('/');
  std::string_view name = after.substr(0, slash3);
  if (auto ok = is_valid_identifier(name, 3); !ok) {
    return fail(K::InvalidName, std::string(message(ok.error())));
  }
  if (slash3 != std::string_view::npos) return fail(K::Malformed);
  auto v = semver::parse_semver_version(version);
  if (!v) return fail(K::InvalidVersion, semver::semver_error_fmt(v.error()));

  out.kind = *parsed_kind;
  out.name = std::string(name);
  out.version = std::string(version);
  out.space = std::string(space);
  return out;
}

codec::ReadError unknown_card_kind_error(std::string_view text) {
  return codec::custom_error("unknown card kind: " + std::string(text));
}

std::expected<void, std::string> check_identifier(const std::string& text) {
  if (auto ok = is_valid_identifier(text, 3); !ok) {
    return std::unexpected(std::string(message(ok.error())));
  }
  return {};
}

std::expected<void, std::string> check_optional_identifier(const std::optional<std::string>& text) {
  if (!text) return {};
  return check_identifier(*text);
}

std::expected<void, std::string> check_optional_uuid_v7(const std::optional<std::string>& text) {
  if (!text) return {};
  if (auto ok = is_uuid_v7(*text); !ok) return std::unexpected(std::string(message(ok.error())));
  return {};
}

std::expected<void, std::string> check_version(const std::string& text) {
  if (auto ok = semver::parse_semver_version(text); !ok) {
    return std::unexpected(semver::semver_error_fmt(ok.error()));
  }
  return {};
}

std::expected<void, std::string> check_path_text(const std::string& path) {
  if (!codec::is_valid_utf8(path)) return std::unexpected("path contains invalid UTF-8 characters");
  return {};
}

codec::ReadResult<CardRef> read_card_ref(codec::Value value) {
  return codec::decode_value<CardRef>(std::move(value));
}

codec::ReadResult<Ref> read_ref(codec::Value value) {
  codec::ValueSource src(value, /*held=*/true);
  return codec::read<Ref>(src);
}

}  // namespace tolm::spec

namespace tolm::codec {

ReadResult<spec::CardKind> Codec<spec::CardKind>::read(Source& src) {
  TOLM_ASSIGN_OR_RETURN(auto text, Codec<std::string>::read(src));
  auto kind = spec::parse_card_kind_name(text);
  if (!kind) return std::unexpected(src.fix(spec::unknown_card_kind_error(text)));
  return *kind;
}

}  // namespace tolm::codec

namespace tolm::codec {

TOLM_DEFINE_CODEC(spec::CardRef)
TOLM_DEFINE_CODEC(spec::SiblingRef)
TOLM_DEFINE_CODEC(spec::Ref)

}  // namespace tolm::codec
