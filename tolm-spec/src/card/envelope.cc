#include "tolm/card/envelope.h"

#include "tolm/codec/define.h"
#include "tolm/codec/try.h"
#include "tolm/codec/yaml_codec.h"
#include "tolm/spec/metadata_rules.h"

namespace tolm::card {

std::string default_api_version() { return "tolm/v1"; }

std::expected<void, std::string> check_origin_repo(const std::string& repo) {
  if (repo.empty()) return std::unexpected("origin field `repo` must not be empty");
  return {};
}

std::expected<void, std::string> check_origin_path(const std::optional<std::string>& path) {
  if (path && path->empty()) {
    return std::unexpected("origin field `path` must not be empty when present");
  }
  return {};
}

namespace {

template <class ValueCheck>
std::expected<void, std::string> check_map(const TextMap& map, ValueCheck value_check) {
  for (const auto& [key, value] : map) {
    if (auto ok = spec::check_metadata_key(key); !ok) {
      return std::unexpected(std::string(spec::message(ok.error())));
    }
    if (auto ok = value_check(value); !ok) {
      return std::unexpected(std::string(spec::message(ok.error())));
    }
  }
  return {};
}

}  // namespace

std::expected<void, std::string> check_labels(const TextMap& labels) {
  return check_map(labels, [](const std::string& v) { return spec::check_label_value(v); });
}

std::expected<void, std::string> check_annotations(const TextMap& annotations) {
  return check_map(annotations,
                   [](const std::string& v) { return spec::check_annotation_value(v); });
}

std::expected<std::string, codec::WriteError> envelope_pretty_json(const CardHelper& envelope) {
  return codec::encode_json(envelope, kCardJsonText);
}

std::expected<std::string, codec::WriteError> envelope_yaml(const CardHelper& envelope) {
  return codec::encode_yaml(envelope, codec::NonFinite::Keep);
}

}  // namespace tolm::card

namespace tolm::codec {

ReadResult<card::VersionSelector> Codec<card::VersionSelector>::read(Source& src) {
  TOLM_ASSIGN_OR_RETURN(auto text, Codec<std::string>::read(src));
  auto v = semver::parse_register_path_version(text);
  if (!v) {
    return std::unexpected(src.invalid_value(Value(text), semver::kRegisterPathExpectation));
  }
  return *v;
}

}  // namespace tolm::codec

namespace tolm::codec {

TOLM_DEFINE_CODEC(card::BumpPre)
TOLM_DEFINE_CODEC(card::BumpBuild)
TOLM_DEFINE_CODEC(card::BumpPreBuild)
TOLM_DEFINE_CODEC(card::VersionBump)
TOLM_DEFINE_CODEC(card::Origin)
TOLM_DEFINE_CODEC(card::Metadata)
TOLM_DEFINE_CODEC(card::CardRelationship)
TOLM_DEFINE_CODEC(card::Relationships)
TOLM_DEFINE_CODEC(card::VerificationError)
TOLM_DEFINE_CODEC(card::DriftBaselineStatus)
TOLM_DEFINE_CODEC(card::VerificationStatus)
TOLM_DEFINE_CODEC(card::Status)
TOLM_DEFINE_CODEC(card::CardHelper)

}  // namespace tolm::codec
