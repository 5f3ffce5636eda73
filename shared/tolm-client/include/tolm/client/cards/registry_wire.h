// The JSON bodies the card registry exchanges: card listings, the registration answer and
// its upload plans, upload completions, artifact inventories, download plans, part URLs
// and deletion answers. Answers are read strictly (an unknown or repeated key, or a
// missing required one, fails); each may also come as an array of its members in order.
//
//   auto page = transport::decode_answer<ListCardsResponse>(body);
//   auto plan = std::get<plan::Multipart>(entry.plan);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tolm/client/cards/submission.h"
#include "tolm/codec/describe.h"
#include "tolm/codec/timestamp.h"
#include "tolm/spec/card_kind.h"
#include "tolm/spec/card_ref.h"

namespace tolm::client::cards {

enum class CardStatus : std::uint8_t { Pending, Active, Deprecated, Failed, Expired, Deleted };
enum class RegistrationOutcomeKind : std::uint8_t { Registered, IdempotentNoop, Deduplicated };

std::string_view card_status_name(CardStatus status);

struct CardSummary {
  std::string card_uid;
  spec::CardKind kind = spec::CardKind::Data;
  std::string space;
  std::string name;
  std::string version;
  CardStatus status = CardStatus::Pending;
  std::string spec_hash;
  std::optional<std::string> artifact_hash;
  codec::UtcDateTime created_at;
  codec::UtcDateTime updated_at;
  friend bool operator==(const CardSummary&, const CardSummary&) = default;
};

struct ListCardsResponse {
  std::vector<CardSummary> items;
  std::optional<std::string> next_cursor;  // none on the last page
  friend bool operator==(const ListCardsResponse&, const ListCardsResponse&) = default;
};

// A size of an upload plan as the server wrote it; a negative one is kept so that the
// plan can be refused as invalid rather than as unreadable.
struct PlanSize {
  std::uint64_t value = 0;
  bool negative = false;
  friend bool operator==(const PlanSize&, const PlanSize&) = default;
};

struct HeaderPair {
  std::string name;
  std::string value;
  friend bool operator==(const HeaderPair&, const HeaderPair&) = default;
};

namespace plan {
struct SinglePut {
  std::string put_url;
  std::vector<HeaderPair> required_headers;
  std::uint32_t ttl_secs = 0;
  friend bool operator==(const SinglePut&, const SinglePut&) = default;
};
struct LocalFs {
  std::string put_url;
  std::uint32_t ttl_secs = 0;
  friend bool operator==(const LocalFs&, const LocalFs&) = default;
};
struct Multipart {
  PlanSize part_count;
  PlanSize part_size_bytes;
  std::uint32_t part_url_ttl_secs = 0;
  std::vector<HeaderPair> required_headers;
  friend bool operator==(const Multipart&, const Multipart&) = default;
};
struct AzureBlockBlob {
  std::string sas_url;
  PlanSize block_size_bytes;
  PlanSize block_count_planned;
  friend bool operator==(const AzureBlockBlob&, const AzureBlockBlob&) = default;
};
}  // namespace plan

// {"protocol": "single_put" | "local_fs" | "multipart" | "azure_block_blob", "data": {...}}
using UploadPlan = std::variant<plan::SinglePut, plan::LocalFs, plan::Multipart, plan::AzureBlockBlob>;

struct CardUploadEntry {
  std::string relative_path;  // artifact path rules
  std::string upload_id;      // "tlu_" + a UUIDv7
  UploadPlan plan;
  friend bool operator==(const CardUploadEntry&, const CardUploadEntry&) = default;
};

struct CardUploadPlan {
  spec::CardRef card_ref;
  std::vector<CardUploadEntry> entries;
  friend bool operator==(const CardUploadPlan&, const CardUploadPlan&) = default;
};

struct CardRegistrationOutcome {
  spec::CardRef card_ref;
  std::string spec_hash;
  std::optional<std::string> artifact_hash;
  CardStatus status = CardStatus::Pending;
  RegistrationOutcomeKind outcome = RegistrationOutcomeKind::Registered;
  std::optional<std::string> card_blob_uri;  // a URL
  friend bool operator==(const CardRegistrationOutcome&, const CardRegistrationOutcome&) = default;
};

// The answer of the create request and of every card completion.
struct CreateCardResponse {
  spec::CardRef root;
  std::vector<CardRegistrationOutcome> outcomes;
  std::vector<CardUploadPlan> upload_plans;
  friend bool operator==(const CreateCardResponse&, const CreateCardResponse&) = default;
};

// One artifact of the create request: the digest and size only when known, the media
// type always (null when there is none).
struct SubmittedArtifact {
  std::string relative_path;
  std::optional<std::string> sha256;
  std::optional<std::uint64_t> size_bytes;
  std::optional<std::string> content_type;
};

// One card of the create request: the envelope's apiVersion, kind, metadata and spec,
// and the completed artifact manifest.
struct SubmittedCard {
  std::string api_version;
  spec::CardKind kind = spec::CardKind::Data;
  card::Metadata metadata;
  codec::Value spec;
  std::vector<SubmittedArtifact> artifacts;
};

struct CreateCardRequest {
  std::vector<SubmittedCard> submissions;
};

struct CompletedPart {
  std::uint32_t part_number = 0;
  std::string e_tag;
  friend bool operator==(const CompletedPart&, const CompletedPart&) = default;
};

namespace completion {
struct SinglePut {
  friend bool operator==(const SinglePut&, const SinglePut&) = default;
};
struct Multipart {
  std::vector<CompletedPart> parts;
  friend bool operator==(const Multipart&, const Multipart&) = default;
};
struct AzureBlockBlob {
  std::uint32_t block_count = 0;
  friend bool operator==(const AzureBlockBlob&, const AzureBlockBlob&) = default;
};
}  // namespace completion

// {"protocol": ..., "data": ...}; a single PUT (and a local-storage PUT) sends "data": {}.
using UploadCompletion = std::variant<completion::SinglePut, completion::Multipart, completion::AzureBlockBlob>;

struct StoredObjectRef {
  std::string storage_path;
  std::string sha256;
  std::uint64_t size_bytes = 0;
  std::optional<std::string> content_type;
  std::string created_at;
  std::optional<std::string> sse_marker;
  friend bool operator==(const StoredObjectRef&, const StoredObjectRef&) = default;
};

struct UploadCompleteResponse {
  StoredObjectRef stored;
};

struct PartUrlResponse {
  std::string url;
  std::uint32_t ttl_secs = 0;
  friend bool operator==(const PartUrlResponse&, const PartUrlResponse&) = default;
};

// One stored artifact of a card; a negative size is refused while reading.
struct StoredArtifactEntry {
  std::string relative_path;
  std::string sha256;
  std::uint64_t size_bytes = 0;
  std::optional<std::string> content_type;
  friend bool operator==(const StoredArtifactEntry&, const StoredArtifactEntry&) = default;
};

struct ArtifactInventoryResponse {
  std::vector<StoredArtifactEntry> artifacts;
  friend bool operator==(const ArtifactInventoryResponse&, const ArtifactInventoryResponse&) = default;
};

struct DownloadInitRequest {
  std::string card_uid;
  std::string relative_path;
  std::optional<std::uint32_t> ttl_secs;  // always sent, null
};

struct DownloadPlan {
  std::string get_url;
  std::uint32_t ttl_secs = 0;
  friend bool operator==(const DownloadPlan&, const DownloadPlan&) = default;
};

struct DownloadInitResponse {
  DownloadPlan plan;
  std::uint64_t size_bytes = 0;
  std::string sha256;
  friend bool operator==(const DownloadInitResponse&, const DownloadInitResponse&) = default;
};

struct DeleteCardResponse {
  std::string card_uid;  // a UUIDv7
  bool deleted = false;
};

// Value checks of the readers.
std::expected<void, std::string> check_upload_id(const std::string& id);
std::expected<void, std::string> check_plan_relative_path(const std::string& path);
std::expected<void, std::string> check_optional_url(const std::optional<std::string>& url);
std::expected<void, std::string> check_uuid_v7_text(const std::string& text);

}  // namespace tolm::client::cards

