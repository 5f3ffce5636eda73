#include "tolm/client/cards/saga.h"

#include <map>

#include "tolm/client/cards/bounded.h"
#include "tolm/client/transport/json_request.h"
#include "tolm/codec/try.h"
#include "tolm/runtime/runtime.h"

namespace tolm::client::cards {

namespace {

TolmError saga_error(error::ErrorKind kind, std::string message, codec::Value details = codec::Value(codec::Object{})) {
  return TolmError::make(kind, std::move(message), std::move(details));
}

TolmError path_error(std::string message, const std::string& relative_path) {
  codec::Object d;
  d.push_back("relative_path", codec::Value(relative_path));
  return saga_error(error::ErrorKind::RegistryUploadInterrupted, std::move(message), codec::Value(std::move(d)));
}

bool same_identity(const spec::CardRef& a, const spec::CardRef& b) {
  return a.kind == b.kind && a.name == b.name && a.version == b.version && a.space == b.space;
}

CreateCardRequest create_request(const std::vector<CardSubmission>& submissions) {
  CreateCardRequest req;
  req.submissions.reserve(submissions.size());
  for (const auto& s : submissions) {
    SubmittedCard card{s.envelope.api_version, s.envelope.kind, s.envelope.metadata, s.envelope.spec, {}};
    for (const auto& a : s.artifacts) card.artifacts.push_back({a.relative_path, a.sha256, a.size_bytes, a.content_type});
    req.submissions.push_back(std::move(card));
  }
  return req;
}

codec::Value ref_json(const spec::CardRef& ref) {
  return codec::encode_value(ref);
}

}  // namespace

std::string new_registration_key() { return "card-registration-" + transport::request_id_or_new(std::nullopt); }

boost::asio::awaitable<std::expected<RegistrationReceipt, CardClientError>> run_cards_registration_saga(
    Client client, RegistrationRequest request, std::optional<std::string> idempotency_key,
    TransferReporter reporter) {
  using Out = std::expected<RegistrationReceipt, CardClientError>;
  TOLM_CO_ASSIGN_OR_RETURN(auto built, co_await build_card_submission(request.submissions, request.sources));
  const std::string key = idempotency_key.value_or(new_registration_key());
  auto ctx = client.transport->context();

  transport::JsonRequestOptions create_options;
  create_options.idempotency_key = key;
  const CreateCardRequest create_body = create_request(built.submissions);
  auto created = co_await transport::request_json<CreateCardResponse>(ctx, "POST", "/v1/cards", create_body,
                                                                      std::move(create_options));
  if (!created) co_return Out(std::unexpect, std::move(created.error()));

  std::vector<const CardUploadEntry*> entries;
  for (const auto& plan : created->upload_plans) {
    for (const auto& e : plan.entries) entries.push_back(&e);
  }
  bool all_active = !created->outcomes.empty() && std::all_of(created->outcomes.begin(), created->outcomes.end(),
                                                              [](const auto& o) { return o.status == CardStatus::Active; });
  if (!(entries.empty() && all_active)) {
    std::map<std::string_view, const CardUploadEntry*> by_path;
    for (const auto* e : entries) by_path.emplace(e->relative_path, e);
    for (const auto& [path, file] : built.sources) {
      if (!by_path.contains(path)) {
        co_return Out(std::unexpect, path_error("the server did not return an upload plan for a declared artifact", path));
      }
    }
    for (const auto& [path, entry] : by_path) {
      if (!built.sources.contains(std::string(path))) {
        co_return Out(std::unexpect,
                      path_error("the server returned an upload plan for an unknown artifact", std::string(path)));
      }
    }
    std::function<boost::asio::awaitable<std::expected<void, CardClientError>>(std::size_t)> upload =
        [&](std::size_t i) -> boost::asio::awaitable<std::expected<void, CardClientError>> {
      const CardUploadEntry& e = *entries[i];
      co_return co_await upload_planned_artifact(client, e, built.sources.at(e.relative_path), key, reporter);
    };
    auto failures = co_await run_bounded<CardClientError>(entries.size(), kMaxConcurrentTransfers, std::move(upload));
    if (!failures.empty()) co_return Out(std::unexpect, std::move(failures.front()));
  }

  std::vector<std::string> to_complete;
  for (const auto& plan : created->upload_plans) {
    if (!plan.card_ref.uid) {
      co_return Out(std::unexpect, saga_error(error::ErrorKind::RegistryInvalidCardSpec,
                                              "server upload plan card reference has no Card UID"));
    }
    if (std::find(to_complete.begin(), to_complete.end(), *plan.card_ref.uid) == to_complete.end()) {
      to_complete.push_back(*plan.card_ref.uid);
    }
  }
  RegistrationReceipt receipt{created->root, created->outcomes};
  for (const auto& uid : to_complete) {
    transport::JsonRequestOptions options;
    options.idempotency_key = key;
    std::string path = "/v1/cards/" + transport::percent_encode(uid) + "/complete";
    const codec::Value null_body;  // the body is the JSON literal null
    auto done = co_await transport::request_json<CreateCardResponse>(ctx, "POST", path, null_body, std::move(options));
    if (!done) co_return Out(std::unexpect, std::move(done.error()));
    std::size_t matching = std::count_if(done->outcomes.begin(), done->outcomes.end(),
                                         [&](const auto& o) { return o.card_ref.uid == uid; });
    if (done->outcomes.size() != 1 || matching != 1) {
      codec::Object d;
      d.push_back("card_uid", codec::Value(uid));
      d.push_back("outcome_count", codec::Value(static_cast<std::uint64_t>(done->outcomes.size())));
      d.push_back("matching_count", codec::Value(static_cast<std::uint64_t>(matching)));
      d.push_back("registered_outcomes", codec::Value(static_cast<std::uint64_t>(created->outcomes.size())));
      co_return Out(std::unexpect, saga_error(error::ErrorKind::RegistryArtifactVerifyFailed,
                                              "card completion response identity did not match the requested Card",
                                              codec::Value(std::move(d))));
    }
    auto& completed = done->outcomes.front();
    auto slot = std::find_if(receipt.outcomes.begin(), receipt.outcomes.end(),
                             [&](const auto& o) { return same_identity(o.card_ref, completed.card_ref); });
    if (slot == receipt.outcomes.end()) {
      codec::Object d;
      d.push_back("card_ref", ref_json(completed.card_ref));
      co_return Out(std::unexpect, saga_error(error::ErrorKind::RegistryArtifactVerifyFailed,
                                              "card completion response returned an unrelated outcome",
                                              codec::Value(std::move(d))));
    }
    *slot = std::move(completed);
  }
  for (const auto& o : receipt.outcomes) {
    if (o.status != CardStatus::Active) {
      codec::Object d;
      d.push_back("card_uid", o.card_ref.uid ? codec::Value(*o.card_ref.uid) : codec::Value());
      d.push_back("status", codec::Value(std::string(card_status_name(o.status))));
      co_return Out(std::unexpect, saga_error(error::ErrorKind::RegistryArtifactVerifyFailed,
                                              "registration did not reach Active state", codec::Value(std::move(d))));
    }
  }
  // A request that carried cards must come back with their outcomes: none is no success.
  if (receipt.outcomes.empty() && !built.submissions.empty()) {
    codec::Object d;
    d.push_back("card_uid", codec::Value());
    d.push_back("status", codec::Value());
    co_return Out(std::unexpect, saga_error(error::ErrorKind::RegistryArtifactVerifyFailed,
                                            "registration did not reach Active state", codec::Value(std::move(d))));
  }
  co_return receipt;
}

RegistrationRequest registration_request_from(loader::PreparedSubmission prepared) {
  RegistrationRequest request;
  for (auto& s : prepared.submissions) {
    CardSubmission card;
    card.envelope.api_version = std::move(s.api_version);
    card.envelope.kind = s.kind;
    card.envelope.metadata = std::move(s.metadata);
    card.envelope.spec = std::move(s.spec);
    card.artifacts = std::move(s.artifacts);
    request.submissions.push_back(std::move(card));
  }
  request.sources = LocalArtifactSources(prepared.artifacts.begin(), prepared.artifacts.end());
  return request;
}

boost::asio::awaitable<std::expected<RegistrationReceipt, TolmError>> register_from_path_handle_op(
    const CardsHandle& handle, std::filesystem::path path) {
  // The loader reads files: on the blocking pool.
  auto load = [path]() -> std::expected<loader::PreparedSubmission, TolmError> {
    auto loaded = loader::load_cards(path);
    if (!loaded) return std::unexpected(loader::load_error_into_tolm_error(std::move(loaded.error())));
    auto prepared = loader::prepare_submission(std::move(*loaded));
    if (!prepared) return std::unexpected(loader::load_error_into_tolm_error(std::move(prepared.error())));
    return std::move(*prepared);
  };
  auto prepared = co_await runtime::spawn_blocking(std::move(load));
  if (!prepared) {
    co_return std::unexpected(TolmError::make(error::ErrorKind::Internal, "card files could not be loaded",
                                              codec::Value(codec::Object{})));
  }
  if (!*prepared) co_return std::unexpected(std::move(prepared->error()));
  RegistrationRequest request = registration_request_from(std::move(**prepared));
  co_return co_await register_card_handle_op(handle, std::move(request));
}

boost::asio::awaitable<std::expected<RegistrationReceipt, TolmError>> register_card_handle_op(
    const CardsHandle& handle, RegistrationRequest request) {
  auto out = co_await run_cards_registration_saga(handle.client, std::move(request));
  if (!out) co_return std::unexpected(card_client_error_to_tolm_error(std::move(out.error())));
  co_return std::move(*out);
}

}  // namespace tolm::client::cards
