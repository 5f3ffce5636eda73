// The card envelope: one record shape for every kind of card.
//
//   apiVersion, kind, metadata {name, version, bump, space, uid, labels, annotations,
//   spec_hash, artifact_hash, origin}, spec, relationships, status
//
// Every record here skips members it does not know. Reading applies the identifier rule
// to name and space, the UUIDv7 rule to uid, the version-selector forms to version, the
// origin rules, and the key and value rules of labels and annotations.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tolm/codec/describe.h"
#include "tolm/codec/timestamp.h"
#include "tolm/semver/version.h"
#include "tolm/spec/card_kind.h"
#include "tolm/spec/card_ref.h"
#include "tolm/spec/uuid.h"

namespace tolm::card {

// The api version of every envelope this system writes, and of one read without it.
std::string default_api_version();

// A version as a registration names it: a full semantic version (a triple pin with
// optional pre-release and build) or a bare partial such as "1" or "1.0". Written as
// the plain text.
using VersionSelector = semver::RegisterPathVersion;

struct BumpMajor {
  friend bool operator==(const BumpMajor&, const BumpMajor&) = default;
};
struct BumpMinor {
  friend bool operator==(const BumpMinor&, const BumpMinor&) = default;
};
struct BumpPatch {
  friend bool operator==(const BumpPatch&, const BumpPatch&) = default;
};
struct BumpPre {
  std::string identifier;
  friend bool operator==(const BumpPre&, const BumpPre&) = default;
};
struct BumpBuild {
  std::string metadata;
  friend bool operator==(const BumpBuild&, const BumpBuild&) = default;
};
struct BumpPreBuild {
  std::string pre;
  std::string build;
  friend bool operator==(const BumpPreBuild&, const BumpPreBuild&) = default;
};

// How a registration moves the version.
struct VersionBump : std::variant<BumpMajor, BumpMinor, BumpPatch, BumpPre, BumpBuild, BumpPreBuild> {
  using variant::variant;
};

struct Origin {
  std::string repo;
  std::string commit;
  std::optional<std::string> path;
  bool dirty = false;
  friend bool operator==(const Origin&, const Origin&) = default;
};

using TextMap = std::map<std::string, std::string>;

struct Metadata {
  std::string name;
  std::optional<VersionSelector> version;
  std::optional<VersionBump> bump;
  std::optional<std::string> space;
  std::optional<std::string> uid;
  TextMap labels;
  TextMap annotations;
  std::optional<std::string> spec_hash;
  std::optional<std::string> artifact_hash;
  std::optional<Origin> origin;
  friend bool operator==(const Metadata&, const Metadata&) = default;
};

struct CardRelationship {
  spec::CardRef ref;
  std::optional<std::string> alias;
  friend bool operator==(const CardRelationship&, const CardRelationship&) = default;
};

struct Relationships {
  std::vector<std::string> outbound;
  std::vector<CardRelationship> outbound_refs;
  std::vector<std::string> inbound;
  std::vector<CardRelationship> inbound_refs;
  bool empty() const {
    return outbound.empty() && outbound_refs.empty() && inbound.empty() && inbound_refs.empty();
  }
  friend bool operator==(const Relationships&, const Relationships&) = default;
};

enum class DriftBaselineState { Pending, Building, Ready, Failed };

struct VerificationError {
  std::string code;
  std::string message;
  friend bool operator==(const VerificationError&, const VerificationError&) = default;
};

struct DriftBaselineStatus {
  DriftBaselineState state = DriftBaselineState::Pending;
  spec::CardRef data;
  std::optional<VerificationError> error;
  friend bool operator==(const DriftBaselineStatus&, const DriftBaselineStatus&) = default;
};

struct VerificationStatus {
  std::vector<spec::Uuid> binding_ids;
  std::optional<DriftBaselineStatus> baseline;
  friend bool operator==(const VerificationStatus&, const VerificationStatus&) = default;
};

struct Status {
  std::string phase;
  std::optional<std::string> message;
  std::optional<codec::UtcDateTime> updated_at;
  std::optional<VerificationStatus> verification;
  friend bool operator==(const Status&, const Status&) = default;
};

// The envelope. `spec` holds the spec body as a JSON value; its typed reading by kind
// belongs to the card spec reader.
struct CardHelper {
  std::string api_version = default_api_version();
  spec::CardKind kind = spec::CardKind::Data;
  Metadata metadata;
  codec::Value spec;
  Relationships relationships;
  std::optional<Status> status;
  friend bool operator==(const CardHelper&, const CardHelper&) = default;
};

// Value checks used while reading.
std::expected<void, std::string> check_origin_repo(const std::string& repo);
std::expected<void, std::string> check_origin_path(const std::optional<std::string>& path);
std::expected<void, std::string> check_labels(const TextMap& labels);
std::expected<void, std::string> check_annotations(const TextMap& annotations);

// The text of a card written as JSON: indented by two spaces, floats with signed
// exponents, no trailing line feed, and a float that is not finite refused (JSON has no
// text for it, and a saved card must read back).
inline constexpr codec::JsonTextOptions kCardJsonText{
    .pretty = true,
    .float_style = codec::FloatStyle::SignedExponent,
    .non_finite = codec::NonFinite::Fail,
};

// The envelope as card JSON text (kCardJsonText).
std::expected<std::string, codec::WriteError> envelope_pretty_json(const CardHelper& envelope);
// The envelope as a YAML card file (floats that are not finite as ".nan", ".inf" and
// "-.inf", which YAML reads back).
std::expected<std::string, codec::WriteError> envelope_yaml(const CardHelper& envelope);

}  // namespace tolm::card

