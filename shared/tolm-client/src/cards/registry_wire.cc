#include "tolm/client/cards/registry_wire.h"

#include "tolm/codec/define.h"
#include "tolm/spec/artifact_path.h"
#include "tolm/spec/url.h"

namespace tolm::client::cards {

std::string_view card_status_name(CardStatus status) { return codec::enum_name(status); }

std::expected<void, std::string> check_upload_id(const std::string& id) {
  constexpr std::string_view prefix = "tlu_";
  if (!id.starts_with(prefix) || !spec::check_optional_uuid_v7(id.substr(prefix.size()))) {
    return std::unexpected(std::string("upload id must be tlu_ followed by a UUIDv7"));
  }
  return {};
}

std::expected<void, std::string> check_plan_relative_path(const std::string& path) {
  auto checked = spec::check_artifact_relative_path(path);
  if (!checked) return std::unexpected(checked.error().to_string());
  return {};
}

std::expected<void, std::string> check_optional_url(const std::optional<std::string>& url) {
  if (!url) return {};
  auto parsed = spec::parse_url(*url);
  if (!parsed) return std::unexpected(parsed.error().message());
  return {};
}

std::expected<void, std::string> check_uuid_v7_text(const std::string& text) {
  return spec::check_optional_uuid_v7(text);
}

}  // namespace tolm::client::cards

namespace tolm::codec {

TOLM_DEFINE_CODEC(client::cards::CardSummary)
TOLM_DEFINE_CODEC(client::cards::ListCardsResponse)
TOLM_DEFINE_CODEC(client::cards::HeaderPair)
TOLM_DEFINE_CODEC(client::cards::plan::SinglePut)
TOLM_DEFINE_CODEC(client::cards::plan::LocalFs)
TOLM_DEFINE_CODEC(client::cards::plan::Multipart)
TOLM_DEFINE_CODEC(client::cards::plan::AzureBlockBlob)
TOLM_DEFINE_CODEC(client::cards::UploadPlan)
TOLM_DEFINE_CODEC(client::cards::CardUploadEntry)
TOLM_DEFINE_CODEC(client::cards::CardUploadPlan)
TOLM_DEFINE_CODEC(client::cards::CardRegistrationOutcome)
TOLM_DEFINE_CODEC(client::cards::CreateCardResponse)
TOLM_DEFINE_CODEC(client::cards::SubmittedArtifact)
TOLM_DEFINE_CODEC(client::cards::SubmittedCard)
TOLM_DEFINE_CODEC(client::cards::CreateCardRequest)
TOLM_DEFINE_CODEC(client::cards::CompletedPart)
TOLM_DEFINE_CODEC(client::cards::completion::SinglePut)
TOLM_DEFINE_CODEC(client::cards::completion::Multipart)
TOLM_DEFINE_CODEC(client::cards::completion::AzureBlockBlob)
TOLM_DEFINE_CODEC(client::cards::UploadCompletion)
TOLM_DEFINE_CODEC(client::cards::StoredObjectRef)
TOLM_DEFINE_CODEC(client::cards::UploadCompleteResponse)
TOLM_DEFINE_CODEC(client::cards::PartUrlResponse)
TOLM_DEFINE_CODEC(client::cards::StoredArtifactEntry)
TOLM_DEFINE_CODEC(client::cards::ArtifactInventoryResponse)
TOLM_DEFINE_CODEC(client::cards::DownloadInitRequest)
TOLM_DEFINE_CODEC(client::cards::DownloadPlan)
TOLM_DEFINE_CODEC(client::cards::DownloadInitResponse)
TOLM_DEFINE_CODEC(client::cards::DeleteCardResponse)

ReadResult<client::cards::PlanSize> Codec<client::cards::PlanSize>::read(Source& src) {
  auto tok = src.peek();
  if (!tok) return std::unexpected(std::move(tok.error()));
  if (*tok != Token::Number) return std::unexpected(src.invalid_type("u64"));
  auto v = src.read_number();
  if (!v) return std::unexpected(std::move(v.error()));
  if (v->is_uint()) return client::cards::PlanSize{v->as_uint(), false};
  if (v->is_int()) {
    auto s = v->as_int();
    return client::cards::PlanSize{s < 0 ? 0 - static_cast<std::uint64_t>(s) : static_cast<std::uint64_t>(s), s < 0};
  }
  return std::unexpected(src.fix(invalid_type(describe_found(*v), "u64")));
}

void Codec<client::cards::PlanSize>::write(Sink& sink, const client::cards::PlanSize& v) {
  if (v.negative) {
    // Negated in unsigned arithmetic: a size read from -2^63 is written back as -2^63
    // (negating the signed value would overflow).
    sink.int64(static_cast<std::int64_t>(0 - v.value));
  } else {
    sink.uint64(v.value);
  }
}

}  // namespace tolm::codec