namespace tolm::codec {

template <>
struct Enum<client::cards::CardStatus> {
  static constexpr std::string_view name = "CardStatus";
  static constexpr std::array<std::string_view, 6> names = {"pending", "active",  "deprecated",
                                                            "failed",  "expired", "deleted"};
};

template <>
struct Enum<client::cards::RegistrationOutcomeKind> {
  static constexpr std::string_view name = "RegistrationOutcomeKind";
  static constexpr std::array<std::string_view, 3> names = {"registered", "idempotent_noop", "deduplicated"};
};

template <>
struct Codec<client::cards::PlanSize> {
  static ReadResult<client::cards::PlanSize> read(Source& src);
  static void write(Sink& sink, const client::cards::PlanSize& v);
};

template <>
struct Record<client::cards::CardSummary> {
  using T = client::cards::CardSummary;
  static constexpr std::string_view name = "CardSummary";
  static constexpr auto fields = std::make_tuple(
      field("card_uid", &T::card_uid), field("kind", &T::kind), field("space", &T::space), field("name", &T::name),
      field("version", &T::version), field("status", &T::status), field("spec_hash", &T::spec_hash),
      field("artifact_hash", &T::artifact_hash), field("created_at", &T::created_at),
      field("updated_at", &T::updated_at));
};
TOLM_DECLARE_CODEC(client::cards::CardSummary);

template <>
struct Record<client::cards::ListCardsResponse> {
  using T = client::cards::ListCardsResponse;
  static constexpr std::string_view name = "ListCardsResponse";
  static constexpr auto fields =
      std::make_tuple(field("items", &T::items), field("next_cursor", &T::next_cursor).skip_if_none());
};
TOLM_DECLARE_CODEC(client::cards::ListCardsResponse);

template <>
struct Record<client::cards::HeaderPair> {
  using T = client::cards::HeaderPair;
  static constexpr std::string_view name = "HeaderPair";
  static constexpr auto fields = std::make_tuple(field("name", &T::name), field("value", &T::value));
};
TOLM_DECLARE_CODEC(client::cards::HeaderPair);

template <>
struct Record<client::cards::plan::SinglePut> {
  using T = client::cards::plan::SinglePut;
  static constexpr std::string_view name = "SinglePut";
  static constexpr auto fields = std::make_tuple(field("put_url", &T::put_url),
                                                 field("required_headers", &T::required_headers).or_default(),
                                                 field("ttl_secs", &T::ttl_secs));
};
TOLM_DECLARE_CODEC(client::cards::plan::SinglePut);

template <>
struct Record<client::cards::plan::LocalFs> {
  using T = client::cards::plan::LocalFs;
  static constexpr std::string_view name = "LocalFs";
  static constexpr auto fields = std::make_tuple(field("put_url", &T::put_url), field("ttl_secs", &T::ttl_secs));
};
TOLM_DECLARE_CODEC(client::cards::plan::LocalFs);

template <>
struct Record<client::cards::plan::Multipart> {
  using T = client::cards::plan::Multipart;
  static constexpr std::string_view name = "Multipart";
  static constexpr auto fields = std::make_tuple(
      field("part_count", &T::part_count), field("part_size_bytes", &T::part_size_bytes),
      field("part_url_ttl_secs", &T::part_url_ttl_secs), field("required_headers", &T::required_headers).or_default());
};
TOLM_DECLARE_CODEC(client::cards::plan::Multipart);

template <>
struct Record<client::cards::plan::AzureBlockBlob> {
  using T = client::cards::plan::AzureBlockBlob;
  static constexpr std::string_view name = "AzureBlockBlob";
  static constexpr auto fields = std::make_tuple(field("sas_url", &T::sas_url),
                                                 field("block_size_bytes", &T::block_size_bytes),
                                                 field("block_count_planned", &T::block_count_planned));
};
TOLM_DECLARE_CODEC(client::cards::plan::AzureBlockBlob);

template <>
struct Union<client::cards::UploadPlan> {
  static constexpr std::string_view name = "UploadPlan";
  static constexpr Tagging tagging = Tagging::Adjacent;
  static constexpr UnionOptions options{
      .tag = "protocol", .content = "data", .unknown = Unknown::Refuse};
  static constexpr std::array<std::string_view, 4> names = {"single_put", "local_fs", "multipart", "azure_block_blob"};
};
TOLM_DECLARE_CODEC(client::cards::UploadPlan);

template <>
struct Record<client::cards::CardUploadEntry> {
  using T = client::cards::CardUploadEntry;
  static constexpr std::string_view name = "CardUploadEntry";
  static constexpr auto fields =
      std::make_tuple(field("relative_path", &T::relative_path).check(client::cards::check_plan_relative_path),
                      field("upload_id", &T::upload_id).check(client::cards::check_upload_id),
                      field("plan", &T::plan));
};
TOLM_DECLARE_CODEC(client::cards::CardUploadEntry);

template <>
struct Record<client::cards::CardUploadPlan> {
  using T = client::cards::CardUploadPlan;
  static constexpr std::string_view name = "CardUploadPlan";
  static constexpr auto fields = std::make_tuple(field("card_ref", &T::card_ref), field("entries", &T::entries));
};
TOLM_DECLARE_CODEC(client::cards::CardUploadPlan);

template <>
struct Record<client::cards::CardRegistrationOutcome> {
  using T = client::cards::CardRegistrationOutcome;
  static constexpr std::string_view name = "CardRegistrationOutcome";
  static constexpr auto fields = std::make_tuple(
      field("card_ref", &T::card_ref), field("spec_hash", &T::spec_hash),
      field("artifact_hash", &T::artifact_hash).or_default(), field("status", &T::status),
      field("outcome", &T::outcome),
      field("card_blob_uri", &T::card_blob_uri).or_default().check(client::cards::check_optional_url));
};
TOLM_DECLARE_CODEC(client::cards::CardRegistrationOutcome);

template <>
struct Record<client::cards::CreateCardResponse> {
  using T = client::cards::CreateCardResponse;
  static constexpr std::string_view name = "CreateCardResponse";
  static constexpr auto fields = std::make_tuple(field("root", &T::root), field("outcomes", &T::outcomes),
                                                 field("upload_plans", &T::upload_plans));
};
TOLM_DECLARE_CODEC(client::cards::CreateCardResponse);

template <>
struct Record<client::cards::SubmittedArtifact> {
  using T = client::cards::SubmittedArtifact;
  static constexpr std::string_view name = "SubmittedArtifact";
  static constexpr auto fields = std::make_tuple(field("relative_path", &T::relative_path),
                                                 field("sha256", &T::sha256).skip_if_none(),
                                                 field("size_bytes", &T::size_bytes).skip_if_none(),
                                                 field("content_type", &T::content_type));
};
TOLM_DECLARE_CODEC(client::cards::SubmittedArtifact);

template <>
struct Record<client::cards::SubmittedCard> {
  using T = client::cards::SubmittedCard;
  static constexpr std::string_view name = "CardSubmission";
  static constexpr auto fields =
      std::make_tuple(field("apiVersion", &T::api_version), field("kind", &T::kind), field("metadata", &T::metadata),
                      field("spec", &T::spec), field("artifacts", &T::artifacts));
};
TOLM_DECLARE_CODEC(client::cards::SubmittedCard);

template <>
struct Record<client::cards::CreateCardRequest> {
  static constexpr std::string_view name = "CreateCardRequest";
  static constexpr auto fields = std::make_tuple(field("submissions", &client::cards::CreateCardRequest::submissions));
};
TOLM_DECLARE_CODEC(client::cards::CreateCardRequest);

template <>
struct Record<client::cards::CompletedPart> {
  using T = client::cards::CompletedPart;
  static constexpr std::string_view name = "CompletedPart";
  static constexpr auto fields = std::make_tuple(field("part_number", &T::part_number), field("e_tag", &T::e_tag));
};
TOLM_DECLARE_CODEC(client::cards::CompletedPart);

template <>
struct Record<client::cards::completion::SinglePut> {
  static constexpr std::string_view name = "SinglePutCompletion";
  static constexpr auto fields = std::make_tuple();
};
TOLM_DECLARE_CODEC(client::cards::completion::SinglePut);

template <>
struct Record<client::cards::completion::Multipart> {
  static constexpr std::string_view name = "MultipartCompletion";
  static constexpr auto fields = std::make_tuple(field("parts", &client::cards::completion::Multipart::parts));
};
TOLM_DECLARE_CODEC(client::cards::completion::Multipart);

template <>
struct Record<client::cards::completion::AzureBlockBlob> {
  static constexpr std::string_view name = "AzureBlockBlobCompletion";
  static constexpr auto fields =
      std::make_tuple(field("block_count", &client::cards::completion::AzureBlockBlob::block_count));
};
TOLM_DECLARE_CODEC(client::cards::completion::AzureBlockBlob);

template <>
struct Union<client::cards::UploadCompletion> {
  static constexpr std::string_view name = "UploadCompletion";
  static constexpr Tagging tagging = Tagging::Adjacent;
  static constexpr UnionOptions options{.tag = "protocol", .content = "data"};
  static constexpr std::array<std::string_view, 3> names = {"single_put", "multipart", "azure_block_blob"};
};
TOLM_DECLARE_CODEC(client::cards::UploadCompletion);

template <>
struct Record<client::cards::StoredObjectRef> {
  using T = client::cards::StoredObjectRef;
  static constexpr std::string_view name = "StoredObjectRef";
  static constexpr auto fields = std::make_tuple(
      field("storage_path", &T::storage_path), field("sha256", &T::sha256), field("size_bytes", &T::size_bytes),
      field("content_type", &T::content_type).or_default(), field("created_at", &T::created_at),
      field("sse_marker", &T::sse_marker).or_default());
};
TOLM_DECLARE_CODEC(client::cards::StoredObjectRef);

template <>
struct Record<client::cards::UploadCompleteResponse> {
  static constexpr std::string_view name = "UploadCompleteResponse";
  static constexpr auto fields = std::make_tuple(field("stored", &client::cards::UploadCompleteResponse::stored));
};
TOLM_DECLARE_CODEC(client::cards::UploadCompleteResponse);

template <>
struct Record<client::cards::PartUrlResponse> {
  using T = client::cards::PartUrlResponse;
  static constexpr std::string_view name = "PartUrlResponse";
  static constexpr auto fields = std::make_tuple(field("url", &T::url), field("ttl_secs", &T::ttl_secs));
};
TOLM_DECLARE_CODEC(client::cards::PartUrlResponse);

template <>
struct Record<client::cards::StoredArtifactEntry> {
  using T = client::cards::StoredArtifactEntry;
  static constexpr std::string_view name = "StoredArtifactEntry";
  static constexpr auto fields =
      std::make_tuple(field("relative_path", &T::relative_path).check(client::cards::check_plan_relative_path),
                      field("sha256", &T::sha256), field("size_bytes", &T::size_bytes),
                      field("content_type", &T::content_type).or_default());
};
TOLM_DECLARE_CODEC(client::cards::StoredArtifactEntry);

template <>
struct Record<client::cards::ArtifactInventoryResponse> {
  static constexpr std::string_view name = "ArtifactInventoryResponse";
  static constexpr auto fields =
      std::make_tuple(field("artifacts", &client::cards::ArtifactInventoryResponse::artifacts));
};
TOLM_DECLARE_CODEC(client::cards::ArtifactInventoryResponse);

template <>
struct Record<client::cards::DownloadInitRequest> {
  using T = client::cards::DownloadInitRequest;
  static constexpr std::string_view name = "DownloadInitRequest";
  static constexpr auto fields = std::make_tuple(field("card_uid", &T::card_uid),
                                                 field("relative_path", &T::relative_path),
                                                 field("ttl_secs", &T::ttl_secs));
};
TOLM_DECLARE_CODEC(client::cards::DownloadInitRequest);

template <>
struct Record<client::cards::DownloadPlan> {
  using T = client::cards::DownloadPlan;
  static constexpr std::string_view name = "DownloadPlan";
  static constexpr auto fields = std::make_tuple(field("get_url", &T::get_url), field("ttl_secs", &T::ttl_secs));
};
TOLM_DECLARE_CODEC(client::cards::DownloadPlan);

template <>
struct Record<client::cards::DownloadInitResponse> {
  using T = client::cards::DownloadInitResponse;
  static constexpr std::string_view name = "DownloadInitResponse";
  static constexpr auto fields =
      std::make_tuple(field("plan", &T::plan), field("size_bytes", &T::size_bytes), field("sha256", &T::sha256));
};
TOLM_DECLARE_CODEC(client::cards::DownloadInitResponse);

template <>
struct Record<client::cards::DeleteCardResponse> {
  using T = client::cards::DeleteCardResponse;
  static constexpr std::string_view name = "DeleteCardResponse";
  static constexpr auto fields =
      std::make_tuple(field("card_uid", &T::card_uid).check(client::cards::check_uuid_v7_text),
                      field("deleted", &T::deleted));
};
TOLM_DECLARE_CODEC(client::cards::DeleteCardResponse);

}  // namespace tolm::codec