namespace tolm::codec {

template <>
struct Codec<card::VersionSelector> {
  static ReadResult<card::VersionSelector> read(Source& src);
  static void write(Sink& sink, const card::VersionSelector& v) { sink.string(v.text); }
};

template <>
struct Record<card::BumpPre> {
  static constexpr std::string_view name = "Pre";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("identifier", &card::BumpPre::identifier));
};
TOLM_DECLARE_CODEC(card::BumpPre);
template <>
struct Record<card::BumpBuild> {
  static constexpr std::string_view name = "Build";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("metadata", &card::BumpBuild::metadata));
};
TOLM_DECLARE_CODEC(card::BumpBuild);
template <>
struct Record<card::BumpPreBuild> {
  static constexpr std::string_view name = "PreBuild";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("pre", &card::BumpPreBuild::pre),
                                                 field("build", &card::BumpPreBuild::build));
};
TOLM_DECLARE_CODEC(card::BumpPreBuild);
template <>
struct Union<card::VersionBump> {
  static constexpr std::string_view name = "VersionBump";
  static constexpr Tagging tagging = Tagging::External;
  static constexpr std::array<std::string_view, 6> names = {"major", "minor", "patch",
                                                            "pre",   "build", "pre_build"};
};
TOLM_DECLARE_CODEC(card::VersionBump);

template <>
struct Record<card::Origin> {
  static constexpr std::string_view name = "Origin";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("repo", &card::Origin::repo).check(card::check_origin_repo),
      field("commit", &card::Origin::commit),
      field("path", &card::Origin::path).check(card::check_origin_path).skip_if_none(),
      field("dirty", &card::Origin::dirty).or_default().skip_if_false());
};
TOLM_DECLARE_CODEC(card::Origin);

template <>
struct Record<card::Metadata> {
  static constexpr std::string_view name = "Metadata";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("name", &card::Metadata::name).check(spec::check_identifier),
      field("version", &card::Metadata::version).skip_if_none(),
      field("bump", &card::Metadata::bump).skip_if_none(),
      field("space", &card::Metadata::space).check(spec::check_optional_identifier).skip_if_none(),
      field("uid", &card::Metadata::uid).check(spec::check_optional_uuid_v7).skip_if_none(),
      field("labels", &card::Metadata::labels).check(card::check_labels).or_default().skip_if_empty(),
      field("annotations", &card::Metadata::annotations)
          .check(card::check_annotations)
          .or_default()
          .skip_if_empty(),
      field("spec_hash", &card::Metadata::spec_hash).skip_if_none(),
      field("artifact_hash", &card::Metadata::artifact_hash).skip_if_none(),
      field("origin", &card::Metadata::origin).skip_if_none());
};
TOLM_DECLARE_CODEC(card::Metadata);

template <>
struct Record<card::CardRelationship> {
  static constexpr std::string_view name = "CardRelationship";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("ref", &card::CardRelationship::ref),
                      field("alias", &card::CardRelationship::alias).skip_if_none());
};
TOLM_DECLARE_CODEC(card::CardRelationship);

template <>
struct Record<card::Relationships> {
  static constexpr std::string_view name = "Relationships";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("outbound", &card::Relationships::outbound).or_default().skip_if_empty(),
      field("outbound_refs", &card::Relationships::outbound_refs).or_default().skip_if_empty(),
      field("inbound", &card::Relationships::inbound).or_default().skip_if_empty(),
      field("inbound_refs", &card::Relationships::inbound_refs).or_default().skip_if_empty());
};
TOLM_DECLARE_CODEC(card::Relationships);

template <>
struct Enum<card::DriftBaselineState> {
  static constexpr std::string_view name = "DriftBaselineState";
  static constexpr std::array<std::string_view, 4> names = {"pending", "building", "ready",
                                                            "failed"};
};

template <>
struct Record<card::VerificationError> {
  static constexpr std::string_view name = "VerificationError";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(field("code", &card::VerificationError::code),
                                                 field("message", &card::VerificationError::message));
};
TOLM_DECLARE_CODEC(card::VerificationError);

template <>
struct Record<card::DriftBaselineStatus> {
  static constexpr std::string_view name = "DriftBaselineStatus";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("state", &card::DriftBaselineStatus::state),
                      field("data", &card::DriftBaselineStatus::data),
                      field("error", &card::DriftBaselineStatus::error).skip_if_none());
};
TOLM_DECLARE_CODEC(card::DriftBaselineStatus);

template <>
struct Record<card::VerificationStatus> {
  static constexpr std::string_view name = "VerificationStatus";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("binding_ids", &card::VerificationStatus::binding_ids).or_default().skip_if_empty(),
      field("baseline", &card::VerificationStatus::baseline).skip_if_none());
};
TOLM_DECLARE_CODEC(card::VerificationStatus);

template <>
struct Record<card::Status> {
  static constexpr std::string_view name = "Status";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields =
      std::make_tuple(field("phase", &card::Status::phase),
                      field("message", &card::Status::message).skip_if_none(),
                      field("updated_at", &card::Status::updated_at).skip_if_none(),
                      field("verification", &card::Status::verification).skip_if_none());
};
TOLM_DECLARE_CODEC(card::Status);

inline card::Relationships no_relationships() { return {}; }

template <>
struct Record<card::CardHelper> {
  static constexpr std::string_view name = "CardHelper";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("apiVersion", &card::CardHelper::api_version).or_default(card::default_api_version),
      field("kind", &card::CardHelper::kind), field("metadata", &card::CardHelper::metadata),
      field("spec", &card::CardHelper::spec),
      field("relationships", &card::CardHelper::relationships).or_default(),
      field("status", &card::CardHelper::status).skip_if_none());
};
TOLM_DECLARE_CODEC(card::CardHelper);

}  // namespace tolm::codec
